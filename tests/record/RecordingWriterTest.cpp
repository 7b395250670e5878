#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "SessionReader.h"
#include "Succeeded.h"
#include "device/ReceiveState.h"
#include "record/Recorder.h"
#include "record/RecordingWriter.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using device::ReceiveState;
using record::Recorder;
using record::RecordingWriter;

constexpr std::uint64_t kSecond = 1'000'000;

class WrittenRecording : public ::testing::Test {
 protected:
  fs::path Base() const { return fs::path(dir_.path().toStdString()) / "recordings"; }
  std::unique_ptr<Recorder> Start() {
    Result<std::unique_ptr<Recorder>> started = Recorder::Start(Base(), "");
    EXPECT_TRUE(Succeeded(started));
    return started ? std::move(started).Value() : nullptr;
  }
  // Seconds of the chip's stream as one chunk would bring them: a line every second,
  // after that second's samples.
  static ReceiveState::Arrivals Stream(int seconds, std::uint64_t micros) {
    ReceiveState::Arrivals arrivals;
    for (int second = 0; second < seconds; ++second) {
      arrivals.samples += std::string(250, static_cast<char>(20 + second));
      const std::size_t before = arrivals.samples.size();
      arrivals.lines.push_back({micros, "IHR=" + std::to_string(70 + second), before,
                                static_cast<std::size_t>(seconds - 1 - second) * 250});
    }
    arrivals.samplesMicros = micros;
    return arrivals;
  }
  static bool AnyGap(const ReadSession& read) {
    return std::any_of(read.annotations.begin(), read.annotations.end(),
                       [](const auto& a) { return a.text == "No signal"; });
  }
  QTemporaryDir dir_;
};

// Seconds of the stream read at once after the window was held: the chip never paused, so
// nothing of it is a gap, and each line sits after its own second's samples.
TEST_F(WrittenRecording, ABacklogReadAtOnceIsNoGap) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  recorder->Take(Stream(1, kSecond));
  // Held for four seconds: they all come in the chunk read at 5 s.
  recorder->Take(Stream(4, 5 * kSecond));
  ASSERT_TRUE(Succeeded(recorder->Finish(5 * kSecond)));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_FALSE(AnyGap(read));
  EXPECT_GE(read.samples.size(), 5u * 250);
  EXPECT_LE(read.samples.size(), 6u * 250);
  ASSERT_EQ(read.annotations.size(), 5u);
  for (std::size_t n = 0; n < read.annotations.size(); ++n)
    EXPECT_NEAR(read.annotations[n].onset, static_cast<double>(n + 1), 1e-3) << n;
}

// A real gap makes its row when it ends, stamped with its end and naming its start, so
// that reports.csv stays in time order with the rows written during the gap.
TEST_F(WrittenRecording, AGapsRowKeepsReportsInTimeOrder) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  recorder->Take(Stream(1, kSecond));
  recorder->Event("Sent W+", 2 * kSecond);
  recorder->Take(Stream(1, 4 * kSecond));
  ASSERT_TRUE(Succeeded(recorder->Finish(4 * kSecond)));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.reports.size(), 5u);
  for (std::size_t n = 2; n < read.reports.size(); ++n)
    EXPECT_LE(std::stod(read.reports[n - 1][0]), std::stod(read.reports[n][0])) << n;
  EXPECT_EQ(read.reports[2].back(), "Sent W+");
  EXPECT_EQ(read.reports[3].back(), "No signal for 2.000 s from 1.000 s");
  EXPECT_EQ(read.reports[3][0], "3.000");
  EXPECT_TRUE(AnyGap(read));
}

// What is handed over reaches the files in order on the writer's thread; past the bound
// the line is refused and the owner told, but the operator's events are still kept.
TEST_F(WrittenRecording, TheWriterKeepsOrderAndItsBound) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  RecordingWriter::Limits limits;
  limits.mostBytes = 2048;  // what comes first fits, however slow the writer is; 4 KiB not
  RecordingWriter writer(std::move(recorder), limits);
  writer.Received("IHR=70\r", kSecond);
  writer.Take(Stream(1, kSecond));
  writer.Flush(kSecond);
  writer.Event("Sent W+", kSecond + 1);
  EXPECT_FALSE(writer.Poll().overrun);
  writer.Received(std::string(4096, 'x'), kSecond + 2);
  EXPECT_TRUE(writer.Poll().overrun);
  writer.Event("Port closed", kSecond + 3);
  writer.End(kSecond + 4);
  ASSERT_TRUE(Succeeded(writer.Wait()));
  EXPECT_TRUE(writer.Finished());
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.capture.size(), 1u);
  EXPECT_EQ(read.capture[0].bytes, "IHR=70\r");
  ASSERT_EQ(read.reports.size(), 4u);
  EXPECT_EQ(read.reports[1].back(), "IHR=70");
  EXPECT_EQ(read.reports[2].back(), "Sent W+");
  EXPECT_EQ(read.reports[3].back(), "Port closed");
}

}  // namespace
}  // namespace tamrin::test
