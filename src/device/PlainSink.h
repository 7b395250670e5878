#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/Dispatch.h"
#include "device/LineList.h"
#include "device/LinkCounters.h"
#include "device/Waveform.h"

namespace tamrin::device {

// Where the decoder's output goes without a window: the log and the panes as line lists,
// the readouts as strings, the ring as 1024 values. For benchmarks and the fuzzer.
struct PlainSink {
  explicit PlainSink(LinkCounters& linkCounters) : counters(linkCounters) {}

  LinkCounters& counters;
  LineList log;
  LineList beats;
  LineList analysis;
  std::array<std::string, 6> readouts;
  std::array<double, kRingPoints> ring{};

  LineList& ReceiveLog() { return log; }
  void StoreSample(std::uint8_t sample) {
    ring[RingPoint(counters.SampleIndex)] = sample;
    ++counters.SampleIndex;
  }
  void ShowReadout(Readout readout, std::string_view prefix, std::string_view value) {
    std::string& text = readouts[static_cast<std::size_t>(readout)];
    text.assign(prefix);
    text.append(value);
  }
  void AppendToPane(ReportPane pane, std::string_view line) {
    (pane == ReportPane::kAnalysis ? analysis : beats).Append(line);
  }
};

}  // namespace tamrin::device
