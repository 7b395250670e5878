#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "ChipProcess.h"
#include "EventLoop.h"
#include "FormFixture.h"
#include "SessionReader.h"
#include "SyncedOnlyDisk.h"
#include "record/RecordingWriter.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using chip::ChipProcess;
using std::chrono::seconds;

class OnASlowDisk : public FormFixture {
 protected:
  std::string Link() const { return Host().virtualPortDir + "/chip0"; }
  fs::path Root() const { return fs::path(root_.path().toStdString()); }
  fs::path Base(const std::string& disk) const { return Root() / disk / "recordings"; }

  // Clicks W+ while the disk holds a sync, and says whether the click was handled before
  // that sync ended: the window never waits for the disk. A few syncs are tried, as one
  // may end just as the click comes.
  bool ClickWhileASyncIsHeld(const SyncedOnlyDisk& disk) {
    for (int tries = 0; tries < 5; ++tries) {
      std::optional<int> held;
      if (!PumpUntil([&] { return (held = disk.HeldSync()).has_value(); }, seconds(30))) {
        return false;
      }
      Form().Button10.click();
      if (disk.HeldSync() == held) return true;
    }
    return false;
  }
};

// The trends' "Report of a recording…" while recording: its writer (here one that holds the
// worker until let go) runs beside the window, and the page opens once it is done.
class ReportBeside {
 public:
  explicit ReportBeside(TForm1& form) : form_(form) {
    widgets::RecordingReport& reports = form.RecordingReports();
    reports.SetWriter([this](const std::string& folder) -> Result<std::string> {
      std::unique_lock lock(mutex_);
      // Bounded, so that a failing test still ends.
      released_.wait_for(lock, std::chrono::seconds(60), [this] { return release_; });
      return folder + "/report.html";
    });
    reports.SetDialog([](QWidget*, const QString&, const QString& folder) { return folder; });
    reports.SetOpener([this](const QString&) { return ++opened_ > 0; });
  }
  bool Start() {
    form_.ShowTrends();
    for (QAction* action : form_.Trends()->Menu().actions()) {
      if (action->text() == QStringLiteral("Report of a recording\u2026")) action->trigger();
    }
    return !form_.RecordingReports().Writing().isEmpty();
  }
  void LetGo() {
    {
      const std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  int Opened() const { return opened_; }

 private:
  TForm1& form_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  int opened_ = 0;
};

std::uint64_t BytesTheChipSent(const std::string& report) {
  std::smatch sent;
  if (!std::regex_search(report, sent, std::regex("sent ([0-9]+) bytes"))) return 0;
  return std::stoull(sent[1]);
}

// Recording the chip onto a disk whose every sync takes 200 ms or 2 s: the window answers a
// click while a sync is held, the recording has no gap that the chip did not make (a report
// being written meanwhile neither), and the capture holds every byte the chip sent.
TEST_F(OnASlowDisk, TheRecordingTellsTheTruthAndTheWindowAnswers) {
  const struct {
    const char* name;
    const char* syncDelay;
    bool flood;
    bool report;  // a report is written while recording
  } cases[] = {{"a 200 ms sync, the flood, a report meanwhile", "0.2", true, true},
               {"a 200 ms sync, the normal pace", "0.2", false, false},
               {"a 2 s sync, the flood", "2", true, false}};
  int n = 0;
  for (const auto& [name, syncDelay, flood, report] : cases) {
    SCOPED_TRACE(name);
    const std::string diskName = "disk" + std::to_string(++n);
    SyncedOnlyDisk disk(Root() / diskName, Root() / ("kept" + std::to_string(n)), syncDelay);
    if (!disk.Why().empty()) GTEST_SKIP() << "FUSE cannot be mounted here: " << disk.Why();
    fs::path folder;
    std::string chipReport;
    {
      ChipProcess chip(
          Link(),
          flood ? std::vector<std::string>{"--flood"} : std::vector<std::string>{"--seed", "5"},
          true);
      ASSERT_TRUE(chip.Published());
      MakeForm();
      Form().Session().SetRecordPlace(Base(diskName), {});
      Form().ButtonRec.click();
      ASSERT_TRUE(Form().Session().Recording().On());
      folder = Form().Session().Recording().Folder();
      Form().Button1.click();
      ASSERT_TRUE(Form().Session().Started());
      EXPECT_TRUE(ClickWhileASyncIsHeld(disk));
      std::optional<ReportBeside> beside;
      if (report) {
        beside.emplace(Form());
        EXPECT_TRUE(beside->Start());
      }
      // Some seconds of the stream, across several syncs.
      EXPECT_TRUE(PumpUntil([&] { return SampleIndex() >= 6 * 250; }, seconds(60)));
      if (beside) {
        EXPECT_EQ(beside->Opened(), 0);
        beside->LetGo();
        EXPECT_TRUE(PumpUntil([&] { return beside->Opened() == 1; }));
      }
      Form().Button1.click();
      EXPECT_TRUE(PumpUntilUnchangedFor([&] { return SampleIndex(); }, seconds(1)));
      Form().CheckBox_Port.click();
      // Stopping waits for the disk: the operator asked for whole files.
      Form().ButtonRec.click();
      EXPECT_FALSE(Form().Session().Recording().On());
      EXPECT_TRUE(errors_.messages.empty()) << errors_.messages.front();
      chip.Stop();
      chipReport = chip.Report();
      DestroyForm();
    }

    const ReadSession read = ReadRecording(folder);
    ASSERT_TRUE(read.ok) << read.error;
    double started = -1;
    double stopped = -1;
    bool clicked = false;
    for (const auto& annotation : read.annotations) {
      if (annotation.text == "Sent \u240d") started = annotation.onset;
      if (annotation.text == "Sent RS") stopped = annotation.onset;
      clicked = clicked || annotation.text == "Sent W+";
    }
    ASSERT_GE(started, 0);
    ASSERT_GT(stopped, started);
    EXPECT_TRUE(clicked);
    // Gaps only before the chip was started and after it was stopped.
    for (const auto& annotation : read.annotations) {
      if (annotation.text != "No signal") continue;
      EXPECT_TRUE(annotation.onset <= started || annotation.onset >= stopped)
          << "a gap of " << annotation.duration << " s at " << annotation.onset << " s";
    }
    std::uint64_t received = 0;
    for (const auto& chunk : read.capture)
      if (chunk.direction == '<') received += chunk.bytes.size();
    EXPECT_EQ(received, BytesTheChipSent(chipReport)) << chipReport;
  }
}

// A disk that stops answering (its sync never returns): the recording ends within its bound
// with an error box naming the folder, after the operator was told that the disk fell
// behind; the window goes on meanwhile and after.
TEST_F(OnASlowDisk, ADiskThatStopsAnsweringEndsTheRecordingWithinTheBound) {
  SyncedOnlyDisk disk(Root() / "disk", Root() / "kept", "never");
  if (!disk.Why().empty()) GTEST_SKIP() << "FUSE cannot be mounted here: " << disk.Why();
  ChipProcess chip(Link(), {"--flood"}, true);
  ASSERT_TRUE(chip.Published());
  MakeForm();
  record::RecordingWriter::Limits limits;
  limits.tellBehind = std::chrono::seconds(1);
  limits.mostBehind = std::chrono::seconds(4);
  Form().Session().SetRecordingLimits(limits);
  Form().Session().SetRecordPlace(Base("disk"), {});
  Form().ButtonRec.click();
  ASSERT_TRUE(Form().Session().Recording().On());
  const std::string folder = Form().Session().Recording().Folder().string();
  Form().Button1.click();
  EXPECT_TRUE(
      PumpUntil([&] { return Form().ButtonRec.toolTip().contains("behind"); }, seconds(30)));
  EXPECT_TRUE(PumpUntil([&] { return !errors_.messages.empty(); }, seconds(60)));
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_TRUE(errors_.messages[0].starts_with("Recording stopped: the disk of " + folder))
      << errors_.messages[0];
  EXPECT_FALSE(Form().ButtonRec.isChecked());
  EXPECT_FALSE(Form().Session().Recording().On());
  const std::vector<std::string>& status = Form().Session().StatusLog().Lines();
  EXPECT_TRUE(std::any_of(status.begin(), status.end(), [](const std::string& line) {
    return line.starts_with("Recording: the disk is ");
  }));
  // The window still takes the stream.
  const std::uint32_t samples = SampleIndex();
  EXPECT_TRUE(PumpUntil([&] { return SampleIndex() > samples + 250; }, seconds(30)));
  // The disk goes: the writer left finishing on it lets go, and the window can close.
  disk.Kill();
}

}  // namespace
}  // namespace tamrin::test
