#pragma once

#include <optional>
#include <vector>

#include "analysis/Beat.h"

namespace tamrin::analysis {

// What the last five minutes of beats say, beat by beat: each measure absent while the
// beats kept in the window are too few for it (LF/HF while they span less than the
// spectrum's two minutes).
struct RollingValues {
  std::optional<double> rmssdMs;
  std::optional<double> sdnnMs;
  std::optional<double> lowToHigh;
};

// The short-term measures of a running series of beats, over the beats of its last
// kWindowSeconds, cleaned as the report cleans a segment. The time domain is worked out at
// every beat; the spectrum, a few milliseconds, at most once per kSpectrumEverySeconds of
// the beats' own time, its last LF/HF said in between.
class RollingMeasures {
 public:
  static constexpr double kWindowSeconds = 300;
  static constexpr double kSpectrumEverySeconds = 1;

  // The interval from the beat before, in ms; 0 (none) starts a new series, since the
  // detector lost the rhythm and a difference across the gap would be no beat's.
  RollingValues Take(double rrMs);
  // The beats held, oldest first: those of the last kWindowSeconds.
  const std::vector<Beat>& Beats() const { return beats_; }

 private:
  std::vector<Beat> beats_;
  double clockSeconds_ = 0;  // the last beat's time, from the series' first beat
  std::optional<double> spectrumAt_;
  std::optional<double> lowToHigh_;
};

}  // namespace tamrin::analysis
