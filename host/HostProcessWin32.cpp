/*
 * Terminates its own process with exit code 9, and no clean-up runs.
 */
#include <windows.h>

#include "host/HostProcess.h"

void EndProcessNow() {
  TerminateProcess(GetCurrentProcess(), 9);
  for (;;) Sleep(INFINITE);
}
