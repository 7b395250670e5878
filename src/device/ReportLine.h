#pragma once

#include <string_view>

namespace tamrin::device {

// The text before the first "=", or the whole line when it has none.
std::string_view LineKey(std::string_view line);

// The text after the first "=" (empty without one), with leading "0" and blank characters
// removed for as long as more than one character remains.
std::string_view LineValue(std::string_view line);

}  // namespace tamrin::device
