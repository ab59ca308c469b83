/*
 * Loads shared libraries with dlopen, trying the given names in turn. Each TDynLib owns one
 * handle, which it closes when destroyed, and symbols are looked up in that handle.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>

std::unique_ptr<TDynLib> TDynLib::TryLoad(std::initializer_list<const char*> names, std::string* error) {
  for (const char* n : names) {
    if (void* h = ::dlopen(n, RTLD_NOW | RTLD_LOCAL)) return std::unique_ptr<TDynLib>(new TDynLib(h, n));
    // Each failed name overwrites error, so only the last failure's text is kept.
    if (error) {
      const char* e = ::dlerror();
      *error = e ? e : "cannot load library";
    }
  }
  return nullptr;
}

TDynLib::~TDynLib() {
  if (FHandle) ::dlclose(FHandle);
}

void* TDynLib::Symbol(const char* name) const { return FHandle ? ::dlsym(FHandle, name) : nullptr; }

bool PinLoadedLibrary(const char* name) {
  // The handle is deliberately never closed: RTLD_NODELETE makes the library stay.
  return ::dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
