/*
 * Runs a form's modal loop and routes automation actions to its registered controls. RunModalLoop
 * makes the optional view, shows the form and pushes it as the modal target. It then handles close
 * requests, queued messages and view events until a modal result is set. A guard pops the target
 * and hides the form whenever the loop is left, and handlers run through Dispatch so their errors
 * reach the error box. Perform maps each action kind onto the named widget's user methods.
 */
#include "ui/Form.h"

#include "ui/Application.h"
#include "ui/ButtonedEdit.h"
#include "ui/CheckGroup.h"
#include "ui/Memo.h"
#include "ui/RadioGroup.h"
#include "ui/UiRuntime.h"

namespace Forms {

TFormViewFactory& FormViewFactory() {
  // The factory is a function-local static, so it exists the first time another unit's
  // initialisation sets it.
  static TFormViewFactory factory;
  return factory;
}

std::unique_ptr<TFormView> TForm::CreateView() {
  const TFormViewFactory& make = FormViewFactory();
  return make ? make(*this) : nullptr;
}

TForm::TForm(UString name) : TControl(std::move(name)) { SetVisible(false); }

// The window took over the icons it was given; they go with it.
TForm::~TForm() {
  // Only nonzero handles are destroyed, since 0 stands for the toolkit's own icon.
  for (std::uint32_t icon : FIcons)
    if (icon) ui_runtime::DestroyIcon(icon);
}

THandle TForm::OwnerHandle() const { return Application().Handle(); }

std::uint32_t TForm::SetIconMessage(TIconKind kind, std::uint32_t icon) {
  // On a fresh form, SetIconMessage(ikBig, 7) returns 0 and Icon(ikBig) becomes 7. The destructor
  // destroys only the held icons, never the returned ones.
  std::uint32_t old = FIcons[kind];
  FIcons[kind] = icon;
  Changed();
  return old;
}

void TForm::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& e) {
    Application().ShowException(e);
  } catch (const std::bad_alloc&) {
    // Out-of-memory is reported as an EOutOfMemory, and other exception types pass on to the
    // caller.
    Application().ShowException(EOutOfMemory(u"Out of memory"));
  }
}

void TForm::Close() {
  // Inside the loop a close only sets a flag, and the loop carries it out on its next pass, after
  // the running handler returns.
  if (FShowing) {
    FCloseRequested = true;
    return;
  }
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
}

int TForm::ShowModal() { return RunModalLoop(); }

int TForm::RunModalLoop() {
  // Both fields are reset so that a result or request from an earlier show cannot end this one at
  // once.
  FModalResult = mrNone;
  FCloseRequested = false;
  std::unique_ptr<TFormView> view = CreateView();
  DoShow();
  FShowing = true;
  SetVisible(true);
  if (view) view->Show();
  ui_runtime::PushModalTarget(this);
  // The guard is declared after PushModalTarget, so it pops only a pushed target. It runs both on
  // return and when an exception leaves the loop.
  struct Hide {
    TForm* f;
    TFormView* view;
    ~Hide() {
      ui_runtime::PopModalTarget(f);
      if (view) view->Hide();
      f->FShowing = false;
      f->SetVisible(false);
    }
  } hide{this, view.get()};
  Dispatch([this] { Activate(); });
  bool gaveUp = false;
  // Headless, with nothing queued, the loop first calls TryClose. If DoClose sets caNone, gaveUp
  // turns true. If the next pass still finds nothing queued, the loop ends with mrCancel.
  while (FModalResult == mrNone) {
    if (FCloseRequested) {
      TryClose();
      continue;
    }
    if (Application().HandleMessage(true)) continue;
    if (view) {
      // A person is there: wait for what they do.
      Dispatch([&] { view->ProcessEvents(true); });
      continue;
    }
    if (gaveUp) {
      // Nothing is queued and the form refused to close: no person is there to act, so
      // the loop ends without closing again.
      FModalResult = mrCancel;
      break;
    }
    TryClose();
    gaveUp = FModalResult == mrNone;
  }
  return FModalResult;
}

void TForm::TryClose() {
  FCloseRequested = false;
  TCloseAction action = TCloseAction::caHide;
  bool closed = false;
  Dispatch([&] {
    DoClose(action);
    closed = true;
  });
  // closed stays false when DoClose threw, so the form stays open. caHide and caFree both end the
  // loop with mrCancel.
  if (closed && action != TCloseAction::caNone) FModalResult = mrCancel;
}

}  // namespace Forms

namespace Forms {

TControl* TForm::FindControl(UStringView name) const {
  for (TControl* c : FControls)
    if (c->Name() == name) return c;
  return nullptr;
}

namespace {
[[noreturn]] void Unsupported(const ui_runtime::Action& a, const TControl& c) {
  throw EComponentError(u"Control '" + a.control + u"' (" + c.ClassName() + u") cannot take this action");
}

// The text a watcher sees of a control.
UString WatchedText(const TControl& c) {
  if (auto* m = dynamic_cast<const TMemo*>(&c)) return m->Text();
  if (auto* e = dynamic_cast<const TButtonedEdit*>(&c)) return e->Text();
  if (auto* p = dynamic_cast<const TStatusPane*>(&c)) return p->Text();
  if (auto* p = dynamic_cast<const TProgressPane*>(&c)) return IntToStr(p->Percent());
  return {};
}
}  // namespace

bool TForm::Perform(const ui_runtime::Action& a) {
  using K = ui_runtime::Action::Kind;
  if (a.kind == K::Close) {
    Close();
    return true;
  }
  TControl* c = FindControl(a.control);
  if (!c) throw EComponentError(u"The form has no control named '" + a.control + u"'");
  if (a.kind == K::Watch) {
    auto onText = a.onText;
    TControl* watched = c;
    // The hook keeps the control pointer for the control's whole life and reports the text after
    // every change. The call right after it reports the current text at once.
    c->AddChangeListener([onText, watched] {
      if (onText) onText(WatchedText(*watched));
    });
    if (onText) onText(WatchedText(*c));
    return true;
  }
  if (auto* b = dynamic_cast<TButton*>(c)) {
    if (a.kind != K::Press) Unsupported(a, *c);
    return b->Click();
  }
  if (auto* e = dynamic_cast<TButtonedEdit*>(c)) {
    switch (a.kind) {
      case K::Type: return e->UserType(a.text);
      case K::SetText: return e->UserReplaceText(a.text);
      case K::Backspace: return e->UserBackspace();
      case K::Paste: return e->UserPaste(a.text);
      case K::Cut: return e->UserCut();
      case K::Press: return e->ClickButton();
      default: Unsupported(a, *c);
    }
  }
  if (auto* r = dynamic_cast<TRadioGroup*>(c)) {
    if (a.kind != K::Select) Unsupported(a, *c);
    return r->UserSelect(a.index);
  }
  if (auto* g = dynamic_cast<TCheckGroup*>(c)) {
    if (a.kind == K::Toggle) return g->UserToggle(a.index);
    if (a.kind != K::Check) Unsupported(a, *c);
    // Check leaves a box already in the wanted state alone and returns true; otherwise it toggles
    // the box, which may be refused. An index out of range returns false instead of throwing.
    if (a.index < 0 || a.index >= g->Count()) return false;
    return g->Checked(a.index) == a.checked || g->UserToggle(a.index);
  }
  Unsupported(a, *c);
}

}  // namespace Forms
