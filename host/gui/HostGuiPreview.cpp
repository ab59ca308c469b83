/*
 * Builds the window that previews a run's changes. The model owns the change vector, the proxy
 * sorts and filters it, and the table shows the proxy. Each edit of the filter box restarts a 250
 * ms single-shot timer whose timeout calls ApplyFilter. ApplyFilter hands the text to the proxy
 * and updates the shown-rows label through ShowShown. The window deletes itself when it is closed.
 */
#include "host/gui/HostGuiPreview.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "host/gui/HostGuiChangesModel.h"
#include "host/core/HostRun.h"

THostGuiPreview::THostGuiPreview(std::vector<TValueChange> changes, const TColumnCounts& counts,
                                 const QString& heading, QWidget* parent, const TColumnCounts& otherwise)
    : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Preview of an update - zorvik-host"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 480);

  // The total is taken before the vector is moved into the model.
  const auto total = static_cast<std::int64_t>(changes.size());
  // Model and proxy are children of the window and are deleted with it.
  FModel = new THostGuiChangesModel(std::move(changes), this);
  FProxy = new THostGuiChangesProxy(FModel, this);

  auto* title = new QLabel(heading);
  title->setWordWrap(true);
  QStringList parts;
  // Spaces inside a count do not break, so that a long line wraps between counts.
  for (const std::string& line : ColumnCountLines(counts, otherwise))
    parts << QString::fromStdString(line).replace(QLatin1Char(' '), QChar(0x00A0));
  // The count lines are joined with middle dots, then an em dash and the digit-grouped total. The
  // noun is singular only for exactly 1.
  FCounts = new QLabel(parts.join(QStringLiteral("  \u00B7  ")) + QStringLiteral("  \u2014  ") +
                       QString::fromStdString(GroupDigits(total)) +
                       (total == 1 ? QStringLiteral(" value in total") : QStringLiteral(" values in total")));
  // With word wrap on, the no-break spaces set above make long lines break between counts, not
  // inside one.
  FCounts->setWordWrap(true);
  QFont bold = FCounts->font();
  bold.setBold(true);
  FCounts->setFont(bold);

  FFilter = new QLineEdit;
  FFilter->setPlaceholderText(QStringLiteral("Filter: callsign, column or value"));
  FFilter->setClearButtonEnabled(true);
  FShown = new QLabel;
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel(QStringLiteral("&Filter:")));
  filterRow->addWidget(FFilter, 1);
  filterRow->addWidget(FShown);
  // Item 0 is the "&Filter:" label; as the box's buddy, Alt+F moves focus to the box.
  static_cast<QLabel*>(filterRow->itemAt(0)->widget())->setBuddy(FFilter);

  FTable = new QTableView;
  FTable->setModel(FProxy);
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setAlternatingRowColors(true);
  FTable->verticalHeader()->setDefaultSectionSize(20);
  // A fixed row height means rows are not sized from their content, which matters for large
  // tables.
  FTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FTable->horizontalHeader()->setStretchLastSection(true);
  FTable->setColumnWidth(THostGuiChangesModel::CallColumn, 110);
  FTable->setColumnWidth(THostGuiChangesModel::NameColumn, 110);
  FTable->setColumnWidth(THostGuiChangesModel::OldColumn, 220);
  // No sort until a header is clicked: the rows stay in the order the run changed them.
  FTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  FTable->setSortingEnabled(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(FCounts);
  layout->addLayout(filterRow);
  layout->addWidget(FTable, 1);

  // Filtering a million rows takes a moment: it waits for a pause in the typing.
  FTyping = new QTimer(this);
  FTyping->setSingleShot(true);
  FTyping->setInterval(250);
  connect(FTyping, &QTimer::timeout, this, [this] { ApplyFilter(); });
  // Every change restarts the timer, so the filter runs 250 ms after the last keystroke.
  connect(FFilter, &QLineEdit::textChanged, FTyping, qOverload<>(&QTimer::start));
  ShowShown();
}

void THostGuiPreview::ApplyFilter() {
  // Stops any pending timeout, so the same text is not applied twice.
  FTyping->stop();
  FProxy->SetFilterText(FFilter->text());
  ShowShown();
}

void THostGuiPreview::ShowShown() {
  // For example, 12 shown out of 1000 gives "12 of 1000 rows" with GroupDigits grouping; when
  // nothing is hidden, only the total shows.
  const int all = FModel->rowCount(), shown = FProxy->rowCount();
  FShown->setText(shown == all ? QStringLiteral("%1 rows").arg(QString::fromStdString(GroupDigits(all)))
                               : QStringLiteral("%1 of %2 rows")
                                     .arg(QString::fromStdString(GroupDigits(shown)),
                                          QString::fromStdString(GroupDigits(all))));
}
