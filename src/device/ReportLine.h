#pragma once

#include <cstdint>
#include <string_view>

// A completed report line: its key, its value, and what the key makes the console do.
namespace tamrin::device {

// What a completed report line does besides staying in the receive log.
enum class LineAction : std::uint8_t {
  kShow,           // readout and pane below
  kRestartRing,    // "INIT": waveform position and test phase back to 0
  kStartRawBlock,  // "RAW": the next 32 bytes are samples
};

// The value labels of the window, by what they show.
enum class Readout : std::uint8_t {
  kNone,
  kParameters,     // Label1: the whole "BU" line
  kBeatRate,       // Label2: "IHR"
  kSdnn,           // Label3: "SD"
  kHighFrequency,  // Label4: "HF"
  kHeartRate,      // Label5: "HR"
};

// The report panes of the window.
enum class ReportPane : std::uint8_t {
  kNone,
  kBeats,     // Memo3: "IHR" and every key the console does not know
  kAnalysis,  // Memo4: "HR", "SD", "TP", "LF", "HF", "VL", "WL"
};

struct Route {
  LineAction action = LineAction::kShow;
  Readout readout = Readout::kNone;
  // Put before the line's value on the readout; the parameters readout shows the whole line.
  std::string_view prefix;
  ReportPane pane = ReportPane::kNone;

  friend bool operator==(const Route&, const Route&) = default;
};

// The text before the first "=", or the whole line when it has none.
std::string_view LineKey(std::string_view line);

// The text after the first "=" (empty without one), with leading "0" and blank characters
// removed for as long as more than one character remains.
std::string_view LineValue(std::string_view line);

// The dispatch table: exactly one route for every key, the empty key included.
Route RouteForKey(std::string_view key);

}  // namespace tamrin::device
