// host/core: the host as plug-ins see it: loading a module, the host's ICore with every
// service it offers (kernel, server, windows, menus, icons) over the callbook, the main
// window, and a click of a plug-in's item as a run.
//
// The reference host: its core interface and every service it offers to plug-ins.
#pragma once

#include <memory>
#include <optional>

#include "PluginAPI/PluginAPI.h"
#include "host/callbook/CallbookDb.h"
#include "host/HostFaults.h"
#include "host/core/HostIcons.h"
#include "host/core/HostKernel.h"
#include "host/core/HostMainWindow.h"
#include "host/core/HostPart.h"
#include "host/core/HostServer.h"
#include "host/core/HostWindows.h"
#include "host/core/MenuManager.h"

// The host's data folder unless --data names another: ~/.local/share/zorvik-host, on
// Windows %LOCALAPPDATA%\zorvik-host.
UString DefaultDataDir();

// The host's ICore. QueryInterface hands out the host's services unless the failure
// switches withhold one. The core and its services live as long as this object, which
// must outlive every module loaded with it.
class THostCore final : public THostPart<ICore> {
 public:
  // Creates the data folder with its callbook (TCallbookDb::FileName), log
  // (zorvik-host.log) and download folder. Raises naming what could not be made.
  explicit THostCore(UStringView dataDir);
  ~THostCore();

  HRESULT ZSTDCALL QueryInterface(REFIID iid, void** obj) override;
  HRESULT ZSTDCALL GetVersion(std::int32_t* version) override;

  const UString& DataDir() const { return FDataDir; }

  // How many of the newest update runs keep their journal records once a run succeeds:
  // KeepRuns in section [Host] of zorvik-host.ini, 20 when it is not set; 0 keeps every
  // run. KeepRunsOverride, when set, takes the setting's place.
  std::int64_t KeepUpdateRuns();
  std::optional<std::int64_t> KeepRunsOverride;
  static constexpr std::int64_t DefaultKeepRuns = 20;

  THostFaults Faults;

 private:
  UString FDataDir;
  std::unique_ptr<TCallbookDb> FDb;

 public:
  THostKernel Kernel;
  THostServer Server;
  THostWindows Windows;
  TMenuManager Menus;
  THostIcons Icons;
  // Made with the core, before any module starts.
  THostMainWindow MainWindow{Windows};

  // References the plug-in still holds on the core and on any service.
  std::int32_t OutstandingRefs() const;
};
