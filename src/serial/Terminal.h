#pragma once

#include <cstdint>
#include <string>

#include "posix/UniqueFd.h"
#include "result/Result.h"

namespace tamrin::serial {

// Opens a serial device without making it the controlling terminal and without blocking.
// Anything that is not a character device and a terminal, the pseudo-terminal multiplexer,
// /dev/tty and the console's own controlling terminal are refused as no terminal (ENOTTY's
// reason) before any setting is changed or anything written.
Result<posix::UniqueFd> OpenTerminal(const std::string& path);

// Whether LockTerminal took the device, or found it held elsewhere.
enum class TerminalLock : std::uint8_t { Taken, Busy };

// Takes the device for this descriptor alone: an advisory flock, Busy when another descriptor
// holds it or has put the device in exclusive mode.
Result<TerminalLock> LockTerminal(int fd);

// What a port refused as Busy tells the operator: "Device or resource busy".
std::string BusyReason();

}  // namespace tamrin::serial
