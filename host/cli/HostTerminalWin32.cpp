/*
 * Tells whether standard error is a terminal through the C runtime's _isatty on its file number.
 */
#include <io.h>
#include <stdio.h>

#include "host/cli/HostTerminal.h"

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
