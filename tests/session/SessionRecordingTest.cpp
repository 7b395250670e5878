#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "FileSizeLimit.h"
#include "SerialHostFolder.h"
#include "SessionFixture.h"
#include "SessionReader.h"
#include "Succeeded.h"
#include "device/ReportLine.h"
#include "session/Session.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using session::Command;

// The recording of a session: what it holds, and why it cannot start or go on.
class SessionRecordings : public SessionOnAChip {
 protected:
  // Seconds of raw samples, as the chip sends them.
  void SendRawSeconds(int seconds) {
    for (int block = 0; block < 8 * seconds; ++block)
      chip_.Write("RAW\r" + std::string(32, '\x40'));
  }
  // The chip's lines still reach the readouts; wrapped in ASSERT_NO_FATAL_FAILURE.
  void ExpectReceivingGoesOn() {
    chip_.Write("HR=123\r");
    EXPECT_TRUE(PumpUntil([&] { return ReadoutOf(device::Readout::kHeartRate) == "HR= 123"; }));
  }
};

// A recording holds the port's events and the commands in their order, as a field reader
// reads them back; it ends with the session, the port's close recorded first.
TEST_F(SessionRecordings, ARecordingKeepsThePortsEventsAndCommandsUntilTheEnd) {
  const fs::path base = Scratch() / "recordings";
  session_.SetRecordPlace(base, "P-7");
  ASSERT_TRUE(Succeeded(session_.StartRecording()));
  ASSERT_TRUE(session_.Recording().On());
  const fs::path folder = session_.Recording().Folder();
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.Start();
  session_.Send(Command::kInit);
  chip_.ReadAtLeast(6);
  chip_.Write("RAW=32\r" + std::string(32, '\x40'));
  ASSERT_TRUE(PumpUntil([&] { return Samples() == 32; }));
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

// Rec pressed with the port already open, the usual order: the recording still names the
// port it is made on, from its first moment, and a report reads it back.
TEST_F(SessionRecordings, RecAfterThePortOpenedNamesThePort) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.SetRecordPlace(Scratch() / "recordings", "P-7");
  ASSERT_TRUE(Succeeded(session_.StartRecording()));
  const fs::path folder = session_.Recording().Folder();
  ASSERT_TRUE(Succeeded(session_.StartRecording()));  // pressed twice: said once
  session_.Start();
  chip_.ReadAtLeast(1);
  ASSERT_TRUE(Succeeded(session_.End()));

  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_FALSE(read.annotations.empty());
  Lines events;
  for (const ReadSession::Annotation& annotation : read.annotations)
    events.push_back(annotation.text);
  EXPECT_EQ(events, (Lines{"Port open " + ChipPort(), "Sent \u240D", "Sent RS", "Port closed"}));
  EXPECT_LT(read.annotations.front().onset, 1.0);
}

// Without a home folder no default folder for recordings can be had: the session says so,
// and makes nothing anywhere, the working folder included.
TEST_F(SessionRecordings, WithoutABaseFolderNothingRecords) {
  const fs::path workingFolder = fs::current_path();
  fs::create_directory(Scratch() / "working");
  fs::current_path(Scratch() / "working");
  session_.SetRecordPlace({}, {});
  const Result<> nowhere = session_.StartRecording();
  fs::current_path(workingFolder);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.Reason(), session::kNoRecordBase);
  EXPECT_FALSE(session_.Recording().On());
  EXPECT_TRUE(fs::is_empty(Scratch() / "working")) << "recorded into the working folder";
}

TEST_F(SessionRecordings, AnUnusableBaseFolderIsNamedAndNothingRecords) {
  const fs::path file = Scratch() / "a-file";
  std::ofstream(file) << "x";
  session_.SetRecordPlace(file / "recordings", {});
  const Result<> started = session_.StartRecording();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.Reason(), "Cannot record below " + (file / "recordings").string() + "\r" +
                                  std::strerror(ENOTDIR));
  EXPECT_FALSE(session_.Recording().On());
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(ExpectReceivingGoesOn());
}

TEST_F(SessionRecordings, AFailingWriteEndsTheRecordingAndReceivingGoesOn) {
  session_.SetRecordPlace(Scratch() / "recordings", {});
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(Succeeded(session_.StartRecording()));
  const fs::path folder = session_.Recording().Folder();
  {
    const FileSizeLimit full(fs::file_size(folder / "signal.edf") + 16);
    SendRawSeconds(3);
    ASSERT_TRUE(PumpUntil([&] { return !window_.failures.empty(); }));
  }
  EXPECT_EQ(window_.failures.front(), "Recording stopped: cannot write into " + folder.string() +
                                          "\r" + std::strerror(EFBIG));
  EXPECT_FALSE(session_.Recording().On());
  EXPECT_EQ(window_.linkChanges, 1) << "the window shows Rec released";
  ASSERT_NO_FATAL_FAILURE(ExpectReceivingGoesOn());
  // What reached the folder stays there.
  EXPECT_TRUE(fs::exists(folder / "reports.csv"));
  EXPECT_EQ(window_.failures.size(), 1u);
}

// The folder removed, or moved away, while recording: the next flush finds the files
// without their name there, and says so.
TEST_F(SessionRecordings, ARemovedFolderEndsTheRecording) {
  // Each case in a session of its own, so that one flush's wait serves both.
  struct Case {
    explicit Case(const SerialHostFolder& host, bool moved)
        : moved(moved), session(host.Host()), window(session, {}) {}
    bool moved;
    session::Session session;
    WindowStandIn window;
    fs::path folder;
  };
  std::vector<std::unique_ptr<Case>> cases;
  for (const bool moved : {false, true}) {
    cases.push_back(std::make_unique<Case>(*this, moved));
    Case& recording = *cases.back();
    recording.session.SetRecordPlace(Scratch() / (moved ? "moved" : "removed"), {});
    ASSERT_TRUE(Succeeded(recording.session.StartRecording()));
    recording.folder = recording.session.Recording().Folder();
    if (moved) {
      fs::rename(recording.folder, Scratch() / "elsewhere");
    } else {
      fs::remove_all(recording.folder);
    }
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& recording : cases)
      if (recording->window.failures.empty()) return false;
    return true;
  }));
  for (const auto& recording : cases) {
    SCOPED_TRACE(recording->moved ? "moved away" : "removed");
    EXPECT_EQ(recording->window.failures,
              Lines{"Recording stopped: " + recording->folder.string() + " was removed"});
    EXPECT_FALSE(recording->session.Recording().On());
    EXPECT_EQ(recording->window.linkChanges, 1) << "the window shows Rec released";
  }
}

}  // namespace
}  // namespace tamrin::test
