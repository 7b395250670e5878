#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "SerialFixture.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

class RecordingFromTheWindow : public SerialFixture {
 protected:
  fs::path Scratch() const { return fs::path(root_.path().toStdString()); }
  // Seconds of raw samples, as the chip sends them.
  void SendRawSeconds(int seconds) {
    for (int block = 0; block < 8 * seconds; ++block)
      chip_.Write("RAW\r" + std::string(32, '\x40'));
  }
};

TEST_F(RecordingFromTheWindow, TheButtonNamesWhereRecordingsGoOnceTheWindowShows) {
  Form().Session().SetRecordPlace(Scratch() / "recordings", {});
  Form().show();
  EXPECT_EQ(Form().ButtonRec.toolTip().toStdString(),
            "Record into a new folder below " + (Scratch() / "recordings").string());
  EXPECT_FALSE(Form().ButtonRec.isChecked());
  EXPECT_FALSE(fs::exists(Scratch() / "recordings")) << "nothing is made before Rec";
}

// Without a home folder no default folder for recordings can be had: Rec says so, and how
// to name one, on its tooltip and, pressed, in an error box; nothing is made anywhere.
TEST_F(RecordingFromTheWindow, WithoutADefaultFolderRecSaysHowToNameOne) {
  const std::string noFolder =
      "There is no default folder for recordings without a home folder: name one with "
      "--record DIR";
  const fs::path workingFolder = fs::current_path();
  fs::create_directory(Scratch() / "working");
  fs::current_path(Scratch() / "working");
  Form().Session().SetRecordPlace({}, {});
  Form().show();
  EXPECT_EQ(Form().ButtonRec.toolTip().toStdString(), noFolder);
  Form().ButtonRec.click();
  fs::current_path(workingFolder);
  EXPECT_EQ(errors_.messages, std::vector<std::string>{noFolder});
  EXPECT_FALSE(Form().ButtonRec.isChecked());
  EXPECT_FALSE(Form().Session().Recording().On());
  EXPECT_TRUE(fs::is_empty(Scratch() / "working")) << "recorded into the working folder";
}

TEST_F(RecordingFromTheWindow, AFailingWriteEndsTheRecordingAndReceivingGoesOn) {
  Form().Session().SetRecordPlace(Scratch() / "recordings", {});
  ASSERT_NO_FATAL_FAILURE(Connect());
  Form().ButtonRec.click();
  ASSERT_TRUE(Form().ButtonRec.isChecked());
  const fs::path folder = Form().Session().Recording().Folder();
  EXPECT_EQ(Form().ButtonRec.toolTip().toStdString(), "Recording into " + folder.string());
  {
    const FileSizeLimit full(fs::file_size(folder / "signal.edf") + 16);
    SendRawSeconds(3);
    ASSERT_TRUE(PumpUntil([&] { return !errors_.messages.empty(); }));
  }
  EXPECT_EQ(errors_.messages.front(), "Recording stopped: cannot write into " + folder.string() +
                                          "\r" + std::strerror(EFBIG));
  EXPECT_FALSE(Form().ButtonRec.isChecked());
  EXPECT_FALSE(Form().Session().Recording().On());
  chip_.Write("HR=123\r");
  EXPECT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 123"; }));
  // What reached the folder stays there.
  EXPECT_TRUE(fs::exists(folder / "reports.csv"));
  EXPECT_EQ(errors_.messages.size(), 1u);
}

// The folder removed, or moved away, while recording: the next flush finds the files
// without their name there, and says so.
TEST_F(RecordingFromTheWindow, ARemovedFolderEndsTheRecording) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved away" : "removed");
    errors_.messages.clear();
    Form().Session().SetRecordPlace(Scratch() / "recordings", {});
    Form().ButtonRec.click();
    ASSERT_TRUE(Form().ButtonRec.isChecked());
    const fs::path folder = Form().Session().Recording().Folder();
    if (moved) {
      fs::rename(folder, Scratch() / "elsewhere");
    } else {
      fs::remove_all(folder);
    }
    ASSERT_TRUE(PumpUntil([&] { return !errors_.messages.empty(); }));
    EXPECT_EQ(errors_.messages,
              std::vector<std::string>{"Recording stopped: " + folder.string() + " was removed"});
    EXPECT_FALSE(Form().ButtonRec.isChecked());
    EXPECT_FALSE(Form().Session().Recording().On());
  }
}

TEST_F(RecordingFromTheWindow, AnUnusableBaseFolderIsNamedAndNothingRecords) {
  const fs::path file = Scratch() / "a-file";
  std::ofstream(file) << "x";
  Form().Session().SetRecordPlace(file / "recordings", {});
  Form().ButtonRec.click();
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_EQ(errors_.messages.front(), "Cannot record below " + (file / "recordings").string() +
                                          "\r" + std::strerror(ENOTDIR));
  EXPECT_FALSE(Form().ButtonRec.isChecked());
  EXPECT_FALSE(Form().Session().Recording().On());
  EXPECT_EQ(Form().ButtonRec.toolTip().toStdString(),
            "Record into a new folder below " + (file / "recordings").string());
  ASSERT_NO_FATAL_FAILURE(Connect());
  chip_.Write("HR=123\r");
  EXPECT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 123"; }));
}

}  // namespace
}  // namespace tamrin::test
