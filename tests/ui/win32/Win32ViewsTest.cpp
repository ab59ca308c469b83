// The Win32 views under Wine (or Windows): real windows for the toolkit's widgets, driven
// with the window messages a person's input produces.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PluginAPI/Plugins/PluginForm.h"
#include "Plugins/UpdZorvik/uUpdZorvik.h"
#include "Plugins/UpdZorvik/win32/UpdZorvikWin32View.h"
#include "platform/WinText.h"
#include "tests/ui/win32/Win32TestHost.h"
#include "ui/Application.h"
#include "ui/UiRuntime.h"
#include "ui/win32/Win32ButtonView.h"
#include "ui/win32/Win32Automation.h"
#include "ui/win32/Win32ButtonedEditView.h"
#include "ui/win32/Win32CheckGroupView.h"
#include "ui/win32/Win32FileChooser.h"
#include "ui/win32/Win32FormView.h"
#include "ui/win32/Win32MemoView.h"
#include "ui/win32/Win32ProgressPaneView.h"
#include "ui/win32/Win32RadioGroupView.h"
#include "ui/win32/Win32StatusPaneView.h"

namespace {

namespace fs = std::filesystem;

// A plug-in form with an Update button (the default one) and a Close button (the cancel
// one).
class TProbeForm : public TForm {
 public:
  // Update counts each click in updates before it calls onUpdate, so a test can throw from a click
  // or disable the button after a given count. Close only asks the form to close, and DoClose may
  // then refuse.
  explicit TProbeForm(ICore* core) : TForm(core, u"frmProbe") {
    Caption = u"Probe";
    ClientWidth = 240;
    ClientHeight = 120;
    btnUpdate.Caption = u"Update";
    btnUpdate.Default = true;
    btnClose.Caption = u"Close";
    btnClose.Cancel = true;
    btnUpdate.OnClick = [this](TObject*) {
      ++updates;
      if (onUpdate) onUpdate();
    };
    btnClose.OnClick = [this](TObject*) { Close(); };
    RegisterControl(btnUpdate);
    RegisterControl(btnClose);
  }
  TButton btnUpdate{u"btnUpdate"};
  TButton btnClose{u"btnClose"};
  int updates = 0;
  std::function<void()> onUpdate;
  // While true, every close request is turned into caNone and the form stays shown.
  bool refuseClose = false;

 protected:
  void DoClose(Forms::TCloseAction& action) override {
    if (refuseClose) action = Forms::TCloseAction::caNone;
  }
};

// A steady-clock tick count keeps one run's folder apart from earlier runs'. The folder is made
// when the fixture is built, before SetUp, so TearDown removes it even for a skipped test.
fs::path FreshFolder() {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() / ("zorvik-win32-" + std::to_string(stamp));
  fs::create_directories(p);
  return p;
}

// What the person does once the form waits: steps run in order inside the modal loop.
void Person(std::function<void()> step) { ui_runtime::Post({std::move(step), true}); }

// Each test gets a visible owner window that stands as the application's main window, a host core
// in its own folder, and a view factory that records the views it builds. That is how steps
// running inside the modal loop reach the real windows.
class Win32Views : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"STATIC", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 480, nullptr, nullptr,
                            nullptr, nullptr);
    // A skip called in SetUp skips the whole test. owner stays null, which TearDown and the
    // derived fixture's SetUp both check.
    if (!owner) GTEST_SKIP() << "no window can be made here: run under X (xvfb-run) or Wine's null graphics driver";
    core = MakeWin32TestHost(dir);
    Application().SetHandle(win32_view::HandleFromWindow(owner));
    ui_runtime::ClearPending();
    // Message boxes are collected rather than shown, so an error box cannot block the run and
    // tests can compare its text.
    ui_runtime::SetMessageBoxSink([this](UStringView text, UStringView) { boxes.push_back(UStringToUtf8(text)); });
    // The factory runs when a form is shown. An update dialog gets its own view; any other form
    // gets a generic form view, and a probe form also gets its two buttons at fixed places to the
    // right of its client area. The stored pointers do not own the views and point to the most
    // recent show.
    Forms::FormViewFactory() = [this](Forms::TForm& f) -> std::unique_ptr<Forms::TFormView> {
      if (auto* d = dynamic_cast<TfrmUpdZorvik*>(&f)) {
        auto v = std::make_unique<TUpdZorvikWin32View>(*d);
        dialogView = v.get();
        view = v.get();
        return v;
      }
      auto v = std::make_unique<TWin32FormView>(f);
      if (auto* probe = dynamic_cast<TProbeForm*>(&f)) {
        updateView = v->Add<TWin32ButtonView>(probe->btnUpdate, v->Window(), RECT{150, 10, 230, 35});
        closeView = v->Add<TWin32ButtonView>(probe->btnClose, v->Window(), RECT{150, 40, 230, 65});
      }
      view = v.get();
      return v;
    };
  }
  // The global hooks are cleared before the core is dropped, so no later test and no teardown code
  // calls back into this fixture's members.
  void TearDown() override {
    Forms::FormViewFactory() = nullptr;
    ui_runtime::SetMessageBoxSink(nullptr);
    ui_runtime::SetChooserHook(nullptr);
    ui_runtime::SetBusyCursor(false);
    ui_runtime::ClearPending();
    Application().SetHandle(0);
    if (owner) DestroyWindow(owner);
    core.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Shows form modally; a last resort ends the loop so that a broken step cannot hang.
  int ShowModal(TForm& form) {
    // The timer callback has no captures, so it can convert to a timer procedure; the static is
    // how the callback knows the running form.
    static TForm* running;
    running = &form;
    // After ten seconds the guard records a failure, lifts any close refusal so the close cannot
    // be vetoed, and closes the form, so that the modal loop returns.
    UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      ADD_FAILURE() << "the modal loop did not end";
      if (auto* p = dynamic_cast<TProbeForm*>(running)) p->refuseClose = false;
      running->Close();
    });
    // Posted Person steps run from inside this call, in the order they were posted.
    int result = form.ShowModal();
    KillTimer(nullptr, guard);
    return result;
  }

  // A key pressed and released on the window with the focus, through the thread's queue.
  static void Key(UINT key) {
    // The keys are posted, not sent, so they reach the focused window through the queue, as real
    // input does. PumpMessages then delivers them before Key returns.
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
    win32_view::PumpMessages();
  }

  // Built per test by the member initializer, so each test starts with an empty data folder.
  fs::path dir = FreshFolder();
  std::unique_ptr<THostCore> core;
  HWND owner = nullptr;
  // Set by the view factory; valid only while the form they belong to is showing.
  TWin32FormView* view = nullptr;
  TUpdZorvikWin32View* dialogView = nullptr;
  TWin32ButtonView* updateView = nullptr;
  TWin32ButtonView* closeView = nullptr;
  std::vector<std::string> boxes;
};

TEST_F(Win32Views, ModalWindowIsOwnedByTheHostAndDisablesItUntilItEnds) {
  TProbeForm form(core.get());
  bool checked = false;
  // Another window of the thread, such as a form below this one, waits too.
  HWND other = CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  // Runs once the form is up, so every check here sees the modal state and not the state before or
  // after.
  Person([&] {
    EXPECT_FALSE(IsWindowEnabled(other));
    HWND w = view->Window();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindow(w, GW_OWNER), owner);
    EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner must be disabled while the form is modal";
    EXPECT_EQ(win32_view::WindowText(w), u"Probe");
    RECT client, frame, area;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 240);
    EXPECT_EQ(client.bottom, 120);
    GetWindowRect(w, &frame);
    GetWindowRect(owner, &area);
    // Comparing sums of opposite edges compares doubled centres: a tolerance of 2 allows the
    // form's centre to sit at most one pixel off the owner's.
    EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 2) << "centred on the owner";
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 2);
    EXPECT_EQ(core->Windows.ModalStarts, 1);
    EXPECT_EQ(core->Windows.ModalFinishes, 0);
    // Enter presses the default button, Esc the cancel one, through the dialog keys.
    SetFocus(closeView->Window());
    // The close button has the focus, yet Enter must still press the default Update button, since
    // dialog keys go by the button's role and not by the focus.
    Key(VK_RETURN);
    EXPECT_EQ(form.updates, 1);
    // Set before Esc, because Esc ends the loop and nothing after it in this step can show that
    // the step got this far.
    checked = true;
    Key(VK_ESCAPE);
  });
  // Esc presses the cancel button, whose Close gives mrCancel.
  EXPECT_EQ(ShowModal(form), Forms::mrCancel);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner must come back when the form ends";
  EXPECT_TRUE(IsWindowEnabled(other));
  DestroyWindow(other);
  EXPECT_EQ(core->Windows.ModalFinishes, 1);
}

TEST_F(Win32Views, TitleBarCloseAsksTheFormWhichMayRefuse) {
  TProbeForm form(core.get());
  form.refuseClose = true;
  HWND shown = nullptr;
  Person([&] {
    shown = view->Window();
    // With refuseClose set, the title bar's close command reaches DoClose, which answers caNone.
    SendMessageW(shown, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  // A second step runs only after the first has returned, so the refusal can be seen to hold
  // before it is lifted.
  Person([&] {
    EXPECT_TRUE(form.Showing());
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_FALSE(IsWindowEnabled(owner));
    form.refuseClose = false;
    SendMessageW(shown, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(ShowModal(form), Forms::mrCancel);
  // The window is destroyed when the modal show ends, not just hidden.
  EXPECT_FALSE(IsWindow(shown)) << "the window goes with the modal show";
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Win32Views, WindowTakesTheHostIconsAndReplacedOnesAreDestroyed) {
  TProbeForm form(core.get());
  std::uint32_t firstSmall = 0, firstLarge = 0;
  Person([&] {
    firstSmall = form.Icon(Forms::ikSmall);
    firstLarge = form.Icon(Forms::ikBig);
    HWND w = view->Window();
    // The handles the form reports must be the icons the window itself answers with.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_SMALL, 0)), win32_view::IconFromHandle(firstSmall));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_BIG, 0)), win32_view::IconFromHandle(firstLarge));
    // The large icon is the host's picture, pixel for pixel.
    ui_runtime::IconImage shown = ui_runtime::GetIconImage(firstLarge), host = THostIcons::Picture(32);
    ASSERT_EQ(shown.Width, 32);
    // Four pixels of the 32 by 32 picture: the top-left corner (0), row 8 column 8 (8*32+8 = 264),
    // the centre (16*32+16 = 528) and the left end of row 16 (512).
    for (std::size_t i : {0u, 8u * 32 + 8, 16u * 32 + 16, 16u * 32})
      EXPECT_EQ(shown.Pixels[i], host.Pixels[i]) << "pixel " << i;
    form.Close();
  });
  ShowModal(form);
  // Ending a show does not destroy the icons; only replacing them does.
  ASSERT_TRUE(ui_runtime::IconExists(firstSmall));
  // A second show takes new icons; the first ones are destroyed as they are replaced.
  Person([&] { form.Close(); });
  ShowModal(form);
  EXPECT_FALSE(ui_runtime::IconExists(firstSmall));
  EXPECT_FALSE(ui_runtime::IconExists(firstLarge));
  EXPECT_TRUE(ui_runtime::IconExists(form.Icon(Forms::ikBig)));
}

// A click's handler runs inside a window procedure. Its exception must be caught there and turned
// into an error box, with a full stop added to the message, and the loop must go on running.
TEST_F(Win32Views, ErrorsEscapingWindowProceduresReachTheErrorBox) {
  TProbeForm form(core.get());
  int thrown = 0;
  form.onUpdate = [&] {
    ++thrown;
    if (thrown == 1) throw EConvertError(u"'x' is not a valid integer value");
    throw std::runtime_error("disk on fire");
  };
  Person([&] {
    // Sent, not posted, so each click and its exception are handled before the next line runs.
    SendMessageW(updateView->Window(), BM_CLICK, 0, 0);
    SendMessageW(updateView->Window(), BM_CLICK, 0, 0);
    EXPECT_TRUE(form.Showing()) << "an error must not end the loop";
    form.Close();
  });
  ShowModal(form);
  EXPECT_EQ(thrown, 2);
  // One box per error in the order they were thrown, each ending in a full stop; the first is a
  // conversion error and the second a standard exception.
  EXPECT_EQ(boxes, (std::vector<std::string>{"'x' is not a valid integer value.", "disk on fire."}));
}

// Another module's automation reaches the form through its window, and the loop plays the
// actions in order as it plays its own.
TEST_F(Win32Views, ActionsSentToTheWindowArePlayedByTheLoop) {
  TProbeForm form(core.get());
  using A = ui_runtime::Action;
  // The sender's window hears the reports: a watched caption, a refused action.
  static std::vector<std::string> reports;
  // Static and cleared here because the window procedure below has no captures and must still
  // reach the list.
  reports.clear();
  // A message-only window: it needs no desktop and only receives the report messages sent to it.
  HWND reply = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(reply);
  // The unary plus turns the captureless lambda into a plain function pointer, which is the only
  // form a window procedure can take. Report messages whose bytes do not decode are ignored and
  // answered 0.
  SetWindowLongPtrW(reply, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_COPYDATA) return DefWindowProcW(w, m, wp, lp);
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    auto report = win32_view::DecodeReport(cds->lpData, cds->cbData);
    if (!report) return 0;
    reports.push_back((cds->dwData == win32_view::kWatchedCopyData ? "watched " : "refused ") +
                      UStringToUtf8(report->control) + "=" + UStringToUtf8(report->text));
    return 1;
  }));
  Person([&] {
    HWND w = view->Window();
    // Without a reply window a watch has nowhere to report, so it is refused at once and the send
    // returns false.
    EXPECT_FALSE(win32_view::SendAction(w, A::Make(A::Watch, u"btnUpdate"))) << "a watch needs a reply window";
    EXPECT_TRUE(win32_view::SendAction(w, A::Make(A::Watch, u"btnUpdate"), true, reply));
    EXPECT_TRUE(win32_view::SendAction(w, A::Make(A::Press, u"btnUpdate")));
    EXPECT_TRUE(win32_view::SendAction(w, A::Make(A::Press, u"btnUpdate")));
    // Sends only queue the actions; the loop plays them later, after this step returns.
    EXPECT_EQ(form.updates, 0) << "sent actions are queued, not run inside the send";
    EXPECT_TRUE(win32_view::SendAction(w, A::Make(A::Press, u"btnUpdate"), true, reply));
    EXPECT_TRUE(win32_view::SendAction(w, A::Make(A::Close, u"")));
  });
  // The second press disables the button, so the third is refused.
  form.onUpdate = [&] {
    // Set before ShowModal; the queued presses run inside the loop, so they see this handler.
    if (form.updates == 2) form.btnUpdate.SetEnabled(false);
  };
  EXPECT_EQ(ShowModal(form), Forms::mrCancel);
  DestroyWindow(reply);
  EXPECT_EQ(form.updates, 2);
  // Two watched reports and one refused report, the refusal coming from the third press on the now
  // disabled button.
  EXPECT_EQ(reports, (std::vector<std::string>{"watched btnUpdate=", "watched btnUpdate=", "refused btnUpdate="}));

  // Malformed bytes are refused whole.
  A typed = A::Make(A::Type, u"edSource", u"http://x", 3, false);
  // Encoded without idle-only, carrying 0x1234 as the reply handle.
  std::vector<std::uint8_t> bytes = win32_view::EncodeAction(typed, false, 0x1234);
  std::optional<win32_view::TSentAction> back = win32_view::DecodeAction(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->reply, 0x1234u);
  EXPECT_EQ(back->action.kind, A::Type);
  EXPECT_EQ(back->action.control, u"edSource");
  EXPECT_EQ(back->action.text, u"http://x");
  EXPECT_EQ(back->action.index, 3);
  EXPECT_FALSE(back->action.checked);
  EXPECT_FALSE(back->idleOnly);
  for (std::size_t cut : {std::size_t(0), std::size_t(15), bytes.size() - 1})
    EXPECT_FALSE(win32_view::DecodeAction(bytes.data(), cut)) << "cut at " << cut;
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  // The decoder also insists that the buffer ends exactly where the action does.
  EXPECT_FALSE(win32_view::DecodeAction(longer.data(), longer.size())) << "trailing bytes";
  std::vector<std::uint8_t> huge = bytes;
  // Bytes 20 to 23, little-endian, become 0x7FFFFFFF, a count far past the buffer's end that the
  // decoder must refuse rather than read past.
  huge[20] = 0xFF, huge[21] = 0xFF, huge[22] = 0xFF, huge[23] = 0x7F;  // the name's count
  EXPECT_FALSE(win32_view::DecodeAction(huge.data(), huge.size()));
  std::vector<std::uint8_t> watch = win32_view::EncodeAction(A::Make(A::Watch, u"x"), true, 0);
  // Encoded idle-only with a reply handle of 0; such a watch is refused at decode as well as at
  // send.
  EXPECT_FALSE(win32_view::DecodeAction(watch.data(), watch.size())) << "a watch with nowhere to report";
  // A kind byte out of range is refused even though every other field is valid.
  bytes[0] = 99;  // no such kind
  EXPECT_FALSE(win32_view::DecodeAction(bytes.data(), bytes.size()));
}

// The update dialog in its Win32 window: every control mirrors its object, and a
// person's clicks and keys reach the objects through their own methods.
TEST_F(Win32Views, DialogControlsMirrorTheirObjectsBothWays) {
  // The package only needs to exist; its two bytes are never unpacked here.
  const fs::path package = dir / "DB.zip";
  std::ofstream(package) << "PK";
  TfrmUpdZorvik d(core.get());
  d.FIniPath = (dir / "settings.ini").u16string();
  d.FSection = u"Zorvik";
  d.FLocation = slInternet;
  d.FInternetResource = u"http://127.0.0.1/DB.zip";
  d.FLocalFile = u"C:\\nowhere\\DB.zip";
  // The browse button goes through this hook, which answers at once with the package's path
  // instead of showing a system dialog.
  ui_runtime::SetChooserHook([&](const ui_runtime::ChooserRequest&) { return std::optional<UString>(package.u16string()); });
  Person([&] {
    TUpdZorvikWin32View& v = *dialogView;
    HWND edit = v.Source->Window();
    // Object to window.
    EXPECT_EQ(win32_view::WindowText(edit), u"http://127.0.0.1/DB.zip");
    // Item 0 of the location group is the Internet choice, which FLocation selects.
    EXPECT_EQ(SendMessageW(v.Location->Item(0), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(v.UseFields->Item(0), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(v.UseFields->Item(0))) << "Callsign cannot be cleared";
    EXPECT_FALSE(IsWindowVisible(v.Source->BrowseButton()));
    EXPECT_FALSE(IsWindowEnabled(v.UpdateButton->Window())) << "only Callsign is checked";

    // Window to object: check boxes.
    SendMessageW(v.UseFields->Item(0), BM_CLICK, 0, 0);
    // The disabled Callsign box stays checked after the click.
    EXPECT_TRUE(d.cgUseFields.Checked(0));
    SendMessageW(v.UseFields->Item(2), BM_CLICK, 0, 0);
    EXPECT_TRUE(d.cgUseFields.Checked(2));
    EXPECT_EQ(SendMessageW(v.UseFields->Item(2), BM_GETCHECK, 0, 0), BST_CHECKED);
    // A second checked field is enough for Update to be enabled.
    EXPECT_TRUE(IsWindowEnabled(v.UpdateButton->Window()));

    // Typing at the end, Backspace, and an edit inside the text.
    SendMessageW(edit, EM_SETSEL, 1000, 1000);
    // A selection of 1000 is clamped to the end of the text, so the character is appended.
    SendMessageW(edit, WM_CHAR, L'x', 1);
    EXPECT_EQ(d.edSource.Text(), u"http://127.0.0.1/DB.zipx");
    SendMessageW(edit, WM_CHAR, L'\b', 1);
    EXPECT_EQ(d.edSource.Text(), u"http://127.0.0.1/DB.zip");
    // Position 4 falls just after "http", so the s makes the scheme https.
    SendMessageW(edit, EM_SETSEL, 4, 4);
    SendMessageW(edit, WM_CHAR, L's', 1);
    EXPECT_EQ(d.edSource.Text(), u"https://127.0.0.1/DB.zip");

    // The local file: typing is refused, the browse button and F4 choose the file.
    SendMessageW(v.Location->Item(1), BM_CLICK, 0, 0);
    // Item 1 of the location group is the local file; choosing it unchecks the Internet item,
    // shows the browse button and swaps in FLocalFile.
    EXPECT_EQ(d.rgLocation.ItemIndex(), 1);
    EXPECT_EQ(SendMessageW(v.Location->Item(0), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(IsWindowVisible(v.Source->BrowseButton()));
    EXPECT_EQ(win32_view::WindowText(edit), u"C:\\nowhere\\DB.zip");
    // Typing at the end and at the start are both refused: the object keeps its path and the edit
    // is put back.
    SendMessageW(edit, EM_SETSEL, 1000, 1000);
    SendMessageW(edit, WM_CHAR, L'x', 1);
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, WM_CHAR, L'y', 1);
    EXPECT_EQ(d.edSource.Text(), u"C:\\nowhere\\DB.zip");
    EXPECT_EQ(win32_view::WindowText(edit), u"C:\\nowhere\\DB.zip") << "a refused edit must not stay on screen";
    // The click goes through the chooser hook, so the chosen path lands in both the object and the
    // edit.
    SendMessageW(v.Source->BrowseButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(d.edSource.Text(), package.u16string());
    EXPECT_EQ(win32_view::WindowText(edit), package.u16string());
    EXPECT_TRUE(IsWindowEnabled(v.UpdateButton->Window()));

    // Status panes and the log follow their objects.
    d.psInfo.SetText(u"Ready");
    // The pane's window text begins with a space before the object's text.
    EXPECT_EQ(win32_view::WindowText(v.Info->Window()), u" Ready");
    // The first line is taken as is; the second starts on a new line, indented by three spaces.
    d.MsgProgress(0, u"* Use: x", true);
    d.MsgProgress(1, u"Processing ", false);
    EXPECT_EQ(win32_view::WindowText(v.Progress->Window()), u"* Use: x\r\n   Processing ");
    // The close button ends the loop with mrCancel.
    SendMessageW(v.CloseButton->Window(), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(ShowModal(d), Forms::mrCancel);
  // Nothing in the dialog's session may have raised an error box.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Win32Views, DialogOpeningOnTheLocalFileShowsTheBrowseButton) {
  TfrmUpdZorvik d(core.get());
  d.FIniPath = (dir / "settings.ini").u16string();
  d.FSection = u"Zorvik";
  d.FLocation = slLocal;
  d.FLocalFile = u"C:\\nowhere\\DB.zip";
  Person([&] {
    // The browse button must already be visible on the first show, not only after the location is
    // changed.
    EXPECT_TRUE(d.edSource.ButtonVisible());
    EXPECT_TRUE(IsWindowVisible(dialogView->Source->BrowseButton()));
    d.Close();
  });
  ShowModal(d);
}

// Controls made on a plain parent window, outside any modal loop.
class Win32Controls : public Win32Views {
 protected:
  void SetUp() override {
    Win32Views::SetUp();
    // The base SetUp has skipped the test; there is no owner to parent to.
    if (!owner) return;
    // A window of the forms' class, which hands its controls' notifications to their views.
    parent = win32_view::CreateViewWindow(win32_view::TViewClass::Form, 0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, owner);
  }
  // A form-class window, so that the controls' notifications reach their views without any form
  // around them.
  HWND parent = nullptr;
};

TEST_F(Win32Controls, LedPaneLightsWholeSegmentsForThePercentage) {
  TProgressPane pane(u"psProgress");
  TWin32ProgressPaneView v(pane, parent, RECT{0, 0, 150, 19});
  RECT client;
  GetClientRect(v.Window(), &client);
  // The segments fill the inside evenly, in order, without overlapping.
  EXPECT_EQ(v.Segment(0).left, 2);
  EXPECT_EQ(v.Segment(19).right, client.right - 2);
  // Each segment begins one pixel after the previous one ends, leaving a one-pixel gap.
  for (int i = 1; i < 20; ++i) EXPECT_EQ(v.Segment(i).left, v.Segment(i - 1).right + 1) << i;

  // Painted into a bitmap, each segment's centre shows its state.
  HDC screen = GetDC(nullptr);
  // The pane is printed into a memory bitmap of the same size, so its pixels can be read back
  // whether or not it is on screen.
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  struct Case {
    int percent, lit;
  } cases[] = {{0, 0}, {4, 0}, {5, 1}, {50, 10}, {99, 19}, {100, 20}, {250, 20}};
  // Each segment stands for 5 percent, rounded down and capped at 20: 4% lights none, 5% one, 99%
  // nineteen (99/5), and both 100% and 250% all twenty.
  for (const Case& c : cases) {
    pane.SetPercent(std::uint16_t(c.percent));
    EXPECT_EQ(v.LitSegments(), c.lit) << c.percent << "%";
    // Printing on request repaints the bitmap for the percentage just set.
    SendMessageW(v.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    for (int i = 0; i < 20; ++i) {
      RECT s = v.Segment(i);
      COLORREF want = i < c.lit ? TWin32ProgressPaneView::kLit : TWin32ProgressPaneView::kUnlit;
      EXPECT_EQ(GetPixel(dc, (s.left + s.right) / 2, (s.top + s.bottom) / 2), want) << c.percent << "% segment " << i;
    }
  }
  // The old object is selected back before the bitmap is deleted, since a bitmap still selected
  // into a device context cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(Win32Controls, LogScrollsToItsTopLineAndFollowsThePersonsScrolling) {
  TMemo memo(u"mProgress");
  memo.ReadOnly = true;
  memo.WordWrap = false;
  TWin32MemoView v(memo, parent, RECT{0, 0, 200, 80});
  // More than the edit's default limit of 32K characters; the last lines arrive one by
  // one, as the log grows.
  UString text;
  // 420 lines of about 90 characters each pass 37,000 characters, beyond the edit's default 32K
  // limit, so the text is shown whole only if the view raises that limit.
  const UString filler(80, u'.');
  for (int i = 0; i < 420; ++i) {
    text += u"line " + IntToStr(i) + filler + u"\r\n";
    if (i >= 417) memo.SetText(text);
  }
  // "last" has no line break after it, which makes 421 lines in all.
  memo.SetText(text + u"last");
  EXPECT_EQ(win32_view::WindowText(v.Window()), text + u"last") << "the log must be shown whole";
  memo.LineScroll(memo.LineCount() - 1);
  const int lines = int(SendMessageW(v.Window(), EM_GETLINECOUNT, 0, 0));
  EXPECT_EQ(lines, 421);
  EXPECT_GT(v.FirstVisibleLine(), 410) << "the last line must be in view";
  EXPECT_EQ(memo.TopLine(), 420);
  memo.LineScroll(-memo.TopLine());
  EXPECT_EQ(v.FirstVisibleLine(), 0);
  // The person scrolls: the object's top line follows.
  SendMessageW(v.Window(), WM_VSCROLL, SB_PAGEDOWN, 0);
  // A page down made the way a person makes it must be picked up by the object, which then reports
  // the same top line as the edit.
  EXPECT_GT(v.FirstVisibleLine(), 0);
  EXPECT_EQ(memo.TopLine(), v.FirstVisibleLine());
  // Line breaks of any kind show as lines.
  memo.SetText(u"a\rb\nc");
  // A lone CR and a lone LF are each shown as a CR LF pair.
  EXPECT_EQ(win32_view::WindowText(v.Window()), u"a\r\nb\r\nc");
}

TEST_F(Win32Controls, PendingMessagesArriveDuringWorkWithTheWaitCursor) {
  TButton button(u"btn");
  int clicks = 0;
  button.OnClick = [&](TObject*) { ++clicks; };
  TWin32ButtonView v(button, parent, RECT{0, 0, 80, 25});
  win32_view::Install();
  ui_runtime::SetMessageBoxSink([this](UStringView text, UStringView) { boxes.push_back(UStringToUtf8(text)); });
  // Posted, so the click waits in the queue until messages are processed.
  PostMessageW(v.Window(), BM_CLICK, 0, 0);
  ui_runtime::SetBusyCursor(true);
  Application().ProcessMessages();
  EXPECT_EQ(clicks, 1) << "a click queued during work arrives when pending messages are processed";
  // The wait cursor must be in place after processing, while the work goes on.
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  ui_runtime::SetBusyCursor(false);
  Application().ProcessMessages();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  // Disabled, the button takes no click.
  button.SetEnabled(false);
  // The view follows the object's enabled state onto its window, and a disabled window ignores the
  // click.
  EXPECT_FALSE(IsWindowEnabled(v.Window()));
  SendMessageW(v.Window(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST(Win32FileChooser, FilterListPairsDescriptionsWithPatterns) {
  using namespace std::string_literals;
  // The expected lists are built with the s suffix so that their embedded NULs are kept; without
  // it, each literal would stop at its first NUL.
  struct Case {
    const char16_t* filter;
    std::u16string list;
  } cases[] = {
      {u"Archive files|*.zip", u"Archive files\0*.zip\0\0"s},
      {u"Archives|*.zip;*.ZIP|All|*.*", u"Archives\0*.zip;*.ZIP\0All\0*.*\0\0"s},
      {u"Archives|*.zip|dangling", u"Archives\0*.zip\0\0"s},
      {u"", u"\0"s},
  };
  // Descriptions and patterns are joined with NULs and the list ends with two. A description with
  // no pattern is dropped, and an empty filter gives a single NUL.
  for (const Case& c : cases) EXPECT_EQ(win32_view::ChooserFilterList(c.filter), c.list) << UStringToUtf8(c.filter);
}

// The system's open dialog and message box, answered by a timer of this thread while they
// run their own loops.
TEST_F(Win32Controls, SystemDialogsShowTheRequestAndGiveTheAnswer) {
  const fs::path package = dir / "DB.zip";
  std::ofstream(package) << "PK";
  // Static because the timer callback and the window enumerator have no captures and must still
  // reach these values.
  static UString typed, boxText;
  static bool found;
  typed = package.u16string();
  found = false;
  // Every 200 ms the timer looks for a visible dialog of this thread and answers it, because the
  // system dialogs run their own loops, in which no other code of the test can run.
  UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) {
          wchar_t name[16] = {};
          GetClassNameW(w, name, 16);
          // Windows of any other class, and hidden ones, are passed over; enumeration stops at the
          // first match.
          if (std::wstring(name) != L"#32770" || !IsWindowVisible(w)) return TRUE;
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    found = true;
    // A dialog with that item is taken to be a message box; the open dialog is answered the other
    // way below.
    if (HWND box = GetDlgItem(dialog, 0xFFFF)) {
      // A message box: its text is read, then it is answered.
      boxText = win32_view::WindowText(box);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return;
    }
    // The open dialog: the file name box takes the path.
    SetDlgItemTextW(dialog, 0x47C, WideText(typed));
    // The path goes into both file-name items, so whichever item the dialog uses, it opens the
    // package.
    SetDlgItemTextW(dialog, 0x480, WideText(typed));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  ui_runtime::ChooserRequest request{u"Select updates...", u"Archive files|*.zip", dir.u16string(), u"DB", u".zip", 1};
  // Blocks until the timer answers the dialog; if a message box came up instead, its text explains
  // the failure.
  std::optional<UString> chosen = win32_view::RunOpenDialog(request);
  ASSERT_TRUE(found) << "no dialog was shown";
  ASSERT_TRUE(chosen.has_value()) << UStringToUtf8(boxText);
  EXPECT_EQ(ExtractFileName(*chosen), u"DB.zip");

  // The same timer answers this box and records its text.
  win32_view::ShowMessageBox(u"Resource open error: x.", u"Error");
  KillTimer(nullptr, timer);
  EXPECT_EQ(boxText, u"Resource open error: x.");
}

}  // namespace
