#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Comparison.h"
#include "Reference.h"
#include "Series.h"
#include "analysis/Autoregressive.h"
#include "analysis/AutoregressiveBands.h"
#include "analysis/BandPower.h"
#include "analysis/Detrend.h"
#include "analysis/FrequencyDomain.h"
#include "analysis/Resampling.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis::test {
namespace {

constexpr double kRateHz = 4;

// x_t = 2 r cos(theta) x_(t-1) - r^2 x_(t-2) + e_t, e_t of 10 ms sd: two poles at
// r e^(+-i theta), theta = 2 pi 0.1 Hz / 4 Hz. So near the unit circle, the density's peak
// is at 0.0998 Hz, within a bin of 4096 of the poles' angle.
constexpr double kPoleRadius = 0.99;
constexpr double kPoleHz = 0.1;
constexpr double kAr2PeakHz = 0.0998;

std::vector<double> Ar2Samples(std::size_t count) {
  const double theta = 2 * std::numbers::pi * kPoleHz / kRateHz;
  const double a1 = 2 * kPoleRadius * std::cos(theta), a2 = -kPoleRadius * kPoleRadius;
  std::mt19937 random(29);
  std::normal_distribution<double> innovation(0, 10);
  std::vector<double> samples{0, 0};
  while (samples.size() < count + 500)  // the first 500 let the start die away
    samples.push_back(a1 * samples[samples.size() - 1] + a2 * samples[samples.size() - 2] +
                      innovation(random));
  return {samples.end() - static_cast<std::ptrdiff_t>(count), samples.end()};
}

// The sine-modulated heart's five minutes as the spectra see them: resampled, detrended.
std::vector<double> SineModulatedSamples() {
  const std::vector<Beat> beats = BeatsOnCurve(SineModulatedRrMs, 300);
  const std::vector<BeatVerdict> kept(beats.size(), BeatVerdict::Kept);
  return WithoutLinearTrend(ResampleKeptRr(beats, kept, kRateHz).rrMs);
}

std::vector<double> WhiteSamples(std::size_t count) {
  std::mt19937 random(31);
  std::normal_distribution<double> noise(850, 25);
  std::vector<double> samples(count);
  for (double& sample : samples)
    sample = noise(random);
  return samples;
}

std::vector<double> FromJson(const QJsonArray& array) {
  std::vector<double> values;
  for (const QJsonValue& value : array)
    values.push_back(value.toDouble());
  return values;
}

struct BurgCase {
  std::string name;
  std::vector<double> samples;

  friend void PrintTo(const BurgCase& series, std::ostream* out) { *out << series.name; }
};

class BurgAgainstStatsmodels : public testing::TestWithParam<BurgCase> {};

TEST_P(BurgAgainstStatsmodels, SameCoefficientsVarianceAndDensity) {
  const std::vector<double>& samples = GetParam().samples;
  const AutoregressiveModel ours = BurgModel(samples, kAutoregressiveOrder);
  const QJsonObject theirs =
      RunReference("burg", R"({"samples":)" + JsonArray(samples) + R"(,"rate_hz":4,"max_hz":0.5})");
  ASSERT_FALSE(theirs.isEmpty());
  const std::vector<double> coefficients = FromJson(theirs["coefficients"].toArray());
  ASSERT_EQ(ours.coefficients.size(), coefficients.size());
  for (std::size_t k = 0; k < coefficients.size(); ++k)
    EXPECT_NEAR(ours.coefficients[k], coefficients[k], kAutoregressiveTolerance) << "a" << k + 1;
  const double variance = theirs["variance"].toDouble();
  EXPECT_NEAR(ours.innovationVariance, variance, kAutoregressiveTolerance * variance);

  const Spectrum density = AutoregressiveDensity(ours, kRateHz, 0.5);
  const std::vector<double> reference = FromJson(theirs["density"].toArray());
  ASSERT_EQ(density.density.size(), reference.size());
  for (std::size_t bin = 0; bin < reference.size(); ++bin)
    EXPECT_NEAR(density.density[bin], reference[bin], kAutoregressiveTolerance * reference[bin])
        << density.FrequencyHz(bin) << " Hz";

  // The bands integrated and the peaks searched, against quad and minimize_scalar.
  ExpectSameAutoregressiveBands(ComputeBandPowers(ours, kRateHz), theirs["bands"].toObject(),
                                GetParam().name);
}

// Sharp poles, a near-periodic series (the poles closest to the circle) and no poles at all.
INSTANTIATE_TEST_SUITE_P(Series, BurgAgainstStatsmodels,
                         testing::Values(BurgCase{"Ar2", Ar2Samples(1200)},
                                         BurgCase{"SineModulated", SineModulatedSamples()},
                                         BurgCase{"White", WhiteSamples(700)}),
                         [](const auto& info) { return info.param.name; });

// The process's variance, sigma^2 (1 - a2) / ((1 + a2) ((1 - a2)^2 - a1^2)), is the
// density's integral from 0 Hz to half the rate, and its peak is where
// cos(2 pi f / rate) = a1 (a2 - 1) / (4 a2): the poles' radius from a broad peak to a line
// a millionth of a hertz wide, far narrower than the plot's grid.
struct Ar2Case {
  double radius;
  double poleHz;
};

class KnownAr2 : public testing::TestWithParam<Ar2Case> {};

TEST_P(KnownAr2, PowerIsTheVarianceAndPeakWhereTheDensityIsLargest) {
  const double theta = 2 * std::numbers::pi * GetParam().poleHz / kRateHz;
  const double r = GetParam().radius;
  const double a1 = 2 * r * std::cos(theta), a2 = -r * r;
  const AutoregressiveModel model{{a1, a2}, 100};
  const double varianceMs2 = 100 * (1 - a2) / ((1 + a2) * ((1 - a2) * (1 - a2) - a1 * a1));
  const double wholeMs2 = AutoregressiveBandPower(model, kRateHz, {0, kRateHz / 2});
  EXPECT_NEAR(wholeMs2, varianceMs2, 1e-8 * varianceMs2);
  // The bands split the whole without loss: what lies outside them is integrated apart.
  const BandPowers bands = ComputeBandPowers(model, kRateHz);
  const double outsideMs2 = AutoregressiveBandPower(model, kRateHz, {0, kTotalBand.lowHz}) +
                            AutoregressiveBandPower(model, kRateHz, {kTotalBand.highHz, 2});
  EXPECT_NEAR(bands.totalMs2 + outsideMs2, varianceMs2, 1e-8 * varianceMs2);
  const double peakHz = std::acos(a1 * (a2 - 1) / (4 * a2)) * kRateHz / (2 * std::numbers::pi);
  const Band band = peakHz < kLowBand.highHz ? kLowBand : kHighBand;
  EXPECT_NEAR(AutoregressivePeakHz(model, kRateHz, band), peakHz, 1e-8);
  ASSERT_TRUE(bands.lowPeakHz && bands.highPeakHz);
  EXPECT_NEAR(band.lowHz == kLowBand.lowHz ? *bands.lowPeakHz : *bands.highPeakHz, peakHz, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Radii, KnownAr2,
                         testing::Values(Ar2Case{0.9, 0.25}, Ar2Case{0.99, 0.1},
                                         Ar2Case{0.9999, 0.1}, Ar2Case{0.999999, 0.25},
                                         Ar2Case{0.99999999, 0.0731}));

// Burg's fit of a long AR(2) series finds its two poles again.
TEST(Burg, FindsTheAr2Process) {
  const AutoregressiveModel model = BurgModel(Ar2Samples(4000), kAutoregressiveOrder);
  const double theta = 2 * std::numbers::pi * kPoleHz / kRateHz;
  const double a1 = 2 * kPoleRadius * std::cos(theta), a2 = -kPoleRadius * kPoleRadius;
  ASSERT_EQ(model.coefficients.size(), kAutoregressiveOrder);
  EXPECT_NEAR(model.coefficients[0], a1, 0.1);
  EXPECT_NEAR(model.coefficients[1], a2, 0.1);
  EXPECT_NEAR(model.innovationVariance, 100, 10);
  EXPECT_NEAR(AutoregressivePeakHz(model, kRateHz, kLowBand), kAr2PeakHz, 0.002);
  const double varianceMs2 = 100 * (1 - a2) / ((1 + a2) * ((1 - a2) * (1 - a2) - a1 * a1));
  EXPECT_NEAR(AutoregressiveBandPower(model, kRateHz, {0, kRateHz / 2}), varianceMs2,
              0.15 * varianceMs2);
}

TEST(Burg, TooFewSamplesGiveNoModel) {
  EXPECT_TRUE(BurgModel(std::vector<double>(17, 800.0), kAutoregressiveOrder).coefficients.empty());
  EXPECT_TRUE(AutoregressiveDensity({}, kRateHz, 0.4).density.empty());
  EXPECT_EQ(ComputeBandPowers(AutoregressiveModel{}, kRateHz).totalMs2, 0);
}

// 50 ms at 0.1 Hz and 30 ms at 0.25 Hz: 1250 and 450 ms^2, LF 73.5 n.u. and HF 26.5,
// almost all of the total, the peaks at those frequencies (Welch's HF peak a half-bin,
// 1/300 Hz, away: 0.25 Hz falls between bins of 1/150 Hz). Burg's poles sit on the waves'
// frequencies too, almost on the unit circle: lines far narrower than any grid, whose power
// only the density's integral finds.
TEST(SineModulated, BandsPeaksAndSharesWhereTheWavesAre) {
  const Measures session = AnalyseSession(BeatsOnCurve(SineModulatedRrMs, 600)).session;
  ASSERT_TRUE(session.frequency && session.autoregressive);
  const BandPowers& welch = *session.frequency;
  ASSERT_TRUE(welch.lowPeakHz && welch.highPeakHz && welch.lowNu && welch.highNu &&
              welch.lowPercent && welch.highPercent && welch.lowLog && welch.highLog);
  EXPECT_NEAR(*welch.lowPeakHz, 0.1, 1e-12);
  EXPECT_NEAR(*welch.highPeakHz, 0.25, 1 / 300.0 + 1e-12);
  EXPECT_NEAR(*welch.lowNu, 100 * 1250 / 1700.0, 1);
  EXPECT_NEAR(*welch.highNu, 100 * 450 / 1700.0, 1);
  EXPECT_NEAR(*welch.lowNu + *welch.highNu, 100, 1e-9);
  EXPECT_GT(*welch.lowPercent + *welch.highPercent, 98);
  EXPECT_NEAR(*welch.lowLog, std::log(1250), 0.02);
  EXPECT_NEAR(*welch.highLog, std::log(450), 0.03);

  const BandPowers& burg = *session.autoregressive;
  ASSERT_TRUE(burg.lowPeakHz && burg.highPeakHz && burg.lowNu && burg.highNu);
  EXPECT_NEAR(*burg.lowPeakHz, 0.1, 0.001);
  EXPECT_NEAR(*burg.highPeakHz, 0.25, 0.001);
  EXPECT_NEAR(burg.lowMs2, 1250, 0.03 * 1250);
  EXPECT_NEAR(burg.highMs2, 450, 0.03 * 450);
  EXPECT_NEAR(*burg.lowNu, 100 * 1250 / 1700.0, 1);
  EXPECT_NEAR(*burg.highNu, 100 * 450 / 1700.0, 1);
}

// A resting heart's waves drift in phase and frequency, so Burg's peaks are broad and the
// two estimates of one series must agree on what is in LF and HF, if not to the figure.
TEST(RealisticBeats, BurgAndWelchAgreeOnTheBands) {
  for (const std::uint32_t seed : {3u, 5u, 11u, 13u}) {
    const Measures session = AnalyseSession(RealisticBeats(600, seed)).session;
    ASSERT_TRUE(session.frequency && session.autoregressive) << seed;
    const BandPowers &welch = *session.frequency, &burg = *session.autoregressive;
    EXPECT_NEAR(burg.lowMs2, welch.lowMs2, 0.25 * welch.lowMs2) << seed;
    EXPECT_NEAR(burg.highMs2, welch.highMs2, 0.25 * welch.highMs2) << seed;
    ASSERT_TRUE(burg.highPeakHz && welch.highPeakHz) << seed;
    EXPECT_NEAR(*burg.highPeakHz, *welch.highPeakHz, 0.02) << seed;
  }
}

}  // namespace
}  // namespace tamrin::analysis::test
