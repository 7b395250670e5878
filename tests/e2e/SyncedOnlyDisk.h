#pragma once

#include <sys/stat.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace tamrin::test {

// A FUSE file system that keeps of each file only what was synced
// (tests/e2e/synced_only_fs.py), mounted for one test; with a sync delay, a slow disk, or
// with "never", one that stopped answering.
class SyncedOnlyDisk {
 public:
  SyncedOnlyDisk(const std::filesystem::path& mount, const std::filesystem::path& out,
                 const std::string& syncDelay = {})
      : mount_(mount), out_(out) {
    std::filesystem::create_directories(mount);
    std::filesystem::create_directories(out);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral(TAMRIN_SYNCED_ONLY_FS),
                          QString::fromStdString(mount.string()),
                          QString::fromStdString(out.string())};
    if (!syncDelay.empty()) arguments << "--sync-delay" << QString::fromStdString(syncDelay);
    process_.start(QStringLiteral(TAMRIN_TEST_PYTHON), arguments);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Mounted() && process_.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline) {
      process_.waitForFinished(50);
    }
    if (!Mounted()) why_ = process_.readAll().toStdString();
  }
  SyncedOnlyDisk(const SyncedOnlyDisk&) = delete;
  SyncedOnlyDisk& operator=(const SyncedOnlyDisk&) = delete;
  ~SyncedOnlyDisk() {
    if (Mounted()) QProcess::execute("fusermount", {"-u", QString::fromStdString(mount_.string())});
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(10'000)) Kill();
  }

  // Why it could not be mounted; empty when it is.
  const std::string& Why() const { return why_; }
  // What a power cut now leaves, below out.
  bool CutThePower() {
    std::ofstream(mount_ / ".power-cut").close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(out_ / ".done") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::filesystem::exists(out_ / ".done");
  }
  // The number of the sync held now, if one is.
  std::optional<int> HeldSync() const {
    std::ifstream held(out_ / ".held");
    int number = 0;
    if (held >> number) return number;
    return std::nullopt;
  }
  // The disk goes away: what waits on it fails, and the mount is let go of.
  void Kill() {
    process_.kill();
    process_.waitForFinished(10'000);
    if (!Mounted()) return;
    QProcess unmount;
    unmount.setProcessChannelMode(QProcess::MergedChannels);
    unmount.start("fusermount", {"-u", "-z", QString::fromStdString(mount_.string())});
    unmount.waitForFinished(10'000);
  }

 private:
  bool Mounted() const {
    struct stat mount = {};
    struct stat parent = {};
    return ::stat(mount_.c_str(), &mount) == 0 &&
           ::stat(mount_.parent_path().c_str(), &parent) == 0 && mount.st_dev != parent.st_dev;
  }

  std::filesystem::path mount_, out_;
  QProcess process_;
  std::string why_;
};

}  // namespace tamrin::test
