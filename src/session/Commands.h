#pragma once

#include <cstdint>
#include <string_view>

namespace tamrin::session {

// The commands the operator sends with the window's buttons.
enum class Command : std::uint8_t {
  kWindowDown,
  kWindowUp,
  kSensitivityDown,
  kSensitivityUp,
  kGainDown,
  kGainUp,
  kInit,
  kTestInputOn,   // DI: the chip takes the console's test sawtooth as its input
  kTestInputOff,  // AI: back to the heart's signal
};

// What a command sends, and its mark among the trends.
struct CommandText {
  std::string_view bytes;
  std::string_view mark;
};
CommandText TextOf(Command command);

}  // namespace tamrin::session
