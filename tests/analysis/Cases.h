#pragma once

#include <string>
#include <vector>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"

namespace tamrin::analysis::test {

// A series and what the cleaning must make of each of its beats, known from how it was made.
struct LabelledSeries {
  std::vector<Beat> beats;
  std::vector<BeatVerdict> verdicts;
};

// Ten minutes of the sine-modulated heart with four premature beats and their pauses
// (two jumps each), three missed beats (one interval of over 2500 ms) and a beat
// recorded twice (a repeated time).
LabelledSeries EctopicSeries();

// A first interval that is an artefact in range (500 ms), then the real rhythm (800 ms):
// five jumps, then the median restarts and the rhythm is kept.
LabelledSeries ArtefactFirstSeries();

// Three minutes of a realistic heart whose times went wrong: a negative first time, two
// beats swapped, one repeated, a time and an interval that are not numbers.
std::vector<Beat> DisorderedSeries();

}  // namespace tamrin::analysis::test
