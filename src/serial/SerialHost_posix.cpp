#include "serial/SerialHost.h"

#include <unistd.h>

namespace tamrin::serial {

std::string VirtualPortDirectory() {
  return "/tmp/tamrin-" + std::to_string(::getuid());
}

SerialHost SerialHost::System() {
  SerialHost host;
  host.virtualPortDir = VirtualPortDirectory();
  return host;
}

}  // namespace tamrin::serial
