#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tamrin_control.h"

namespace tamrin::test {

inline std::vector<std::string> LinesOf(const platform::PaneLines& pane) {
  return pane.Lines().Lines();
}

// Everything the decoder can change, for comparing two runs.
struct DecodedState {
  std::vector<std::string> receiveLog;
  std::vector<std::string> beats;
  std::vector<std::string> analysis;
  std::vector<std::string> labels;
  std::vector<double> ring;
  std::uint16_t rawExpected;
  std::uint16_t rawReceived;
  std::uint32_t sampleIndex;
  std::uint8_t testPhase;

  friend bool operator==(const DecodedState&, const DecodedState&) = default;
};

inline DecodedState StateOf(const TForm1& form) {
  DecodedState state{LinesOf(form.Memo2),
                     LinesOf(form.Memo3),
                     LinesOf(form.Memo4),
                     {form.Label1.Caption(), form.Label2.Caption(), form.Label3.Caption(),
                      form.Label4.Caption(), form.Label5.Caption()},
                     {},
                     RawExpected,
                     RawReceived,
                     SampleIndex,
                     TestPhase};
  for (std::size_t i = 0; i < form.Series1.Count(); ++i)
    state.ring.push_back(form.Series1.Y(i));
  return state;
}

}  // namespace tamrin::test
