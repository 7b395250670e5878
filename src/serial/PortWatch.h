#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <functional>
#include <string>

namespace tamrin::serial {

// Watches for a port whose device went away to come back at the same path. While watching,
// it calls the handler whenever the path may be back: at once when the folder that holds
// the path changes (inotify), and once a second while a device may be there (a character
// device node, which may appear before it can be opened; on Windows, any COM name). The handler
// tries the port and ends the watch when it opens; nothing runs while nobody watches.
class PortWatch final {
 public:
  PortWatch();

  void SetOnMayBeBack(std::function<void()> handler) { onMayBeBack_ = std::move(handler); }
  void Start(const std::string& path);
  void Stop();
  bool Watching() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  void Check();

  std::string path_;
  QFileSystemWatcher folder_;
  QTimer retry_;
  std::function<void()> onMayBeBack_;
};

}  // namespace tamrin::serial
