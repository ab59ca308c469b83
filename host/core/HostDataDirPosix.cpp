#include <cstdlib>

#include "host/core/HostCore.h"
#include "platform/Kernel.h"

// When HOME is unset or empty, the base is the current folder, which gives
// ./.local/share/zorvik-host.
UString DefaultDataDir() {
  const char* home = std::getenv("HOME");
  UString base = home && *home ? U(home) : UString(u".");
  return IncludeTrailingPathDelimiter(base) + u".local/share/zorvik-host";
}
