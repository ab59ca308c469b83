/*
 * Runs the host's main window: a table of the callbook, a tail of the host's log file, and menus
 * that start plug-in items as journaled runs or previews, or undo the last run. RunItem wraps one
 * click of a plug-in item in a THostRun. It judges success from the click's result and the
 * kernel's REFRESH value, logs a summary and, for a preview, opens a THostGuiPreview. A 250 ms
 * timer calls Poll, which appends new log lines and reloads the table when REFRESH is "YES".
 * FRunning blocks a second run, an undo and table reloads while one is under way, and
 * EnableCommands mirrors it in the menus.
 */
#include "host/gui/HostGuiWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "host/gui/HostGuiCallbookModel.h"
#include "host/gui/HostGuiPreview.h"
#include "platform/OleAuto.h"
#include "ui/IniFile.h"
#include "ui/qt/QtToolkit.h"

namespace {

// toUpper also turns the prefix into "0X", so 0x80004005 shows as "0X80004005". The arg call pads
// the value to 8 hex digits.
QString Hex(HRESULT hr) { return QStringLiteral("0x%1").arg(static_cast<std::uint32_t>(hr), 8, 16, QLatin1Char('0')).toUpper(); }

// What the journal records as a run's source and fields: the person picks them in the
// plug-in's dialog, after the run has been opened.
constexpr char16_t kChosenInDialog[] = u"chosen in the dialog";

// Calls its function when it goes out of scope.
template <class F>
class TOnExit {
 public:
  explicit TOnExit(F f) : FFunc(std::move(f)) {}
  // Runs on every way out of its scope, including early returns and exceptions. RunItem and
  // UndoLastUpdate rely on this to reset FRunning and the menus.
  ~TOnExit() { FFunc(); }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  F FFunc;
};

UString U(const std::string& text) { return Utf8ToUString(text); }

// "1 row" or "2 rows".
UString Count(std::int64_t n, UStringView one, UStringView many) {
  // Count(1, u"row", u"rows") gives "1 row"; Count(1500, ...) gives the GroupDigits form of 1500
  // followed by "rows".
  return U(GroupDigits(n)) + u" " + UString(n == 1 ? one : many);
}

// NULL is left unquoted, so it stands apart from an empty value, which shows as "".
UString Quoted(const std::optional<UString>& value) { return value ? u"\"" + *value + u"\"" : UString(u"NULL"); }

UString Joined(const std::vector<std::string>& lines) {
  UString out;
  // Lines are joined with ", " and nothing leads the first.
  for (const std::string& line : lines) out += (out.empty() ? u"" : u", ") + U(line);
  return out;
}

// The source and fields the plug-in's dialog stores in the host's settings file when it
// closes after a successful run: "Resource" and the field boxes of its section, the
// fields named as the command line names them. Nothing when the file holds none or
// cannot be read.
std::optional<std::pair<UString, UString>> DialogChoices(const UString& iniPath) {
  static constexpr const char16_t* kKeys[] = {u"Name", u"QTH", u"Grid", u"State", u"Manager"};
  // kWords runs parallel to kKeys: the i-th key's box adds the i-th word. Ticking Name and Manager
  // gives "name,qsl".
  static constexpr const char16_t* kWords[] = {u"name", u"qth", u"grid", u"state", u"qsl"};
  try {
    TIniFile ini(iniPath);
    UString source = ini.ReadString(u"Zorvik", u"Resource", u"");
    // Without a Resource entry there is nothing to report, even when boxes are ticked.
    if (source.empty()) return std::nullopt;
    UString fields;
    for (int i = 0; i < 5; ++i)
      if (ini.ReadBool(u"Zorvik", kKeys[i], false)) fields += (fields.empty() ? u"" : u",") + UString(kWords[i]);
    return std::pair{source, fields};
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

THostGuiWindow::THostGuiWindow(THostCore& core) : FCore(core) {
  setWindowTitle(QStringLiteral("zorvik-host"));
  resize(760, 520);
  qt_view::SetWindowHandle(this, Handle);
  FCore.Windows.MainWindow = Handle;
  // Kernel messages become information boxes, parented above any modal dialog the plug-in shows.
  FCore.Kernel.MessageHook = [this](const UString& text, const UString& caption) {
    QMessageBox::information(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this,
                             qt_view::ToQString(caption), qt_view::ToQString(text));
  };

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  // Forces a reload whatever REFRESH holds.
  file->addAction(QStringLiteral("&Reload callbook"), this, [this] { Poll(true); });
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
  FPluginMenu = menuBar()->addMenu(QStringLiteral("&Plug-ins"));
  QMenu* callbook = menuBar()->addMenu(QStringLiteral("&Callbook"));
  FPreviewAction = callbook->addAction(QStringLiteral("Preview update\u2026"), this, [this] { PreviewUpdate(); });
  FPreviewAction->setStatusTip(QStringLiteral("Run the plug-in's update and show what it would change, then take it back"));
  FUndoAction = callbook->addAction(QStringLiteral("Undo last update"), this, [this] { UndoLastUpdate(); });
  FUndoAction->setStatusTip(QStringLiteral("Give the rows the newest update run changed their earlier values again"));

  FModel = new THostGuiCallbookModel(FCore.Server.Db(), this);
  FTable = new QTableView;
  FTable->setModel(FModel);
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->horizontalHeader()->setStretchLastSection(true);
  FTable->verticalHeader()->setDefaultSectionSize(20);
  FLog = new QPlainTextEdit;
  FLog->setReadOnly(true);
  FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Only the last 5000 lines are kept, which bounds the view however long the log grows.
  FLog->setMaximumBlockCount(5000);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(FTable);
  split->addWidget(FLog);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  setCentralWidget(split);
  FRows = new QLabel;
  statusBar()->addWidget(FRows);

  // The log and "REFRESH" are watched while the window lives, also during a plug-in's
  // modal dialog and its runs, which let Qt handle events as they go.
  FTimer = new QTimer(this);
  connect(FTimer, &QTimer::timeout, this, [this] { Poll(); });
  // Started after the widgets exist, because Poll uses the model, the log view and the status
  // label.
  FTimer->start(250);
  Refresh();
  ReadLog();
  EnableCommands();
}

THostGuiWindow::~THostGuiWindow() {
  FCore.Kernel.MessageHook = nullptr;
  FCore.Windows.MainWindow = 0;
}

void THostGuiWindow::RebuildMenu() {
  FPluginMenu->clear();
  for (const auto& item : FCore.Menus.Items()) {
    // Deleted items get no action, so they vanish from the menu.
    if (item->Deleted()) continue;
    QAction* action = FPluginMenu->addAction(qt_view::ToQString(item->Caption()));
    action->setToolTip(qt_view::ToQString(item->Hint()));
    action->setStatusTip(qt_view::ToQString(item->Hint()));
    action->setEnabled(item->Enabled());
    // The lambda holds its own reference, which keeps the item alive for as long as the action
    // exists, even after the core's list changes.
    ComPtr<THostMenuItem> held = item;
    connect(action, &QAction::triggered, this, [this, held] { RunItem(*held.Get(), THostRun::TMode::Journal); });
  }
  // The placeholder is disabled; the screenshot mode in RunHostGui tests for this to detect a
  // module without items.
  if (FPluginMenu->isEmpty()) FPluginMenu->addAction(QStringLiteral("(no plug-in items)"))->setEnabled(false);
  EnableCommands();
}

void THostGuiWindow::EnableCommands() {
  bool anyItem = false;
  for (const auto& item : FCore.Menus.Items()) anyItem = anyItem || !item->Deleted();
  FPluginMenu->setEnabled(!FRunning);
  // Preview needs at least one item that is not deleted; both plug-in commands are off during a
  // run.
  FPreviewAction->setEnabled(!FRunning && anyItem);
  FUndoAction->setEnabled(!FRunning);
}

void THostGuiWindow::RunItem(THostMenuItem& item, THostRun::TMode mode) {
  // A second start while a run is open, e.g. from the timer during the modal dialog, is ignored.
  if (FRunning) return;
  const bool preview = mode == THostRun::TMode::Preview;
  FRunning = true;
  EnableCommands();
  TOnExit ended([this] {
    FRunning = false;
    EnableCommands();
  });

  // Cleared first, so a "YES" left from an earlier run cannot count as this run's success.
  FCore.Kernel.ClearValue(u"REFRESH");
  std::optional<THostRun> run;
  try {
    // The run is opened before the click so that the plug-in's changes fall inside it. Source and
    // fields are not known yet; the dialog picks them.
    run.emplace(FCore, mode, kChosenInDialog, kChosenInDialog);
  } catch (const Exception& e) {
    FCore.Kernel.Log(u"The update run could not be opened: " + e.Message);
    ReadLog();
    QMessageBox::critical(this, QStringLiteral("zorvik-host"),
                          QStringLiteral("The update run could not be opened:\n") + qt_view::ToQString(e.Message));
    return;
  }
  const TCallError click = item.Click();
  // Success needs both a successful click and the plug-in's "YES" in REFRESH.
  const bool succeeded = Succeeded(click.Code) && FCore.Kernel.Value(u"REFRESH") == u"YES";
  // Cleared again, so Poll does not take this run's "YES" as a fresh reload request.
  FCore.Kernel.ClearValue(u"REFRESH");
  // The dialog keeps the person's choices in the settings file once a run succeeded.
  const auto choices = succeeded ? DialogChoices(FCore.Kernel.IniPath()) : std::nullopt;
  std::optional<UString> finishError;
  try {
    // Choices are set before Finish so that they are recorded with the run.
    if (choices) run->SetChoices(choices->first, choices->second);
    run->Finish(succeeded);
  } catch (const Exception& e) {
    finishError = e.Message;
  }

  // One line in the host's log: which run, what it did, and per column what it changed.
  UString line;
  if (preview)
    line = u"Update preview (rolled back, the callbook is unchanged): ";
  else if (!FCore.Server.Db().KeepsJournal())
    line = u"Update run (not journaled): ";
  else
    line = u"Update run " + U(std::to_string(run->Number())) + u" (journal): ";
  line += Count(run->Statements(), u"statement", u"statements") + u", " +
          Count(run->RowsChanged(), u"row", u"rows") + (preview ? u" would change" : u" changed");
  // The per-column counts are left out when Finish failed.
  if (!finishError) line += u"; " + Joined(ColumnCountLines(run->Counts(), run->Otherwise()));
  line += succeeded ? u"; succeeded" : u"; failed";
  if (choices) line += u"; source " + choices->first + u", fields " + choices->second;
  FCore.Kernel.Log(line);
  if (finishError)
    FCore.Kernel.Log(UString(preview ? u"The preview could not be rolled back: " : u"The run could not be recorded: ") +
                     *finishError);

  // Cleared before Poll(true) because Poll does nothing but read the log while FRunning is set.
  FRunning = false;
  Poll(true);
  // Rebuilt because the plug-in may have changed its items during the click; this also re-enables
  // the commands.
  RebuildMenu();
  if (Failed(click.Code)) {
    QString text = QStringLiteral("The plug-in reported HRESULT %1").arg(Hex(click.Code));
    if (!click.Description.empty()) text += QStringLiteral(":\n") + qt_view::ToQString(click.Description);
    QMessageBox::critical(this, QStringLiteral("zorvik-host"), text);
  }
  if (finishError)
    QMessageBox::critical(this, QStringLiteral("zorvik-host"), qt_view::ToQString(*finishError));
  // A preview that changed nothing and did not finish was given up in the dialog: there
  // is nothing to show.
  if (preview && !finishError && (succeeded || !run->Changes().empty())) {
    // An older preview is closed, and its delete-on-close attribute frees it.
    if (FPreview) FPreview->close();
    QString heading = QStringLiteral("The plug-in's run %1: %2 statements would change %3 rows. They were rolled "
                                     "back; the callbook is unchanged.")
                          .arg(succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed"),
                               QString::fromStdString(GroupDigits(run->Statements())),
                               QString::fromStdString(GroupDigits(run->RowsChanged())));
    FPreview = new THostGuiPreview(run->Changes(), run->Counts(), heading, this, run->Otherwise());
    FPreview->show();
  }
}

void THostGuiWindow::PreviewUpdate() {
  // Only the first item that is not deleted is previewed; with none, nothing happens.
  for (const auto& item : FCore.Menus.Items()) {
    if (item->Deleted()) continue;
    ComPtr<THostMenuItem> held = item;
    RunItem(*held.Get(), THostRun::TMode::Preview);
    return;
  }
}

void THostGuiWindow::UndoLastUpdate() {
  if (FRunning) return;
  FRunning = true;
  EnableCommands();
  TOnExit ended([this] {
    FRunning = false;
    EnableCommands();
  });
  std::optional<UString> error;
  try {
    const TUndoOutcome o = FCore.Server.Db().Undo();
    FCore.Kernel.Log(u"Undo run " + U(std::to_string(o.Run)) + u" took back run " + U(std::to_string(o.Undone)) +
                     u": " + Count(o.RowsRestored, u"row", u"rows") + u" restored, " +
                     Count(std::int64_t(o.Conflicts.size()), u"conflict", u"conflicts"));
    for (const TUndoConflict& c : o.Conflicts) {
      // Each conflict is either a row that is gone or a column whose value no longer matches what
      // the run left.
      UString text = u"  Left alone: " + c.Call.value_or(u"(no callsign)");
      if (c.Missing)
        text += u": row no longer in the callbook";
      else
        text += u", " + UString(CallbookColumnName(c.Column)) + u": expected " + Quoted(c.Expected) + u", found " +
                Quoted(c.Found);
      FCore.Kernel.Log(text);
    }
  } catch (const Exception& e) {
    error = e.Message;
    FCore.Kernel.Log(u"Undo failed: " + e.Message);
  }
  // Cleared before Poll(true) for the same reason as in RunItem.
  FRunning = false;
  Poll(true);
  if (error) QMessageBox::warning(this, QStringLiteral("Undo last update"), qt_view::ToQString(*error));
}

void THostGuiWindow::Poll(bool forceRefresh) {
  // While a run or undo is under way, only the log is read and the table is never reloaded.
  if (FRunning) return ReadLog();
  if (forceRefresh || FCore.Kernel.Value(u"REFRESH") == u"YES") {
    // Taken: the flag is cleared so that the next run's "YES" is seen again.
    if (!forceRefresh) FCore.Kernel.SetValue(BStr(u"REFRESH").Get(), BStr(u"").Get());
    Refresh();
  }
  ReadLog();
}

void THostGuiWindow::Refresh() {
  try {
    FModel->Reload();
    QString text = QStringLiteral("%1 callbook rows").arg(FModel->TotalRows());
    // For example, 60000 rows give "60000 callbook rows, the first 50000 shown".
    if (FModel->TotalRows() > THostGuiCallbookModel::Limit)
      text += QStringLiteral(", the first %1 shown").arg(THostGuiCallbookModel::Limit);
    FRows->setText(text);
  } catch (const Exception& e) {
    FRows->setText(QStringLiteral("The callbook cannot be read: ") + qt_view::ToQString(e.Message));
  }
}

void THostGuiWindow::ReadLog() {
  QFile file(qt_view::ToQString(FCore.Kernel.LogPath()));
  if (!file.open(QIODevice::ReadOnly)) return;
  // A file shorter than the offset was replaced or truncated, so reading starts over from its
  // beginning.
  if (std::uintmax_t(file.size()) < FLogOffset) FLogOffset = 0;
  if (std::uintmax_t(file.size()) == FLogOffset) return;
  // At most the last megabyte at a time: the view keeps a bounded tail anyway.
  const qint64 cap = 1 << 20;
  // With offset 0 and a 3 MB file, reading starts at 2 MB and the older lines are skipped.
  qint64 from = std::max<qint64>(qint64(FLogOffset), file.size() - cap);
  file.seek(from);
  QByteArray bytes = file.read(file.size() - from);
  int lastBreak = bytes.lastIndexOf('\n');
  // Without a newline, nothing is taken and the offset stays put until the line is complete.
  if (lastBreak < 0) return;  // a line still being written
  bytes.truncate(lastBreak);
  // The trailing partial line is dropped here and read next time from the new offset. For example,
  // "a\nb\npar" appends "a\nb" and advances the offset by 4.
  FLogOffset = std::uintmax_t(from + lastBreak + 1);
  QScrollBar* bar = FLog->verticalScrollBar();
  // Checked before appending, so the view follows new lines only when it was already at the
  // bottom.
  bool atEnd = bar->value() == bar->maximum();
  FLog->appendPlainText(QString::fromUtf8(bytes));
  if (atEnd) bar->setValue(bar->maximum());
}
