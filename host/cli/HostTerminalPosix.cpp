/*
 * Tells whether standard error is a terminal by calling POSIX isatty on its descriptor.
 */
#include <unistd.h>

#include "host/cli/HostTerminal.h"

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
