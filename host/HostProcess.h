// The host's own process, one file per platform.
#pragma once

// Ends the process at once, as a kill from outside would: no clean-up of any kind runs,
// and files stay as they are.
[[noreturn]] void EndProcessNow();
