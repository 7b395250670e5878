#include "serial/DeviceNode.h"

namespace tamrin::serial {

// COM names live in the object manager, not in a folder that could be watched.
std::string FolderOfPort(const std::string&) {
  return {};
}

// Only an open tells whether a COM name leads to a device.
bool PortMayBeThere(const std::string&) {
  return true;
}

}  // namespace tamrin::serial
