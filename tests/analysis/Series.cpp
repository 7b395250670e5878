#include "Series.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <random>

namespace tamrin::analysis::test {

std::vector<Beat> BeatsOnCurve(const std::function<double(double)>& rrMs, double durationSeconds) {
  std::vector<Beat> beats;
  for (double time = 0;;) {
    // t_next = t + rr(t_next) / 1000, by fixed-point steps: rr changes by a few percent of
    // a millisecond per millisecond, so each step gains some digits.
    double next = time + rrMs(time) / 1000;
    for (int step = 0; step < 30; ++step)
      next = time + rrMs(next) / 1000;
    if (next > durationSeconds) return beats;
    beats.push_back({rrMs(next), next});
    time = next;
  }
}

double SineModulatedRrMs(double timeSeconds) {
  const double omega = 2 * std::numbers::pi * timeSeconds;
  return 800 + 50 * std::sin(0.1 * omega) + 30 * std::sin(0.25 * omega);
}

std::vector<Beat> BeatsFromIntervals(const std::vector<double>& intervalsMs) {
  std::vector<Beat> beats;
  double time = 0;
  for (const double rrMs : intervalsMs) {
    time += rrMs / 1000;
    beats.push_back({rrMs, time});
  }
  return beats;
}

std::vector<Beat> RealisticBeats(double durationSeconds, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 1);
  std::uniform_real_distribution<double> chance(0, 1);
  double breathPhase = 0, baroPhase = 0, wander = 0, beatNoise = 0;
  std::vector<double> intervals;
  for (double time = 0; time < durationSeconds;) {
    const double rrMs =
        880 + 35 * std::sin(baroPhase) + 22 * std::sin(breathPhase) + wander + beatNoise;
    const double seconds = rrMs / 1000;
    // Breathing at about 0.25 Hz and the baroreflex at about 0.1 Hz, neither quite regular.
    breathPhase += 2 * std::numbers::pi * seconds * (0.25 + 0.02 * noise(random));
    baroPhase += 2 * std::numbers::pi * seconds * (0.1 + 0.01 * noise(random));
    wander = 0.995 * wander + 3 * noise(random);
    beatNoise = 0.5 * beatNoise + 8 * noise(random);
    if (chance(random) < 0.005) {
      intervals.push_back(0.6 * rrMs);  // premature
      intervals.push_back(1.4 * rrMs);  // and the pause that makes up for it
      time += 2 * seconds;
    } else {
      intervals.push_back(rrMs);
      time += seconds;
    }
  }
  return BeatsFromIntervals(intervals);
}

std::vector<Beat> WithDropout(std::vector<Beat> beats, double fromSeconds, double seconds,
                              bool nextSpansTheDropout) {
  const auto lost = [&](const Beat& beat) {
    return beat.timeSeconds >= fromSeconds && beat.timeSeconds < fromSeconds + seconds;
  };
  auto next = std::find_if(beats.begin(), beats.end(), lost);
  if (next == beats.end() || next == beats.begin()) return beats;
  const double beforeSeconds = std::prev(next)->timeSeconds;
  next = beats.erase(next, std::find_if_not(next, beats.end(), lost));
  if (nextSpansTheDropout && next != beats.end())
    next->rrMs = (next->timeSeconds - beforeSeconds) * 1000;
  return beats;
}

}  // namespace tamrin::analysis::test
