#include "serial/PortWatch.h"

#include "serial/PortListing.h"

namespace tamrin::serial {

namespace {

// A second between tries of a device that exists but does not open yet: an operator who
// plugs an adapter back in sees it reconnect at once, or within this.
constexpr int kRetryMs = 1000;

}  // namespace

PortWatch::PortWatch() {
  retry_.setInterval(kRetryMs);
  QObject::connect(&retry_, &QTimer::timeout, [this] { Check(); });
  QObject::connect(&folder_, &QFileSystemWatcher::directoryChanged, [this] { Check(); });
}

void PortWatch::Start(const std::string& path) {
  Stop();
  path_ = path;
  if (const std::string folder = FolderOfPort(path); !folder.empty())
    folder_.addPath(QString::fromStdString(folder));
  retry_.start();
}

void PortWatch::Stop() {
  path_.clear();
  retry_.stop();
  if (const QStringList folders = folder_.directories(); !folders.isEmpty())
    folder_.removePaths(folders);
}

void PortWatch::Check() {
  if (!Watching() || !PortMayBeThere(path_)) return;
  if (onMayBeBack_) onMayBeBack_();
}

}  // namespace tamrin::serial
