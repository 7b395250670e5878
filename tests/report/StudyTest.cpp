/*
 * Runs the console's --report command on folders of recordings, as a user would from a shell, and
 * checks its exit status, its two outputs and the files it leaves. One fixture shares three long
 * chip sessions among its tests and clears the study files before each; the other builds a small
 * study of good and damaged folders for each case. Python scripts judge the finished study, and
 * one of them opens its page in Chromium. Recordings are made in a scratch folder first and then
 * renamed into the study, because the tests look for them by name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "SessionFolder.h"
#include "ShellCommand.h"
#include "TemporaryFolder.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

// The two macros go into the command unquoted, so neither path may hold a space.
std::string Check(const std::string& script) {
  return std::string(TAMRIN_TEST_PYTHON) + " " + TAMRIN_REPORT_CHECKS + "/" + script;
}

// Keeps spaces and most special characters from the shell; a single quote within the path would
// end the quoting early.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// What `tamrin --report` printed on its output and on its errors, apart, and its status.
struct Said {
  int status = 0;
  std::string out;
  std::string errors;
};

// folders goes into the command as it stands, so the caller quotes each path and may give several.
// The display variables are removed, so the command has to work without a screen. Errors go to a
// file in scratch, which keeps them apart from the output and is overwritten by each call.
Said Report(const std::string& folders, const fs::path& scratch) {
  const fs::path errors = scratch / "errors.txt";
  const auto [status, out] = RunShellCommand(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(TAMRIN_CONSOLE_PATH) +
      " --report " + folders + " 2>" + Quoted(errors));
  return {status, out, ReadText(errors)};
}

// A recording made below scratch, moved to study/name so that its name is known.
fs::path MoveInto(const fs::path& made, const fs::path& study, const std::string& name) {
  // rename does not create the parent folder, and it throws if made does not exist.
  fs::create_directories(study);
  fs::rename(made, study / name);
  return study / name;
}

// Three sessions of the virtual chip of different lengths and artefacts, made once.
class StudyOfThree : public ::testing::TestWithParam<bool> {
 protected:
  // GoogleTest calls this once for each suite, and the parameterized tests and the plain TEST_F
  // form two, so each suite gets recordings of its own.
  static void SetUpTestSuite() {
    base_ = new TemporaryFolder;
    if (base_->Path().empty()) return;
    // The sessions last 360, 260 and 420 s, so values put in the wrong session's row can be told
    // apart.
    const struct {
      const char* name;
      double seconds;
      double artefactEverySeconds;
    } sessions[] = {{"day1", 6 * 60, 40}, {"day2", 4 * 60 + 20, 70}, {"day3", 7 * 60, 25}};
    for (const auto& session : sessions) {
      const fs::path made = RecordChipSession(base_->Path() / "made" / session.name,
                                              session.seconds, session.artefactEverySeconds);
      if (made.empty()) return;
      MoveInto(made, base_->Path() / "study", session.name);
    }
    // Reached only when all three recordings are in place; the early returns above skip it.
    ready_ = true;
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test's body from running.
    ASSERT_TRUE(ready_) << "the three recordings could not be made";
    std::error_code ignored;
    // Without this a test could pass on the study an earlier one wrote. The reports in the session
    // folders stay.
    for (const char* name : {"study.csv", "study.html"})
      fs::remove(Study() / name, ignored);
  }
  static fs::path Study() { return base_->Path() / "study"; }

  static TemporaryFolder* base_;
  static bool ready_;
};

TemporaryFolder* StudyOfThree::base_ = nullptr;
bool StudyOfThree::ready_ = false;

// Given their parent folder, or the three folders: each report, then the study in the
// parent, its CSV equal to each measures.csv's session row and its page well formed.
TEST_P(StudyOfThree, WritesEachReportThenTheStudyInTheirParent) {
  const bool parentGiven = GetParam();
  // The three folders are given out of order: the first report printed must then be day2's, while
  // the study still has to list day1, day2, day3.
  const std::string folders = parentGiven
                                  ? Quoted(Study())
                                  : Quoted(Study() / "day2") + " " + Quoted(Study() / "day1") +
                                        " " + Quoted(Study() / "day3");
  // The scratch folder is the study's parent, so errors.txt does not land among the sessions.
  const Said said = Report(folders, base_->Path());
  EXPECT_EQ(said.status, 0) << said.out << said.errors;
  EXPECT_EQ(said.errors, "");
  const std::string first = parentGiven ? "day1" : "day2";
  // Reports are printed one path to a line in the order they are made, and the study's page comes
  // last.
  EXPECT_EQ(said.out.substr(0, said.out.find('\n')), (Study() / first / "report.html").string());
  EXPECT_TRUE(said.out.ends_with((Study() / "study.html").string() + "\n")) << said.out;

  const auto [status, found] = RunShellCommand(Check("check_study.py") + " " + Quoted(Study()));
  EXPECT_EQ(status, 0) << found;
  // Matched as plain text, so the script's spacing and quotes count as well as its values.
  EXPECT_NE(found.find("\"sessions\": 3"), std::string::npos) << found;
  EXPECT_NE(found.find("\"recordings\": [\"day1\", \"day2\", \"day3\"]"), std::string::npos)
      << found;
  std::cout << "study: " << found;
}

// GoogleTest allows only letters, digits and underscores in these names, hence words for true and
// false.
INSTANTIATE_TEST_SUITE_P(Given, StudyOfThree, ::testing::Values(true, false), [](const auto& info) {
  return std::string(info.param ? "TheirParent" : "TheThreeFolders");
});

TEST_F(StudyOfThree, OpensInChromium) {
  const Said said = Report(Quoted(Study()), base_->Path());
  ASSERT_EQ(said.status, 0) << said.out << said.errors;
  const fs::path shots = base_->Path() / "shots";
  fs::create_directories(shots);
  // Chromium's first start on a cold machine may be slow: check_browser.py gives it 240 s.
  const auto [status, found] =
      RunShellCommand(Check("check_browser.py") + " --study " + Quoted(Study() / "study.html") +
                          " " + Quoted(shots),
                      std::chrono::seconds(280));
  // The script's status 77 means skipped, and it must be handled before the check for 0, which
  // would fail it.
  if (status == 77) GTEST_SKIP() << found;
  EXPECT_EQ(status, 0) << found;
  std::cout << "in chromium: " << found;
}

// A damaged recording is said and named; fewer than two good sessions write no study.
struct FailureCase {
  const char* name;
  // How many sound recordings the study gets, named good0, good1 and so on.
  int good;
  bool damaged;
  // Whether study.html and study.csv are expected afterwards.
  bool studied;
};

// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class StudyWithFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StudyWithFailures, SaysEachFailureAndNeedsTwoSessions) {
  const FailureCase& c = GetParam();
  TemporaryFolder base;
  ASSERT_FALSE(base.Path().empty()) << base.Reason();
  const fs::path study = base.Path() / "study";
  for (int i = 0; i < c.good; ++i) {
    // Each recording gets a base folder of its own, made0, made1 and so on, and six beats.
    MoveInto(RecordBeats(base.Path() / ("made" + std::to_string(i)), "75 76 74 75 73 77"), study,
             "good" + std::to_string(i));
  }
  if (c.damaged) {
    fs::create_directories(study / "bad");
    // Both files are present but unusable: this header lacks the line column and the other file is
    // plain text. The study's page is expected to name reports.csv.
    WriteText(study / "bad" / "reports.csv", "time,key,value\r\n1,IHR,75\r\n");
    WriteText(study / "bad" / "signal.edf", "not an EDF file");
  }
  const Said said = Report(Quoted(study), base.Path());
  // The status is 1 in all three cases, even where a study is written: one failed folder is
  // enough, and so is a missing study.
  EXPECT_EQ(said.status, 1) << said.out << said.errors;
  for (int i = 0; i < c.good; ++i) {
    EXPECT_TRUE(fs::exists(study / ("good" + std::to_string(i)) / "report.html"));
    EXPECT_NE(said.out.find((study / ("good" + std::to_string(i)) / "report.html").string()),
              std::string::npos)
        << said.out;
  }
  const std::string failure = "tamrin: cannot report on " + (study / "bad").string() + ": ";
  // Compares two truths, so the message must appear with a damaged folder and must be absent
  // without one.
  EXPECT_EQ(said.errors.find(failure) != std::string::npos, c.damaged) << said.errors;
  EXPECT_FALSE(fs::exists(study / "bad" / "report.html"));
  EXPECT_EQ(fs::exists(study / "study.html"), c.studied);
  EXPECT_EQ(fs::exists(study / "study.csv"), c.studied);
  if (c.studied) {
    // The page itself must list the folder that was left out, not just the error output.
    const std::string page = ReadText(study / "study.html");
    EXPECT_NE(page.find("<li>bad: reports.csv"), std::string::npos) << page;
  } else {
    // With one good session the message ends in "and 1 was reported"; the damaged folder is not
    // counted.
    EXPECT_NE(said.errors.find("tamrin: no study written in " + study.string() +
                               ": a study needs 2 sessions or more, and " + std::to_string(c.good) +
                               (c.good == 1 ? " was" : " were") + " reported\n"),
              std::string::npos)
        << said.errors;
  }
}

// The first and last cases show that one session is too few with or without a damaged neighbour,
// the middle one that a damaged folder does not stop a study of two.
INSTANTIATE_TEST_SUITE_P(Folders, StudyWithFailures,
                         ::testing::Values(FailureCase{"OneGoodOneDamaged", 1, true, false},
                                           FailureCase{"TwoGoodOneDamaged", 2, true, true},
                                           FailureCase{"OneGoodAlone", 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamrin::test
