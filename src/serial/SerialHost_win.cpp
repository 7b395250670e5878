#include "serial/SerialHost.h"

namespace tamrin::serial {

// COM ports need no folders: the system names them, the exclusive open is their lock, and
// the virtual chip is a COM port of its own (a pseudo-terminal that Wine maps).
std::string VirtualPortDirectory() {
  return {};
}

SerialHost SerialHost::System() {
  return SerialHost{};
}

}  // namespace tamrin::serial
