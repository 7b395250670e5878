// The kernel's own termios2, which <termios.h> cannot be included beside.
#include "LineSpeeds.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tamrin::test {

std::optional<LineSpeeds> LineSpeedsOf(int fd) {
  termios2 settings = {};
  if (::ioctl(fd, TCGETS2, &settings) != 0) return std::nullopt;
  return LineSpeeds{settings.c_ispeed, settings.c_ospeed};
}

}  // namespace tamrin::test
