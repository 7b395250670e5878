#include <gtest/gtest.h>

#include <QJsonArray>
#include <ostream>
#include <string>
#include <vector>

#include "Cases.h"
#include "Comparison.h"
#include "NoiseSeries.h"
#include "Reference.h"
#include "Series.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis::test {
namespace {

struct SeriesCase {
  std::string name;
  std::vector<Beat> beats;

  friend void PrintTo(const SeriesCase& series, std::ostream* out) { *out << series.name; }
};

std::vector<double> Constant(std::size_t count, double rrMs) {
  return std::vector<double>(count, rrMs);
}

std::vector<SeriesCase> SeriesCases() {
  return {
      {"SineModulated", BeatsOnCurve(SineModulatedRrMs, 600)},
      {"Constant", BeatsFromIntervals(Constant(450, 800))},
      {"Ectopic", EctopicSeries().beats},
      {"ArtefactFirst", ArtefactFirstSeries().beats},
      // Three whole segments and a last one of a minute, too short for a spectrum.
      {"SeveralSegments", RealisticBeats(960, 3)},
      // A last segment of 130 s: one Welch window shorter than 150 s.
      {"ShortLastSegment", RealisticBeats(730, 5)},
      {"Realistic", RealisticBeats(600, 11)},
      // 4.7 s without beats, the interval across them left out: a bridge.
      {"Dropout", WithDropout(RealisticBeats(600, 13), 250, 4.7, true)},
      {"Disordered", DisorderedSeries()},
      // A difference of exactly 50 ms, which pNN50 does not count.
      {"ThreeBeats", BeatsFromIntervals({800, 850, 790})},
      {"NoBeats", {}},
      // Where DFA's exponents are known, 0.5 and 1.0, over 64 boxes of α2's largest size.
      {"WhiteNoise", WhiteNoiseBeats(4096, 17)},
      {"PinkNoise", PinkNoiseBeats(4096, 23)},
  };
}

class AgainstSciPy : public testing::TestWithParam<SeriesCase> {};

TEST_P(AgainstSciPy, SameVerdictsAndMeasuresForTheSessionAndEachSegment) {
  const std::vector<Beat>& beats = GetParam().beats;
  const SessionAnalysis ours = AnalyseSession(beats);
  const QJsonObject theirs = RunReference("measures", BeatsJson(beats));
  ASSERT_FALSE(theirs.isEmpty());

  const QJsonArray verdicts = theirs["verdicts"].toArray();
  ASSERT_EQ(ours.verdicts.size(), static_cast<std::size_t>(verdicts.size()));
  for (std::size_t i = 0; i < ours.verdicts.size(); ++i)
    EXPECT_EQ(VerdictName(ours.verdicts[i]), verdicts[static_cast<int>(i)].toString()) << i;

  ExpectSameMeasures(ours.session, theirs["session"].toObject(), "session");
  const QJsonArray segments = theirs["segments"].toArray();
  ASSERT_EQ(ours.segments.size(), static_cast<std::size_t>(segments.size()));
  for (std::size_t i = 0; i < ours.segments.size(); ++i) {
    const SegmentMeasures& segment = ours.segments[i];
    const QJsonObject reference = segments[static_cast<int>(i)].toObject();
    const std::string where = "segment " + std::to_string(i);
    EXPECT_EQ(segment.span.startSeconds, reference["start_s"].toDouble()) << where;
    EXPECT_EQ(static_cast<qint64>(segment.span.firstBeat), reference["first_beat"].toInteger())
        << where;
    EXPECT_EQ(static_cast<qint64>(segment.span.endBeat), reference["end_beat"].toInteger())
        << where;
    ExpectSameMeasures(segment.measures, reference, where);
  }
}

INSTANTIATE_TEST_SUITE_P(Series, AgainstSciPy, testing::ValuesIn(SeriesCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tamrin::analysis::test
