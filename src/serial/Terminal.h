#pragma once

#include <string>

#include "posix/UniqueFd.h"

namespace tamrin::serial {

// Opens a serial device without making it the controlling terminal and without blocking.
// Anything that is not a character device and a terminal, and the pseudo-terminal
// multiplexer, are refused (ENOTTY) before any setting is changed or anything written. On failure
// the result is invalid and error holds the errno.
posix::UniqueFd OpenTerminal(const std::string& path, int& error);

// Takes the device for this descriptor alone: an advisory flock, refused (EBUSY) when
// another descriptor holds it or has put the device in exclusive mode. Returns 0 or an errno.
int LockTerminal(int fd);

}  // namespace tamrin::serial
