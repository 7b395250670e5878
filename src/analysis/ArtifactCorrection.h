#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "analysis/Artifacts.h"
#include "analysis/Beat.h"

namespace tamrin::analysis {

// A long interval longer than this is a gap in the recording rather than beats the
// detector missed: filling it would invent a rhythm, so it is left for the cleaning.
inline constexpr double kLongestDropoutMs = 10'000;

// One beat of the corrected series that the correction made or changed.
struct BeatCorrection {
  std::size_t index = 0;  // in the corrected series
  double timeSeconds = 0;
  ArtifactKind kind = ArtifactKind::Normal;
  double rrBeforeMs = 0;  // the found interval this beat's interval was made from
  double rrAfterMs = 0;
};

// How many of each kind were found; a displaced beat's two intervals count as one ectopic
// beat, an extra beat's two parts as one extra beat.
struct ArtifactCounts {
  int ectopic = 0;
  int missed = 0;
  int extra = 0;
  int longShort = 0;
  int gaps = 0;  // long intervals over kLongestDropoutMs, left uncorrected

  int Found() const { return ectopic + missed + extra + longShort + gaps; }
};

// The raw series stays as it is; this is a new one.
struct ArtifactCorrection {
  std::vector<Beat> beats;  // the corrected series, each beat with its time and interval
  std::vector<BeatCorrection> corrections;  // in the corrected series' order
  ArtifactCounts counts;
};

// Corrects what DetectArtifacts finds:
// - ectopic, long and short intervals take the value interpolated linearly, by beat, between
//   the nearest normal intervals before and after them (the nearest one alone at an end of
//   the series, the local median when there is none); the beat keeps its time, since the
//   series is sampled at the beats' times;
// - a missed beat is put back in the middle of its interval, which is split in two;
// - a long interval of k >= 2 beats of the local median (a dropout: round(RR / median))
//   is split into k intervals along the line between the normal intervals around it,
//   scaled to fill it, so that the spectrum sees the rhythm through it;
//   one over kLongestDropoutMs is left as it is;
// - an extra beat is taken out and its interval's two parts merged into one;
// - Normal and PassedOver beats are copied as they are.
ArtifactCorrection CorrectArtifacts(std::span<const Beat> beats);

}  // namespace tamrin::analysis
