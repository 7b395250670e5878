// The virtual chip playing a real ECG, in-process: the resampler against the signals it
// samples, and the chip's stream, beat lines and analysis against the beats the ECG was made
// with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "Chip.h"
#include "EcgFile.h"
#include "EcgTrack.h"
#include "MillivoltEcg.h"
#include "Resampler.h"
#include "TemporaryFolder.h"

namespace tamrin::chip {
namespace {

namespace fs = std::filesystem;

// 20 ms at 250 samples a second.
constexpr double kBeatTolerance = 5;

struct ToneCase {
  double rate;
  bool withToneAbove;  // a 140 Hz tone, which 250 a second cannot carry, must be removed
};

class Resampling : public testing::TestWithParam<ToneCase> {};

// Tones well inside the band come out as the tones sampled at the new rate's times: no delay,
// no gain, no ripple worth the name; a tone above the new Nyquist rate does not alias.
TEST_P(Resampling, KeepsTheBandInTimeAndRemovesWhatWouldAlias) {
  const double rate = GetParam().rate;
  const auto signal = [](double t) {
    return std::sin(2 * std::numbers::pi * 7 * t) + 0.5 * std::cos(2 * std::numbers::pi * 31 * t);
  };
  std::vector<double> samples;
  for (int i = 0; i < static_cast<int>(4 * rate); ++i) {
    const double t = i / rate;
    samples.push_back(signal(t) +
                      (GetParam().withToneAbove ? std::sin(2 * std::numbers::pi * 140 * t) : 0));
  }
  const std::vector<double> resampled = Resample(samples, rate, 250);
  EXPECT_NEAR(static_cast<double>(resampled.size()), 4 * 250, 1);
  double worst = 0;
  for (std::size_t k = 125; k + 125 < resampled.size(); ++k)  // away from the ends
    worst = std::max(worst, std::abs(resampled[k] - signal(static_cast<double>(k) / 250)));
  EXPECT_LT(worst, 0.01) << "at " << rate << " samples a second";
}

INSTANTIATE_TEST_SUITE_P(Rates, Resampling,
                         testing::Values(ToneCase{128, false}, ToneCase{200, false},
                                         ToneCase{250, false}, ToneCase{360, true},
                                         ToneCase{500, true}, ToneCase{1000, true}));

// What the chip sent, taken apart as the console's decoder would: the raw samples in order
// and every text line with the number of samples sent before it.
struct Stream {
  std::vector<std::uint8_t> samples;
  std::vector<std::pair<std::string, std::size_t>> lines;
};

struct Capture final : Outbox {
  void Put(std::string_view bytes, bool) override { sent.append(bytes); }
  Stream Parsed() const {
    Stream stream;
    std::string line;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (sent[i] != '\r') {
        line.push_back(sent[i]);
        continue;
      }
      if (line == "RAW=32") {
        for (std::size_t k = 1; k <= 32; ++k)
          stream.samples.push_back(static_cast<std::uint8_t>(sent[i + k]));
        i += 32;
      } else {
        stream.lines.emplace_back(line, stream.samples.size());
      }
      line.clear();
    }
    return stream;
  }
  std::string sent;
};

enum class Kind { kEdfPlus, kEdf, kText };

struct FileCase {
  const char* name;
  double rate;
  Kind kind;
  test::EdfSignalSpec signal;
};

void PrintTo(const FileCase& file, std::ostream* out) {
  *out << file.name;
}

class EcgFiles : public testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.Reason(); }

  // The ECG written as the case says, read back by the chip and made into its track.
  EcgTrack Track(const test::MillivoltEcg& ecg) const {
    EcgFileRequest request{(dir_ / "ecg").string(), 0, 0};
    switch (GetParam().kind) {
      case Kind::kText:
        std::ofstream(request.path) << test::AsText(ecg);
        request.rate = ecg.rate;
        break;
      case Kind::kEdf:
        EXPECT_TRUE(test::WritePlainEdf(request.path, ecg, GetParam().signal));
        break;
      case Kind::kEdfPlus:
        EXPECT_TRUE(test::WriteEdf(request.path, ecg, {{"Resp", "mV", 1, 5}, GetParam().signal}));
        break;
    }
    const auto recording = ReadEcgFile(request);
    EXPECT_TRUE(recording.Ok()) << recording.Reason();
    if (!recording) return {};
    EXPECT_EQ(recording->rate, ecg.rate);
    auto track = MakeEcgTrack(*recording);
    EXPECT_TRUE(track.Ok()) << track.Reason();
    return track ? std::move(*track) : EcgTrack{};
  }

  tamrin::test::TemporaryFolder folder_{"tamrin-ecg"};
  const fs::path& dir_ = folder_.Path();
};

// Where the known beats fall in the chip's stream of loops, in samples at 250 a second.
std::vector<double> KnownStreamBeats(const test::MillivoltEcg& ecg, std::size_t loop,
                                     std::size_t samples) {
  std::vector<double> known;
  for (std::size_t start = 0; start < samples; start += loop) {
    for (const double beat : ecg.beats) {
      const double at = beat * 250;
      if (at < static_cast<double>(loop) &&
          static_cast<double>(start) + at < static_cast<double>(samples))
        known.push_back(static_cast<double>(start) + at);
    }
  }
  return known;
}

double Nearest(const std::vector<double>& known, double at) {
  return *std::min_element(known.begin(), known.end(), [at](double a, double b) {
    return std::abs(a - at) < std::abs(b - at);
  });
}

TEST_P(EcgFiles, TheChipPlaysTheFilesHeartBeatForBeat) {
  const test::MillivoltEcg ecg = test::MakeMillivoltEcg(GetParam().rate, 30);
  const EcgTrack track = Track(ecg);
  ASSERT_FALSE(track.levels.empty());

  // The loop runs from the file's start to the last beat's place of the first one's phase.
  const double firstToLast = (ecg.beats.back() - ecg.beats.front()) * 250;
  EXPECT_NEAR(static_cast<double>(track.levels.size()), firstToLast, kBeatTolerance);
  // The file's robust range lies on 64..192.
  std::vector<double> sorted = track.levels;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[sorted.size() / 1000], 64, 3);
  EXPECT_NEAR(sorted[sorted.size() * 999 / 1000], 192, 3);

  Chip chip(1, track);
  std::vector<std::uint64_t> chipBeats;
  chip.OnEcgBeat([&](std::uint64_t index) { chipBeats.push_back(index); });
  Capture out;
  chip.Receive("\r", out);
  const double seconds = 100;  // three loops and more
  chip.AdvanceTo(seconds, out);
  const Stream stream = out.Parsed();
  EXPECT_EQ(stream.samples.size(), static_cast<std::size_t>(seconds / 0.128) * 32);

  // The join is smooth: no step there larger than the noise's, whatever the baseline's wander
  // had made of the file's two ends.
  const std::size_t loop = track.levels.size();
  for (std::size_t join = loop; join < stream.samples.size(); join += loop)
    EXPECT_LE(std::abs(stream.samples[join] - stream.samples[join - 1]), 3) << "join at " << join;

  // Every beat, the premature one too, where it was made, in every loop, and no other.
  const std::vector<double> known = KnownStreamBeats(ecg, loop, stream.samples.size());
  ASSERT_GE(chipBeats.size(), 100u);
  for (const std::uint64_t beat : chipBeats) {
    const double at = static_cast<double>(beat);
    EXPECT_NEAR(Nearest(known, at), at, kBeatTolerance) << "beat at sample " << beat;
    // In the samples themselves the R peak stands there too, the highest within 40 ms.
    const std::size_t from = beat - std::min<std::uint64_t>(beat, 10);
    const auto peak =
        std::max_element(stream.samples.begin() + from,
                         stream.samples.begin() + std::min(beat + 11, stream.samples.size()));
    EXPECT_NEAR(static_cast<double>(peak - stream.samples.begin()), at, kBeatTolerance);
  }
  EXPECT_EQ(chipBeats.size(), known.size());

  // A beat line for each beat after the first, its rate the known interval's in whole beats a
  // minute; and the analysis of the last 64 s of known intervals.
  std::vector<double> intervals;  // seconds, known, of the beat lines so far
  std::size_t beatLine = 0;
  std::size_t analyses = 0;
  for (const auto& [line, before] : stream.lines) {
    if (line.starts_with("IHR=")) {
      ++beatLine;
      ASSERT_LT(beatLine, chipBeats.size());
      const double interval = (Nearest(known, static_cast<double>(chipBeats[beatLine])) -
                               Nearest(known, static_cast<double>(chipBeats[beatLine - 1]))) /
                              250;
      intervals.push_back(interval);
      EXPECT_NEAR(std::atof(line.c_str() + 4), 60 / interval, 1.0) << line;
    } else if (line.starts_with("HR=") && intervals.size() > 80) {
      std::vector<double> window;
      double span = 0;
      for (auto it = intervals.rbegin(); it != intervals.rend() && span + *it <= 64; ++it) {
        window.push_back(*it);
        span += *it;
      }
      const double mean = std::accumulate(window.begin(), window.end(), 0.0) / window.size();
      double squares = 0;
      for (const double interval : window)
        squares += (interval - mean) * (interval - mean);
      const double sdnn = 1000 * std::sqrt(squares / (window.size() - 1));
      EXPECT_NEAR(std::atof(line.c_str() + 3), 60 / mean, 1.0) << line;
      ++analyses;
      const auto sd = std::find_if(stream.lines.begin(), stream.lines.end(), [&](const auto& l) {
        return l.first.starts_with("SD=") && l.second == before;
      });
      ASSERT_NE(sd, stream.lines.end());
      EXPECT_NEAR(std::atof(sd->first.c_str() + 3), sdnn, 0.08 * sdnn + 3) << sd->first;
    }
  }
  EXPECT_EQ(beatLine + 1, chipBeats.size());
  EXPECT_GE(analyses, 5u);
  for (const char* key : {"TP=", "VL=", "LF=", "HF=", "WL=064"}) {
    EXPECT_TRUE(std::any_of(stream.lines.begin(), stream.lines.end(), [key](const auto& l) {
      return l.first.starts_with(key);
    })) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EcgFiles,
    testing::Values(FileCase{"EdfPlus360Millivolts", 360, Kind::kEdfPlus, {"ECG MLII", "mV", 1, 5}},
                    FileCase{
                        "EdfPlus500Microvolts", 500, Kind::kEdfPlus, {"ECG II", "uV", 1000, 5000}},
                    FileCase{"EdfPlus128Millivolts", 128, Kind::kEdfPlus, {"ecg", "mV", 1, 3.2768}},
                    FileCase{"Edf250Microvolts", 250, Kind::kEdf, {"ECG V2", "uV", 1000, 4000}},
                    FileCase{"Text200", 200, Kind::kText, {}}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// The gain commands scale the file's heart around the middle of 0..255, as they scale the
// synthetic one: G- twice halves it, G+ four times doubles it up to the rails.
TEST(EcgGain, ScalesTheTrackAroundTheMiddle) {
  const test::MillivoltEcg ecg = test::MakeMillivoltEcg(360, 12);
  const auto track = MakeEcgTrack({ecg.millivolts, ecg.rate, "its samples"});
  ASSERT_TRUE(track.Ok()) << track.Reason();
  const auto played = [&track](const std::string& commands) {
    Chip chip(1, *track);
    Capture out;
    chip.Receive(commands + "\r", out);
    out.sent.clear();
    chip.AdvanceTo(10, out);
    return out.Parsed().samples;
  };
  const std::vector<std::uint8_t> nominal = played("");
  const std::vector<std::uint8_t> half = played("G-\rG-\r");
  const std::vector<std::uint8_t> twice = played("G+\rG+\rG+\rG+\r");
  ASSERT_EQ(half.size(), nominal.size());
  ASSERT_EQ(twice.size(), nominal.size());
  const auto [low, high] = std::minmax_element(nominal.begin(), nominal.end());
  EXPECT_LT(*low, 80);
  EXPECT_GT(*high, 176);
  for (std::size_t i = 0; i < nominal.size(); ++i) {
    const double centred = nominal[i] - 128.0;
    EXPECT_NEAR(half[i] - 128.0, centred / 2, 1) << "sample " << i;
    EXPECT_NEAR(twice[i], std::clamp(128 + 2 * centred, 0.0, 255.0), 2) << "sample " << i;
  }
}

// INIT restarts the beat lines as it restarts the detector of the synthetic heart: the first
// beat after it only marks where the next interval begins. While the console's test blocks
// are the input, the file's heart waits, and goes on where it was after D-.
TEST(EcgCommands, InitRestartsTheBeatLinesAndTestBlocksPauseTheFile) {
  const test::MillivoltEcg ecg = test::MakeMillivoltEcg(360, 12);
  const auto track = MakeEcgTrack({ecg.millivolts, ecg.rate, "its samples"});
  ASSERT_TRUE(track.Ok()) << track.Reason();
  Chip chip(1, *track);
  std::size_t beats = 0;
  chip.OnEcgBeat([&beats](std::uint64_t) { ++beats; });
  Capture out;
  chip.Receive("\r", out);
  const auto beatLines = [&out] {
    std::size_t lines = 0;
    for (const auto& [line, before] : out.Parsed().lines)
      lines += line.starts_with("IHR=") ? 1 : 0;
    return lines;
  };
  chip.AdvanceTo(10, out);
  ASSERT_GE(beats, 10u);
  EXPECT_EQ(beatLines(), beats - 1);
  out.sent.clear();
  beats = 0;
  chip.Receive("INIT\r", out);
  chip.AdvanceTo(20, out);
  EXPECT_EQ(out.sent.substr(0, 5), "INIT\r");
  EXPECT_EQ(beatLines(), beats - 1);

  const std::vector<std::uint8_t> before = out.Parsed().samples;
  chip.Receive("D+\r", out);
  chip.AdvanceTo(30, out);
  chip.Receive("D-\r", out);
  out.sent.clear();
  chip.AdvanceTo(30.128, out);
  const std::vector<std::uint8_t> after = out.Parsed().samples;
  ASSERT_EQ(after.size(), 32u);
  // The file played on for as many blocks before INIT as after it, then waited.
  const std::size_t next = 2 * before.size() % track->levels.size();
  for (std::size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i], LevelAtGain(track->levels[(next + i) % track->levels.size()], 4)) << i;
}

}  // namespace
}  // namespace tamrin::chip

namespace tamrin::chip {
namespace {

std::int64_t HeaderNumber(const std::string& header, std::size_t offset, std::size_t width) {
  return std::stoll(header.substr(offset, width));
}

// An EDF whose consistent header counts enough records for more samples than the chip holds,
// the file made that long without writing it (sparse).
void MakeEdfLongerThanTheChipHolds(const std::string& path) {
  ASSERT_TRUE(test::WritePlainEdf(path, test::MakeMillivoltEcg(250, 4), {"ECG", "mV", 1, 1}));
  std::string header(256, '\0');
  std::ifstream(path, std::ios::binary).read(header.data(), 256);
  const std::int64_t headerBytes = HeaderNumber(header, 184, 8);
  const auto signals = static_cast<std::size_t>(HeaderNumber(header, 252, 4));
  header.resize(static_cast<std::size_t>(headerBytes));
  std::ifstream(path, std::ios::binary).read(header.data(), headerBytes);
  std::int64_t recordBytes = 0;
  std::int64_t firstSamples = HeaderNumber(header, 256 + 216 * signals, 8);
  for (std::size_t s = 0; s < signals; ++s)
    recordBytes += 2 * HeaderNumber(header, 256 + 216 * signals + 8 * s, 8);
  const std::int64_t records = static_cast<std::int64_t>(kMostEcgSamples) / firstSamples + 10;
  std::string count = std::to_string(records);
  count.resize(8, ' ');
  std::fstream(path, std::ios::binary | std::ios::in | std::ios::out).seekp(236) << count;
  fs::resize_file(path, static_cast<std::uintmax_t>(headerBytes + records * recordBytes));
}

struct RefusedEcg {
  const char* name;
  std::function<void(const std::string& path)> plant;
  double rate;       // --ecg-rate; 0 for an EDF
  std::string said;  // in the reason
};

void PrintTo(const RefusedEcg& c, std::ostream* out) {
  *out << c.name;
}

const RefusedEcg kRefusedEcgs[] = {
    {"EdfLongerThanTheChipHolds", MakeEdfLongerThanTheChipHolds, 0,
     "samples, more than the 50000000 the chip holds"},
    {"TextOfTwoGigabytes",
     [](const std::string& path) {
       std::ofstream(path) << "1\n";
       fs::resize_file(path, std::uintmax_t{2} << 30);
     },
     250, "it is 2147483648 bytes of text, more than the 512 MiB the chip reads"},
    {"TextWithANul",
     [](const std::string& path) {
       std::ofstream(path, std::ios::binary) << std::string("1\n2\nab\0c\x1b[2J\n", 13);
     },
     250, "line 3 is not a number: \"ab\u2400c\u241b[2J\""},
};

class RefusedEcgFiles : public testing::TestWithParam<RefusedEcg> {};

// What the chip cannot hold or read is refused with the reason, before anything is
// allocated for it, and the reason shows no byte of the file raw.
TEST_P(RefusedEcgFiles, AreRefusedWithTheirSizeOrTheirTextShown) {
  char pattern[] = "/tmp/tamrin-ecg-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string path = (dir / "ecg").string();
  GetParam().plant(path);
  const auto recording = ReadEcgFile({path, 0, GetParam().rate});
  fs::remove_all(dir);
  ASSERT_FALSE(recording.Ok());
  EXPECT_NE(recording.Reason().find(GetParam().said), std::string::npos) << recording.Reason();
  EXPECT_EQ(recording.Reason().find('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedEcgFiles, testing::ValuesIn(kRefusedEcgs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamrin::chip
