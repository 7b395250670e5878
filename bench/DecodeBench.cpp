#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ChipStream.h"
#include "Heart.h"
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

// What the virtual chip's flood sends, its raw blocks carrying the chip's own ECG rather than
// random bytes, so that the beat finder meets beats: each block followed by a beat line, the
// analysis lines after every fourth.
std::string EcgFlood(std::size_t blocks) {
  tamrin::chip::Heart heart(1);
  std::string stream;
  for (std::size_t block = 1; block <= blocks; ++block) {
    stream += "RAW=32\r";
    for (int i = 0; i < 32; ++i)
      stream.push_back(static_cast<char>(heart.NextSample(4)));
    stream += "IHR=072\r";
    if (block % 4 == 0) stream += "HR=072\rSD=045\rTP=1234\rVL=0100\rLF=0200\rHF=0300\rWL=064\r";
  }
  return stream;
}

// The decoder over the flood in 64-byte chunks, finding beats (1) or not (0: as while the
// test signal is on, when the samples skip the detector). percent_of_core_at_flood is the
// share of one core that decoding the flood as fast as the line brings it costs; the
// difference of the two arguments is what finding the beats costs. Registered alternately,
// several times, so that a machine's drift touches both alike.
void BM_DecodeFlood(benchmark::State& state) {
  const bool finding = state.range(0) != 0;
  const std::string stream = EcgFlood(2400);  // about 5 minutes of samples
  LinkCounters counters;
  ReceiveState received(counters);
  received.receiveLog.Append({});
  received.SetTestInput(!finding);
  std::size_t beats = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += 64) {
      DecodeChunk(std::string_view(stream).substr(at, 64), received);
    }
    received.beats.Clear();
    received.analysis.Clear();
    const ReceiveState::Changes changes = received.TakeChanges();
    beats += received.HeartBeats().Count() - changes.heartBeatsFrom;
  }
  const double floodSeconds = static_cast<double>(stream.size()) / kLineRateBytesPerSecond;
  state.counters["percent_of_core_at_flood"] =
      benchmark::Counter(floodSeconds / 100, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
  state.counters["beats_per_pass"] =
      static_cast<double>(beats) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeFlood)
    ->ArgName("finding")
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
