#include "PublishedPort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "posix/ErrorText.h"

namespace tamrin::chip {

namespace {

std::string Parent(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What failed, and why in the words of the errno the call just made left.
Failure SystemFailure(const std::string& what) {
  return Failure{what + ": " + posix::ErrorText(errno)};
}

// Only a real directory of the user's, closed to everybody else, may hold the port's link:
// anyone who could write there could point the console at another device.
Result<> PrivateDirectory(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return SystemFailure("cannot create " + dir);
  }
  struct stat info = {};
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return Failure{dir + " is not a directory (a link is refused)"};
  }
  if (info.st_uid != ::getuid()) return Failure{dir + " belongs to another user"};
  if ((info.st_mode & 077) != 0) {
    return Failure{dir + " is open to other users (mode must be 0700)"};
  }
  return {};
}

// Points link at device, replacing an older link in one rename but never anything else.
Result<> PublishLink(const std::string& device, const std::string& link) {
  struct stat existing = {};
  if (::lstat(link.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    return Failure{link + " exists and is not a link"};
  }
  const std::string temporary = link + ".new";
  ::unlink(temporary.c_str());
  if (::symlink(device.c_str(), temporary.c_str()) != 0 ||
      ::rename(temporary.c_str(), link.c_str()) != 0) {
    Failure failure = SystemFailure("cannot publish " + link);
    ::unlink(temporary.c_str());
    return failure;
  }
  return {};
}

}  // namespace

Result<std::unique_ptr<PublishedPort>> PublishedPort::Open(std::string link) {
  if (link.empty()) link = "/tmp/tamrin-" + std::to_string(::getuid()) + "/chip0";
  if (Result<> usable = PrivateDirectory(Parent(link)); !usable) {
    return std::move(usable).TakeFailure();
  }
  std::unique_ptr<PublishedPort> port(new PublishedPort);
  if (Result<> line = port->OpenLine(); !line) return std::move(line).TakeFailure();
  if (Result<> published = PublishLink(port->device_, link); !published) {
    return std::move(published).TakeFailure();
  }
  port->link_ = link;
  return port;
}

Result<> PublishedPort::OpenLine() {
  near_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (near_ < 0 || ::grantpt(near_) != 0 || ::unlockpt(near_) != 0) {
    return SystemFailure("no pseudo-terminal");
  }
  device_ = ::ptsname(near_);
  far_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios settings{};
  if (far_ < 0 || ::tcgetattr(far_, &settings) != 0) return SystemFailure("cannot open " + device_);
  ::cfmakeraw(&settings);
  ::tcsetattr(far_, TCSANOW, &settings);
  return {};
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
