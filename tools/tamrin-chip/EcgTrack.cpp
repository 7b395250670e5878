#include "EcgTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "Resampler.h"
#include "analysis/QrsDetector.h"

namespace tamrin::chip {

namespace {

constexpr double kNominalGain = 4;
// The detector learns its levels from 8 s of the file played backwards before the file
// itself: it then finds the beats from the file's first samples on, and the mirrored join is
// continuous. A further 2 s backwards from the end lets it report the last beats.
constexpr std::size_t kLeadIn = std::size_t{8} * 250;
constexpr std::size_t kLeadOut = std::size_t{2} * 250;
constexpr std::size_t kJoinRamp = 75;  // 0.3 s
constexpr std::size_t kJoinLevel = 5;  // 20 ms: the level on either side of the join
constexpr std::size_t kShortestLoop = 250;

// The value below which `share` of the samples lie, interpolated between ranks.
double Percentile(std::vector<double>& values, double share) {
  const double rank = share * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(rank);
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(below),
                   values.end());
  const double low = values[below];
  if (below + 1 >= values.size()) return low;
  const double high =
      *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(below) + 1, values.end());
  return low + (rank - static_cast<double>(below)) * (high - low);
}

std::vector<std::uint32_t> FindBeats(const std::vector<double>& levels) {
  std::vector<std::uint8_t> played;
  const std::size_t leadIn = std::min(kLeadIn, levels.size() - 1);
  const std::size_t leadOut = std::min(kLeadOut, levels.size() - 1);
  for (std::size_t i = leadIn; i > 0; --i)
    played.push_back(LevelAtGain(levels[i], 4));
  for (const double level : levels)
    played.push_back(LevelAtGain(level, 4));
  for (std::size_t i = 1; i <= leadOut; ++i)
    played.push_back(LevelAtGain(levels[levels.size() - 1 - i], 4));
  analysis::QrsDetector detector;
  std::vector<std::uint32_t> beats;
  detector.Take(std::span<const std::uint8_t>(played), [&](const analysis::QrsBeat& beat) {
    if (beat.index >= leadIn && beat.index - leadIn < levels.size()) {
      beats.push_back(static_cast<std::uint32_t>(beat.index - leadIn));
    }
  });
  std::sort(beats.begin(), beats.end());
  return beats;
}

double MeanLevel(const std::vector<double>& levels, std::size_t from) {
  const std::size_t end = std::min(levels.size(), from + kJoinLevel);
  double sum = 0;
  for (std::size_t i = from; i < end; ++i)
    sum += levels[i];
  return sum / static_cast<double>(end - from);
}

// The loop ends where the last beat stands as far past its start as the first beat stands
// past the file's: after the join, the first beat follows at the last one's place.
void CutLoop(EcgTrack& track) {
  const std::uint32_t first = track.beats.front();
  const std::uint32_t end = track.beats.back() - first;
  const double step = MeanLevel(track.levels, end) - MeanLevel(track.levels, 0);
  const std::size_t ramp = std::min<std::size_t>(kJoinRamp, end / 4);
  for (std::size_t i = 0; i < ramp; ++i)
    track.levels[end - ramp + i] -= step * static_cast<double>(i + 1) / static_cast<double>(ramp);
  track.levels.resize(end);
  track.beats.erase(std::lower_bound(track.beats.begin(), track.beats.end(), end),
                    track.beats.end());
}

}  // namespace

std::uint8_t LevelAtGain(double level, int gain) {
  const double middle = (EcgTrack::kLowLevel + EcgTrack::kHighLevel) / 2;
  const double scaled = middle + (level - middle) * std::clamp(gain, 1, 8) / kNominalGain;
  return static_cast<std::uint8_t>(std::clamp(std::lround(scaled), 0L, 255L));
}

Result<EcgTrack> MakeEcgTrack(const EcgRecording& recording) {
  std::vector<double> sorted = recording.samples;
  const double low = Percentile(sorted, 0.001);
  const double high = Percentile(sorted, 0.999);
  if (!(high - low > 1e-9 * std::max({1.0, std::abs(low), std::abs(high)}))) {
    char reason[128];
    std::snprintf(reason, sizeof reason,
                  "the signal is flat: its 0.1st and 99.9th percentiles are both %g", low);
    return Failure{reason};
  }
  EcgTrack track;
  track.levels = Resample(recording.samples, recording.rate, EcgTrack::kSampleRate);
  const double scale = (EcgTrack::kHighLevel - EcgTrack::kLowLevel) / (high - low);
  for (double& level : track.levels)
    level = EcgTrack::kLowLevel + (level - low) * scale;
  track.beats = FindBeats(track.levels);
  if (track.beats.size() < 2 || track.beats.back() - track.beats.front() < kShortestLoop) {
    return Failure{"the QRS detector finds fewer than two heartbeats in it"};
  }
  CutLoop(track);
  return track;
}

}  // namespace tamrin::chip
