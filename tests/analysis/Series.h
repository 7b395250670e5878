#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/Beat.h"

namespace tamrin::analysis::test {

// Beats whose intervals are rrMs(t) at the time t of the beat that ends them, from a beat
// at 0 s for durationSeconds: the spline then passes through the curve itself.
std::vector<Beat> BeatsOnCurve(const std::function<double(double)>& rrMs, double durationSeconds);

// 800 ms + 50 ms sin(2 pi 0.1 Hz t) + 30 ms sin(2 pi 0.25 Hz t): 1250 ms^2 in LF and
// 450 ms^2 in HF.
double SineModulatedRrMs(double timeSeconds);

// Beats with the given intervals, one after the other from 0 s.
std::vector<Beat> BeatsFromIntervals(const std::vector<double>& intervalsMs);

// A resting heart: respiratory and baroreflex waves of drifting phase, a slow wander,
// beat-to-beat noise and a premature beat with its pause now and then; seeded, so the same
// every run.
std::vector<Beat> RealisticBeats(double durationSeconds, std::uint32_t seed);

// The beats without those in [fromSeconds, fromSeconds + seconds): a dropout of the signal.
// The first beat after it then ends an interval that spans the dropout, as a detector sees
// it, or keeps its own where the lost beats' intervals were lost with them.
std::vector<Beat> WithDropout(std::vector<Beat> beats, double fromSeconds, double seconds,
                              bool nextSpansTheDropout);

}  // namespace tamrin::analysis::test
