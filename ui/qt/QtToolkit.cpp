/*
 * Helpers shared by the Qt views. TControlLink gives a control a listener that holds only a weak
 * reference to the view's callback. Windows are matched to handle numbers through a dynamic
 * property set on top-level widgets. The installed event pump brings the busy cursor in step and
 * then lets Qt handle pending events.
 */
#include "ui/qt/QtToolkit.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include "ui/Control.h"
#include "ui/UiRuntime.h"

namespace qt_view {

namespace {
constexpr char kHandleProperty[] = "zorvikWindowHandle";
}

void TControlLink::Connect(TControl& control, std::function<void()> onChange) {
  // The link is the only owner of the callback. Once the link and its view are destroyed, the
  // listener's lock fails and later changes are dropped.
  FCallback = std::make_shared<std::function<void()>>(std::move(onChange));
  control.SetChangeListener([weak = std::weak_ptr<std::function<void()>>(FCallback)] {
    if (auto callback = weak.lock()) (*callback)();
  });
}

QString ToQString(UStringView text) {
  // The UTF-16 units are taken as they are, one for one.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

UString FromQString(const QString& text) {
  return UString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

bool Available() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QFont DialogFont(bool bold) {
  // A function-local static makes the font substitution run once, on the first call.
  static const bool substituted = [] {
    // Tahoma is rarely installed outside Windows; the condensed DejaVu face comes closest
    // in width, so the captions fit the dialog's fixed layout.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)substituted;
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  font.setBold(bold);
  return font;
}

QImage IconPicture(std::uint32_t icon) {
  ui_runtime::IconImage image = ui_runtime::GetIconImage(icon);
  // A runtime icon with no pixels gives a null QImage, which WindowIcon skips.
  if (image.Pixels.empty()) return {};
  QImage picture(image.Width, image.Height, QImage::Format_ARGB32);
  for (int y = 0; y < image.Height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // Pixels are row-major with Width values per row. The size_t product keeps large images from
    // overflowing int.
    for (int x = 0; x < image.Width; ++x) line[x] = image.Pixels[std::size_t(y) * std::size_t(image.Width) + std::size_t(x)];
  }
  return picture;
}

QIcon WindowIcon(std::uint32_t smallIcon, std::uint32_t largeIcon) {
  QIcon result;
  for (std::uint32_t icon : {smallIcon, largeIcon}) {
    QImage picture = IconPicture(icon);
    if (!picture.isNull()) result.addPixmap(QPixmap::fromImage(picture));
  }
  return result;
}

void SetWindowHandle(QWidget* window, THandle handle) { window->setProperty(kHandleProperty, QVariant::fromValue(handle)); }

QWidget* WindowForHandle(THandle handle) {
  // A zero handle never matches, and without a QApplication there are no widgets to search.
  if (handle == 0 || !Available()) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    QVariant v = w->property(kHandleProperty);
    if (v.isValid() && v.value<THandle>() == handle) return w;
  }
  return nullptr;
}

void SyncBusyCursor() {
  if (!Available()) return;
  bool busy = ui_runtime::BusyCursor();
  // Pushing the wait cursor only when none is shown means repeated busy calls push it once, and a
  // single restore removes it.
  bool shown = QApplication::overrideCursor() != nullptr;
  if (busy && !shown) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!busy && shown) QApplication::restoreOverrideCursor();
}

void InstallEventPump() {
  ui_runtime::SetEventPump([] {
    // The cursor is updated before Qt handles the pending events.
    SyncBusyCursor();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  });
}

}  // namespace qt_view
