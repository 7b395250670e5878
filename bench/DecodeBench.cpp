#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "ChipStream.h"
#include "device/ReceiveDecoder.h"
#include "device/ReceiveState.h"

namespace {

using namespace tamrin::device;

// The device link alone, no window.
void BM_DecodeMixedStream(benchmark::State& state) {
  const std::string stream = ChipStream(1 << 20);
  const auto chunk = static_cast<std::size_t>(state.range(0));
  LinkCounters counters;
  ReceiveState received(counters);
  received.receiveLog.Append({});
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      DecodeChunk(std::string_view(stream).substr(at, chunk), received);
    }
    // The panes keep every line until Reset; one Reset per pass keeps memory bounded.
    received.beats.Clear();
    received.analysis.Clear();
    benchmark::DoNotOptimize(received.TakeChanges());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["x_line_rate"] =
      benchmark::Counter(static_cast<double>(stream.size()) / kLineRateBytesPerSecond,
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeMixedStream)->Arg(64)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
