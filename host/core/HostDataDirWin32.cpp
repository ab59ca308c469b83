#include <cstdlib>

#include "host/core/HostCore.h"
#include "platform/Kernel.h"
#include "platform/WinText.h"

// LOCALAPPDATA is read as wide text so that non-ASCII folder names keep their characters. When it
// is unset or empty, the current folder is the base.
UString DefaultDataDir() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  UString base = local && *local ? FromWide(local) : UString(u".");
  return IncludeTrailingPathDelimiter(base) + u"zorvik-host";
}
