#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Series.h"
#include "analysis/SeriesCoverage.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis::test {
namespace {

struct CoverageCase {
  std::string name;
  std::vector<Beat> beats;
  int bridges;
  double bridgedSeconds;  // of the first segment
  bool notable;

  friend void PrintTo(const CoverageCase& series, std::ostream* out) { *out << series.name; }
};

// The time between the last beat before a dropout and the first after it, which the
// spline joins without an interval when that beat's interval spans the dropout and is
// left out.
double AcrossDropout(const std::vector<Beat>& beats, double fromSeconds) {
  for (std::size_t i = 1; i < beats.size(); ++i)
    if (beats[i].timeSeconds >= fromSeconds) return beats[i].timeSeconds - beats[i - 1].timeSeconds;
  return 0;
}

std::vector<CoverageCase> CoverageCases() {
  const std::vector<Beat> beats = BeatsOnCurve(SineModulatedRrMs, 330);
  const std::vector<Beat> dropout = WithDropout(beats, 100, 4.7, true);
  const std::vector<Beat> missing = WithDropout(beats, 200, 1.6, false);
  // The beat after the lost ones keeps its own interval: what it does not fill is bridged.
  double missingSeconds = 0;
  for (std::size_t i = 1; i < missing.size(); ++i)
    if (missing[i].timeSeconds >= 200) {
      missingSeconds = missing[i].timeSeconds - missing[i - 1].timeSeconds - missing[i].rrMs / 1000;
      break;
    }
  return {
      {"Whole", beats, 0, 0, false},
      // 4.7 s without beats and the interval across them left out, out of range.
      {"DropoutAndTheBeatAfterLeftOut", dropout, 1, AcrossDropout(dropout, 100), true},
      // 1.6 s of beats lost, the next one's interval kept: no left-out beat, but a gap.
      {"BeatsLostTheNextKept", missing, 1, missingSeconds, false},
  };
}

class Coverage : public testing::TestWithParam<CoverageCase> {};

TEST_P(Coverage, BridgesTheTimeNoKeptIntervalFills) {
  const CoverageCase& expected = GetParam();
  const SessionAnalysis analysis = AnalyseSession(expected.beats);
  ASSERT_FALSE(analysis.segments.empty());
  const SeriesCoverage& segment = analysis.segments[0].measures.coverage;
  EXPECT_EQ(segment.bridges, expected.bridges);
  EXPECT_NEAR(segment.bridgedSeconds, expected.bridgedSeconds, 1e-9);
  EXPECT_NEAR(segment.longestBridgeSeconds, expected.bridgedSeconds, 1e-9);
  EXPECT_EQ(segment.BridgesNotably(), expected.notable);
  EXPECT_FALSE(segment.Short());
  // The session holds the same bridges; its last segment is a 30 s tail.
  EXPECT_EQ(analysis.session.coverage.bridges, expected.bridges);
  EXPECT_NEAR(analysis.session.coverage.bridgedSeconds, expected.bridgedSeconds, 1e-9);
  ASSERT_EQ(analysis.segments.size(), 2u);
  EXPECT_TRUE(analysis.segments[1].measures.coverage.Short());
  EXPECT_FALSE(analysis.segments[1].measures.frequency);
}

INSTANTIATE_TEST_SUITE_P(Series, Coverage, testing::ValuesIn(CoverageCases()),
                         [](const auto& info) { return info.param.name; });

// A premature beat and its pause, both left out (jumps): the time of their two intervals,
// 480 + 1120 ms, is bridged, and the kept interval after them is not.
TEST(Coverage, LeftOutEctopicBeatIsBridgedOnly) {
  std::vector<double> intervals(400, 800);
  intervals[200] = 480;
  intervals[201] = 1120;
  const SeriesCoverage coverage = AnalyseSession(BeatsFromIntervals(intervals)).session.coverage;
  EXPECT_EQ(coverage.bridges, 1);
  EXPECT_NEAR(coverage.bridgedSeconds, 1.6, 1e-9);
  EXPECT_FALSE(coverage.BridgesNotably());
}

}  // namespace
}  // namespace tamrin::analysis::test
