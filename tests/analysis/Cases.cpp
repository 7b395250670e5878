#include "Cases.h"

#include <cmath>
#include <limits>

#include "Series.h"

namespace tamrin::analysis::test {

namespace {

bool IsEctopic(std::size_t i) {
  return i == 100 || i == 200 || i == 300 || i == 400;
}

constexpr std::size_t kMissedFrom = 500;  // this beat and the two after it
constexpr std::size_t kRepeated = 600;

}  // namespace

LabelledSeries EctopicSeries() {
  const std::vector<Beat> sinus = BeatsOnCurve(SineModulatedRrMs, 600);
  LabelledSeries series;
  const auto add = [&series](Beat beat, BeatVerdict verdict) {
    series.beats.push_back(beat);
    series.verdicts.push_back(verdict);
  };
  for (std::size_t i = 0; i < sinus.size(); ++i) {
    if (IsEctopic(i)) {
      const double prematureMs = 0.6 * sinus[i].rrMs;
      add({prematureMs, sinus[i - 1].timeSeconds + prematureMs / 1000}, BeatVerdict::Jump);
    } else if (IsEctopic(i - 1)) {
      const double pauseMs = (sinus[i].timeSeconds - series.beats.back().timeSeconds) * 1000;
      add({pauseMs, sinus[i].timeSeconds}, BeatVerdict::Jump);
    } else if (i >= kMissedFrom && i < kMissedFrom + 3) {
      continue;
    } else if (i == kMissedFrom + 3) {
      const double gapMs = (sinus[i].timeSeconds - sinus[kMissedFrom - 1].timeSeconds) * 1000;
      add({gapMs, sinus[i].timeSeconds}, BeatVerdict::OutOfRange);
    } else {
      add(sinus[i], BeatVerdict::Kept);
      if (i == kRepeated) add(sinus[i], BeatVerdict::TimeOutOfOrder);
    }
  }
  return series;
}

LabelledSeries ArtefactFirstSeries() {
  std::vector<double> intervals{500};
  intervals.resize(12, 800);
  LabelledSeries series{BeatsFromIntervals(intervals), {}};
  series.verdicts.assign(1, BeatVerdict::Kept);
  series.verdicts.resize(6, BeatVerdict::Jump);
  series.verdicts.resize(12, BeatVerdict::Kept);
  return series;
}

std::vector<Beat> DisorderedSeries() {
  std::vector<Beat> beats = RealisticBeats(180, 7);
  beats[0].timeSeconds = -beats[0].timeSeconds;
  std::swap(beats[10].timeSeconds, beats[11].timeSeconds);
  beats.insert(beats.begin() + 50, beats[50]);
  beats[70].timeSeconds = std::numeric_limits<double>::quiet_NaN();
  beats[90].rrMs = std::numeric_limits<double>::quiet_NaN();
  return beats;
}

}  // namespace tamrin::analysis::test
