#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Series.h"
#include "analysis/FrequencyDomain.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis::test {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The sine-modulated heart whose LF wave grows from 30 to 70 ms over five minutes: what a
// window left out at the end would miss is the largest part of LF.
double GrowingLfRrMs(double timeSeconds) {
  const double amplitudeMs = 30 + 40 * std::min(timeSeconds, 300.0) / 300;
  return 800 + amplitudeMs * std::sin(kTwoPi * 0.1 * timeSeconds) +
         30 * std::sin(kTwoPi * 0.25 * timeSeconds);
}

// The first run of beats from one of the first few whose times span between low and high
// seconds.
std::optional<std::vector<Beat>> Spanning(const std::vector<Beat>& beats, double low, double high) {
  for (std::size_t first = 0; first < 20; ++first)
    for (std::size_t last = first; last < beats.size(); ++last) {
      const double span = beats[last].timeSeconds - beats[first].timeSeconds;
      if (span > high) break;
      if (span >= low)
        return std::vector<Beat>(beats.begin() + static_cast<std::ptrdiff_t>(first),
                                 beats.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
  return std::nullopt;
}

double SessionLfMs2(const std::vector<Beat>& beats) {
  const std::optional<BandPowers> powers = AnalyseSession(beats).session.frequency;
  return powers ? powers->lowMs2 : 0;
}

// 299.3 s of samples fill two windows and most of a third; 299.9 s fill three. Both must
// be measured over all their samples: their LF within a percent of each other's, and near
// the wave's mean power, (50^2 + 40^2 / 12) / 2 = 1317 ms^2, less the Hann windows'
// lighter weight at the series' ends.
TEST(WholeSeries, SameBeatsEndingAHalfSecondApartGiveTheSameLf) {
  const std::vector<Beat> beats = BeatsOnCurve(GrowingLfRrMs, 320);
  const auto shorter = Spanning(beats, 299.0, 299.6);
  const auto longer = Spanning(beats, 299.8, 300.3);
  ASSERT_TRUE(shorter && longer) << "no runs of beats of the spans wanted";
  const double shorterLf = SessionLfMs2(*shorter), longerLf = SessionLfMs2(*longer);
  EXPECT_NEAR(shorterLf, longerLf, 0.01 * longerLf);
  for (const double lf : {shorterLf, longerLf})
    EXPECT_NEAR(lf, 1317, 0.05 * 1317);
}

// Eleven minutes whose last minute carries a 40 ms wave at 0.3 Hz besides the rest: the
// last window, at the series' end, holds most of that minute, and HF rises by what it
// carries there, 800 ms^2 weighted by the window's last 60 s and shared among the eight
// windows.
TEST(WholeSeries, LastMinuteOfASessionCounts) {
  const auto withLastMinute = [](double timeSeconds) {
    const double extraMs = timeSeconds > 600 ? 40 * std::sin(kTwoPi * 0.3 * timeSeconds) : 0;
    return SineModulatedRrMs(timeSeconds) + extraMs;
  };
  const SessionAnalysis plain = AnalyseSession(BeatsOnCurve(SineModulatedRrMs, 660));
  const SessionAnalysis louder = AnalyseSession(BeatsOnCurve(withLastMinute, 660));
  ASSERT_TRUE(plain.session.frequency && louder.session.frequency);
  const double addedMs2 = louder.session.frequency->highMs2 - plain.session.frequency->highMs2;
  EXPECT_GT(addedMs2, 0.03 * 450) << "HF " << plain.session.frequency->highMs2 << " -> "
                                  << louder.session.frequency->highMs2;
}

}  // namespace
}  // namespace tamrin::analysis::test
