/*
 * Checks the traffic between a session and its chip: the bytes each command sends, the report
 * lines and samples that come back, and the sawtooth the session generates as a test signal. Tests
 * of outgoing bytes connect, act on the session and read the chip's end. Where the state of the
 * parser or the sawtooth matters more than the port, they call Receive or SendTestBlock directly,
 * some of them with the port closed. Sample values are compared as numbers, so the tests can tell
 * whether the sawtooth went on or began again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "EventLoop.h"
#include "SerialHostFolder.h"
#include "SessionFixture.h"
#include "device/ReportLine.h"
#include "session/Session.h"

namespace tamrin::test {
namespace {

using session::Command;
using std::chrono::milliseconds;

// What goes to the chip and what comes back: commands, the transfer, the test signal.
class SessionTransfer : public SessionOnAChip {};

// Kept by hand: a new command is tried with the port closed only once it is added here.
constexpr Command kEveryCommand[] = {
    Command::kWindowDown,    Command::kWindowUp,    Command::kSensitivityDown,
    Command::kSensitivityUp, Command::kGainDown,    Command::kGainUp,
    Command::kInit,          Command::kTestInputOn, Command::kTestInputOff,
};

// Plain char may be signed, in which case a sample of 192 would compare as -64. at() throws on a
// string that is too short instead of reading past its end.
unsigned char Byte(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes.at(at));
}

TEST_F(SessionTransfer, EachCommandSendsItsLineAndMarksTheTrends) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const struct {
    Command command;
    std::string_view bytes;
    std::string_view mark;
  } cases[] = {
      {Command::kWindowDown, "W-\r", "W-"},      {Command::kWindowUp, "W+\r", "W+"},
      {Command::kSensitivityDown, "S-\r", "S-"}, {Command::kSensitivityUp, "S+\r", "S+"},
      {Command::kGainDown, "G-\r", "G-"},        {Command::kGainUp, "G+\r", "G+"},
      {Command::kInit, "INIT\r", "INIT"},        {Command::kTestInputOn, "D+\r", "DI"},
      {Command::kTestInputOff, "D-\r", "AI"},
  };
  for (const auto& [command, bytes, mark] : cases) {
    session_.Send(command);
    EXPECT_EQ(chip_.ReadAtLeast(bytes.size()), bytes);
    ASSERT_FALSE(session_.Received().trends.Marks().empty());
    EXPECT_EQ(session_.Received().trends.Marks().back().name, mark);
  }
  EXPECT_EQ(StatusLog(), Lines{"Open COM port: "}) << "commands log nothing";
}

// Every command, and the test signal switched on and ticked after it, with the port closed.
TEST_F(SessionTransfer, CommandsWithThePortClosedSendNothing) {
  // Opening first and then closing tests a port that was in use, not one never opened. What the
  // chip received up to then is read away, so that anything found later must come from the
  // commands.
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.Close();
  chip_.ReadAvailable();
  for (const Command command : kEveryCommand) {
    session_.Send(command);
    session_.Send(Command::kTestInputOn);
    session_.SendTestBlock();
  }
  PumpFor(milliseconds(50));
  EXPECT_EQ(chip_.ReadAvailable(), "");
  EXPECT_TRUE(window_.failures.empty());
}

TEST_F(SessionTransfer, StartAbandonsARawBlockInProgress) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Two of 32 samples arrive, leaving the block 30 short. If Start did not drop it, the five bytes
  // of "HR=9\r" would count as samples, giving 7 instead of 2 and no heart rate.
  session_.Receive("RAW=32\rab");
  session_.Start();
  session_.Receive("HR=9\r");
  EXPECT_EQ(Samples(), 2u);
  EXPECT_EQ(ReadoutOf(device::Readout::kHeartRate), "HR= 9");
}

TEST_F(SessionTransfer, ReportLinesFromTheChipReachTheReadouts) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  chip_.Write("HR=072\rIHR=070\r");
  // The beat line comes second, so its count shows that both lines have been handled. HR and IHR
  // feed separate readouts.
  ASSERT_TRUE(PumpUntil([&] { return session_.Received().beats.Count() == 1; }));
  EXPECT_EQ(ReadoutOf(device::Readout::kHeartRate), "HR= 72");
  EXPECT_EQ(ReadoutOf(device::Readout::kBeatRate), "HR= 70");
}

// The test sawtooth runs from DI until AI or the port's loss, and nothing of it goes out
// around that.
TEST_F(SessionTransfer, TheTestSignalRunsFromDiUntilAiOrTheLoss) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.SendTestBlock();
  PumpFor(milliseconds(20));
  EXPECT_EQ(chip_.ReadAvailable(), "") << "no block before DI";

  session_.Send(Command::kTestInputOn);
  EXPECT_TRUE(session_.TestSignalOn());
  session_.SendTestBlock();
  const std::string sent = chip_.ReadAtLeast(3 + 39);
  EXPECT_EQ(sent.substr(0, 10), "D+\rRAW=32\r");
  EXPECT_EQ(sent.size(), 3u + 39u);

  session_.Send(Command::kTestInputOff);
  EXPECT_FALSE(session_.TestSignalOn());
  session_.SendTestBlock();
  EXPECT_EQ(chip_.ReadAtLeast(3), "D-\r") << "no block after AI";

  session_.Send(Command::kTestInputOn);
  chip_.ReadAtLeast(3);
  Unplug();
  ASSERT_TRUE(PumpUntil([&] { return !session_.Connected(); }));
  EXPECT_FALSE(session_.TestSignalOn()) << "the device that took D+ is gone";
}

// The blocks' samples: the sawtooth from its first value on, going on from block to block.
TEST_F(SessionTransfer, TestSignalGoesOutBetweenDiAndAi) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.Send(Command::kTestInputOn);
  session_.SendTestBlock();
  session_.SendTestBlock();
  const std::string first = chip_.ReadAtLeast(3 + 2 * 39);
  ASSERT_GE(first.size(), 3u + 2 * 39);
  EXPECT_EQ(first.substr(0, 3), "D+\r");
  EXPECT_EQ(first.substr(3, 7), "RAW=32\r");
  const std::string samples = first.substr(10, 32);
  EXPECT_EQ(Byte(samples, 0), 80);
  EXPECT_EQ(Byte(samples, 1), 207);
  EXPECT_EQ(Byte(samples, 31), 192);
  // The second block begins at 3 + 39 = 42, and its samples 7 bytes later, at 49.
  EXPECT_EQ(first.substr(42, 7), "RAW=32\r");
  EXPECT_EQ(Byte(first, 49), 192);  // the sawtooth goes on

  session_.Send(Command::kTestInputOff);
  session_.SendTestBlock();
  // Anything beyond the two blocks that was already read is kept, so the tail is judged as a
  // whole. With "D-\r" alone 0 bytes remain, with one more block 39; both divide by 39, a torn
  // block would not.
  std::string rest = first.substr(3 + 2 * 39);
  rest += chip_.ReadAtLeast(3);
  PumpFor(milliseconds(20));
  rest += chip_.ReadAvailable();
  ASSERT_GE(rest.size(), 3u);
  EXPECT_EQ(rest.substr(rest.size() - 3), "D-\r");
  EXPECT_EQ((rest.size() - 3) % 39, 0u) << "only whole test blocks before the D-";
}

TEST_F(SessionTransfer, TestSignalWithThePortClosedStillAdvancesAndStartsWhenOpened) {
  session_.Send(Command::kTestInputOn);  // "D+" goes nowhere
  EXPECT_TRUE(session_.TestSignalOn());
  session_.SendTestBlock();
  // The block had no port to go to, yet its 32 values moved the phase on.
  EXPECT_EQ(session_.Counters().TestPhase, 224);
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.SendTestBlock();
  const std::string block = chip_.ReadAtLeast(39);
  EXPECT_EQ(block.substr(0, 7), "RAW=32\r");
  // 192 is how a second block begins; 80 would mean that the unsent block had not counted.
  EXPECT_EQ(Byte(block, 7), 192);
}

TEST_F(SessionTransfer, InitFromTheChipRestartsTheTestSawtooth) {
  session_.Send(Command::kTestInputOn);
  session_.SendTestBlock();
  session_.SendTestBlock();
  session_.ClearShown();
  session_.Receive("INIT\r");
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.SendTestBlock();
  const std::string block = chip_.ReadAtLeast(39);
  // 80 and 207 are the first two values of a fresh sawtooth. Two blocks had already advanced it,
  // so only a restart brings them back.
  EXPECT_EQ(Byte(block, 7), 80);
  EXPECT_EQ(Byte(block, 8), 207);
}

// Each session has the link's counters of its own: a second one in the process starts its
// ring at 0, whatever the first took.
TEST(Sessions, KeepTheirOwnCounters) {
  SerialHostFolder host;
  session::Session first(host.Host());
  session::Session second(host.Host());
  first.Receive("RAW=32\r" + std::string(32, 'a'));
  EXPECT_EQ(first.Counters().SampleIndex, 32u);
  EXPECT_EQ(second.Counters().SampleIndex, 0u);
  // A block cut short after two samples counts as two.
  second.Receive("RAW=32\rab");
  EXPECT_EQ(second.Counters().SampleIndex, 2u);
  EXPECT_EQ(first.Received().Sample(2), 'a');
  EXPECT_EQ(second.Received().Sample(2), 0);
}

}  // namespace
}  // namespace tamrin::test
