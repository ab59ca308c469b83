/*
 * Answers the plug-in's window calls from public fields: the current MainWindow and counts of
 * modal starts and finishes.
 */
#include "host/core/HostWindows.h"

HRESULT THostWindows::GetApplicationHandle(THandle* handle) {
  return Call("GetApplicationHandle", [&] { Out(handle) = MainWindow; });
}

HRESULT THostWindows::ModalStarted() {
  return Call("ModalStarted", [&] { ++ModalStarts; });
}

HRESULT THostWindows::ModalFinished() {
  return Call("ModalFinished", [&] { ++ModalFinishes; });
}
