#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Cases.h"
#include "Comparison.h"
#include "Series.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis::test {
namespace {

// Sine waves of amplitude A carry A^2 / 2: 50 ms at 0.1 Hz in LF, 30 ms at 0.25 Hz in HF.
// What stays from the truth is the spline's error between beats some 0.8 s apart, under a
// percent for the HF wave, and the leakage of a Hann window, far smaller.
TEST(ClosedForm, SineWavesCarryHalfTheirAmplitudeSquaredInTheirBands) {
  const SessionAnalysis analysis = AnalyseSession(BeatsOnCurve(SineModulatedRrMs, 600));
  for (const auto& [name, measures] :
       {std::pair{std::string("session"), analysis.session},
        std::pair{std::string("first segment"), analysis.segments.at(0).measures}}) {
    ASSERT_TRUE(measures.frequency.has_value()) << name;
    const BandPowers& powers = *measures.frequency;
    EXPECT_NEAR(powers.lowMs2, 50.0 * 50 / 2, 0.01 * 1250) << name;
    EXPECT_NEAR(powers.highMs2, 30.0 * 30 / 2, 0.02 * 450) << name;
    EXPECT_LT(powers.veryLowMs2, 1.0) << name;
    EXPECT_NEAR(powers.totalMs2, 1250 + 450, 0.02 * 1700) << name;
  }
}

TEST(ClosedForm, ConstantRhythmHasNoVariability) {
  const SessionAnalysis analysis = AnalyseSession(BeatsFromIntervals(std::vector(450, 800.0)));
  const Measures& session = analysis.session;
  EXPECT_EQ(session.cleaning.Rejected(), 0);
  EXPECT_EQ(session.time.meanRrMs, 800);
  EXPECT_EQ(session.time.meanHrBpm, 75);
  EXPECT_EQ(session.time.sdnnMs, 0);
  EXPECT_EQ(session.time.rmssdMs, 0);
  EXPECT_EQ(session.time.pnn50Percent, 0);
  ASSERT_TRUE(session.frequency.has_value());
  EXPECT_NEAR(session.frequency->totalMs2, 0, 1e-12);
  EXPECT_FALSE(session.frequency->lowToHighRatio.has_value());
}

struct CleaningCase {
  std::string name;
  LabelledSeries series;

  friend void PrintTo(const CleaningCase& series, std::ostream* out) { *out << series.name; }
};

class KnownCleaning : public testing::TestWithParam<CleaningCase> {};

TEST_P(KnownCleaning, EachBeatJudgedAsItWasMade) {
  const LabelledSeries& series = GetParam().series;
  const std::vector<BeatVerdict> verdicts = CleanRr(series.beats);
  ASSERT_EQ(verdicts.size(), series.verdicts.size());
  for (std::size_t i = 0; i < verdicts.size(); ++i)
    EXPECT_EQ(VerdictName(verdicts[i]), std::string(VerdictName(series.verdicts[i]))) << i;
}

INSTANTIATE_TEST_SUITE_P(Series, KnownCleaning,
                         testing::Values(CleaningCase{"Ectopic", EctopicSeries()},
                                         CleaningCase{"ArtefactFirst", ArtefactFirstSeries()}),
                         [](const auto& info) { return info.param.name; });

TEST(KnownCleaning, EctopicCountsAndNoJumpInTheDifferences) {
  const LabelledSeries series = EctopicSeries();
  const CleaningCounts counts = AnalyseSession(series.beats).session.cleaning;
  EXPECT_EQ(counts.jumps, 8);
  EXPECT_EQ(counts.outOfRange, 1);
  EXPECT_EQ(counts.timeOutOfOrder, 1);
  EXPECT_EQ(counts.kept, static_cast<int>(series.beats.size()) - 10);
  // Without the ectopic beats, RMSSD is that of the sine waves alone.
  const Measures clean = AnalyseSession(BeatsOnCurve(SineModulatedRrMs, 600)).session;
  const Measures cleaned = AnalyseSession(series.beats).session;
  EXPECT_NEAR(*cleaned.time.rmssdMs, *clean.time.rmssdMs, 0.02 * *clean.time.rmssdMs);
}

// Beats every second from 1 s: the one at exactly 300 s opens the second segment.
TEST(Segments, BeatOnABoundaryOpensTheNextSegment) {
  const SessionAnalysis analysis = AnalyseSession(BeatsFromIntervals(std::vector(660, 1000.0)));
  ASSERT_EQ(analysis.segments.size(), 3u);
  const auto& first = analysis.segments[0];
  const auto& last = analysis.segments[2];
  EXPECT_EQ(first.span.firstBeat, 0u);
  EXPECT_EQ(first.span.endBeat, 299u);
  EXPECT_EQ(first.measures.time.beats, 299);
  EXPECT_EQ(analysis.segments[1].span.startSeconds, 300);
  EXPECT_EQ(analysis.segments[1].span.firstBeat, 299u);
  EXPECT_EQ(last.span.startSeconds, 600);
  EXPECT_EQ(last.measures.time.beats, 61);
  EXPECT_FALSE(last.measures.frequency.has_value());
}

TEST(Segments, TooFewBeatsGiveNothingRatherThanNumbers) {
  const SessionAnalysis none = AnalyseSession({});
  EXPECT_TRUE(none.segments.empty());
  EXPECT_EQ(none.session.time.beats, 0);
  EXPECT_FALSE(none.session.time.meanRrMs || none.session.time.sdnnMs ||
               none.session.time.rmssdMs || none.session.time.meanHrBpm);
  EXPECT_FALSE(none.session.frequency);

  const SessionAnalysis one = AnalyseSession(BeatsFromIntervals({900}));
  EXPECT_EQ(one.session.time.meanRrMs, 900);
  EXPECT_FALSE(one.session.time.sdnnMs || one.session.time.rmssdMs);

  // Two beats three minutes apart, all between them lost: a time span but no series.
  const std::vector<Beat> gap{{800, 1}, {3000, 100}, {800, 181}};
  EXPECT_FALSE(AnalyseSession(gap).session.frequency);
}

// Times that leap far ahead make one segment each, not one per five minutes between.
TEST(Segments, LeapOfTheTimeBaseMakesNoEmptySegments) {
  std::vector<Beat> beats = BeatsFromIntervals(std::vector(10, 800.0));
  beats.push_back({800, 1e12});
  beats.push_back({800, 5});
  const SessionAnalysis analysis = AnalyseSession(beats);
  EXPECT_FALSE(analysis.session.frequency);
  ASSERT_EQ(analysis.segments.size(), 2u);
  EXPECT_EQ(analysis.segments[1].span.firstBeat, 10u);
  EXPECT_EQ(analysis.segments[1].span.endBeat, 12u);
  EXPECT_EQ(analysis.segments[1].measures.cleaning.timeOutOfOrder, 1);
}

}  // namespace
}  // namespace tamrin::analysis::test
