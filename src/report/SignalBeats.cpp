#include "report/SignalBeats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "analysis/QrsDetector.h"

namespace tamrin::report {

namespace {

constexpr std::string_view kNoSignal = "No signal";

using SampleSpan = std::pair<std::size_t, std::size_t>;  // [first, end)

// The "No signal" stretches in samples, in order, within the samples there are.
std::vector<SampleSpan> NoSignalStretches(const EdfContents& edf, double rate) {
  std::vector<SampleSpan> stretches;
  const auto sample = [&](double seconds) {
    return static_cast<std::size_t>(
        std::clamp(std::round(seconds * rate), 0.0, static_cast<double>(edf.ecgSamples)));
  };
  for (const EdfAnnotation& annotation : edf.annotations) {
    if (annotation.text != kNoSignal || !(annotation.durationSeconds > 0)) continue;
    const double from = annotation.onsetSeconds - edf.samplesStartSeconds;
    stretches.emplace_back(sample(from), sample(from + annotation.durationSeconds));
  }
  std::sort(stretches.begin(), stretches.end());
  return stretches;
}

}  // namespace

std::vector<analysis::Beat> IntervalsBetween(std::span<const double> rPeakSeconds) {
  std::vector<analysis::Beat> beats;
  if (rPeakSeconds.size() < 2) return beats;
  beats.reserve(rPeakSeconds.size() - 1);
  for (std::size_t i = 1; i < rPeakSeconds.size(); ++i)
    beats.push_back({(rPeakSeconds[i] - rPeakSeconds[i - 1]) * 1000, rPeakSeconds[i]});
  return beats;
}

Result<std::vector<double>> FindRPeaks(const FileBytes& file, const EdfContents& edf) {
  constexpr double kRate = analysis::QrsDetector::kSampleRate;
  std::vector<double> peaks;
  if (edf.ecgSamplesPerSecond != kRate) return peaks;
  // The stretches with a signal, [first, end) in samples, between the "No signal" ones.
  std::vector<SampleSpan> kept;
  std::size_t next = 0;
  const auto total = static_cast<std::size_t>(edf.ecgSamples);
  for (const auto& [first, end] : NoSignalStretches(edf, kRate)) {
    if (first > next) kept.emplace_back(next, first);
    next = std::max(next, end);
  }
  if (next < total) kept.emplace_back(next, total);
  analysis::QrsDetector detector;
  std::size_t index = 0;
  std::size_t stretch = 0;
  Result<> read = ForEachEcgSample(file, edf, [&](std::uint8_t sample) {
    const std::size_t at = index++;
    while (stretch < kept.size() && at >= kept[stretch].second)
      ++stretch;
    if (stretch == kept.size() || at < kept[stretch].first) return;
    const std::size_t first = kept[stretch].first;
    // The detector's filters must not run across a gap: it restarts after each.
    if (at == first && stretch > 0) detector.Restart();
    if (const std::optional<analysis::QrsBeat> beat = detector.Take(sample))
      peaks.push_back(static_cast<double>(first + beat->index) / kRate);
  });
  if (!read) return std::move(read).TakeFailure();
  return peaks;
}

}  // namespace tamrin::report
