#pragma once

#include <string_view>

#include "result/Result.h"

namespace tamrin::record {

// Whether Windows can make every folder of a path (UTF-8, either slash) under the name it is
// given, below its drive or share: no name it keeps for a device (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, with any extension, in any case), none ending in a dot or a space, which
// Windows drops, and none holding a character it forbids (<>:"|?* and control characters).
// Windows fails such names with words that say nothing, or quietly makes another name. Plain
// text logic, so that every system can test it; only the Windows side asks.
Result<> CheckWindowsNames(std::string_view path);

}  // namespace tamrin::record
