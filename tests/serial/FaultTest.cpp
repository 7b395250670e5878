#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <QDir>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../form/FormState.h"
#include "SerialFixture.h"

namespace tamrin::test {
namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Writes the same report line to the chip's end for as long as it lives, as a chip that
// streams while the console opens, closes and presses buttons.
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
  ~Streamer() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Faults : public SerialFixture {
 protected:
  void ExpectStillWorks() {
    if (!Form().Session().Connected()) {
      ASSERT_NO_FATAL_FAILURE(Connect());
    }
    chip_.ReadAvailable();
    Form().Button2Click(nullptr);
    chip_.Write("\rHR=123\r");
    ASSERT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 123"; }));
    Form().Button5Click(nullptr);
    EXPECT_EQ(chip_.ReadAtLeast(5), "INIT\r");
  }
};

// A new connection owes nothing to the device that went away: not the rest of its raw
// block, and not the test blocks that only the lost device asked for with D+.
TEST_F(Faults, DeviceLossInsideARawBlockWithTheTestSignalOn) {
  Form().Button1.click();
  Form().Button6.click();
  chip_.Write("HR=061\rRAW=32\r0123456789");
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex() == 10; }));
  UnplugChip();
  ASSERT_TRUE(PumpUntil([&] { return !Form().Session().Connected(); }));
  EXPECT_FALSE(Form().Session().Started());
  EXPECT_FALSE(Form().Session().TestSignalOn()) << "the device that took D+ is gone";
  EXPECT_TRUE(errors_.messages.empty());

  PseudoTerminal again;
  PublishVirtualPort("chip0", again.Path());
  Form().CheckBox_Port.click();
  ASSERT_TRUE(Form().Session().Connected());
  EXPECT_EQ(Form().Session().Counters().RawReceived, 0) << "the open abandons the old block";
  again.Write("IHR=070\rHF=0012\rTP=1\rHR=071\r");  // 21 bytes of text before HR
  ASSERT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 71"; }));
  EXPECT_EQ(Form().Label2.Caption(), "HR= 70");
  EXPECT_EQ(Form().Memo3.Last(), "IHR=070");
  EXPECT_EQ(SampleIndex(), 10u) << "the ring keeps its place";
  PumpFor(milliseconds(400));  // three ticks of Timer1
  EXPECT_EQ(again.ReadAvailable(), "") << "no test block without a new D+";
}

TEST_F(Faults, TwoHundredOpenAndCloseCyclesWhileTheChipSends) {
  const std::size_t descriptors = OpenDescriptors();
  {
    Streamer chip(chip_.Near(), "IHR=070\r");
    for (int cycle = 0; cycle < 200; ++cycle) {
      Form().CheckBox_Port.click();
      ASSERT_TRUE(Form().Session().Connected()) << cycle;
      PumpFor(milliseconds(2));
      Form().CheckBox_Port.click();
      ASSERT_FALSE(Form().Session().Connected()) << cycle;
    }
  }
  EXPECT_EQ(Form().Memo1.Count(), 400u);
  EXPECT_TRUE(errors_.messages.empty());
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(QDir(QString::fromStdString(Host().lockDir)).isEmpty()) << "a lock file stayed";
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

TEST_F(Faults, StartStopAndResetWhileBytesStreamIn) {
  {
    Streamer chip(chip_.Near(), "RAW=32\r" + std::string(32, '\x55') + "IHR=070\rHR=071\r");
    for (int round = 0; round < 20; ++round) {
      Form().Button1.click();
      PumpFor(milliseconds(3));
      Form().Button2.click();
      PumpFor(milliseconds(3));
      Form().Button1.click();
      PumpFor(milliseconds(3));
    }
  }
  std::string sent;
  for (int round = 0; round < 20; ++round)
    sent += "\rRS\r";
  EXPECT_EQ(chip_.ReadAtLeast(sent.size()), sent);
  EXPECT_FALSE(Form().Session().Started());
  EXPECT_LE(Form().Memo2.Count(), 11u);
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

TEST_F(Faults, BurstWaitingAtThePortIsDecodedWhole) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::string burst;
  int lines = 0;
  while (burst.size() < 65536)
    burst += "IHR=0" + std::to_string(100 + lines++ % 900) + "\r";
  chip_.Write(burst);
  ASSERT_TRUE(PumpUntil([&] { return Form().Memo3.Count() == static_cast<std::size_t>(lines); }));
  EXPECT_EQ(Form().Memo3.Line(0), "IHR=0100");
  EXPECT_EQ(Form().Memo3.Last(), "IHR=0" + std::to_string(100 + (lines - 1) % 900));
}

// A line sixteen times longer than a line may grow: the receive queue's worth of it.
TEST_F(Faults, LongLineWithoutALineEndStaysBounded) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  chip_.Write(std::string(65536, 'z'));
  chip_.Write("\r");
  ASSERT_TRUE(PumpUntil([&] { return Form().Memo3.Count() == 1; }));
  EXPECT_TRUE(Form().Memo3.Line(0) == std::string(4096, 'z'));
  ASSERT_EQ(Form().Memo2.Count(), 2u);
  EXPECT_EQ(Form().Memo2.Last(), "");
}

TEST_F(Faults, EveryByteValueInTextAndInRawMode) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::string all;
  for (int value = 0; value < 256; ++value)
    all.push_back(static_cast<char>(value));
  chip_.Write("RAW=32\r");
  for (int block = 0; block < 8; ++block) {
    chip_.Write(all.substr(static_cast<std::size_t>(block) * 32, 32));
    if (block < 7) chip_.Write("RAW=32\r");
  }
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex() == 256; }));
  for (int value = 0; value < 256; ++value)
    EXPECT_EQ(Form().Series1.Y(value), value);

  chip_.Write(all);
  ASSERT_TRUE(PumpUntil([&] { return Form().Memo2.Count() >= 2 && Form().Memo3.Count() >= 1; }));
  // Text mode: byte 0 is dropped and CR ends the line; every other byte is kept.
  std::string before;
  for (int value = 1; value < 13; ++value)
    before.push_back(static_cast<char>(value));
  EXPECT_EQ(Form().Memo3.Line(0), before);
  EXPECT_EQ(Form().Memo2.Last(), all.substr(14));
}

TEST_F(Faults, WindowClosedWithAChunkWaitingAndTheTestSignalOn) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Form().Button6.click();
  chip_.ReadAtLeast(3);
  chip_.Write("IHR=070\rRAW=32\r0123");
  DestroyForm();  // the chunk is still waiting at the port
  PumpFor(milliseconds(300));
  EXPECT_EQ(chip_.ReadAvailable().find("D-"), std::string::npos) << "no D- at shut-down";
  MakeForm();
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

TEST_F(Faults, WindowClosedFromInsideTheReceivePath) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  bool closing = false;
  Form().Session().SetOnDecoded([&](std::string_view) {
    if (!closing) {
      closing = true;
      QTimer::singleShot(0, &Form(), [this] { DestroyForm(); });
    }
  });
  for (int i = 0; i < 50; ++i)
    chip_.Write("IHR=070\r");
  ASSERT_TRUE(PumpUntil([&] { return form_ == nullptr; }));
  PumpFor(milliseconds(50));
  MakeForm();
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

}  // namespace
}  // namespace tamrin::test
