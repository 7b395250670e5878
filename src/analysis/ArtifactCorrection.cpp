#include "analysis/ArtifactCorrection.h"

#include <cmath>
#include <optional>

#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// For each beat, the nearest beat before it and after it whose kind is Normal (kNone where
// there is none); Unordered beats are passed over, as the detection passes them over.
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
    if (artifacts[i].kind != ArtifactKind::Unordered) ++place;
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
      case ArtifactKind::Unordered:
        result_.beats.push_back(beat);
        return;
      case ArtifactKind::Normal:
        result_.beats.push_back(beat);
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
    const double rrMs = beats_[i].rrMs;
    if (rrMs > kLongestDropoutMs) {
      ++result_.counts.gaps;
      result_.beats.push_back(beats_[i]);
      return;
    }
    ++result_.counts.longShort;
    // A median no heart beats with says nothing of how many beats the interval held.
    const double median = artifacts_[i].medianRrMs;
    const double beatsInside = median >= kShortestRrMs ? std::round(rrMs / median) : 1;
    if (beatsInside >= 2)
      Split(i, static_cast<int>(beatsInside), ArtifactKind::Long);
    else
      Replace(i, Interpolated(i), ArtifactKind::Long);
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

  double Interpolated(std::size_t i) const {
    const std::size_t before = neighbours_.before[i], after = neighbours_.after[i];
    if (before == kNone && after == kNone) return artifacts_[i].medianRrMs;
    if (before == kNone) return beats_[after].rrMs;
    if (after == kNone) return beats_[before].rrMs;
    const auto span = static_cast<double>(places_[after] - places_[before]);
    const auto from = static_cast<double>(places_[i] - places_[before]);
    return beats_[before].rrMs + (beats_[after].rrMs - beats_[before].rrMs) * from / span;
  }

  void Replace(std::size_t i, double rrMs, ArtifactKind kind) {
    Add({rrMs, beats_[i].timeSeconds}, kind, beats_[i].rrMs);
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
  }

  std::span<const Beat> beats_;
  std::vector<BeatArtifact> artifacts_;
  NormalNeighbours neighbours_;
  std::vector<std::size_t> places_;
  ArtifactCorrection result_;
  std::optional<double> pendingExtraMs_;
  bool lastTimedWasEctopic_ = false;
};

}  // namespace

ArtifactCorrection CorrectArtifacts(std::span<const Beat> beats) {
  return Corrector(beats, DetectArtifacts(beats)).Run();
}

}  // namespace tamrin::analysis
