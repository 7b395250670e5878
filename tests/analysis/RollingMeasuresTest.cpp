#include <gtest/gtest.h>

#include <QJsonObject>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "Reference.h"
#include "Series.h"
#include "analysis/FrequencyDomain.h"
#include "analysis/RollingMeasures.h"
#include "analysis/RrCleaning.h"
#include "analysis/TimeDomain.h"

namespace tamrin::analysis::test {
namespace {

// The beats of `beats` up to and including `last` whose time is within the window before it.
std::vector<Beat> WindowEndingAt(const std::vector<Beat>& beats, std::size_t last) {
  std::vector<Beat> window;
  for (std::size_t i = 0; i <= last; ++i) {
    if (beats[i].timeSeconds > beats[last].timeSeconds - RollingMeasures::kWindowSeconds)
      window.push_back(beats[i]);
  }
  return window;
}

std::optional<double> LowToHigh(std::span<const Beat> window) {
  const std::optional<BandPowers> bands = ComputeFrequencyDomain(window, CleanRr(window)).welch;
  return bands ? bands->lowToHighRatio : std::nullopt;
}

// Eight minutes of a resting heart with its premature beats, beat by beat: at every beat the
// time domain is the analysis' own over the beats of the last five minutes, cleaned as a
// segment; LF/HF comes only once the window spans two minutes, and is the spectrum of the
// window of a beat at most a second back.
TEST(RollingMeasures, FollowTheLastFiveMinutesBeatByBeat) {
  const std::vector<Beat> beats = RealisticBeats(480, 7);
  ASSERT_GT(beats.size(), 500u);
  RollingMeasures rolling;
  std::vector<std::optional<double>> spectra;  // of each beat's window
  for (std::size_t i = 0; i < beats.size(); ++i) {
    SCOPED_TRACE(i);
    const RollingValues values = rolling.Take(beats[i].rrMs);
    const std::vector<Beat> window = WindowEndingAt(beats, i);
    ASSERT_EQ(rolling.Beats().size(), window.size());
    const TimeDomain time = ComputeTimeDomain(window, CleanRr(window));
    ASSERT_EQ(values.rmssdMs.has_value(), time.rmssdMs.has_value());
    if (time.rmssdMs) {
      EXPECT_NEAR(*values.rmssdMs, *time.rmssdMs, 1e-9);
    }
    ASSERT_EQ(values.sdnnMs.has_value(), time.sdnnMs.has_value());
    if (time.sdnnMs) {
      EXPECT_NEAR(*values.sdnnMs, *time.sdnnMs, 1e-9);
    }

    spectra.push_back(LowToHigh(window));
    const double span = beats[i].timeSeconds - beats.front().timeSeconds;
    if (span < kShortestSpectrumSeconds - 1) {
      EXPECT_FALSE(values.lowToHigh) << "before the spectrum's two minutes";
      continue;
    }
    if (span > kShortestSpectrumSeconds + 2) {
      ASSERT_TRUE(values.lowToHigh);
    }
    if (!values.lowToHigh) continue;
    bool matched = false;
    for (std::size_t back = i + 1; back-- > 0 && !matched;) {
      if (beats[i].timeSeconds - beats[back].timeSeconds > RollingMeasures::kSpectrumEverySeconds)
        break;
      matched = spectra[back] && std::abs(*spectra[back] - *values.lowToHigh) < 1e-9;
    }
    EXPECT_TRUE(matched) << "LF/HF " << *values.lowToHigh << " is no recent window's";
  }
  EXPECT_LE(rolling.Beats().back().timeSeconds - rolling.Beats().front().timeSeconds,
            RollingMeasures::kWindowSeconds);
}

// The last window's figures against NumPy's, from the published definitions.
TEST(RollingMeasures, AgreeWithTheIndependentReference) {
  const std::vector<Beat> beats = BeatsOnCurve(SineModulatedRrMs, 420);
  RollingMeasures rolling;
  RollingValues values;
  for (const Beat& beat : beats)
    values = rolling.Take(beat.rrMs);
  const std::vector<Beat> window = rolling.Beats();
  const QJsonObject theirs = RunReference("measures", BeatsJson(window));
  ASSERT_FALSE(theirs.isEmpty());
  const QJsonObject session = theirs["session"].toObject();
  ASSERT_TRUE(values.rmssdMs && values.sdnnMs && values.lowToHigh);
  EXPECT_NEAR(*values.rmssdMs, session["rmssd_ms"].toDouble(), 1e-6 * *values.rmssdMs);
  EXPECT_NEAR(*values.sdnnMs, session["sdnn_ms"].toDouble(), 1e-6 * *values.sdnnMs);
  // The window of a beat at most a second back: the same beats but one or two.
  EXPECT_NEAR(*values.lowToHigh, session["lf_hf"].toDouble(), 0.02 * *values.lowToHigh);
  // 1250 ms^2 in LF and 450 in HF.
  EXPECT_NEAR(*values.lowToHigh, 1250.0 / 450.0, 0.15 * 1250.0 / 450.0);
}

// A beat without an interval (the detector started again) begins a new series: nothing is
// said until two intervals follow, and no difference spans the gap.
TEST(RollingMeasures, StartAgainAfterABeatWithoutInterval) {
  RollingMeasures rolling;
  for (const Beat& beat : BeatsOnCurve(SineModulatedRrMs, 200))
    rolling.Take(beat.rrMs);
  ASSERT_TRUE(rolling.Take(800).lowToHigh);
  const RollingValues restarted = rolling.Take(0);
  EXPECT_FALSE(restarted.rmssdMs || restarted.sdnnMs || restarted.lowToHigh);
  EXPECT_TRUE(rolling.Beats().empty());
  const RollingValues first = rolling.Take(1000);
  EXPECT_FALSE(first.rmssdMs || first.sdnnMs);
  const RollingValues second = rolling.Take(1100);
  ASSERT_TRUE(second.rmssdMs && second.sdnnMs);
  EXPECT_NEAR(*second.rmssdMs, 100, 1e-9);
  EXPECT_NEAR(*second.sdnnMs, std::sqrt(5000.0), 1e-9);
  EXPECT_FALSE(second.lowToHigh);
}

}  // namespace
}  // namespace tamrin::analysis::test
