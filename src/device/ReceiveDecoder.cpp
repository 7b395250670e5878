#include "device/ReceiveDecoder.h"

#include <cstdint>

#include "device/Protocol.h"
#include "device/ReportLine.h"

namespace tamrin::device {

void RouteLine(std::string_view line, ReceiveState& state) {
  const Route route = RouteForKey(LineKey(line));
  LinkCounters& counters = state.counters;
  switch (route.action) {
    case LineAction::kRestartRing:
      state.NoteLine(line);
      counters.SampleIndex = 0;
      counters.TestPhase = 0;
      state.RestartBeatFinding();
      return;
    case LineAction::kStartRawBlock:
      counters.RawReceived = 0;
      counters.RawExpected = kRawBlockLength;
      return;
    case LineAction::kShow:
      state.NoteLine(line);
      state.trends.TakeLine(line);
      break;
  }
  if (route.readout == Readout::kParameters) {
    state.SetReadout(route.readout, {}, line);
  } else if (route.readout != Readout::kNone) {
    state.SetReadout(route.readout, route.prefix, LineValue(line));
  }
  if (route.pane != ReportPane::kNone) state.Pane(route.pane).Append(line);
}

void DecodeChunk(std::string_view data, ReceiveState& state) {
  LinkCounters& counters = state.counters;
  LineList& log = state.receiveLog;
  for (const char byte : data) {
    if (counters.InRawBlock()) {
      state.StoreSample(static_cast<std::uint8_t>(byte));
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
    RouteLine(log.Last(), state);
    log.Append({});
  }
}

void ClearShownLines(ReceiveState& state) {
  state.receiveLog.KeepOnlyLast();
  state.beats.Clear();
  state.analysis.Clear();
}

}  // namespace tamrin::device
