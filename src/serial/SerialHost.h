#pragma once

#include <string>

namespace tamrin::serial {

// Where this machine keeps what the port component looks at. Tests point every path at a
// temporary directory, so that they never touch the machine's own serial devices. Windows
// names its COM ports itself and uses none of these.
struct SerialHost {
  std::string deviceDir = "/dev";
  std::string sysTtyDir = "/sys/class/tty";
  // The operator's private directory of virtual ports, such as the virtual chip's.
  std::string virtualPortDir;
  // UUCP lock files, shared with other serial programs.
  std::string lockDir = "/var/lock";

  static SerialHost System();
};

// "/tmp/tamrin-<uid>" for the user running the console; none on Windows.
std::string VirtualPortDirectory();

}  // namespace tamrin::serial
