#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/Beat.h"

namespace tamrin::analysis {

// Artefact detection after Lipponen and Tarvainen, "A robust algorithm for heart rate
// variability time series artefact correction using novel beat classification", J Med Eng
// Technol 2019;43(3):173-181. Its full text was not at hand; what was taken from where:
// - its published abstract: thresholds that vary in time, estimated from the distribution
//   of the successive RR differences, and a classification of each beat;
// - its constants as the field's tools that cite it document them: alpha 5.2, c1 0.13,
//   c2 0.17, 91 beats for the quartile deviation (QD = (Q3 - Q1) / 2) of |dRR| and of
//   |mRR|, a median of 11 beats for mRR, whose negative values are doubled;
// - the ectopic inequalities as its Figure 2a draws them (the field's public discussion
//   of them, NeuroKit pull request 215): S11 > 1 with S12 below -c1 S11 - c2, or S11 < -1
//   with S12 above -c1 S11 + c2; long or short when S21 > 1 and S22 < -1, S21 < -1 and
//   S22 > 1, or |mRR| / Th2 > 3 (long when mRR is positive: our reading); missed when
//   |RR / 2 - medRR| < Th2, extra when |RR[i] + RR[i+1] - medRR| < Th2;
// - S12 and S22 as the neighbouring difference of the opposite sign, from the geometry of
//   those inequalities: the largest of the two when dRR is positive (S12) or negative
//   (S22), the smallest otherwise. So a beat is ectopic only when both neighbours of its
//   difference turn the other way (the negative-positive-negative pattern of a displaced
//   beat), and long or short when the next differences undo it.
// Ours, where the description leaves a choice open:
// - dRR[i] = RR[i] - RR[i-1]: the difference ending at beat i; the first is 0, and the
//   differences past either end are 0.
// - At the ends of the series, where a centred window would run out, the window is the
//   first or the last 91 (or 11) beats, so that every threshold comes from a whole window;
//   a series shorter than a window has one window of all its beats.
// - A threshold is at least kLeastThresholdMs: a rhythm steady to the microsecond would
//   otherwise make its rounding an artefact.
// - A short or long interval just before an ectopic one is the other half of the same
//   displaced beat (a premature beat before its pause, a late one before a short
//   interval): both are called ectopic.
// - A long interval beyond kLongestDropoutMs is a gap in the recording, not missed
//   beats: it is called long and left for the cleaning (see ArtifactCorrection.h).
inline constexpr double kThresholdAlpha = 5.2;
inline constexpr double kEctopicC1 = 0.13;
inline constexpr double kEctopicC2 = 0.17;
inline constexpr std::size_t kQuartileWindowBeats = 91;
inline constexpr std::size_t kMedianWindowBeats = 11;
inline constexpr double kLongShortMedianLimit = 3;  // |mRR| / Th2 above this: long or short
inline constexpr double kLeastThresholdMs = 1;

enum class ArtifactKind : std::uint8_t {
  Normal,
  Ectopic,  // a displaced beat: its interval and the one before it
  Missed,   // an interval of two beats: one beat not found inside it
  Extra,    // an interval cut in two by a beat that is not one: both of its parts
  Long,
  Short,
  // Its time is not later than the last good one (the cleaning's TimeOutOfOrder) or its
  // interval is not a number: passed over by the detection and kept as it is.
  PassedOver,
};

struct BeatArtifact {
  ArtifactKind kind = ArtifactKind::Normal;
  double medianRrMs = 0;  // of the 11 around it: what a correction aims at
};

// One per beat, in the beats' order. Extra beats come in pairs: the first ends at the beat
// that is not one, the second is the rest of the same interval.
std::vector<BeatArtifact> DetectArtifacts(std::span<const Beat> beats);

}  // namespace tamrin::analysis
