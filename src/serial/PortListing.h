#pragma once

#include <string>
#include <vector>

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

// Appends the serial ports that can be opened exclusively at this moment, each by the name
// that opening takes verbatim: /dev/ttyS<n> with hardware behind it, /dev/ttyUSB<n>,
// /dev/ttyACM<n>, /dev/ttyAMA<n>, /dev/rfcomm<n>, each family in ascending n; then the
// terminals in the operator's virtual-port directory, by name. On Windows: "COM1" to "COM9",
// then "\\.\COM10" to "\\.\COM256". Never clears the list; without a list it does nothing.
// Probing changes no line setting and writes nothing; the ports refused by another
// program's flock alone are tried once more, all together after one short wait.
void EnumComPorts(std::vector<std::string>* list, const SerialHost& host);

// True when the device could be opened exclusively right now.
bool PortAvailable(const std::string& path, const SerialHost& host);

// The folder whose changes may mean that the port at path is back ("/dev" for
// "/dev/ttyUSB0"), or an empty string where the system has no such folder (COM names).
std::string FolderOfPort(const std::string& path);

// Whether a device may be at path now, so that an open is worth trying: a character device
// is there, or, where names cannot be looked at without opening them, always.
bool PortMayBeThere(const std::string& path);

}  // namespace tamrin::serial
