// The host for the Win32 view tests: the reference host's core in a data folder, its log
// kept off the terminal and its messages left to the toolkit's message boxes.
#pragma once

#include <filesystem>
#include <memory>

#include "host/core/HostCore.h"

inline std::unique_ptr<THostCore> MakeWin32TestHost(const std::filesystem::path& dir) {
  auto core = std::make_unique<THostCore>(dir.u16string());
  core->Kernel.EchoLog = false;
  core->Kernel.MessageHook = nullptr;
  return core;
}
