#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Cases.h"
#include "Reference.h"
#include "Series.h"
#include "analysis/ArtifactCorrection.h"
#include "analysis/CorrectedSession.h"
#include "analysis/SessionAnalysis.h"

namespace tamrin::analysis::test {
namespace {

const char* KindName(ArtifactKind kind) {
  switch (kind) {
    case ArtifactKind::Normal:
      return "normal";
    case ArtifactKind::Ectopic:
      return "ectopic";
    case ArtifactKind::Missed:
      return "missed";
    case ArtifactKind::Extra:
      return "extra";
    case ArtifactKind::Long:
      return "long";
    case ArtifactKind::Short:
      return "short";
    case ArtifactKind::PassedOver:
      return "passed_over";
  }
  return "?";
}

std::vector<double> Intervals(const std::vector<Beat>& beats) {
  std::vector<double> intervals;
  for (const Beat& beat : beats)
    intervals.push_back(beat.rrMs);
  return intervals;
}

// The artefacts as a heart or a detector makes them, planted at interval i; each says
// which of the planted series' intervals are then the artefact.
struct Plant {
  std::string name;
  std::function<void(std::vector<double>&, std::size_t)> plant;
  std::vector<ArtifactKind> kinds;  // of intervals i, i + 1, ...
};

std::vector<Plant> Plants() {
  return {
      // A premature beat and the pause that makes up for it: the next beat on time.
      {"Ectopic",
       [](std::vector<double>& rr, std::size_t i) {
         rr[i + 1] += 0.4 * rr[i];
         rr[i] *= 0.6;
       },
       {ArtifactKind::Ectopic, ArtifactKind::Ectopic}},
      // A beat not found: its interval and the next one as one.
      {"Missed",
       [](std::vector<double>& rr, std::size_t i) {
         rr[i] += rr[i + 1];
         rr.erase(rr.begin() + static_cast<std::ptrdiff_t>(i) + 1);
       },
       {ArtifactKind::Missed}},
      // A beat found that is none (a T wave, noise): one interval cut in two.
      {"Extra",
       [](std::vector<double>& rr, std::size_t i) {
         const double whole = rr[i];
         rr[i] = 0.4 * whole;
         rr.insert(rr.begin() + static_cast<std::ptrdiff_t>(i) + 1, 0.6 * whole);
       },
       {ArtifactKind::Extra, ArtifactKind::Extra}},
  };
}

struct Background {
  std::string name;
  std::vector<Beat> beats;
};

std::vector<Background> Backgrounds() {
  return {{"SineModulated", BeatsOnCurve(SineModulatedRrMs, 600)},
          {"Realistic", RealisticBeats(600, 21)}};
}

// Where in the series: its middle, or so near an end that the windows of the thresholds
// and of the median are moved inside it.
enum class Place { Start, Middle, End };

const char* PlaceName(Place place) {
  switch (place) {
    case Place::Start:
      return "AtStart";
    case Place::Middle:
      return "";
    case Place::End:
      return "AtEnd";
  }
  return "?";
}

struct PlantCase {
  Plant plant;
  Background background;
  Place place;
  std::string Name() const { return plant.name + PlaceName(place) + "On" + background.name; }
  friend void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.Name(); }
};

std::vector<PlantCase> PlantCases() {
  std::vector<PlantCase> cases;
  for (const Background& background : Backgrounds())
    for (const Plant& plant : Plants())
      for (const Place place : {Place::Start, Place::Middle, Place::End})
        cases.push_back({plant, background, place});
  return cases;
}

class PlantedArtifact : public testing::TestWithParam<PlantCase> {};

bool QuietAround(const std::vector<BeatArtifact>& found, std::size_t i, std::size_t radius) {
  const std::size_t first = i < radius ? 0 : i - radius;
  const std::size_t end = std::min(found.size(), i + radius + 1);
  for (std::size_t j = first; j < end; ++j)
    if (found[j].kind != ArtifactKind::Normal) return false;
  return true;
}

// Planted where the background is normal around, so that what is found there is the
// plant's alone; the background's own artefacts (the realistic heart's premature beats)
// must be found as they are without it. 0 when there is no such place.
std::size_t QuietPlace(const std::vector<BeatArtifact>& found, Place place) {
  const std::size_t count = found.size();
  switch (place) {
    case Place::Start:
      return QuietAround(found, 2, 4) ? 2 : 0;
    case Place::End:
      return QuietAround(found, count - 4, 4) ? count - 4 : 0;
    case Place::Middle:
      for (std::size_t i = count / 2; i + 10 < count; ++i)
        if (QuietAround(found, i, 10)) return i;
  }
  return 0;
}

TEST_P(PlantedArtifact, IsFoundAndCorrectedAndNothingElseChanges) {
  const PlantCase& c = GetParam();
  const std::vector<BeatArtifact> before = DetectArtifacts(c.background.beats);
  const std::size_t at = QuietPlace(before, c.place);
  ASSERT_GT(at, 0u) << "no quiet stretch in the background to plant in";
  std::vector<double> intervals = Intervals(c.background.beats);
  const std::vector<double> clean = intervals;
  c.plant.plant(intervals, at);
  const std::vector<Beat> planted = BeatsFromIntervals(intervals);
  const std::ptrdiff_t shift = std::ssize(intervals) - std::ssize(clean);

  const std::vector<BeatArtifact> found = DetectArtifacts(planted);
  ASSERT_EQ(found.size(), planted.size());
  const std::size_t plantEnd = at + c.plant.kinds.size();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const ArtifactKind expected =
        i < at ? before[i].kind
        : i < plantEnd
            ? c.plant.kinds[i - at]
            : before[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) - shift)].kind;
    EXPECT_EQ(KindName(found[i].kind), std::string(KindName(expected))) << "beat " << i;
  }

  const ArtifactCorrection corrected = CorrectArtifacts(planted);
  // Each beat the correction did not list is a raw beat that was normal, unchanged and in
  // order.
  std::vector<Beat> untouched;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < corrected.beats.size(); ++i) {
    if (listed < corrected.corrections.size() && corrected.corrections[listed].index == i) {
      ++listed;
      continue;
    }
    untouched.push_back(corrected.beats[i]);
  }
  std::vector<Beat> normal;
  for (std::size_t i = 0; i < planted.size(); ++i)
    if (found[i].kind == ArtifactKind::Normal) normal.push_back(planted[i]);
  ASSERT_EQ(untouched.size(), normal.size());
  for (std::size_t i = 0; i < normal.size(); ++i) {
    EXPECT_EQ(untouched[i].rrMs, normal[i].rrMs) << "normal beat " << i;
    EXPECT_EQ(untouched[i].timeSeconds, normal[i].timeSeconds) << "normal beat " << i;
  }
  ASSERT_EQ(corrected.beats.size(), clean.size());
  for (const BeatCorrection& correction : corrected.corrections) {
    const Beat& beat = corrected.beats[correction.index];
    EXPECT_EQ(beat.rrMs, correction.rrAfterMs);
    EXPECT_EQ(beat.timeSeconds, correction.timeSeconds);
  }
  // Where it was planted, the rhythm is back: as many beats as the clean series, near its
  // intervals and times.
  const std::vector<Beat> cleanBeats = BeatsFromIntervals(clean);
  for (std::size_t i = at; i < at + 2; ++i) {
    const double rhythm = clean[i];
    EXPECT_NEAR(corrected.beats[i].rrMs, rhythm, 0.1 * rhythm) << "corrected beat " << i;
    EXPECT_NEAR(corrected.beats[i].timeSeconds, cleanBeats[i].timeSeconds, 0.1 * rhythm / 1000)
        << "corrected beat " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Artifacts, PlantedArtifact, testing::ValuesIn(PlantCases()),
                         [](const testing::TestParamInfo<PlantCase>& info) {
                           return info.param.Name();
                         });

// Ten minutes of a realistic heart with its own premature beats, planted missed and extra
// beats and a misplaced one, a dropout and times gone wrong.
std::vector<Beat> ArtefactRichSeries() {
  std::vector<double> rr = Intervals(RealisticBeats(900, 33));
  for (const std::size_t at : {120u, 400u}) {
    rr[at] += rr[at + 1];
    rr.erase(rr.begin() + at + 1);
  }
  for (const std::size_t at : {250u, 600u}) {
    const double whole = rr[at];
    rr[at] = 0.3 * whole;
    rr.insert(rr.begin() + at + 1, 0.7 * whole);
  }
  rr[700] += 150;  // a beat found late
  rr[701] -= 150;
  rr[800] += rr[801] + rr[802] + rr[803] + rr[804];  // a dropout of four beats
  rr.erase(rr.begin() + 801, rr.begin() + 805);
  std::vector<Beat> beats = BeatsFromIntervals(rr);
  std::swap(beats[30].timeSeconds, beats[31].timeSeconds);
  beats[60].rrMs = std::nan("");
  return beats;
}

TEST(Artifacts, AgreeWithTheReferenceBeatForBeat) {
  const std::vector<Beat> beats = ArtefactRichSeries();
  const QJsonObject theirs = RunReference("artifacts", BeatsJson(beats));
  ASSERT_FALSE(theirs.isEmpty());
  const std::vector<BeatArtifact> found = DetectArtifacts(beats);
  const QJsonArray kinds = theirs["kinds"].toArray();
  ASSERT_EQ(kinds.size(), std::ssize(found));
  int artefacts = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(KindName(found[i].kind), kinds[static_cast<qsizetype>(i)].toString().toStdString())
        << "beat " << i;
    artefacts += found[i].kind != ArtifactKind::Normal;
  }
  EXPECT_GE(artefacts, 12) << "the series holds too few artefacts to compare";

  const ArtifactCorrection ours = CorrectArtifacts(beats);
  const QJsonArray rr = theirs["corrected_rr_ms"].toArray();
  const QJsonArray times = theirs["corrected_time_s"].toArray();
  const QJsonArray listed = theirs["corrected"].toArray();
  ASSERT_EQ(rr.size(), std::ssize(ours.beats));
  for (std::size_t i = 0; i < ours.beats.size(); ++i) {
    const auto at = static_cast<qsizetype>(i);
    const double theirRr = rr[at].toDouble(std::nan("")), theirTime = times[at].toDouble();
    if (std::isnan(ours.beats[i].rrMs)) {
      EXPECT_TRUE(std::isnan(theirRr)) << "beat " << i;
    } else {
      EXPECT_NEAR(ours.beats[i].rrMs, theirRr, 1e-9 * std::abs(theirRr)) << "beat " << i;
    }
    EXPECT_NEAR(ours.beats[i].timeSeconds, theirTime, 1e-9 * std::abs(theirTime) + 1e-12)
        << "beat " << i;
  }
  ASSERT_EQ(listed.size(), std::ssize(ours.corrections));
  for (std::size_t i = 0; i < ours.corrections.size(); ++i)
    EXPECT_EQ(ours.corrections[i].index,
              static_cast<std::size_t>(listed[static_cast<qsizetype>(i)].toInt()));
}

double LowPower(const Measures& measures) {
  return measures.frequency ? measures.frequency->lowMs2 : std::nan("");
}

// The beats lost in a dropout of 4.7 s are put back, so that the spectrum does not see a
// spline bridging the gap.
TEST(Artifacts, DropoutPutBackKeepsLowFrequencyPower) {
  const std::vector<Beat> clean = RealisticBeats(300, 4);
  std::vector<Beat> dropout;
  for (const Beat& beat : clean)
    if (beat.timeSeconds < 150 || beat.timeSeconds > 154.7) dropout.push_back(beat);
  const std::size_t after = static_cast<std::size_t>(
      std::ranges::find_if(dropout, [](const Beat& b) { return b.timeSeconds > 154.7; }) -
      dropout.begin());
  dropout[after].rrMs = (dropout[after].timeSeconds - dropout[after - 1].timeSeconds) * 1000;

  const double cleanLow = LowPower(AnalyseSession(clean).session);
  const double rawLow = LowPower(AnalyseSession(dropout).session);
  const CorrectedSession corrected = AnalyseCorrected(dropout);
  const double correctedLow = LowPower(corrected.analysis.session);
  ASSERT_FALSE(std::isnan(cleanLow) || std::isnan(correctedLow));
  EXPECT_NEAR(correctedLow, cleanLow, 0.10 * cleanLow) << "uncorrected: " << rawLow;
  EXPECT_GT(corrected.session.Percent().value_or(0), 0);
  ASSERT_EQ(corrected.segments.size(), corrected.analysis.segments.size());
}

}  // namespace
}  // namespace tamrin::analysis::test
