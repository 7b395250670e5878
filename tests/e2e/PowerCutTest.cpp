#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "SessionReader.h"
#include "Succeeded.h"
#include "record/Recorder.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// A FUSE file system that keeps of each file only what was synced
// (tests/e2e/synced_only_fs.py), mounted for one test.
class SyncedOnlyDisk {
 public:
  SyncedOnlyDisk(const fs::path& mount, const fs::path& out) : mount_(mount), out_(out) {
    fs::create_directories(mount);
    fs::create_directories(out);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(TAMRIN_TEST_PYTHON),
                   {QStringLiteral(TAMRIN_SYNCED_ONLY_FS), QString::fromStdString(mount.string()),
                    QString::fromStdString(out.string())});
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (!Mounted() && process_.state() != QProcess::NotRunning &&
           steady_clock::now() < deadline) {
      process_.waitForFinished(50);
    }
    if (!Mounted()) why_ = process_.readAll().toStdString();
  }
  SyncedOnlyDisk(const SyncedOnlyDisk&) = delete;
  SyncedOnlyDisk& operator=(const SyncedOnlyDisk&) = delete;
  ~SyncedOnlyDisk() {
    if (Mounted()) QProcess::execute("fusermount", {"-u", QString::fromStdString(mount_.string())});
    if (!process_.waitForFinished(10'000)) process_.kill();
    process_.waitForFinished(10'000);
  }

  // Why it could not be mounted; empty when it is.
  const std::string& Why() const { return why_; }
  // What a power cut now leaves, below out.
  bool CutThePower() {
    std::ofstream(mount_ / ".power-cut").close();
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(out_ / ".done") && steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(out_ / ".done");
  }

 private:
  bool Mounted() const {
    struct stat mount = {};
    struct stat parent = {};
    return ::stat(mount_.c_str(), &mount) == 0 &&
           ::stat(mount_.parent_path().c_str(), &parent) == 0 && mount.st_dev != parent.st_dev;
  }

  fs::path mount_, out_;
  QProcess process_;
  std::string why_;
};

// A power cut while recording: every file, as the disk kept what was synced, opens in its
// tools with all but the last seconds.
TEST(PowerCut, LosesAtMostTheLastTwoSeconds) {
  QTemporaryDir dir;
  const fs::path root(dir.path().toStdString());
  SyncedOnlyDisk disk(root / "disk", root / "kept");
  if (!disk.Why().empty()) GTEST_SKIP() << "FUSE cannot be mounted here: " << disk.Why();
  Result<std::unique_ptr<record::Recorder>> started =
      record::Recorder::Start(root / "disk" / "recordings", "");
  ASSERT_TRUE(Succeeded(started));
  record::Recorder& recorder = *started.Value();
  const fs::path folder = fs::relative(recorder.Folder(), root / "disk");
  constexpr int kFlushedSeconds = 5;
  for (int second = 0; second <= kFlushedSeconds; ++second) {
    device::ReceiveState::Arrivals arrivals;
    arrivals.samples = std::string(250, static_cast<char>(10 + second));
    arrivals.lines = {{recorder.Now(), "IHR=" + std::to_string(70 + second), 0}};
    arrivals.samplesMicros = recorder.Now();
    recorder.Received("IHR=" + std::to_string(70 + second) + "\r");
    recorder.Take(arrivals);
    // The last second is taken but never flushed: the power goes first.
    if (second < kFlushedSeconds) {
      ASSERT_TRUE(Succeeded(recorder.Flush()));
    }
  }
  ASSERT_TRUE(disk.CutThePower());
  started = Failure{"the power is off"};

  const ReadSession read = ReadRecording(root / "kept" / folder);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_GE(read.samples.size(), static_cast<std::size_t>(kFlushedSeconds - 2) * 250);
  EXPECT_EQ(read.samples.front(), 10);
  ASSERT_GE(read.annotations.size(), static_cast<std::size_t>(kFlushedSeconds - 2));
  EXPECT_EQ(read.annotations.front().text, "IHR=70");
  ASSERT_GE(read.reports.size(), static_cast<std::size_t>(kFlushedSeconds - 1));
  EXPECT_EQ(read.reports[1].back(), "IHR=70");
  EXPECT_GE(read.rr.size(), static_cast<std::size_t>(kFlushedSeconds - 2));
  EXPECT_GE(read.capture.size(), static_cast<std::size_t>(kFlushedSeconds - 2));
}

}  // namespace
}  // namespace tamrin::test
