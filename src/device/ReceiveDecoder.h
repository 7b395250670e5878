#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/Dispatch.h"
#include "device/LinkCounters.h"
#include "device/Protocol.h"
#include "device/ReportLine.h"

namespace tamrin::device {

// The receive log shows up to ten completed lines and the line being assembled.
inline constexpr std::size_t kReceiveLogLineLimit = 10;
// Report lines are a few bytes long; a line that never ends must not grow without bound.
inline constexpr std::size_t kMaxAssembledLine = 4096;

// What the decoder writes to. The receive log's last line is the line being assembled.
template <class Sink>
concept DecoderSink = requires(Sink& sink, std::uint8_t sample, Readout readout, ReportPane pane,
                               std::string_view text, char byte) {
  sink.ReceiveLog().Count();
  sink.ReceiveLog().Last();
  sink.ReceiveLog().LastLength();
  sink.ReceiveLog().AppendToLast(byte);
  sink.ReceiveLog().Append(text);
  sink.ReceiveLog().Clear();
  sink.StoreSample(sample);
  sink.ShowReadout(readout, text, text);
  sink.AppendToPane(pane, text);
};

// Routes a completed line: its action, its readout (prefix and value), its pane.
template <DecoderSink Sink>
void RouteLine(std::string_view line, LinkCounters& counters, Sink& sink) {
  const Route route = RouteForKey(LineKey(line));
  switch (route.action) {
    case LineAction::kRestartRing:
      counters.SampleIndex = 0;
      counters.TestPhase = 0;
      return;
    case LineAction::kStartRawBlock:
      counters.RawReceived = 0;
      counters.RawExpected = kRawBlockLength;
      return;
    case LineAction::kShow:
      break;
  }
  if (route.readout == Readout::kParameters) {
    sink.ShowReadout(route.readout, {}, line);
  } else if (route.readout != Readout::kNone) {
    sink.ShowReadout(route.readout, route.prefix, LineValue(line));
  }
  if (route.pane != ReportPane::kNone) sink.AppendToPane(route.pane, line);
}

// Decodes one received chunk, byte by byte: samples of a raw block go to the ring, every
// other byte to the receive log, and each CR completes a report line. The result does not
// depend on how the stream was cut into chunks.
template <DecoderSink Sink>
void DecodeChunk(std::string_view data, LinkCounters& counters, Sink& sink) {
  auto& log = sink.ReceiveLog();
  for (const char byte : data) {
    if (counters.InRawBlock()) {
      sink.StoreSample(static_cast<std::uint8_t>(byte));
      ++counters.RawReceived;
      continue;
    }
    // Only fires right after a line was appended, so no partly received line is lost. An
    // empty log (no port was ever opened) gets its first line the same way.
    if (log.Count() > kReceiveLogLineLimit || log.Count() == 0) {
      log.Clear();
      log.Append({});
    }
    if (byte != kLineEnd) {
      if (byte != '\0' && log.LastLength() < kMaxAssembledLine) log.AppendToLast(byte);
      continue;
    }
    RouteLine(log.Last(), counters, sink);
    log.Append({});
  }
}

}  // namespace tamrin::device
