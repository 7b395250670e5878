#include "session/Commands.h"

#include "device/Protocol.h"

namespace tamrin::session {

CommandText TextOf(Command command) {
  switch (command) {
    case Command::kWindowDown:
      return {device::kWindowDownCommand, "W-"};
    case Command::kWindowUp:
      return {device::kWindowUpCommand, "W+"};
    case Command::kSensitivityDown:
      return {device::kSensitivityDownCommand, "S-"};
    case Command::kSensitivityUp:
      return {device::kSensitivityUpCommand, "S+"};
    case Command::kGainDown:
      return {device::kGainDownCommand, "G-"};
    case Command::kGainUp:
      return {device::kGainUpCommand, "G+"};
    case Command::kInit:
      return {device::kInitCommand, "INIT"};
    case Command::kTestInputOn:
      return {device::kTestInputOnCommand, "DI"};
    case Command::kTestInputOff:
      return {device::kTestInputOffCommand, "AI"};
  }
  return {};
}

}  // namespace tamrin::session
