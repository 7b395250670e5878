// Arbitrary bytes, cut into arbitrary chunks, with Start and Reset pressed between chunks,
// through the receive decoder and the ring; the invariants are checked after every chunk
// against a plain model of where each completed line must go.
//
// Input: a sequence of steps. Each step is one control byte and, for a chunk, a length byte
// and that many bytes: control % 4 == 1 presses Start, == 2 presses Reset, otherwise a chunk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Invariant.h"
#include "device/Protocol.h"
#include "device/ReceiveDecoder.h"
#include "device/ReceiveState.h"
#include "device/Waveform.h"

namespace {

using namespace tamrin::device;

using tamrin::fuzz::Broken;

// The same stream, decoded the obvious way, for the places lines must reach.
struct Model {
  std::vector<std::string> beats;
  std::vector<std::string> analysis;
  std::string line;
  int rawLeft = 0;
  std::uint32_t sampleIndex = 0;

  void Take(unsigned char byte) {
    if (rawLeft > 0) {
      --rawLeft;
      ++sampleIndex;
      return;
    }
    if (byte == 0) return;
    if (byte != '\r') {
      if (line.size() < kMaxAssembledLine) line.push_back(static_cast<char>(byte));
      return;
    }
    const std::string key = line.substr(0, line.find('='));
    if (key == "INIT") {
      sampleIndex = 0;
    } else if (key == "RAW") {
      rawLeft = 32;
    } else if (key == "HR" || key == "SD" || key == "TP" || key == "LF" || key == "HF" ||
               key == "VL" || key == "WL") {
      analysis.push_back(line);
    } else if (key != "BU") {
      beats.push_back(line);
    }
    line.clear();
  }
  // Reset empties the display only: the line and the block in progress go on.
  void Reset() {
    beats.clear();
    analysis.clear();
  }
};

void Check(const ReceiveState& state, const Model& model) {
  const LinkCounters& counters = state.counters;
  const LineList& log = state.receiveLog;
  if (!log.Empty() && log.Count() > kReceiveLogLineLimit + 1) Broken("log too long");
  if (!log.Empty() && log.LastLength() > kMaxAssembledLine) Broken("line too long");
  if (counters.RawExpected != 0 && counters.RawExpected != kRawBlockLength) {
    Broken("announced samples");
  }
  if (counters.RawReceived > kRawBlockLength) Broken("samples taken");
  if (counters.SampleIndex != model.sampleIndex) Broken("ring position");
  if (state.beats.Lines() != model.beats) Broken("beat pane");
  if (state.analysis.Lines() != model.analysis) Broken("analysis pane");
  if (!log.Empty() && log.Last() != model.line) Broken("line being assembled");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LinkCounters counters;
  ReceiveState state(counters);
  Model model;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t control = data[at++];
    if (control % 4 == 1) {  // Start
      counters.RawExpected = counters.RawReceived = 0;
      model.rawLeft = 0;
    } else if (control % 4 == 2) {  // Reset
      ClearShownLines(state);
      model.Reset();
    } else {
      const std::size_t length = at < size ? data[at++] : 0;
      const std::size_t take = length < size - at ? length : size - at;
      const std::string_view chunk(reinterpret_cast<const char*>(data + at), take);
      at += take;
      DecodeChunk(chunk, state);
      // The log may have been restarted; the model's line follows the log's last line.
      for (const char byte : chunk)
        model.Take(static_cast<unsigned char>(byte));
    }
    Check(state, model);
  }
  return 0;
}
