#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "SessionFolder.h"
#include "ShellCommand.h"
#include "SyntheticEcg.h"
#include "analysis/QrsDetector.h"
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
    ASSERT_FALSE(base_.Path().empty()) << base_.Reason();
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
       {std::string("P-042_&lt;b&gt;&amp;amp;"),
        std::string("<th>Port</th><td>/tmp/tamrin-0/chip0</td>"), std::string("Sent W+"),
        std::string("Sent \u240d"), std::string("12:0"), std::string(" intervals left out of ")}) {
    EXPECT_NE(page.find(said), std::string::npos) << said;
  }
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // The premature beats' 400 ms lie below the tachogram's scale: arrows on its edge say so.
  EXPECT_NE(page.find("<path class=\"beyond\""), std::string::npos);
  // Corrected in the open: every measure beside its corrected value; the Poincaré plot's
  // SD1/SD2 ellipse, the session's short tail marked, the spectrum's windows said.
  for (const std::string& shown :
       {std::string("<ellipse class=\"sd-ellipse\""),
        std::string("<th>as found</th><th>corrected</th>"), std::string("DFA \u03b11"),
        std::string("autoregressive spectrum (Burg, order 16)"), std::string("<em>short</em>"),
        std::string("the last one placed at the series&#39; end")})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  // No partial file is left beside the finished ones.
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_FALSE(entry.path().string().ends_with(".partial")) << entry.path();
}

TEST_F(ReportOfAChipSession, OpensInChromiumAndPrintsOnA4) {
  ASSERT_TRUE(report::WriteReport(folder_).Ok());
  const fs::path shots = base_.Path() / "browser";
  fs::create_directories(shots);
  // Chromium's first start on a cold machine may be slow: check_browser.py gives it 240 s.
  const auto [status, said] = RunShellCommand(
      Check("check_browser.py") + " " + Quoted(folder_ / "report.html") + " " + Quoted(shots),
      std::chrono::seconds(240));
  if (status == 77) GTEST_SKIP() << said;
  EXPECT_EQ(status, 0) << said;
  std::cout << said;
  // Kept for a look by eye when asked for.
  if (const char* keep = std::getenv("TAMRIN_KEEP_REPORT")) {
    fs::copy(folder_, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(shots, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// Eleven minutes of a synthetic ECG of known beats at 70 a minute, every 60th premature by
// 40 %, each R peak on a sample so that its time is exact; the chip silent for about 4 s
// after the first beat past 200 s, five beats lost in the gap.
struct EcgSession {
  fs::path folder;
  std::vector<std::uint64_t> rPeaks;          // all the ECG's
  std::vector<std::uint64_t> foundOnTheLine;  // those a detector can find: the signal's
};

EcgSession RecordKnownBeats(const fs::path& base) {
  constexpr double kSeconds = 11 * 60;
  constexpr double kRate = analysis::QrsDetector::kSampleRate;
  std::vector<analysis::testing::PlannedBeat> planned =
      analysis::testing::SinusRhythm(70, kSeconds - 1);
  for (std::size_t i = 60; i < planned.size(); i += 60)
    planned[i].time -= 0.4 * (planned[i].time - planned[i - 1].time);
  for (analysis::testing::PlannedBeat& beat : planned)
    beat.time = std::round(beat.time * kRate) / kRate;
  const analysis::testing::SyntheticEcg ecg =
      analysis::testing::MakeEcg(planned, {.seconds = kSeconds}, 5);
  std::size_t k = 0;
  while (static_cast<double>(ecg.beats[k]) < 200 * kRate)
    ++k;
  const SampleGap gap = {ecg.beats[k] + 100, ecg.beats[k + 6] - 125};
  EcgSession session{RecordEcgSession(base, ecg.samples, ecg.beats, {gap}), ecg.beats, {}};
  // None in the detector's first 2 s, when it learns the signal.
  for (const std::uint64_t peak : ecg.beats) {
    if (peak >= analysis::QrsDetector::kLearningSamples && (peak < gap.first || peak >= gap.second))
      session.foundOnTheLine.push_back(peak);
  }
  return session;
}

std::string BeatsText(const std::vector<std::uint64_t>& rPeaks) {
  std::string text;
  char line[32];
  for (const std::uint64_t peak : rPeaks) {
    std::snprintf(line, sizeof line, "%.3f\n", static_cast<double>(peak) / 250);
    text += line;
  }
  return text;
}

struct SignalCase {
  const char* name;
  bool beatsText;     // else the beats are found in signal.edf
  const char* label;  // in the tachograms' legend
  const char* source;
  const char* plottedFrom;  // each plot's caption
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class SignalBeatsOfKnownEcg : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalBeatsOfKnownEcg, MeasuresAgreeWithSciPyAndThePageSaysTheirSource) {
  const SignalCase& c = GetParam();
  TemporaryFolder base;
  ASSERT_FALSE(base.Path().empty()) << base.Reason();
  const EcgSession session = RecordKnownBeats(base.Path());
  ASSERT_FALSE(session.folder.empty());
  const fs::path known = base.Path() / "known-beats.txt";
  if (c.beatsText) {
    // What a console wrote: every beat of the ECG, the gap's too, but every 100th missed; a
    // report that looked in signal.edf instead would not agree with it.
    std::vector<std::uint64_t> written;
    for (std::size_t i = 0; i < session.rPeaks.size(); ++i)
      if (i % 100 != 99) written.push_back(session.rPeaks[i]);
    WriteText(session.folder / "beats.txt", BeatsText(written));
  } else {
    fs::remove(session.folder / "beats.txt");
    WriteText(known, BeatsText(session.foundOnTheLine));
  }
  const Result<fs::path> report = report::WriteReport(session.folder);
  ASSERT_TRUE(report.Ok()) << report.Reason();

  const auto [status, said] = RunShellCommand(Check("check_measures.py") + " " +
                                              Quoted(session.folder) + " " + Quoted(known));
  EXPECT_EQ(status, 0) << said;
  // The session and three segments; the first two with spectra, of both.
  for (const char* counted : {"\"rows\": 4", "\"computed_bands\": 3",
                              "\"signal_computed_bands\": 3", "\"corrected_computed_bands\": 3",
                              "\"signal_corrected_computed_bands\": 3", "\"signal_checked\": true"})
    EXPECT_NE(said.find(counted), std::string::npos) << counted << " in " << said;
  std::cout << c.name << " against SciPy: " << said;

  const std::string page = ReadText(*report);
  for (const std::string& shown :
       {std::string(c.label), std::string(c.source), std::string(c.plottedFrom)})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  EXPECT_EQ(page.find("signal's measures could not be computed"), std::string::npos);
  // The gap of six beats is bridged by the spline: said beside the segment's figures. The
  // premature beats are found and corrected, each ringed on the tachogram.
  EXPECT_NE(page.find("(signal): the spline bridges "), std::string::npos);
  EXPECT_NE(page.find("<g class=\"corrected\"><circle"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SignalBeatsOfKnownEcg,
    ::testing::Values(SignalCase{"BeatsText", true, "signal&#39;s RR (beats.txt)",
                                 "R peaks from beats.txt, found by the console",
                                 "Drawn from the R peaks of the raw signal (beats.txt)."},
                      SignalCase{
                          "FoundInSignalEdf", false, "signal&#39;s RR (found in signal.edf)",
                          "R peaks found in signal.edf by the console's QRS detector",
                          "Drawn from the R peaks of the raw signal (found in signal.edf)."}),
    [](const auto& info) { return std::string(info.param.name); });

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
  ASSERT_FALSE(base.Path().empty()) << base.Reason();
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
  // A second of samples holds no R peak: the plots are the IHR lines', and say so.
  if (c.recording) {
    EXPECT_NE(ReadText(folder / "report.html").find("Drawn from the chip&#39;s IHR lines"),
              std::string::npos);
  }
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
