#pragma once

#include <string>

namespace tamrin::serial {

// The folder whose changes may mean that the port at path is back ("/dev" for
// "/dev/ttyUSB0"), or an empty string where the system has no such folder (COM names).
std::string FolderOfPort(const std::string& path);

// Whether a device may be at path now, so that an open is worth trying: a character device
// is there, or, where names cannot be looked at without opening them, always.
bool PortMayBeThere(const std::string& path);

}  // namespace tamrin::serial
