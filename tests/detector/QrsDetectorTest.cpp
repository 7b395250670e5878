#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "BeatScore.h"
#include "SyntheticEcg.h"
#include "analysis/QrsDetector.h"

namespace tamrin::analysis::testing {
namespace {

constexpr auto kRate = QrsDetector::kSampleRate;

// What the detector made of a recording fed sample by sample.
struct Detection {
  std::vector<QrsBeat> beats;
  std::uint64_t longestDelay = 0;  // from an R peak to its report, beats not searched back
};

void TakeAll(QrsDetector& detector, std::span<const std::uint8_t> samples, Detection& detection) {
  for (const std::uint8_t sample : samples) {
    if (const std::optional<QrsBeat> beat = detector.Take(sample)) {
      detection.beats.push_back(*beat);
      if (!beat->searchedBack) {
        detection.longestDelay =
            std::max(detection.longestDelay, detector.SamplesTaken() - 1 - beat->index);
      }
    }
  }
}

Detection Detect(const std::vector<std::uint8_t>& samples) {
  QrsDetector detector;
  Detection detection;
  TakeAll(detector, samples, detection);
  return detection;
}

std::vector<std::uint64_t> Indices(const std::vector<QrsBeat>& beats) {
  std::vector<std::uint64_t> indices;
  for (const QrsBeat& beat : beats)
    indices.push_back(beat.index);
  return indices;
}

// From the end of learning up to 1 s before the end, where a beat may not be reported yet.
BeatScore Score(const SyntheticEcg& ecg, const std::vector<QrsBeat>& beats,
                std::uint64_t from = QrsDetector::kLearningSamples) {
  return ScoreBeats(ecg.beats, Indices(beats), from, ecg.samples.size() - kRate);
}

SyntheticEcg Sinus(double bpm, const Recording& recording = {}) {
  return MakeEcg(SinusRhythm(bpm, recording.seconds), recording, 1);
}

// At 180 beats a minute the T wave comes 0.15 s after the R peak and the next P wave 0.1 s
// before it.
SyntheticEcg TallT(double bpm) {
  std::vector<PlannedBeat> beats = SinusRhythm(bpm, 300);
  for (PlannedBeat& beat : beats) {
    beat.shape[2].amplitude = 50;
    beat.shape[4] = {beat.shape[4].offset, 70, 0.035};  // taller and steeper than the R wave
  }
  return MakeEcg(beats, {}, 3);
}

// Every 40 s the lead comes off for 5 s, the amplifier railing at 255 and 0 in turn.
std::vector<Dropout> LeadOff() {
  std::vector<Dropout> dropouts;
  for (int n = 1; n * 40 < 300; ++n)
    dropouts.push_back({n * 40.0, 5, static_cast<std::uint8_t>(n % 2 == 0 ? 0 : 255)});
  return dropouts;
}

struct EcgCase {
  const char* name;
  SyntheticEcg (*make)();
  double sensitivity;  // at least, per cent
  double positivePredictivity;
  double meanErrorMs;  // at most
  double maxErrorMs;
};

void PrintTo(const EcgCase& c, std::ostream* os) {
  *os << c.name;
}

// Clean signals must reach 99 %; the limits of the hard ones lie a little below what the
// detector reaches on them (each figure is printed with the test).
const EcgCase kCases[] = {
    {"Sinus40", [] { return Sinus(40); }, 99, 99, 2, 8},
    {"Sinus60", [] { return Sinus(60); }, 99, 99, 2, 8},
    {"Sinus100", [] { return Sinus(100); }, 99, 99, 2, 8},
    {"Sinus140", [] { return Sinus(140); }, 99, 99, 2, 8},
    {"Sinus180", [] { return Sinus(180); }, 99, 99, 2, 8},
    {"Ectopic", [] { return MakeEcg(EctopicRhythm(72, 300), {}, 2); }, 99, 99, 2, 8},
    {"TallT", [] { return TallT(50); }, 99, 99, 2, 8},
    {"TallTFast", [] { return TallT(180); }, 99, 99, 2, 8},
    {"BaselineWander", [] { return Sinus(70, {.wander = 50}); }, 99, 99, 2, 8},
    // The hum moves the signal's own peak by up to 2 samples.
    {"MainsHum", [] { return Sinus(70, {.hum = 20}); }, 99, 99, 5, 12},
    {"NoiseBursts", [] { return Sinus(70, {.bursts = Bursts(300, 15, 2, 20)}); }, 99, 97, 2, 40},
    {"Inverted", [] { return Sinus(70, {.inverted = true}); }, 99, 99, 2, 8},
    {"ClippedHigh", [] { return Sinus(70, {.gain = 3}); }, 99, 99, 2, 8},
    {"ClippedLow", [] { return Sinus(70, {.gain = 3, .inverted = true}); }, 99, 99, 2, 8},
    {"GainDrop", [] { return Sinus(70, {.gainChangeAt = 150, .changedGain = 0.25}); }, 99, 99, 2,
     8},
    {"GainRise", [] { return Sinus(70, {.gain = 0.25, .gainChangeAt = 150, .changedGain = 1}); },
     99, 99, 2, 8},
    {"LeadOff", [] { return Sinus(70, {.dropouts = LeadOff()}); }, 99, 99.5, 2, 8},
};

class BeatsOfAKnownEcg : public ::testing::TestWithParam<EcgCase> {};

TEST_P(BeatsOfAKnownEcg, AreFoundAtTheirRPeaksWithinTheDelay) {
  const EcgCase& c = GetParam();
  const SyntheticEcg ecg = c.make();
  const Detection detection = Detect(ecg.samples);
  const BeatScore score = Score(ecg, detection.beats);
  std::cout << c.name << ": " << score << ", reported within "
            << detection.longestDelay * 1000 / kRate << " ms\n";
  EXPECT_GE(100 * score.Sensitivity(), c.sensitivity) << score;
  EXPECT_GE(100 * score.PositivePredictivity(), c.positivePredictivity) << score;
  EXPECT_LE(score.meanErrorMs, c.meanErrorMs) << score;
  EXPECT_LE(score.maxErrorMs, c.maxErrorMs) << score;
  EXPECT_LE(detection.longestDelay, kRate * 3 / 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, BeatsOfAKnownEcg, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  double noise;   // chip steps
  double wander;  // at 0.3 Hz, chip steps
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class LineWithoutAHeart : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineWithoutAHeart, HasNoBeats) {
  const LineCase& c = GetParam();
  const SyntheticEcg ecg = MakeEcg({}, {.noise = c.noise, .wander = c.wander}, 4);
  EXPECT_TRUE(Detect(ecg.samples).beats.empty());
}

const LineCase kLines[] = {
    {"Flat", 0, 0},
    {"FlatWithNoise", 1, 0},
    {"Drifting", 0.5, 50},
};

INSTANTIATE_TEST_SUITE_P(Lines, LineWithoutAHeart, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineWithoutAHeart, PinnedAtEitherEndHasNoBeats) {
  for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{255}}) {
    const std::vector<std::uint8_t> samples(300 * kRate, level);
    EXPECT_TRUE(Detect(samples).beats.empty()) << int{level};
  }
}

// A record that takes every path: ectopic beats, noise bursts that hide beats until the search
// back finds them.
SyntheticEcg HardRecord() {
  return MakeEcg(EctopicRhythm(90, 120), {.bursts = Bursts(120, 10, 3, 25)}, 5);
}

TEST(CuttingTheStream, GivesTheSameBeats) {
  const SyntheticEcg ecg = HardRecord();
  const std::vector<QrsBeat> oneByOne = Detect(ecg.samples).beats;
  ASSERT_TRUE(std::any_of(oneByOne.begin(), oneByOne.end(),
                          [](const QrsBeat& beat) { return beat.searchedBack; }));

  std::mt19937 engine(6);
  std::uniform_int_distribution<std::size_t> lengths(1, 700);
  for (const std::size_t cut : {std::size_t{1}, std::size_t{32}, std::size_t{0}}) {
    QrsDetector detector;
    std::vector<QrsBeat> beats;
    const std::span<const std::uint8_t> samples(ecg.samples);
    for (std::size_t at = 0; at < samples.size();) {
      const std::size_t length = std::min(cut == 0 ? lengths(engine) : cut, samples.size() - at);
      detector.Take(samples.subspan(at, length),
                    [&](const QrsBeat& beat) { beats.push_back(beat); });
      at += length;
    }
    EXPECT_EQ(beats, oneByOne) << (cut == 0 ? std::string("random chunks") : std::to_string(cut));
  }
}

// The chip initialised again in the middle of a beat, its new stream at another baseline.
TEST(Restart, FindsTheNewStreamsBeatsAtOnceCountedFromZero) {
  const SyntheticEcg before = Sinus(70, {.seconds = 30});
  const SyntheticEcg after = MakeEcg(SinusRhythm(90, 30), {.seconds = 30, .wander = 40}, 7);
  const std::size_t cut = before.beats.back() + 3;  // between the R and the S wave

  QrsDetector detector;
  Detection detection;
  TakeAll(detector, std::span(before.samples).first(cut), detection);
  const std::size_t beatsBefore = detection.beats.size();
  detector.Restart();
  EXPECT_EQ(detector.SamplesTaken(), 0u);
  TakeAll(detector, after.samples, detection);

  const std::vector<QrsBeat> afterRestart(detection.beats.begin() + beatsBefore,
                                          detection.beats.end());
  const BeatScore score = Score(after, afterRestart, 0);
  EXPECT_EQ(score.Sensitivity(), 1) << score;
  EXPECT_EQ(score.PositivePredictivity(), 1) << score;
}

// Restarted before it had learnt: it learns again from the new stream, not from the rail to
// rail swings before (an electrode popping at 5 Hz).
TEST(Restart, WhileLearningLearnsFromTheNewStream) {
  const SyntheticEcg ecg = Sinus(70, {.seconds = 60});
  std::vector<std::uint8_t> swings(kRate);
  for (std::size_t n = 0; n < swings.size(); ++n)
    swings[n] = n / 25 % 2 == 0 ? 0 : 255;
  QrsDetector detector;
  Detection detection;
  TakeAll(detector, swings, detection);
  detector.Restart();
  TakeAll(detector, ecg.samples, detection);
  const BeatScore score = Score(ecg, detection.beats);
  EXPECT_EQ(score.Sensitivity(), 1) << score;
  EXPECT_EQ(score.PositivePredictivity(), 1) << score;
  // Each at once: thresholds learnt from the swings would leave beats to the search back.
  EXPECT_TRUE(std::none_of(detection.beats.begin(), detection.beats.end(),
                           [](const QrsBeat& beat) { return beat.searchedBack; }));
}

}  // namespace
}  // namespace tamrin::analysis::testing
