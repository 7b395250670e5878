#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "SessionReader.h"
#include "Succeeded.h"
#include "SyncedOnlyDisk.h"
#include "record/Recorder.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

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
