/*
 * Starts the host's Qt GUI from a command line. Parse reads the options, and RunHostGui builds the
 * QApplication, the host core and the main window, loads the plug-in module and runs the event
 * loop, then unloads the module and clears the toolkit hooks it installed. With a screenshot file,
 * timers and posted toolkit actions drive the first plug-in menu item's modal dialog and save
 * pictures of the dialog, the main window and the preview. IsHostGuiCommand decides beforehand
 * whether the words ask for this mode at all.
 */
#include "host/gui/HostGui.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <initializer_list>
#include <memory>
#include <optional>

#include "host/gui/HostGuiWindow.h"
#include "host/core/ModuleLoader.h"
#include "platform/Kernel.h"
#include "ui/UiRuntime.h"
#include "ui/qt/QtFileChooser.h"
#include "ui/qt/QtToolkit.h"

namespace {

// An empty DataDir or Module makes RunHostGui fall back to its defaults; an unset Screenshot means
// no pictures are taken.
struct TGuiOptions {
  UString DataDir;
  UString Module;
  std::optional<QString> Screenshot;
};

// Parses the words after "gui"; returns an error text for a wrong command line.
std::optional<std::string> Parse(const std::vector<std::string>& args, TGuiOptions& o) {
  // The word "gui" is skipped wherever it stands, and each option consumes the next word as its
  // value. For example, {"gui", "--data", "x"} sets DataDir to "x". A repeated option keeps its
  // last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "gui") continue;
    if (a != "--data" && a != "--module" && a != "--screenshot") return "gui does not take " + a;
    // An option that is the last word has no value, e.g. {"gui", "--data"} gives "option --data
    // needs a value".
    if (i + 1 >= args.size()) return "option " + a + " needs a value";
    const std::string& v = args[++i];
    if (a == "--data") o.DataDir = Utf8ToUString(v);
    if (a == "--module") o.Module = Utf8ToUString(v);
    if (a == "--screenshot") o.Screenshot = QString::fromStdString(v);
  }
  // No text means the command line was accepted.
  return std::nullopt;
}

// FILE with "-" and a word before its extension.
QString PicturePath(const QString& file, const char* word) {
  // "shots/dlg.png" with "run" gives "shots/dlg-run.png". "shot" has no suffix, so path() is "."
  // and the result is "./shot-run.png". completeBaseName keeps inner dots, so "a.b.png" gives
  // "a.b-run.png".
  QFileInfo info(file);
  return info.path() + QStringLiteral("/") + info.completeBaseName() + QLatin1Char('-') + QLatin1String(word) +
         QLatin1Char('.') + (info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix());
}

// index only matters for Select and Check; Press leaves it at 0.
ui_runtime::Action Act(ui_runtime::Action::Kind kind, UString control, int index = 0) {
  ui_runtime::Action a;
  a.kind = kind;
  a.control = std::move(control);
  a.index = index;
  return a;
}

// Plays a run of package through the dialog as a person would (Local data file, browse to
// the package, tick the field boxes, Update), then calls done.
void PlayRun(const UString& package, std::initializer_list<int> boxes, std::function<void()> done) {
  using A = ui_runtime::Action;
  // Every chooser request is answered with the package, so pressing edSource picks the package
  // without a real file dialog. The Qt chooser is put back in the closure below.
  ui_runtime::SetChooserHook([package](const ui_runtime::ChooserRequest&) { return std::optional<UString>(package); });
  ui_runtime::PostAction(Act(A::Select, u"rgLocation", 1));
  ui_runtime::PostAction(Act(A::Press, u"edSource"));
  // Each listed box index is checked in the order given.
  for (int box : boxes) ui_runtime::PostAction(Act(A::Check, u"cgUseFields", box));
  ui_runtime::PostAction(Act(A::Press, u"dbtUpdateOk"));
  // Posted after the actions, so it runs once they have been handled. The real chooser is
  // reinstalled before done, so any later chooser is a real one.
  ui_runtime::Post({[done = std::move(done)] {
                      qt_view::InstallFileChooser();
                      done();
                    },
                    true});
}

// The plug-in's dialog that is showing modally, if any.
QDialog* ShowingDialog() {
  // Returns the first visible top-level QDialog, or nullptr when none is showing.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

}  // namespace

bool IsHostGuiCommand(const std::vector<std::string>& args) {
  // Options and their values are skipped until the first "gui". For example, {"--data", "d",
  // "gui"} gives true and {"run", "gui"} gives false. A word starting "--" that is not one of the
  // three options is stepped over without consuming a value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "gui") return true;
    if (a == "--data" || a == "--module" || a == "--screenshot") {
      ++i;  // its value
      continue;
    }
    if (a.rfind("--", 0) != 0) return false;  // another command comes first
  }
  return false;
}

int RunHostGui(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TGuiOptions o;
  // Exit code 2 marks a wrong command line.
  if (auto wrong = Parse(args, o)) {
    err << "zorvik-host: " << *wrong << "\nUsage: zorvik-host gui [--data DIR] [--module PATH] [--screenshot FILE]\n";
    return 2;
  }
  // These are static because QApplication keeps argc and argv and uses them for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "zorvik-host";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  std::unique_ptr<THostCore> core;
  try {
    // If the core cannot be built, this returns 1 before any toolkit hook is installed, so there
    // is nothing to reset.
    core = std::make_unique<THostCore>(o.DataDir.empty() ? DefaultDataDir() : o.DataDir);
  } catch (const Exception& e) {
    err << "zorvik-host: " << e.what() << "\n";
    return 1;
  }
  core->Kernel.EchoLog = false;  // the window shows the log

  // The toolkit's message boxes, file chooser and pending-message processing go to Qt.
  qt_view::InstallEventPump();
  qt_view::InstallFileChooser();
  ui_runtime::SetMessageBoxSink([](UStringView text, UStringView caption) {
    // The warning is parented to the active modal widget when there is one, so it shows above a
    // plug-in's dialog.
    QMessageBox::warning(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow(),
                         qt_view::ToQString(caption), qt_view::ToQString(text));
  });

  // The screenshot lambdas capture rc by reference and set it to 1 on any failure.
  int rc = 0;
  {
    // The window is built before the module starts, so the core's main window handle and message
    // hook are already set when Start runs. The inner scope ends their lives before the hooks are
    // cleared.
    auto window = std::make_unique<THostGuiWindow>(*core);
    UString module = o.Module.empty() ? ExtractFilePath(zorvik::GetModuleFileName()) + u"UpdZorvik.ext" : o.Module;
    std::unique_ptr<TModuleLoader> loader;
    try {
      loader = std::make_unique<TModuleLoader>(module, &core->Menus);
      // When Start fails, the error is logged and the loader dropped; the window still opens, with
      // only the placeholder item in its plug-in menu.
      HRESULT hr = loader->Start(core.get());
      if (Failed(hr)) {
        TCallError e = TakeCallError(hr);
        core->Kernel.Log(u"The module " + module + u" refused to start: " + e.Description);
        loader.reset();
      }
    } catch (const Exception& e) {
      core->Kernel.Log(e.Message);
      loader.reset();
    }
    // The menu is rebuilt after loading so that the module's items appear.
    window->RebuildMenu();
    window->show();

    if (o.Screenshot) {
      QString file = *o.Screenshot;
      // A zero-length timer fires once exec is running and the window is shown. Capturing by
      // reference is fine because exec blocks inside this scope.
      QTimer::singleShot(0, [&] {
        QList<QAction*> actions = window->PluginMenu()->actions();
        // An empty plug-in menu gets a disabled placeholder from RebuildMenu, so this test also
        // catches a module without items.
        if (actions.isEmpty() || !actions.front()->isEnabled()) {
          err << "zorvik-host: no plug-in menu item to open\n";
          rc = 1;
          app.quit();
          return;
        }
        auto save = [&](QWidget* w, const QString& to) {
          if (w && w->grab().save(to)) {
            out << "Saved " << to.toStdString() << "\n";
          } else {
            err << "zorvik-host: no picture could be saved to " << to.toStdString() << "\n";
            rc = 1;
          }
        };
        // Once the dialog waits for a person: take its picture; then, with the bundled
        // sample package, run an update and take another; then close it.
        QTimer::singleShot(100, [&] {
          // This timer is set before trigger, because trigger does not return until the modal
          // dialog closes. It fires inside the dialog's own event loop.
          save(ShowingDialog(), file);
          const UString package = ExtractFilePath(zorvik::GetModuleFileName()) + u"examples/sample-package.zip";
          auto close = [] {
            if (QDialog* dialog = ShowingDialog()) dialog->close();
          };
          // Without the sample package, the dialog is closed with no run picture.
          if (!FileExists(package)) return close();
          // Name and QTH.
          PlayRun(package, {1, 2}, [&, close] {
            save(ShowingDialog(), PicturePath(file, "run"));
            close();
          });
        });
        // Runs the item as a journaled run and blocks until the dialog above has been closed.
        actions.front()->trigger();
        // The main window is grabbed after the run, so its table and log show that run.
        save(window.get(), PicturePath(file, "main"));
        // Then a preview of the same package with every field: what the run left to do.
        const UString package = ExtractFilePath(zorvik::GetModuleFileName()) + u"examples/sample-package.zip";
        if (FileExists(package)) {
          // As above, a timer set before the blocking PreviewUpdate drives the preview run's
          // dialog.
          QTimer::singleShot(100, [&] {
            PlayRun(package, {1, 2, 3, 4, 5}, [] {
              if (QDialog* dialog = ShowingDialog()) dialog->close();
            });
          });
          window->PreviewUpdate();
          // Processes pending events so the new preview window is laid out and painted before it
          // is grabbed. A null preview makes save report a failure.
          QApplication::processEvents();
          save(window->Preview(), PicturePath(file, "preview"));
        }
        app.quit();
      });
    }
    app.exec();
    // The window goes first so that its destructor clears the core's message hook and main-window
    // handle before the module unloads.
    window.reset();
    if (loader) {
      HRESULT hr = loader->Unload(true);
      if (Failed(hr)) err << "zorvik-host: unloading failed: " << UStringToUtf8(TakeCallError(hr).Description) << "\n";
    }
  }
  // The hooks are cleared while the QApplication still exists, so no later toolkit call reaches Qt
  // after it is destroyed on return.
  ui_runtime::SetMessageBoxSink(nullptr);
  ui_runtime::SetChooserHook(nullptr);
  ui_runtime::SetEventPump(nullptr);
  return rc;
}
