#include "PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

#include "EventLoop.h"
#include "posix/ErrorText.h"

namespace tamrin::test {

PseudoTerminal::PseudoTerminal()
    : near_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (!near_.Valid() || ::grantpt(near_.Get()) != 0 || ::unlockpt(near_.Get()) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  path_ = ::ptsname(near_.Get());
  far_.Reset(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios settings{};
  if (!far_.Valid() || ::tcgetattr(far_.Get(), &settings) != 0) {
    throw std::runtime_error("pseudo-terminal far end");
  }
  ::cfmakeraw(&settings);
  ::tcsetattr(far_.Get(), TCSANOW, &settings);
}

void PseudoTerminal::Write(std::string_view bytes, std::chrono::milliseconds limit) {
  const std::size_t total = bytes.size();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!bytes.empty()) {
    const ssize_t written = ::write(near_.Get(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error("pseudo-terminal write: " + posix::ErrorText(errno));
    } else if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("pseudo-terminal write: " + std::to_string(bytes.size()) + " of " +
                               std::to_string(total) + " bytes still unwritten after " +
                               std::to_string(limit.count()) +
                               " ms, nobody reads the line (is the console's port open?)");
    } else {
      PumpFor(std::chrono::milliseconds(1));
    }
  }
}

std::string PseudoTerminal::ReadAvailable() {
  std::string bytes;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t count = ::read(near_.Get(), buffer.data(), buffer.size());
    if (count <= 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
  }
  return bytes;
}

std::string PseudoTerminal::ReadAtLeast(std::size_t count, std::chrono::milliseconds limit) {
  std::string bytes;
  PumpUntil(
      [&] {
        bytes += ReadAvailable();
        return bytes.size() >= count;
      },
      limit);
  return bytes;
}

void PseudoTerminal::HangUp() {
  far_.Reset();
  near_.Reset();
}

}  // namespace tamrin::test
