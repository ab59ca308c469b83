/*
 * Kills its own process with SIGKILL, so no clean-up runs.
 */
#include <signal.h>
#include <unistd.h>

#include "host/HostProcess.h"

void EndProcessNow() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}
