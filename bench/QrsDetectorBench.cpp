#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Heart.h"
#include "analysis/QrsDetector.h"

namespace {

using tamrin::analysis::QrsDetector;

// Five minutes of the virtual chip's ECG at its nominal gain.
std::vector<std::uint8_t> ChipEcg() {
  tamrin::chip::Heart heart(1);
  std::vector<std::uint8_t> samples(300 * QrsDetector::kSampleRate);
  for (std::uint8_t& sample : samples)
    sample = heart.NextSample(4);
  return samples;
}

// The detector sample by sample, as the decoder hands it the chip's raw blocks. x_chip_rate is
// how many times the chip's 250 samples a second one core could keep up with: its inverse is
// the share of a core that the detector costs.
void BM_QrsDetectorPerSample(benchmark::State& state) {
  const std::vector<std::uint8_t> samples = ChipEcg();
  std::uint64_t beats = 0;
  for (auto _ : state) {
    QrsDetector detector;
    for (const std::uint8_t sample : samples) {
      if (detector.Take(sample)) ++beats;
    }
    benchmark::DoNotOptimize(beats);
  }
  const auto count = static_cast<double>(samples.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size()));
  state.counters["x_chip_rate"] = benchmark::Counter(count / QrsDetector::kSampleRate,
                                                     benchmark::Counter::kIsIterationInvariantRate);
  state.counters["beats_per_pass"] =
      static_cast<double>(beats) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QrsDetectorPerSample)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
