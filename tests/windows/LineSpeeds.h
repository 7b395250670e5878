#pragma once

#include <optional>

namespace tamrin::test {

// A line's speeds in bits a second, as the kernel keeps them. Wine sets a serial line's rate
// by number (BOTHER), which the B-constants of <termios.h> cannot tell; the numbers can.
struct LineSpeeds {
  unsigned input = 0;
  unsigned output = 0;
};

// Of an open terminal; nothing when the kernel would not say.
std::optional<LineSpeeds> LineSpeedsOf(int fd);

}  // namespace tamrin::test
