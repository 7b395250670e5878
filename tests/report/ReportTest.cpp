#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "SessionFolder.h"
#include "ShellCommand.h"
#include "report/Report.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

// Twelve minutes: two whole five-minute segments with spectra and a short third one.
constexpr double kSessionSeconds = 12 * 60;
constexpr double kArtefactEverySeconds = 45;

std::string Check(const std::string& script) {
  return std::string(TAMRIN_TEST_PYTHON) + " " + TAMRIN_REPORT_CHECKS + "/" + script;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

class ReportOfAChipSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(base_.Path().empty());
    folder_ = RecordChipSession(base_.Path(), kSessionSeconds, kArtefactEverySeconds);
    ASSERT_FALSE(folder_.empty());
  }
  TemporaryFolder base_;
  fs::path folder_;
};

TEST_F(ReportOfAChipSession, MeasuresAgreeWithSciPyAndThePageHoldsAllItShows) {
  const Result<fs::path> report = report::WriteReport(folder_);
  ASSERT_TRUE(report.Ok()) << report.Reason();
  EXPECT_EQ(*report, folder_ / "report.html");

  const auto [measuresStatus, measures] =
      RunShellCommand(Check("check_measures.py") + " " + Quoted(folder_));
  EXPECT_EQ(measuresStatus, 0) << measures;
  // The session and three segments, each of the first two with its spectrum.
  EXPECT_NE(measures.find("\"rows\": 4"), std::string::npos) << measures;
  EXPECT_NE(measures.find("\"computed_bands\": 3"), std::string::npos) << measures;
  std::cout << "against SciPy: " << measures;

  const auto [htmlStatus, html] = RunShellCommand(Check("check_html.py") + " " + Quoted(*report));
  EXPECT_EQ(htmlStatus, 0) << html;

  const std::string page = ReadText(*report);
  // The facts, escaped where the recording's text is the chip's or the operator's.
  for (const std::string& said :
       {std::string("P-042_&lt;b&gt;&amp;amp;"), std::string("/tmp/tamrin-0/chip0"),
        std::string("Sent W+"), std::string("Sent \u240d"), std::string("12:0"),
        std::string(" intervals left out of ")}) {
    EXPECT_NE(page.find(said), std::string::npos) << said;
  }
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // No partial file is left beside the finished ones.
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_FALSE(entry.path().string().ends_with(".partial")) << entry.path();
}

TEST_F(ReportOfAChipSession, OpensInChromiumAndPrintsOnA4) {
  ASSERT_TRUE(report::WriteReport(folder_).Ok());
  const fs::path shots = base_.Path() / "browser";
  fs::create_directories(shots);
  const auto [status, said] = RunShellCommand(
      Check("check_browser.py") + " " + Quoted(folder_ / "report.html") + " " + Quoted(shots));
  if (status == 77) GTEST_SKIP() << said;
  EXPECT_EQ(status, 0) << said;
  std::cout << said;
  // Kept for a look by eye when asked for.
  if (const char* keep = std::getenv("TAMRIN_KEEP_REPORT")) {
    fs::copy(folder_, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(shots, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// The program: `tamrin --report FOLDER` with no display at all.
struct ProgramCase {
  const char* name;
  bool recording;  // else an empty folder
  int status;
  const char* said;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
  *out << c.name;
}

class ReportOption : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ReportOption, PrintsThePathOrWhyNotAndNeedsNoDisplay) {
  const ProgramCase& c = GetParam();
  TemporaryFolder base;
  const fs::path folder =
      c.recording ? RecordBeats(base.Path(), "75 76 74 75") : base.Path() / "empty";
  fs::create_directories(folder);
  const auto [status, said] =
      RunShellCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                      std::string(TAMRIN_CONSOLE_PATH) + " --report " + Quoted(folder));
  EXPECT_EQ(status, c.status) << said;
  const std::string expected =
      c.recording ? (folder / "report.html").string() + "\n"
                  : "tamrin: cannot report on " + folder.string() + ": " + c.said + "\n";
  EXPECT_EQ(said, expected);
  EXPECT_EQ(fs::exists(folder / "report.html"), c.recording);
  EXPECT_EQ(fs::exists(folder / "measures.csv"), c.recording);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ReportOption,
    ::testing::Values(ProgramCase{"Recording", true, 0, ""},
                      ProgramCase{"EmptyFolder", false, 1,
                                  "it is no recording of the console: it holds neither "
                                  "reports.csv nor signal.edf"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamrin::test
