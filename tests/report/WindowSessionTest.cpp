#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "ChipProcess.h"
#include "EventLoop.h"
#include "FormFixture.h"
#include "SessionFolder.h"
#include "ShellCommand.h"
#include "device/LinkCounters.h"
#include "report/Report.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The whole path as an operator takes it: the window records the virtual chip process over
// a pseudo-terminal for two and a half minutes of real time, W+ halfway, and the report is
// made of that folder. Minutes of real time: run by hand, with
//   build/tests/report/report_window_tests --gtest_also_run_disabled_tests
// (TAMRIN_KEEP_REPORT=DIR keeps the folder, the screenshot and the PDF).
class ReportOfAWindowSession : public FormFixture {};

std::string Check(const std::string& script) {
  return std::string(TAMRIN_TEST_PYTHON) + " " + TAMRIN_REPORT_CHECKS + "/" + script;
}

TEST_F(ReportOfAWindowSession, DISABLED_MinutesOfTheChipMakeAWholeReport) {
  const std::string link = Host().virtualPortDir + "/chip0";
  chip::ChipProcess chip(link, {"--seed", "5"}, true);
  ASSERT_TRUE(chip.Published());
  MakeForm();
  const fs::path base = fs::path(root_.path().toStdString()) / "recordings";
  Form().Session().SetRecordPlace(base, "P-7");
  Form().ButtonRec.click();
  fs::path folder;
  for (const auto& entry : fs::directory_iterator(base))
    folder = entry.path();
  ASSERT_FALSE(folder.empty());
  Form().Button1.click();  // the port opens and Start is sent
  // The beats recorded so far: the lines of rr.txt, flushed every second.
  const auto waitFor = [&](std::size_t beats) {
    return PumpUntil(
        [&] {
          const std::string rr = ReadText(folder / "rr.txt");
          return static_cast<std::size_t>(std::count(rr.begin(), rr.end(), '\n')) >= beats;
        },
        seconds(240));
  };
  ASSERT_TRUE(waitFor(90));
  Form().Button10.click();  // W+
  ASSERT_TRUE(waitFor(180));
  Form().Button1.click();  // Stop
  EXPECT_TRUE(PumpUntilUnchangedFor([&] { return SampleIndex(); }, seconds(1)));
  Form().CheckBox_Port.click();
  Form().ButtonRec.click();
  EXPECT_TRUE(errors_.messages.empty());

  const Result<fs::path> report = report::WriteReport(folder);
  ASSERT_TRUE(report.Ok()) << report.Reason();
  const auto [measuresStatus, measures] =
      RunShellCommand(Check("check_measures.py") + " '" + folder.string() + "'");
  EXPECT_EQ(measuresStatus, 0) << measures;
  std::cout << "against SciPy: " << measures;
  const auto [htmlStatus, html] =
      RunShellCommand(Check("check_html.py") + " '" + report->string() + "'");
  EXPECT_EQ(htmlStatus, 0) << html;
  const fs::path shots = folder / "browser";
  fs::create_directories(shots);
  const auto [browserStatus, browser] = RunShellCommand(
      Check("check_browser.py") + " '" + report->string() + "' '" + shots.string() + "'",
      seconds(240));
  EXPECT_TRUE(browserStatus == 0 || browserStatus == 77) << browser;
  std::cout << browser;
  if (const char* keep = std::getenv("TAMRIN_KEEP_REPORT"))
    fs::copy(folder, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace tamrin::test
