/*
 * Implements the plug-in's setters of a menu item, each run through Call with its method name, and
 * the host's side: Click notifies the receiver, while MarkDeleted and Abandon cut the item off
 * from it for good. s_live counts items constructed and not yet destroyed.
 */
#include "host/core/HostMenuItem.h"

#include "platform/OleAuto.h"

THostMenuItem::THostMenuItem(THostFaults& faults) : FFaults(faults) { ++s_live; }

THostMenuItem::~THostMenuItem() { --s_live; }

bool THostMenuItem::GetInterface(REFIID iid, void** obj) {
  if (iid == IID_IInterface || iid == IMenuItem::IID) {
    *obj = static_cast<IMenuItem*>(this);
    return true;
  }
  return false;
}

HRESULT THostMenuItem::GetEnabled(Bool32* enabled) {
  return Call("GetEnabled", [&] {
    // Bool32 true is -1, all bits set, as in the host's other Bool32 results.
    if (!enabled) throw EHostError(E_POINTER, u"A result address is null.");
    *enabled = FEnabled ? -1 : 0;
  });
}

HRESULT THostMenuItem::SetCaption(BSTR text) {
  return Call("SetCaption", [&] { FCaption = BSTRText(text); });
}

HRESULT THostMenuItem::SetFlag(std::int32_t flag) {
  return Call("SetFlag", [&] { FFlag = flag; });
}

HRESULT THostMenuItem::SetEnabled(Bool32 enabled) {
  return Call("SetEnabled", [&] { FEnabled = enabled != 0; });
}

HRESULT THostMenuItem::SetHint(BSTR text) {
  return Call("SetHint", [&] { FHint = BSTRText(text); });
}

HRESULT THostMenuItem::SetCategory(std::int32_t category) {
  return Call("SetCategory", [&] { FCategory = category; });
}

HRESULT THostMenuItem::SetOnClick(INotifyEvent* receiver) {
  return Call("SetOnClick", [&] {
    if (FDeleted) throw EHostError(E_FAIL, u"The menu item was deleted.");
    FReceiver = ComPtr<INotifyEvent>(receiver);
  });
}

TCallError THostMenuItem::Click() {
  if (FDeleted || !FReceiver) return {};
  // The receiver may delete this item while it runs.
  ComPtr<INotifyEvent> receiver = FReceiver;
  ComPtr<IMenuItem> self(static_cast<IMenuItem*>(this));
  // Cleared first so that on failure TakeCallError reads only what Notify itself set.
  SetErrorInfo(0, nullptr);
  HRESULT hr = receiver->Notify(self.Get());
  return Failed(hr) ? TakeCallError(hr) : TCallError{hr, {}, {}, {}};
}

void THostMenuItem::MarkDeleted() {
  FDeleted = true;
  FReceiver = nullptr;
}

void THostMenuItem::Abandon() {
  FDeleted = true;
  // Detach lets go without Release, since releasing would run code in a module that is being
  // unloaded.
  FReceiver.Detach();
}
