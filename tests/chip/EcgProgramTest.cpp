// The virtual chip as a program playing an ECG file: what it refuses before publishing its
// port, and what a console reads from its line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChipProcess.h"
#include "MillivoltEcg.h"
#include "ShellCommand.h"
#include "TemporaryFolder.h"

namespace tamrin::chip {
namespace {

namespace fs = std::filesystem;

class EcgProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.Reason(); }

  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  std::string Edf(const std::string& name, double seconds,
                  const std::vector<test::EdfSignalSpec>& signals) const {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(test::WriteEdf(path, test::MakeMillivoltEcg(360, seconds), signals));
    return path;
  }
  // Runs the chip with these options; a chip that wrongly publishes is ended after a while.
  std::pair<int, std::string> Run(const std::string& options) const {
    return tamrin::test::RunShellCommand("timeout 20 " + std::string(TAMRIN_CHIP_PATH) +
                                         " --link " + (dir_ / "chip0").string() + " " + options +
                                         " </dev/null");
  }

  tamrin::test::TemporaryFolder folder_{"tamrin-ecg-program"};
  const fs::path& dir_ = folder_.Path();
};

// Every file the chip cannot play is refused with its reason, exit status 1, before a port
// is published.
TEST_F(EcgProgram, RefusesAnEcgItCannotPlayBeforePublishing) {
  fs::create_directory(dir_ / "folder");
  const test::EdfSignalSpec ecg{"ECG II", "mV", 1, 5};
  const std::string edf = Edf("good.edf", 10, {ecg});
  std::string slow = "a slow wave, no heart\n";
  for (int i = 0; i < 2500; ++i)
    slow += std::to_string(std::lround(100 * std::sin(i / 250.0))) + "\n";
  std::string flat;
  for (int i = 0; i < 1000; ++i)
    flat += "512\n";
  std::string shortText;
  for (int i = 0; i < 375; ++i)
    shortText += std::to_string(i % 50) + "\n";
  const struct {
    const char* name;
    std::string options;
    std::string said;
  } cases[] = {
      {"a missing file", "--ecg " + (dir_ / "missing").string(),
       "cannot play " + (dir_ / "missing").string() + ": No such file or directory"},
      {"a directory", "--ecg " + (dir_ / "folder").string(),
       "cannot play " + (dir_ / "folder").string() + ": it is a directory"},
      {"an EDF header gone wrong",
       "--ecg " + Write("broken.edf", "0       " + std::string(248, 'x')),
       "cannot play " + (dir_ / "broken.edf").string() +
           ": it is not a valid EDF file: its header has format errors"},
      {"an EDF without an ECG",
       "--ecg " + Edf("no-ecg.edf", 10, {{"Resp", "mV", 1, 5}, {"EEG Fpz", "uV", 1000, 5000}}),
       "cannot play " + (dir_ / "no-ecg.edf").string() +
           ": no signal's label begins with ECG (its signals: 1 \"Resp\", 2 \"EEG Fpz\"); "
           "choose one with --ecg-signal N"},
      {"a signal out of range", "--ecg " + edf + " --ecg-signal 2",
       "cannot play " + edf + ": it has no signal 2 (its signals: 1 \"ECG II\")"},
      {"a rate for an EDF file", "--ecg " + edf + " --ecg-rate 360",
       "cannot play " + edf + ": an EDF file gives its own rate: no --ecg-rate"},
      {"a text file without its rate", "--ecg " + Write("text", "1\n2\n"),
       "cannot play " + (dir_ / "text").string() +
           ": it is not an EDF file; a text file of samples needs --ecg-rate HZ"},
      {"an absurd rate", "--ecg " + Write("rate", slow) + " --ecg-rate 5",
       "cannot play " + (dir_ / "rate").string() +
           ": a rate of 5 samples a second is not an ECG's (50 to 20000)"},
      {"a text without numbers", "--ecg " + Write("empty", "MLII\n\n \n") + " --ecg-rate 250",
       "cannot play " + (dir_ / "empty").string() + ": it holds no samples: no line is a number"},
      {"a text with words in it",
       "--ecg " + Write("words", "MLII\n1\n2\nlead off\n3\n") + " --ecg-rate 250",
       "cannot play " + (dir_ / "words").string() + ": line 4 is not a number: \"lead off\""},
      {"too short", "--ecg " + Write("short", shortText) + " --ecg-rate 250",
       "cannot play " + (dir_ / "short").string() +
           ": only 1.50 s of signal: the chip needs at least 2 s"},
      {"a flat signal", "--ecg " + Write("flat", flat) + " --ecg-rate 250",
       "cannot play " + (dir_ / "flat").string() +
           ": the signal is flat: its 0.1st and 99.9th percentiles are both 512"},
      {"no heart in it", "--ecg " + (dir_ / "rate").string() + " --ecg-rate 250",
       "cannot play " + (dir_ / "rate").string() +
           ": the QRS detector finds fewer than two heartbeats in it"},
      {"beats to nowhere", "--ecg " + edf + " --beats-out " + (dir_ / "none" / "beats").string(),
       "cannot write " + (dir_ / "none" / "beats").string() + ": No such file or directory"},
  };
  for (const auto& [name, options, said] : cases) {
    SCOPED_TRACE(name);
    const auto [status, output] = Run(options);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "tamrin-chip: " + said + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "chip0"));
  }
}

// The samples, beat lines and analysis lines a console reads from the chip's line, and the
// beats the chip says it sent, against the beats the ECG was made with: a 6 s file, played
// on past its loop's join.
TEST_F(EcgProgram, ALinesRawBlocksCarryTheFilesBeatsAsTheChipReportsThem) {
  const test::MillivoltEcg ecg = test::MakeMillivoltEcg(360, 6);
  const std::string file = (dir_ / "ecg.edf").string();
  ASSERT_TRUE(test::WriteEdf(file, ecg, {{"ECG I", "uV", 1000, 5000}}));
  const fs::path link = dir_ / "chip0";
  const std::string beatsFile = (dir_ / "beats").string();
  ChipProcess chip(link.string(), {"--ecg", file, "--beats-out", beatsFile}, true);
  ASSERT_TRUE(chip.Published());
  const int line = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  ASSERT_EQ(::write(line, "\r", 1), 1);  // Start
  // Eight seconds of samples, however long the machine takes to send them.
  std::string read;
  std::vector<std::uint8_t> samples;
  std::vector<std::string> lines;
  std::string text;
  std::size_t at = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (samples.size() < 8 * 250 && std::chrono::steady_clock::now() < deadline) {
    char buffer[512];
    const ssize_t n = ::read(line, buffer, sizeof buffer);
    if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = read.find('\r', at)) != std::string::npos;) {
      text = read.substr(at, end - at);
      if (text == "RAW=32") {
        if (read.size() < end + 1 + 32) break;
        samples.insert(samples.end(), read.begin() + static_cast<std::ptrdiff_t>(end) + 1,
                       read.begin() + static_cast<std::ptrdiff_t>(end) + 33);
        at = end + 33;
      } else {
        lines.push_back(text);
        at = end + 1;
      }
    }
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(line);
  chip.Stop();
  ASSERT_GE(samples.size(), 8u * 250);

  const std::string report = chip.Report();
  const auto loopAt = report.find("a loop of ");
  ASSERT_NE(loopAt, std::string::npos) << report;
  const auto loop = static_cast<std::size_t>(std::atol(report.c_str() + loopAt + 10));
  EXPECT_NEAR(static_cast<double>(loop), (ecg.beats.back() - ecg.beats.front()) * 250, 5);
  std::vector<double> known;
  for (std::size_t start = 0; start < samples.size(); start += loop) {
    for (const double beat : ecg.beats) {
      if (beat * 250 < static_cast<double>(loop))
        known.push_back(static_cast<double>(start) + beat * 250);
    }
  }
  const auto knownAt = [&known](double beat) {
    return *std::min_element(known.begin(), known.end(), [beat](double a, double b) {
      return std::abs(a - beat) < std::abs(b - beat);
    });
  };
  std::ifstream beatsIn(beatsFile);
  std::vector<double> chipBeats;
  for (double index; beatsIn >> index;)
    chipBeats.push_back(index);
  ASSERT_GE(chipBeats.size(), 8u);
  for (const double beat : chipBeats) {
    if (beat >= static_cast<double>(samples.size())) break;
    const double nearest = *std::min_element(
        known.begin(), known.end(),
        [beat](double a, double b) { return std::abs(a - beat) < std::abs(b - beat); });
    EXPECT_NEAR(nearest, beat, 5) << "the chip's beat at sample " << beat;
    // The line's own samples peak there, within 20 ms.
    const auto from = samples.begin() + static_cast<std::ptrdiff_t>(std::max(0.0, beat - 10));
    const auto peak = std::max_element(
        from,
        samples.begin() + static_cast<std::ptrdiff_t>(std::min<double>(beat + 11, samples.size())));
    EXPECT_NEAR(static_cast<double>(peak - samples.begin()), beat, 5);
  }
  // A beat line for every beat after the first, at the known interval's rate.
  std::vector<std::string> beatLines;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(beatLines),
               [](const std::string& l) { return l.starts_with("IHR="); });
  ASSERT_GE(beatLines.size(), 7u);
  for (std::size_t k = 0; k < beatLines.size() && k + 1 < chipBeats.size(); ++k) {
    const double interval = (knownAt(chipBeats[k + 1]) - knownAt(chipBeats[k])) / 250;
    EXPECT_NEAR(std::atof(beatLines[k].c_str() + 4), 60 / interval, 1.0) << beatLines[k];
  }
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("HR="); }));
  EXPECT_NE(report.find("tamrin-chip: playing signal 1 (ECG I) of " + file +
                        ": 360 samples a second, 6.00 s; a loop of "),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace tamrin::chip
