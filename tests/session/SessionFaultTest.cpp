#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "EventLoop.h"
#include "PseudoTerminal.h"
#include "SessionFixture.h"
#include "Succeeded.h"
#include "device/ReportLine.h"
#include "session/Session.h"

namespace tamrin::test {
namespace {

using session::Command;
using std::chrono::milliseconds;

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Writes the same report line to the chip's end for as long as it lives, as a chip that
// streams while the operator opens, closes and acts.
class Streamer {
 public:
  Streamer(int fd, std::string line)
      : thread_([this, fd, line] {
          while (!stop_) {
            if (::write(fd, line.data(), line.size()) < 0)
              std::this_thread::sleep_for(milliseconds(1));
            std::this_thread::sleep_for(milliseconds(1));
          }
        }) {}
  Streamer(const Streamer&) = delete;
  Streamer& operator=(const Streamer&) = delete;
  ~Streamer() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The link under stress: losses at awkward moments, cycles, floods and every byte value.
class SessionFaults : public SessionOnAChip {
 protected:
  // The session still takes lines and sends commands; wrapped in ASSERT_NO_FATAL_FAILURE.
  void ExpectStillWorks() {
    if (!session_.Connected()) {
      ASSERT_NO_FATAL_FAILURE(Connect());
    }
    chip_.ReadAvailable();
    session_.ClearShown();
    chip_.Write("\rHR=123\r");
    ASSERT_TRUE(PumpUntil([&] { return ReadoutOf(device::Readout::kHeartRate) == "HR= 123"; }));
    session_.Send(Command::kInit);
    EXPECT_EQ(chip_.ReadAtLeast(5), "INIT\r");
  }
};

// A new connection owes nothing to the device that went away: not the rest of its raw
// block, and not the test blocks that only the lost device asked for with D+.
TEST_F(SessionFaults, DeviceLossInsideARawBlockWithTheTestSignalOn) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.Start();
  session_.Send(Command::kTestInputOn);
  chip_.Write("HR=061\rRAW=32\r0123456789");
  ASSERT_TRUE(PumpUntil([&] { return Samples() == 10; }));
  Unplug();
  ASSERT_TRUE(PumpUntil([&] { return !session_.Connected(); }));
  EXPECT_FALSE(session_.Started());
  EXPECT_FALSE(session_.TestSignalOn()) << "the device that took D+ is gone";
  EXPECT_TRUE(window_.failures.empty());

  PseudoTerminal again;
  PublishVirtualPort("chip0", again.Path());
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));  // the operator's tick
  EXPECT_EQ(session_.Counters().RawReceived, 0) << "the open abandons the old block";
  again.Write("IHR=070\rHF=0012\rTP=1\rHR=071\r");  // 21 bytes of text before HR
  ASSERT_TRUE(PumpUntil([&] { return ReadoutOf(device::Readout::kHeartRate) == "HR= 71"; }));
  EXPECT_EQ(ReadoutOf(device::Readout::kBeatRate), "HR= 70");
  EXPECT_EQ(session_.Received().beats.Lines().back(), "IHR=070");
  EXPECT_EQ(Samples(), 10u) << "the ring keeps its place";
  for (int tick = 0; tick < 3; ++tick)
    session_.SendTestBlock();
  PumpFor(milliseconds(20));
  EXPECT_EQ(again.ReadAvailable(), "") << "no test block without a new D+";
}

TEST_F(SessionFaults, TwoHundredOpenAndCloseCyclesWhileTheChipSends) {
  const std::size_t descriptors = OpenDescriptors();
  {
    Streamer chip(chip_.Near(), "IHR=070\r");
    for (int cycle = 0; cycle < 200; ++cycle) {
      ASSERT_TRUE(Succeeded(session_.Open(ChipPort()))) << cycle;
      PumpFor(milliseconds(2));
      session_.Close();
      ASSERT_FALSE(session_.Connected()) << cycle;
    }
  }
  EXPECT_EQ(StatusLog().size(), 400u);
  EXPECT_TRUE(window_.failures.empty());
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(std::filesystem::is_empty(Host().lockDir)) << "a lock file stayed";
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

TEST_F(SessionFaults, StartStopAndResetWhileBytesStreamIn) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  {
    Streamer chip(chip_.Near(), "RAW=32\r" + std::string(32, '\x55') + "IHR=070\rHR=071\r");
    for (int round = 0; round < 20; ++round) {
      session_.Start();
      PumpFor(milliseconds(3));
      session_.ClearShown();
      PumpFor(milliseconds(3));
      session_.Stop();
      PumpFor(milliseconds(3));
    }
  }
  std::string sent;
  for (int round = 0; round < 20; ++round)
    sent += "\rRS\r";
  EXPECT_EQ(chip_.ReadAtLeast(sent.size()), sent);
  EXPECT_FALSE(session_.Started());
  EXPECT_LE(session_.Received().receiveLog.Count(), 11u);
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

TEST_F(SessionFaults, BurstWaitingAtThePortIsDecodedWhole) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::string burst;
  int lines = 0;
  while (burst.size() < 65536)
    burst += "IHR=0" + std::to_string(100 + lines++ % 900) + "\r";
  chip_.Write(burst);
  const device::LineList& beats = session_.Received().beats;
  ASSERT_TRUE(PumpUntil([&] { return beats.Count() == static_cast<std::size_t>(lines); }));
  EXPECT_EQ(beats.Line(0), "IHR=0100");
  EXPECT_EQ(beats.Last(), "IHR=0" + std::to_string(100 + (lines - 1) % 900));
}

// A line sixteen times longer than a line may grow: the receive queue's worth of it.
TEST_F(SessionFaults, LongLineWithoutALineEndStaysBounded) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  chip_.Write(std::string(65536, 'z'));
  chip_.Write("\r");
  const device::ReceiveState& received = session_.Received();
  ASSERT_TRUE(PumpUntil([&] { return received.beats.Count() == 1; }));
  EXPECT_TRUE(received.beats.Line(0) == std::string(4096, 'z'));
  ASSERT_EQ(received.receiveLog.Count(), 2u);
  EXPECT_EQ(received.receiveLog.Last(), "");
}

TEST_F(SessionFaults, EveryByteValueInTextAndInRawMode) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::string all;
  for (int value = 0; value < 256; ++value)
    all.push_back(static_cast<char>(value));
  chip_.Write("RAW=32\r");
  for (int block = 0; block < 8; ++block) {
    chip_.Write(all.substr(static_cast<std::size_t>(block) * 32, 32));
    if (block < 7) chip_.Write("RAW=32\r");
  }
  ASSERT_TRUE(PumpUntil([&] { return Samples() == 256; }));
  const device::ReceiveState& received = session_.Received();
  for (int value = 0; value < 256; ++value)
    EXPECT_EQ(received.Sample(static_cast<std::size_t>(value)), value);

  chip_.Write(all);
  ASSERT_TRUE(
      PumpUntil([&] { return received.receiveLog.Count() >= 2 && received.beats.Count() >= 1; }));
  // Text mode: byte 0 is dropped and CR ends the line; every other byte is kept.
  std::string before;
  for (int value = 1; value < 13; ++value)
    before.push_back(static_cast<char>(value));
  EXPECT_EQ(received.beats.Line(0), before);
  EXPECT_EQ(received.receiveLog.Last(), all.substr(14));
}

}  // namespace
}  // namespace tamrin::test
