#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "NoiseSeries.h"
#include "Series.h"
#include "analysis/Measures.h"
#include "analysis/RrHistogram.h"
#include "analysis/SampleEntropy.h"

namespace tamrin::analysis::test {
namespace {

Measures AllKept(const std::vector<Beat>& beats) {
  return ComputeMeasures(beats, std::vector(beats.size(), BeatVerdict::Kept));
}

std::vector<double> Intervals(const std::vector<Beat>& beats) {
  std::vector<double> intervals;
  for (const Beat& beat : beats)
    intervals.push_back(beat.rrMs);
  return intervals;
}

// Bins holding 1, 2, 3, 2 and 1 intervals: the triangle from one empty bin below to one above
// fits them exactly, so TINN is six bins and the index nine intervals over three.
TEST(HistogramShape, ExactTriangleGivesItsBaseAndIndex) {
  constexpr double w = kHistogramBinMs;
  const double first = 100 * w + w / 2;  // 785.16 ms, inside bin 100
  const std::vector<double> intervals = {first,         first + w,     first + w,
                                         first + 2 * w, first + 2 * w, first + 2 * w,
                                         first + 3 * w, first + 3 * w, first + 4 * w};
  const std::optional<HistogramShape> shape = ComputeHistogramShape(intervals);
  ASSERT_TRUE(shape.has_value());
  EXPECT_DOUBLE_EQ(shape->triangularIndex, 3);
  EXPECT_DOUBLE_EQ(shape->tinnMs, 6 * w);

  const TimeDomain time = AllKept(BeatsFromIntervals(intervals)).time;
  EXPECT_DOUBLE_EQ(*time.minHrBpm, 60000 / (first + 4 * w));
  EXPECT_DOUBLE_EQ(*time.maxHrBpm, 60000 / first);
  EXPECT_EQ(time.nn50, 0);  // steps of 7.8 ms
}

TEST(HistogramShape, IntervalsOnOneBinsEdgesFallInTheUpperBin) {
  // 1000 ms is bin 128's lower edge; 992.1875 ms is bin 127's.
  const std::optional<HistogramShape> shape =
      ComputeHistogramShape(std::vector{1000.0, 1000.0, 999.9, 992.1875});
  ASSERT_TRUE(shape.has_value());
  // Bins 127 and 128 hold two each (three in bin 127 were edges counted downwards), and the
  // best triangle runs from bin 126 to bin 129.
  EXPECT_DOUBLE_EQ(shape->triangularIndex, 2);
  EXPECT_DOUBLE_EQ(shape->tinnMs, 3 * kHistogramBinMs);
}

// The exponents and the entropy where theory knows them; the fixed seeds make the estimates
// the same every run, and the tolerances are those of a few thousand beats' estimate.
TEST(KnownNonlinear, WhiteNoiseHasNoMemoryAndHighEntropy) {
  const Nonlinear nonlinear = AllKept(WhiteNoiseBeats(4096, 17)).nonlinear;
  // Boxes of 4 to 16 beats read white noise a little high (0.59 here): a box's line takes
  // two of its few degrees of freedom, the more so the smaller the box.
  EXPECT_NEAR(*nonlinear.dfaAlpha1, 0.5, 0.1);
  EXPECT_NEAR(*nonlinear.dfaAlpha2, 0.5, 0.1);
  EXPECT_NEAR(*nonlinear.sampleEntropy, 2.2, 0.15);
  // Independent beats: SD1 = SD2 = the noise's 40 ms, the plot a circle.
  EXPECT_NEAR(*nonlinear.sd1Ms, 40, 2);
  EXPECT_NEAR(*nonlinear.sd2ToSd1, 1, 0.1);
}

TEST(KnownNonlinear, PinkNoiseScalesAsOneOverF) {
  const Nonlinear nonlinear = AllKept(PinkNoiseBeats(4096, 23)).nonlinear;
  EXPECT_NEAR(*nonlinear.dfaAlpha1, 1.0, 0.15);
  EXPECT_NEAR(*nonlinear.dfaAlpha2, 1.0, 0.15);
  EXPECT_GT(*nonlinear.sd2ToSd1, 2);  // long-term spread well above the beat-to-beat one
}

TEST(KnownNonlinear, RegularSeriesHaveEntropyNearZero) {
  std::vector<double> period;
  for (int repeat = 0; repeat < 200; ++repeat)
    period.insert(period.end(), {800, 850, 820, 780, 760});
  EXPECT_EQ(AllKept(BeatsFromIntervals(period)).nonlinear.sampleEntropy, 0);
  EXPECT_EQ(AllKept(BeatsFromIntervals(std::vector(300, 800.0))).nonlinear.sampleEntropy, 0);
  // Two waves sampled at the beats: not periodic in beats, but far below white noise's 2.2.
  EXPECT_LT(*AllKept(BeatsOnCurve(SineModulatedRrMs, 600)).nonlinear.sampleEntropy, 0.6);
}

TEST(KnownNonlinear, SampleEntropyTakesOnlyTheFirstIntervalsOfALongSeries) {
  std::vector<double> series = Intervals(WhiteNoiseBeats(kSampleEntropyMostIntervals, 5));
  const std::optional<double> first = SampleEntropy(series);
  series.insert(series.end(), 1000, 800.0);  // a regular tail, which would lower it
  EXPECT_EQ(SampleEntropy(series), first);
}

// Each measure's fewest kept intervals: absent with one fewer, present with that many.
struct FewestCase {
  std::string name;
  std::size_t fewest;
  std::function<std::optional<double>(const Measures&)> measure;

  friend void PrintTo(const FewestCase& c, std::ostream* out) { *out << c.name; }
};

class Fewest : public testing::TestWithParam<FewestCase> {};

TEST_P(Fewest, AbsentWithOneIntervalFewer) {
  const FewestCase& c = GetParam();
  const std::vector<Beat> beats = WhiteNoiseBeats(c.fewest, 3);
  EXPECT_FALSE(c.measure(AllKept({beats.begin(), beats.end() - 1})).has_value());
  EXPECT_TRUE(c.measure(AllKept(beats)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Measures, Fewest,
    testing::Values(
        FewestCase{"MinHr", 1, [](const Measures& m) { return m.time.minHrBpm; }},
        FewestCase{"Tinn", 1, [](const Measures& m) { return m.time.tinnMs; }},
        FewestCase{"Nn50", 2,
                   [](const Measures& m) {
                     return m.time.nn50 ? std::optional<double>(*m.time.nn50) : std::nullopt;
                   }},
        FewestCase{"Sd1", 3, [](const Measures& m) { return m.nonlinear.sd1Ms; }},
        FewestCase{"DfaAlpha1", 32, [](const Measures& m) { return m.nonlinear.dfaAlpha1; }},
        FewestCase{"DfaAlpha2", 128, [](const Measures& m) { return m.nonlinear.dfaAlpha2; }}),
    [](const auto& info) { return info.param.name; });

TEST(Fewest, SampleEntropyNeedsTwoTemplatesThatMatch) {
  EXPECT_FALSE(SampleEntropy(std::vector(3, 800.0)).has_value());
  EXPECT_EQ(SampleEntropy(std::vector(4, 800.0)), 0);
  // Rising values: no two templates within r, so no regularity to measure.
  EXPECT_FALSE(SampleEntropy(std::vector<double>{700, 800, 900, 1000, 1100, 1200}).has_value());
}

// 800, 900, 800 ms: SD2^2 = 2 SDNN^2 - var(dRR) / 2 = 6667 - 10000 ms^2, no real axis.
TEST(Fewest, FewPairsOfLargeSwingsHaveNoSd2) {
  const Nonlinear nonlinear = AllKept(BeatsFromIntervals({800, 900, 800})).nonlinear;
  EXPECT_DOUBLE_EQ(*nonlinear.sd1Ms, 100);
  EXPECT_FALSE(nonlinear.sd2Ms.has_value());
  EXPECT_FALSE(nonlinear.sd2ToSd1.has_value());
}

TEST(Fewest, ConstantRhythmHasNoExponentNorRatio) {
  const Nonlinear nonlinear = AllKept(BeatsFromIntervals(std::vector(300, 800.0))).nonlinear;
  EXPECT_EQ(nonlinear.sd1Ms, 0);
  EXPECT_EQ(nonlinear.sd2Ms, 0);
  EXPECT_FALSE(nonlinear.sd2ToSd1.has_value());
  EXPECT_FALSE(nonlinear.dfaAlpha1.has_value());
  EXPECT_FALSE(nonlinear.dfaAlpha2.has_value());
}

}  // namespace
}  // namespace tamrin::analysis::test
