#pragma once

#include <string>
#include <vector>

#include "serial/SerialHost.h"

namespace tamrin::serial {

// Appends the serial ports that can be opened exclusively at this moment, each by the name
// that opening takes verbatim: /dev/ttyS<n> with hardware behind it, /dev/ttyUSB<n>,
// /dev/ttyACM<n>, /dev/ttyAMA<n>, /dev/rfcomm<n>, each family in ascending n; then the
// terminals in the operator's virtual-port directory, by name. On Windows: "COM1" to "COM9",
// then "\\.\COM10" to "\\.\COM256". Never clears the list; without a list it does nothing.
// Probing changes no line setting and writes nothing.
void EnumComPorts(std::vector<std::string>* list, const SerialHost& host);

// True when the device could be opened exclusively right now.
bool PortAvailable(const std::string& path, const SerialHost& host);

}  // namespace tamrin::serial
