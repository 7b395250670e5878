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
        std::clamp(std::round(seconds * rate), 0.0, static_cast<double>(edf.ecg.size())));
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

std::vector<double> FindRPeaks(const EdfContents& edf) {
  constexpr double kRate = analysis::QrsDetector::kSampleRate;
  std::vector<double> peaks;
  if (edf.ecgSamplesPerSecond != kRate) return peaks;
  analysis::QrsDetector detector;
  bool started = false;
  const auto detect = [&](std::size_t first, std::size_t end) {
    if (started) detector.Restart();
    started = true;
    for (std::size_t i = first; i < end; ++i) {
      if (const std::optional<analysis::QrsBeat> beat = detector.Take(edf.ecg[i]))
        peaks.push_back(static_cast<double>(first + beat->index) / kRate);
    }
  };
  std::size_t next = 0;
  for (const auto& [first, end] : NoSignalStretches(edf, kRate)) {
    if (first > next) detect(next, first);
    next = std::max(next, end);
  }
  if (next < edf.ecg.size()) detect(next, edf.ecg.size());
  return peaks;
}

}  // namespace tamrin::report
