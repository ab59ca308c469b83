// zorvik-host: the reference host of the callbook plug-in. Its folders, each built on the
// ones before it: callbook/ (the stores), core/ (the module and the services it calls),
// cli/ (the commands) and gui/ (the window); the failure switches in this folder
// (HostFaults.h) lie under all of them.
#include <iostream>

#include "host/cli/HostCommandLine.h"
#include "host/cli/HostTerminal.h"
#ifdef ZORVIK_HOST_GUI
#include "host/gui/HostGui.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef ZORVIK_HOST_GUI
  if (IsHostGuiCommand(args)) return RunHostGui(args, std::cout, std::cerr);
#endif
  return RunHostCommandLine(args, std::cout, std::cerr, StandardErrorIsTerminal());
}
