#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "posix/UniqueFd.h"
#include "result/Result.h"

namespace tamrin::serial {

// Opens a serial device without making it the controlling terminal and without blocking.
// Anything that is not a character device and a terminal, the pseudo-terminal multiplexer,
// /dev/tty and the console's own controlling terminal are refused as no terminal (ENOTTY's
// reason) before any setting is changed or anything written.
Result<posix::UniqueFd> OpenTerminal(const std::string& path);

// The console's controlling terminal: its device number and, where one of its standard
// streams is that terminal, the file system its node lives on.
struct ControllingTerminal {
  dev_t number = 0;
  std::optional<dev_t> fileSystem;
};

// Whether a node is the controlling terminal. A pseudo-terminal's number names it only within
// its file system (a container or a chroot may mount a devpts instance of its own, whose
// /dev/pts/20 is not the operator's), so there the file system must match too, where it is
// known; any other terminal is the same device wherever its node lives.
bool IsControllingTerminal(const struct stat& node,
                           const std::optional<ControllingTerminal>& terminal);

// Whether LockTerminal took the device, or found it held elsewhere.
enum class TerminalLock : std::uint8_t { Taken, Busy };

// Takes the device for this descriptor alone: an advisory flock, Busy when another descriptor
// holds it or has put the device in exclusive mode.
Result<TerminalLock> LockTerminal(int fd);

// What a port refused as Busy tells the operator: "Device or resource busy".
std::string BusyReason();

}  // namespace tamrin::serial
