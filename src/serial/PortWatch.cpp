#include "serial/PortWatch.h"

#include <sys/stat.h>

namespace tamrin::serial {

namespace {

// A second between tries of a device that exists but does not open yet: an operator who
// plugs an adapter back in sees it reconnect at once, or within this.
constexpr int kRetryMs = 1000;

QString FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return QStringLiteral(".");
  return QString::fromStdString(slash == 0 ? std::string("/") : path.substr(0, slash));
}

bool NamesACharacterDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace

PortWatch::PortWatch() {
  retry_.setInterval(kRetryMs);
  QObject::connect(&retry_, &QTimer::timeout, [this] { Check(); });
  QObject::connect(&folder_, &QFileSystemWatcher::directoryChanged, [this] { Check(); });
}

void PortWatch::Start(const std::string& path) {
  Stop();
  path_ = path;
  folder_.addPath(FolderOf(path));
  retry_.start();
}

void PortWatch::Stop() {
  path_.clear();
  retry_.stop();
  if (const QStringList folders = folder_.directories(); !folders.isEmpty())
    folder_.removePaths(folders);
}

void PortWatch::Check() {
  if (!Watching() || !NamesACharacterDevice(path_)) return;
  if (onMayBeBack_) onMayBeBack_();
}

}  // namespace tamrin::serial
