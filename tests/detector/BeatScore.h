#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace tamrin::analysis::testing {

// The field's beat-by-beat comparison (ANSI/AAMI EC57): a detected beat within 50 ms of a
// reference beat matches it, each at most once, the nearest first.
struct BeatScore {
  int truePositives = 0;
  int falseNegatives = 0;
  int falsePositives = 0;
  double meanErrorMs = 0;  // of the matched beats' R peak times, absolute
  double maxErrorMs = 0;

  double Sensitivity() const;
  double PositivePredictivity() const;
};

std::ostream& operator<<(std::ostream& os, const BeatScore& score);

// Reference beats from `from` up to `to` (sample indices) are scored, and so are detected
// beats there that match none; a detection matched to a beat outside counts for nothing.
BeatScore ScoreBeats(const std::vector<std::uint64_t>& reference,
                     const std::vector<std::uint64_t>& detected, std::uint64_t from,
                     std::uint64_t to);

}  // namespace tamrin::analysis::testing
