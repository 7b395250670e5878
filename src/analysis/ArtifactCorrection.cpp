#include "analysis/ArtifactCorrection.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// For each beat, the nearest beat before it and after it whose kind is Normal (kNone where
// there is none); PassedOver beats are left out, as the detection passes them over.
struct NormalNeighbours {
  std::vector<std::size_t> before, after;
};

NormalNeighbours FindNormalNeighbours(std::span<const BeatArtifact> artifacts) {
  const std::size_t count = artifacts.size();
  NormalNeighbours found{std::vector<std::size_t>(count, kNone),
                         std::vector<std::size_t>(count, kNone)};
  std::size_t last = kNone;
  for (std::size_t i = 0; i < count; ++i) {
    found.before[i] = last;
    if (artifacts[i].kind == ArtifactKind::Normal) last = i;
  }
  last = kNone;
  for (std::size_t i = count; i-- > 0;) {
    found.after[i] = last;
    if (artifacts[i].kind == ArtifactKind::Normal) last = i;
  }
  return found;
}

// Counts beats by their place among the timed ones, which is what "by beat" means for the
// interpolation.
std::vector<std::size_t> TimedPlaces(std::span<const BeatArtifact> artifacts) {
  std::vector<std::size_t> places(artifacts.size());
  std::size_t place = 0;
  for (std::size_t i = 0; i < artifacts.size(); ++i) {
    places[i] = place;
    if (artifacts[i].kind != ArtifactKind::PassedOver) ++place;
  }
  return places;
}

class Corrector {
 public:
  Corrector(std::span<const Beat> beats, std::vector<BeatArtifact> artifacts)
      : beats_(beats),
        artifacts_(std::move(artifacts)),
        neighbours_(FindNormalNeighbours(artifacts_)),
        places_(TimedPlaces(artifacts_)) {}

  ArtifactCorrection Run() {
    for (std::size_t i = 0; i < beats_.size(); ++i)
      Correct(i);
    return std::move(result_);
  }

 private:
  void Correct(std::size_t i) {
    const Beat& beat = beats_[i];
    const ArtifactKind kind = artifacts_[i].kind;
    switch (kind) {
      case ArtifactKind::PassedOver:
        result_.beats.push_back(beat);
        return;
      case ArtifactKind::Normal:
        result_.beats.push_back(beat);
        lastTimedSeconds_ = beat.timeSeconds;
        break;
      case ArtifactKind::Ectopic:
        if (!lastTimedWasEctopic_) ++result_.counts.ectopic;
        Replace(i, Interpolated(i), kind);
        break;
      case ArtifactKind::Short:
        ++result_.counts.longShort;
        Replace(i, Interpolated(i), kind);
        break;
      case ArtifactKind::Missed:
        ++result_.counts.missed;
        Split(i, 2, kind);
        break;
      case ArtifactKind::Long:
        CorrectLong(i);
        break;
      case ArtifactKind::Extra:
        CorrectExtra(i);
        break;
    }
    lastTimedWasEctopic_ = kind == ArtifactKind::Ectopic;
  }

  void CorrectLong(std::size_t i) {
    if (beats_[i].rrMs > kLongestDropoutMs) {
      ++result_.counts.gaps;
      result_.beats.push_back(beats_[i]);
      lastTimedSeconds_ = beats_[i].timeSeconds;
      return;
    }
    ++result_.counts.longShort;
    const int beatsInside = BeatsInside(i);
    if (beatsInside >= 2)
      Fill(i, beatsInside);
    else
      Replace(i, Interpolated(i), ArtifactKind::Long);
  }

  // How many beats' time of the local median a long interval spans. A median no heart
  // beats with says nothing of that.
  int BeatsInside(std::size_t i) const {
    const double median = artifacts_[i].medianRrMs;
    return median >= kShortestRrMs ? static_cast<int>(std::round(beats_[i].rrMs / median)) : 1;
  }

  bool IsInterpolated(std::size_t i) const {
    switch (artifacts_[i].kind) {
      case ArtifactKind::Ectopic:
      case ArtifactKind::Short:
        return true;
      case ArtifactKind::Long:
        return beats_[i].rrMs <= kLongestDropoutMs && BeatsInside(i) < 2;
      default:
        return false;
    }
  }

  // The first part of an extra beat's interval is held back until the second.
  void CorrectExtra(std::size_t i) {
    if (!pendingExtraMs_) {
      pendingExtraMs_ = beats_[i].rrMs;
      return;
    }
    ++result_.counts.extra;
    Replace(i, *pendingExtraMs_ + beats_[i].rrMs, ArtifactKind::Extra);
    pendingExtraMs_.reset();
  }

  // The nearest normal intervals before and after beat i, either standing for the other at
  // an end of the series, the local median for both when there is none.
  std::pair<double, double> NormalValuesAround(std::size_t i) const {
    const std::size_t before = neighbours_.before[i], after = neighbours_.after[i];
    if (before == kNone && after == kNone)
      return {artifacts_[i].medianRrMs, artifacts_[i].medianRrMs};
    if (before == kNone) return {beats_[after].rrMs, beats_[after].rrMs};
    if (after == kNone) return {beats_[before].rrMs, beats_[before].rrMs};
    return {beats_[before].rrMs, beats_[after].rrMs};
  }

  double Interpolated(std::size_t i) const {
    const auto [from, to] = NormalValuesAround(i);
    const std::size_t before = neighbours_.before[i], after = neighbours_.after[i];
    if (before == kNone || after == kNone) return from;
    const auto span = static_cast<double>(places_[after] - places_[before]);
    const auto part = static_cast<double>(places_[i] - places_[before]);
    return from + (to - from) * part / span;
  }

  // A dropout's beats put back along the line between the normal intervals around it,
  // scaled to fill the interval: a flat fill would cut the slow waves through it.
  void Fill(std::size_t i, int parts) {
    const Beat& beat = beats_[i];
    const auto [from, to] = NormalValuesAround(i);
    std::vector<double> values;
    double sum = 0;
    for (int part = 1; part <= parts; ++part) {
      values.push_back(from + (to - from) * part / (parts + 1));
      sum += values.back();
    }
    double timeSeconds = beat.timeSeconds - beat.rrMs / 1000;
    for (int part = 0; part < parts; ++part) {
      const double rrMs = values[static_cast<std::size_t>(part)] * beat.rrMs / sum;
      timeSeconds += rrMs / 1000;
      Add({rrMs, part + 1 == parts ? beat.timeSeconds : timeSeconds}, ArtifactKind::Long,
          beat.rrMs);
    }
  }

  // A run of interpolated intervals lies between the last beat placed before it (never one
  // passed over) and the run's last beat, which keeps the time it was found at. Each beat
  // follows the one before by its new interval, the steps scaled to the time the run really
  // took: a premature beat moves to where the rhythm puts it, and the series never runs
  // back. An interval outside a run, a run with nothing placed before it, or one whose time
  // runs back (a clock set back) keeps the times found.
  struct RunPlan {
    std::size_t first = 0, end = 0;  // [first, end) of the series
    std::vector<double> timesSeconds;
  };

  RunPlan PlanRun(std::size_t first) const {
    std::size_t end = first;
    while (end < beats_.size() && IsInterpolated(end))
      ++end;
    RunPlan plan{first, end, {}};
    if (!lastTimedSeconds_ || end - first < 2) return plan;
    std::vector<double> steps;
    double total = 0;
    for (std::size_t k = first; k < end; ++k) {
      steps.push_back(Interpolated(k));
      total += steps.back();
    }
    const double spanSeconds = beats_[end - 1].timeSeconds - *lastTimedSeconds_;
    if (!(spanSeconds > 0) || !std::isfinite(spanSeconds) || !(total > 0) || !std::isfinite(total))
      return plan;
    double sum = 0;
    for (const double step : steps) {
      sum += step;
      plan.timesSeconds.push_back(*lastTimedSeconds_ + spanSeconds * sum / total);
    }
    plan.timesSeconds.back() = beats_[end - 1].timeSeconds;
    return plan;
  }

  void Replace(std::size_t i, double rrMs, ArtifactKind kind) {
    double timeSeconds = beats_[i].timeSeconds;
    if (IsInterpolated(i)) {
      if (!(i >= run_.first && i < run_.end)) run_ = PlanRun(i);
      if (!run_.timesSeconds.empty()) timeSeconds = run_.timesSeconds[i - run_.first];
    }
    Add({rrMs, timeSeconds}, kind, beats_[i].rrMs);
  }

  // parts equal intervals ending at the beat's time, the beats inside them put back.
  void Split(std::size_t i, int parts, ArtifactKind kind) {
    const Beat& beat = beats_[i];
    const double partMs = beat.rrMs / parts;
    const double startSeconds = beat.timeSeconds - beat.rrMs / 1000;
    for (int part = 1; part < parts; ++part)
      Add({partMs, startSeconds + part * partMs / 1000}, kind, beat.rrMs);
    Add({partMs, beat.timeSeconds}, kind, beat.rrMs);
  }

  void Add(Beat beat, ArtifactKind kind, double rrBeforeMs) {
    result_.corrections.push_back(
        {result_.beats.size(), beat.timeSeconds, kind, rrBeforeMs, beat.rrMs});
    result_.beats.push_back(beat);
    lastTimedSeconds_ = beat.timeSeconds;
  }

  std::span<const Beat> beats_;
  std::vector<BeatArtifact> artifacts_;
  NormalNeighbours neighbours_;
  std::vector<std::size_t> places_;
  ArtifactCorrection result_;
  std::optional<double> pendingExtraMs_;
  bool lastTimedWasEctopic_ = false;
  std::optional<double> lastTimedSeconds_;  // of the last beat placed but one passed over
  RunPlan run_;
};

}  // namespace

ArtifactCorrection CorrectArtifacts(std::span<const Beat> beats) {
  return Corrector(beats, DetectArtifacts(beats)).Run();
}

}  // namespace tamrin::analysis
