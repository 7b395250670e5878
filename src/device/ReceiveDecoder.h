#pragma once

#include <cstddef>
#include <string_view>

#include "device/ReceiveState.h"

namespace tamrin::device {

// The receive log shows up to ten completed lines and the line being assembled.
inline constexpr std::size_t kReceiveLogLineLimit = 10;
// Report lines are a few bytes long; a line that never ends must not grow without bound.
inline constexpr std::size_t kMaxAssembledLine = 4096;

// Routes a completed line: its action, its readout (prefix and value), its pane.
void RouteLine(std::string_view line, ReceiveState& state);

// Decodes one received chunk, byte by byte: samples of a raw block go to the ring, every
// other byte to the receive log, and each CR completes a report line. The result does not
// depend on how the stream was cut into chunks.
void DecodeChunk(std::string_view data, ReceiveState& state);

// Reset as the operator presses it: empties the report lists and the receive log's completed
// lines. What the decoder is in the middle of stays: the line being assembled completes
// whole, and a raw block in progress still takes its samples.
void ClearShownLines(ReceiveState& state);

}  // namespace tamrin::device
