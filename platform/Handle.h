// The handle type by which the host, its plug-ins and the toolkit name a window or an
// icon across the plug-in interfaces.
#pragma once

#include <cstdint>

// A 32-bit window or icon handle; 0 is none.
using THandle = std::uint32_t;
