#include "PublishedPort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamrin::chip {

namespace {

std::string Parent(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Only a real directory of the user's, closed to everybody else, may hold the port's link:
// anyone who could write there could point the console at another device.
bool PrivateDirectory(const std::string& dir, std::string& error) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = dir + " is not a directory (a link is refused)";
    return false;
  }
  if (info.st_uid != ::getuid()) {
    error = dir + " belongs to another user";
    return false;
  }
  if ((info.st_mode & 077) != 0) {
    error = dir + " is open to other users (mode must be 0700)";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<PublishedPort> PublishedPort::Open(std::string link, std::string& error) {
  if (link.empty()) link = "/tmp/tamrin-" + std::to_string(::getuid()) + "/chip0";
  if (!PrivateDirectory(Parent(link), error)) return nullptr;

  std::unique_ptr<PublishedPort> port(new PublishedPort);
  port->near_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (port->near_ < 0 || ::grantpt(port->near_) != 0 || ::unlockpt(port->near_) != 0) {
    error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  port->device_ = ::ptsname(port->near_);
  port->far_ = ::open(port->device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios settings{};
  if (port->far_ < 0 || ::tcgetattr(port->far_, &settings) != 0) {
    error = "cannot open " + port->device_ + ": " + std::strerror(errno);
    return nullptr;
  }
  ::cfmakeraw(&settings);
  ::tcsetattr(port->far_, TCSANOW, &settings);

  struct stat existing {};
  if (::lstat(link.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    error = link + " exists and is not a link";
    return nullptr;
  }
  const std::string temporary = link + ".new";
  ::unlink(temporary.c_str());
  if (::symlink(port->device_.c_str(), temporary.c_str()) != 0 ||
      ::rename(temporary.c_str(), link.c_str()) != 0) {
    error = "cannot publish " + link + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return nullptr;
  }
  port->link_ = link;
  return port;
}

void PublishedPort::HangUp() {
  // The link goes first, as an unplugged adapter's device node does: once the terminal is
  // closed its number may go to another program's terminal, which a console retrying the
  // link would then open.
  RemoveLink();
  if (far_ >= 0) ::close(far_);
  if (near_ >= 0) ::close(near_);
  far_ = near_ = -1;
}

void PublishedPort::RemoveLink() {
  if (link_.empty()) return;
  // Only while it is still ours.
  char target[4096];
  const ssize_t length = ::readlink(link_.c_str(), target, sizeof target - 1);
  if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == device_) {
    ::unlink(link_.c_str());
  }
}

PublishedPort::~PublishedPort() {
  HangUp();
}

}  // namespace tamrin::chip
