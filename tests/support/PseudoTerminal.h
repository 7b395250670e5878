#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "posix/UniqueFd.h"

namespace tamrin::test {

// A pseudo-terminal playing the chip: the console opens the far end by its path, the test
// reads and writes the near end. It keeps one far-end descriptor of its own open (in raw
// mode, never read), so that the far end neither echoes nor hangs up between the console's
// opens, just as a serial port stays put while nobody has it open.
class PseudoTerminal {
 public:
  PseudoTerminal();

  const std::string& Path() const { return path_; }
  int Near() const { return near_.Get(); }
  // The test's own descriptor of the far end, to look at the line settings.
  int Far() const { return far_.Get(); }

  // Writes all the bytes, pumping the event loop while the console has not yet taken what
  // came before; throws, naming how much was left, if it has not within the limit (a console
  // that never reads must end its test, not hang it).
  void Write(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Whatever the console has sent so far, without waiting.
  std::string ReadAvailable();
  // Pumps the event loop until at least count bytes arrived (or the limit passed).
  std::string ReadAtLeast(std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Closes the near end: to the console, the device is gone.
  void HangUp();

 private:
  posix::UniqueFd near_;
  posix::UniqueFd far_;
  std::string path_;
};

}  // namespace tamrin::test
