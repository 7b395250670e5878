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
// to name one, on its tooltip and, pressed, in an error box.
TEST_F(RecordingFromTheWindow, WithoutADefaultFolderRecSaysHowToNameOne) {
  const std::string noFolder =
      "There is no default folder for recordings without a home folder: name one with "
      "--record DIR";
  Form().Session().SetRecordPlace({}, {});
  Form().show();
  EXPECT_EQ(Form().ButtonRec.toolTip().toStdString(), noFolder);
  Form().ButtonRec.click();
  EXPECT_EQ(errors_.messages, std::vector<std::string>{noFolder});
  EXPECT_FALSE(Form().ButtonRec.isChecked());
}

// A write that fails while recording, as a full disk: Rec is released, with the reason in
// the error box, once.
TEST_F(RecordingFromTheWindow, AFailingWriteReleasesRecWithTheReason) {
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
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(errors_.messages.size(), 1u);
}

TEST_F(RecordingFromTheWindow, AnUnusableBaseFolderIsNamedAndRecIsNotPressed) {
  const fs::path file = Scratch() / "a-file";
  std::ofstream(file) << "x";
  Form().Session().SetRecordPlace(file / "recordings", {});
  Form().ButtonRec.click();
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_EQ(errors_.messages.front(), "Cannot record below " + (file / "recordings").string() +
                                          "\r" + std::strerror(ENOTDIR));
  EXPECT_FALSE(Form().ButtonRec.isChecked());
  EXPECT_EQ(Form().ButtonRec.toolTip().toStdString(),
            "Record into a new folder below " + (file / "recordings").string());
}

}  // namespace
}  // namespace tamrin::test
