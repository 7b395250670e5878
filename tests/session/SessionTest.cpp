/*
 * Tests a device session end to end over a pseudo-terminal: opening and closing the port,
 * transfers, commands, the test signal, the reopening of a lost port, and recording. The fixture
 * holds the chip's end, publishes it as chip0 and gives the session a listener whose callbacks
 * write plain members, which the tests then compare. Bytes sent by the session are read straight
 * from the chip; for bytes going the other way, and for a lost port, a test writes or unplugs
 * first and then pumps the event loop until the session shows the effect. The last test opens no
 * port and feeds two sessions through Receive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "PseudoTerminal.h"
#include "SerialHostFolder.h"
#include "SessionReader.h"
#include "Succeeded.h"
#include "device/ReportLine.h"
#include "session/Session.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using session::Command;
using std::chrono::milliseconds;

// One session, without a window, on a pseudo-terminal chip published as its only port. The
// event loop plays the window: every frame the session asks for runs at the next pump.
class SessionOnAChip : public ::testing::Test, public SerialHostFolder {
 protected:
  // A test starts with the port published but not opened. The chosenPort callback reads chosen_ at
  // the moment the session asks, so a test can change the operator's choice midway, and wantFrame
  // only raises a flag that RunUntil acts on.
  SessionOnAChip() {
    PublishVirtualPort("chip0", chip_.Path());
    session_.SetListener({
        .wantFrame = [this] { frameWanted_ = true; },
        .linkChanged = [this] { ++linkChanges_; },
        .failed = [this](const std::string& message) { failures_.push_back(message); },
        .chosenPort = [this] { return chosen_; },
    });
  }

  std::string ChipPort() const { return VirtualPort("chip0"); }
  // Pumps the event loop, running the frames the session asks for, until the condition holds.
  bool RunUntil(const std::function<bool()>& condition) {
    return PumpUntil([&] {
      // The flag is cleared before the frame runs, so a frame asked for from within Frame() stays
      // wanted for the next pump; clearing it afterwards would lose that request.
      if (frameWanted_) {
        frameWanted_ = false;
        session_.Frame();
      }
      return condition();
    });
  }
  std::uint32_t Samples() const { return session_.Counters().SampleIndex; }
  Lines StatusLog() { return session_.StatusLog().Lines(); }
  // The name goes before the line hangs up, so by the time the session can notice the hang-up the
  // port is already missing from the folder, and a watch for its return cannot find the old entry.
  void Unplug() {
    UnpublishVirtualPort("chip0");
    chip_.HangUp();
  }

  // Declared before the session, so the session is destroyed first and the chip's end of the line
  // outlives it.
  PseudoTerminal chip_;
  std::string chosen_ = ChipPort();
  session::Session session_{Host()};
  bool frameWanted_ = false;
  int linkChanges_ = 0;
  Lines failures_;
};

TEST_F(SessionOnAChip, OpensStartsStreamsStopsAndCloses) {
  ASSERT_EQ(session_.ListPorts(), Lines{ChipPort()});
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  EXPECT_TRUE(session_.Connected());
  session_.Start();
  EXPECT_EQ(chip_.ReadAtLeast(1), "\r");
  EXPECT_TRUE(session_.Started());

  chip_.Write("HR=072\rRAW=32\r" + std::string(32, '\x50'));
  // The heart rate line precedes the block on the same port, so once all 32 samples are counted
  // the readout has been set as well. It shows the leading zero as a blank: 072 becomes " 72".
  ASSERT_TRUE(RunUntil([&] { return Samples() == 32; }));
  EXPECT_EQ(session_.Received().Readout(device::Readout::kHeartRate), "HR= 72");
  EXPECT_EQ(session_.Received().Sample(31), 0x50);

  session_.Stop();
  EXPECT_EQ(chip_.ReadAtLeast(3), "RS\r");
  session_.Close();
  EXPECT_FALSE(session_.Connected());
  EXPECT_EQ(StatusLog(),
            (Lines{"Open COM port: ", "Start transfer: ", "Stop transfer: ", "COM port closed"}));
  EXPECT_EQ(linkChanges_, 0) << "the operator's own acts are not news to the window";
  EXPECT_TRUE(failures_.empty());
}

// Covers an empty port name and a path that was never published. Both must give their reason,
// leave the session unconnected and write nothing to the status log.
TEST_F(SessionOnAChip, AFailedOpenSaysWhyAndLeavesNothingOpen) {
  const struct {
    std::string port;
    std::string reason;
  } cases[] = {
      {"", "TCOMPORT : cannot open: no port is chosen"},
      {VirtualPort("absent"),
       "TCOMPORT : cannot open " + VirtualPort("absent") + "\rNo such file or directory"},
  };
  for (const auto& [port, reason] : cases) {
    const Result<> opened = session_.Open(port);
    ASSERT_FALSE(opened) << port;
    EXPECT_EQ(opened.Reason(), reason);
    EXPECT_FALSE(session_.Connected());
  }
  session_.Start();
  session_.Send(Command::kInit);
  EXPECT_FALSE(session_.Started()) << "no transfer without a port";
  EXPECT_TRUE(StatusLog().empty());
  // Silence can only be checked after giving stray bytes time to arrive, hence the fixed wait
  // before reading.
  PumpFor(milliseconds(50));
  EXPECT_EQ(chip_.ReadAvailable(), "");
}

TEST_F(SessionOnAChip, EachCommandSendsItsLineAndMarksTheTrends) {
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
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
  // Each line is read back before the next command goes out, so the bytes can be matched to their
  // command. The mark is not always the text sent: D+ leaves DI and D- leaves AI.
  for (const auto& [command, bytes, mark] : cases) {
    session_.Send(command);
    EXPECT_EQ(chip_.ReadAtLeast(bytes.size()), bytes);
    ASSERT_FALSE(session_.Received().trends.Marks().empty());
    EXPECT_EQ(session_.Received().trends.Marks().back().name, mark);
  }
  EXPECT_EQ(StatusLog(), Lines{"Open COM port: "}) << "commands log nothing";
}

// The test sawtooth runs from DI until AI or the port's loss, and nothing of it goes out
// around that.
TEST_F(SessionOnAChip, TheTestSignalRunsFromDiUntilAiOrTheLoss) {
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  session_.SendTestBlock();
  PumpFor(milliseconds(20));
  EXPECT_EQ(chip_.ReadAvailable(), "") << "no block before DI";

  session_.Send(Command::kTestInputOn);
  EXPECT_TRUE(session_.TestSignalOn());
  session_.SendTestBlock();
  // "D+\r" is 3 bytes; a test block is 39, the 7 of "RAW=32\r" and 32 samples.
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
  ASSERT_TRUE(RunUntil([&] { return !session_.Connected(); }));
  EXPECT_FALSE(session_.TestSignalOn()) << "the device that took D+ is gone";
}

// The chip's adapter unplugged mid-transfer and plugged in again at the same path: the port
// opens again, and the transfer that ran starts again, once.
TEST_F(SessionOnAChip, ALostPortIsWatchedAndItsTransferStartsAgainOnItsReturn) {
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  session_.Start();
  chip_.ReadAtLeast(1);
  // The header promises 32 samples and only three follow, so the port is lost with 29 still owed.
  chip_.Write("RAW=32\r012");
  ASSERT_TRUE(RunUntil([&] { return Samples() == 3; }));

  Unplug();
  ASSERT_TRUE(RunUntil([&] { return !session_.Connected(); }));
  // The loss ends the transfer as far as Started() tells, yet the session still knows that one
  // ran, since it starts again on the port's return.
  EXPECT_FALSE(session_.Started());
  EXPECT_TRUE(session_.WatchingLostPort());
  EXPECT_EQ(linkChanges_, 1);

  // A second terminal plays the returned adapter: the published name is the same, the device
  // behind it is new.
  PseudoTerminal returned;
  PublishVirtualPort("chip0", returned.Path());
  ASSERT_TRUE(RunUntil([&] { return session_.Connected(); }));
  EXPECT_TRUE(session_.Started());
  EXPECT_FALSE(session_.WatchingLostPort());
  EXPECT_EQ(linkChanges_, 2);
  EXPECT_EQ(returned.ReadAtLeast(1), "\r");
  // Were the 29 owed samples still expected, they would swallow the 15 bytes of both lines and 14
  // of the y's. The count would then stop at 3 + 29 = 32 instead of reaching 35, and no beat would
  // be logged.
  returned.Write("IHR=075\rRAW=32\r" + std::string(32, 'y'));
  ASSERT_TRUE(RunUntil([&] { return Samples() == 3 + 32; }))
      << "the block cut by the loss does not continue on the new connection";
  EXPECT_EQ(session_.Received().beats.Lines().back(), "IHR=075");
  EXPECT_EQ(StatusLog(), (Lines{"Open COM port: ", "Start transfer: ", "COM port closed",
                                "Open COM port: ", "Start transfer: "}));
  EXPECT_TRUE(failures_.empty()) << "the operator did not ask for the reopening";
}

TEST_F(SessionOnAChip, ALostPortThatIsNoLongerChosenIsNotOpenedAgain) {
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  Unplug();
  ASSERT_TRUE(RunUntil([&] { return !session_.Connected(); }));
  // The choice has to change before the port comes back; the other way round, the session could
  // reopen it while it was still the chosen one.
  chosen_ = VirtualPort("another");
  PseudoTerminal returned;
  PublishVirtualPort("chip0", returned.Path());
  ASSERT_TRUE(RunUntil([&] { return !session_.WatchingLostPort(); }));
  EXPECT_FALSE(session_.Connected());

  // Listing the ports is the operator choosing anew: it ends a watch too.
  chosen_ = ChipPort();
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  // The same two steps as Unplug(), which would hang up chip_ rather than the terminal now in use.
  UnpublishVirtualPort("chip0");
  returned.HangUp();
  ASSERT_TRUE(RunUntil([&] { return session_.WatchingLostPort(); }));
  session_.ListPorts();
  EXPECT_FALSE(session_.WatchingLostPort());
}

// A recording holds the port's events and the commands in their order, as a field reader
// reads them back; it ends with the session, the port's close recorded first.
TEST_F(SessionOnAChip, ARecordingKeepsThePortsEventsAndCommandsUntilTheEnd) {
  const fs::path base = fs::path(root_.path().toStdString()) / "recordings";
  session_.SetRecordPlace(base, "P-7");
  ASSERT_TRUE(Succeeded(session_.StartRecording()));
  ASSERT_TRUE(session_.Recording().On());
  const fs::path folder = session_.Recording().Folder();
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  session_.Start();
  session_.Send(Command::kInit);
  // Waits for both sends, the "\r" of Start and the five bytes of "INIT\r", before the chip
  // answers.
  chip_.ReadAtLeast(6);
  chip_.Write("RAW=32\r" + std::string(32, '\x40'));
  ASSERT_TRUE(RunUntil([&] { return Samples() == 32; }));
  // The transfer is still running here, so End has to stop it and close the port while the
  // recording is on; that is where the last two events, "Sent RS" and "Port closed", come from.
  ASSERT_TRUE(Succeeded(session_.End()));
  EXPECT_FALSE(session_.Recording().On());

  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  Lines events;
  for (const ReadSession::Annotation& annotation : read.annotations)
    events.push_back(annotation.text);
  EXPECT_EQ(events, (Lines{"Port opened " + ChipPort(), "Sent \u240D", "Sent INIT", "Sent RS",
                           "Port closed"}));
  EXPECT_GE(read.samples.size(), 32u);
}

TEST_F(SessionOnAChip, ARecordingThatCannotStartOrGoOnSaysWhy) {
  // No record place has been set at this point, so there is no folder to record below.
  const Result<> nowhere = session_.StartRecording();
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.Reason(), session::kNoRecordBase);

  const fs::path base = fs::path(root_.path().toStdString()) / "recordings";
  session_.SetRecordPlace(base, {});
  ASSERT_TRUE(Succeeded(session_.StartRecording()));
  const fs::path folder = session_.Recording().Folder();
  fs::remove_all(folder);
  // The next flush, within a second, finds the folder gone.
  ASSERT_TRUE(PumpUntil([&] { return !failures_.empty(); }));
  EXPECT_EQ(failures_, Lines{"Recording stopped: " + folder.string() + " was removed"});
  EXPECT_FALSE(session_.Recording().On());
  EXPECT_EQ(linkChanges_, 1) << "the window shows Rec released";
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
  // The header announces 32 samples but two arrive, and the counter follows what has arrived, not
  // what was announced.
  second.Receive("RAW=32\rab");
  EXPECT_EQ(second.Counters().SampleIndex, 2u);
  EXPECT_EQ(first.Received().Sample(2), 'a');
  // The second session wrote only samples 0 and 1, so index 2 still reads 0, while the first
  // session holds an 'a' there.
  EXPECT_EQ(second.Received().Sample(2), 0);
}

}  // namespace
}  // namespace tamrin::test
