#pragma once

#include <QTemporaryDir>
#include <string>

#include "serial/PortListing.h"

namespace tamrin::test {

// The machine as the console sees it: devices, sysfs, virtual ports and locks, all inside
// one temporary directory, so that no test lists or opens this machine's own serial ports.
class SerialHostFolder {
 public:
  SerialHostFolder();

  serial::SerialHost Host() const;
  // Publishes a device under the given name in the virtual-port directory.
  void PublishVirtualPort(const std::string& name, const std::string& target) const;
  // Removes it, as an unplugged adapter's device node goes: before its terminal closes, so
  // that nothing retries a link to a number the system may give another program's terminal.
  void UnpublishVirtualPort(const std::string& name) const;
  // The published name's path, as the console lists it.
  std::string VirtualPort(const std::string& name) const {
    return Host().virtualPortDir + "/" + name;
  }

 protected:
  QTemporaryDir root_;
};

}  // namespace tamrin::test
