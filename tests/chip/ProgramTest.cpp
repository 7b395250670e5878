#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ChipProcess.h"
#include "ShellCommand.h"
#include "TemporaryFolder.h"
#include "device/Capture.h"

namespace tamrin::chip {
namespace {

namespace fs = std::filesystem;
using device::CaptureRecordHead;
using device::Direction;
using device::kCaptureHeader;

std::string Record(std::uint64_t micros, std::string_view bytes,
                   Direction direction = Direction::kReceived) {
  return CaptureRecordHead(micros, direction, bytes.size()) + std::string(bytes);
}

// Five received chunks 100 ms apart: what a short recording holds.
std::string FiveChunks() {
  std::string capture(kCaptureHeader);
  for (int n = 0; n < 5; ++n)
    capture += Record(static_cast<std::uint64_t>(n) * 100'000, "IHR=07" + std::to_string(n) + "\r");
  return capture;
}

// Where the record numbered n begins in FiveChunks().
std::size_t OffsetOfRecord(int n) {
  return kCaptureHeader.size() + static_cast<std::size_t>(n) * (13 + 8);
}

// Overwrites the 8-byte time or the 4-byte length of record n.
std::string WithField(std::string capture, int n, std::size_t field, std::uint64_t value,
                      int bytes) {
  for (int i = 0; i < bytes; ++i)
    capture[OffsetOfRecord(n) + field + static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (8 * i)) & 0xff);
  return capture;
}

class ChipRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.Reason(); }

  fs::path Write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }
  // A file of that size that holds nothing, as a sparse file does: read whole, it would not
  // fit in memory.
  fs::path Sparse(const std::string& name, std::uint64_t size) const {
    std::ofstream(dir_ / name).close();
    fs::resize_file(dir_ / name, size);
    return dir_ / name;
  }
  // Runs the chip on a capture it must refuse: its exit status and what it said. A chip
  // that wrongly publishes is ended after a while, and the test fails on its status.
  std::pair<int, std::string> Refused(const fs::path& capture) const {
    return test::RunShellCommand("timeout 20 " + std::string(TAMRIN_CHIP_PATH) + " --link " +
                                 (dir_ / "chip0").string() + " --replay '" + capture.string() +
                                 "' </dev/null");
  }

  // What the chip's line brings, read as a console would, while more(what was read) holds.
  static std::string ReadWhile(int line, const std::function<bool(const std::string&)>& more) {
    std::string read;
    while (more(read)) {
      char buffer[512];
      const ssize_t n = ::read(line, buffer, sizeof buffer);
      if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read;
  }

  tamrin::test::TemporaryFolder folder_{"tamrin-replay"};
  const fs::path& dir_ = folder_.Path();
};

TEST_F(ChipRun, AReplayRefusesWhatCannotBePlayedAtOnceWithItsReason) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  const std::string five = FiveChunks();
  const struct {
    const char* name;
    fs::path capture;
    std::string reason;
  } cases[] = {
      {"a directory", dir_ / "folder", "it is a directory"},
      {"a device", "/dev/zero", "it is not a regular file"},
      {"a FIFO", dir_ / "fifo", "it is not a regular file"},
      {"a missing file", dir_ / "missing", "No such file or directory"},
      {"not a capture", Write("text", "IHR=075\r\n"),
       "not a capture: it does not begin with \"TAMRIN CAPTURE 1\""},
      {"a huge length", Write("long", WithField(five, 2, 9, 0xffffffff, 4)),
       "byte offset " + std::to_string(OffsetOfRecord(2)) +
           ": a record of 4294967295 bytes, too long for a chunk"},
      {"a record longer than any chunk, whole in the file",
       Write("mebibyte", std::string(kCaptureHeader) + Record(0, std::string((1u << 20) + 1, 'x'))),
       "byte offset 17: a record of 1048577 bytes, too long for a chunk"},
      {"a sparse terabyte", Sparse("terabyte", std::uint64_t{1} << 40),
       "not a capture: it does not begin with \"TAMRIN CAPTURE 1\""},
      {"time going back", Write("back", WithField(five, 3, 0, 150'000, 8)),
       "byte offset " + std::to_string(OffsetOfRecord(3)) +
           ": the time goes back from 200000 to 150000 microseconds"},
      {"the last microsecond", Write("last", WithField(five, 4, 0, ~std::uint64_t{0}, 8)),
       "byte offset " + std::to_string(OffsetOfRecord(4)) +
           ": the time jumps by more than an hour, to 18446744073709551615 microseconds"},
      {"a wrong direction", Write("direction", WithField(five, 1, 8, 'x', 1)),
       "byte offset " + std::to_string(OffsetOfRecord(1)) +
           ": a record with the direction byte 120, not < or >"},
  };
  for (const auto& [name, capture, reason] : cases) {
    SCOPED_TRACE(name);
    const auto [status, said] = Refused(capture);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said, "tamrin-chip: cannot replay " + capture.string() + ": " + reason + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "chip0"));
  }
}

// A capture cut inside its last record, as by a crash: its whole records play, after the
// chip says what it leaves out; and it says when the last chunk has gone.
TEST_F(ChipRun, AReplayOfACaptureCutInsideARecordPlaysItsWholeRecords) {
  const std::string five = FiveChunks();
  const fs::path capture = Write("cut", five.substr(0, OffsetOfRecord(4) + 15));
  ChipProcess chip((dir_ / "chip0").string(), {"--replay", capture.string(), "--speed", "10"},
                   true);
  ASSERT_TRUE(chip.Published());
  const int line = ::open((dir_ / "chip0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  ASSERT_EQ(::write(line, "\r", 1), 1);  // Start
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string played = ReadWhile(line, [&](const std::string& read) {
    return read.size() < 4 * 8 && std::chrono::steady_clock::now() < deadline;
  });
  // The chip says it is finished just after the last chunk has gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::close(line);
  chip.Stop();
  EXPECT_EQ(played, "IHR=070\rIHR=071\rIHR=072\rIHR=073\r");
  const std::string report = chip.Report();
  EXPECT_NE(report.find("tamrin-chip: " + capture.string() + ": byte offset " +
                        std::to_string(OffsetOfRecord(4)) +
                        ": the capture is cut inside a record; playing the 4 whole records "
                        "before it\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("tamrin-chip: replay finished\n"), std::string::npos) << report;
}

// A chip whose adapter comes back is a chip just powered up: streaming at its own pace of
// 250 samples a second from its Start, not catching up with the time its first line had.
TEST_F(ChipRun, AChipThatComesBackStartsAFreshPace) {
  const fs::path link = dir_ / "chip0";
  ChipProcess chip(link.string(), {"--hangup-after", "3", "--return-after", "0.5"}, true);
  ASSERT_TRUE(chip.Published());
  // The first line goes after 3 s; the second is published at the same path half a second on.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  int line = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line < 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    line = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ASSERT_GE(line, 0);
  ASSERT_EQ(::write(line, "\r", 1), 1);  // Start
  const auto started = std::chrono::steady_clock::now();
  const std::string received = ReadWhile(line, [&](const std::string&) {
    return std::chrono::steady_clock::now() - started < std::chrono::seconds(1);
  });
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ::close(line);
  std::size_t blocks = 0;
  for (auto at = received.find("RAW=32\r"); at != std::string::npos;
       at = received.find("RAW=32\r", at + 1))
    ++blocks;
  // At most the pace since Start, and a block or two of a first burst.
  EXPECT_LE(static_cast<double>(blocks) * 32, 250 * elapsed + 64) << blocks << " blocks";
  EXPECT_GE(blocks, 1u);
}

}  // namespace
}  // namespace tamrin::chip
