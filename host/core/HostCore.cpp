/*
 * Builds the host's ICore: it prepares the data folder, opens the callbook store there, and
 * constructs the kernel, server, windows, menus and icons services over it. QueryInterface hands
 * out those services by interface id, unless THostFaults withholds one. KeepUpdateRuns reads the
 * journal retention from the settings file that the kernel names.
 */
#include "host/core/HostCore.h"

#include "platform/Kernel.h"
#include "ui/IniFile.h"

namespace {
UString PrepareDataDir(UStringView dir) {
  UString d = ExpandFileName(dir);
  if (!ForceDirectories(d)) throw EFCreateError(u"Cannot create the data folder " + d);
  return d;
}
}  // namespace

// Members are initialised in declaration order: the data folder is made before the store opens in
// it, and the store exists before the server that takes it by reference.
THostCore::THostCore(UStringView dataDir)
    : THostPart(Faults, *this),
      FDataDir(PrepareDataDir(dataDir)),
      FDb(std::make_unique<TCallbookDb>(IncludeTrailingPathDelimiter(FDataDir) + TCallbookDb::FileName)),
      Kernel(Faults, *this, FDataDir),
      Server(Faults, *this, *FDb),
      Windows(Faults, *this),
      Menus(Faults, *this),
      Icons(Faults, *this) {
  // The store's commits count as calls of "Commit" for the failure switches.
  FDb->SetCommitHook([this] {
    // A store commit throws the planned fault, so tests can make commits fail.
    if (const THostFault* f = Faults.Hit("Commit")) throw EHostError(f->Code, f->Description);
  });
}

THostCore::~THostCore() = default;

HRESULT THostCore::QueryInterface(REFIID iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  IUnknown* p = nullptr;
  // A withheld service falls through to E_NOINTERFACE, as if the host did not offer it.
  if (iid == IID_IInterface || iid == ICore::IID)
    p = static_cast<ICore*>(this);
  else if (iid == IHostKernel::IID && !Faults.IsWithheld("IHostKernel"))
    p = &Kernel;
  else if (iid == IHostServer::IID && !Faults.IsWithheld("IHostServer"))
    p = &Server;
  else if (iid == IApplicationWindows::IID && !Faults.IsWithheld("IApplicationWindows"))
    p = &Windows;
  else if (iid == IMenuManager::IID && !Faults.IsWithheld("IMenuManager"))
    p = &Menus;
  else if (iid == IHostIcons::IID && !Faults.IsWithheld("IHostIcons"))
    p = &Icons;
  if (!p) return E_NOINTERFACE;
  p->AddRef();
  *obj = p;
  return S_OK;
}

HRESULT THostCore::GetVersion(std::int32_t* version) {
  return Call("GetVersion", [&] { Out(version) = Faults.Version; });
}

std::int64_t THostCore::KeepUpdateRuns() {
  if (KeepRunsOverride) return *KeepRunsOverride;
  TIniFile ini(Kernel.Value(u"APP_INI"));
  const std::int32_t keep = ini.ReadInteger(u"Host", u"KeepRuns", static_cast<std::int32_t>(DefaultKeepRuns));
  // A negative setting falls back to the default of 20, and 0 passes through.
  return keep < 0 ? DefaultKeepRuns : keep;
}

std::int32_t THostCore::OutstandingRefs() const {
  return Refs() + Kernel.Refs() + Server.Refs() + Windows.Refs() + Menus.Refs() + Icons.Refs();
}
