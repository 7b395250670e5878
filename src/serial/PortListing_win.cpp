#include <windows.h>

#include "serial/PortListing.h"
#include "win32/Text.h"
#include "win32/UniqueHandle.h"

namespace tamrin::serial {

namespace {

constexpr int kLastPortNumber = 256;

// "COM1" to "COM9", then "\\.\COM10" on: the device namespace that names above 9 need.
std::string PortName(int number) {
  return (number <= 9 ? "COM" : "\\\\.\\COM") + std::to_string(number);
}

}  // namespace

bool PortAvailable(const std::string& path, const SerialHost&) {
  const win32::UniqueHandle device(::CreateFileW(win32::Wide(path).c_str(),
                                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                 OPEN_EXISTING, 0, nullptr));
  if (!device.Valid()) return false;
  // A name whose device has gone can still open, as a handle that refuses every call.
  DCB state{};
  state.DCBlength = sizeof state;
  return ::GetCommState(device.Get(), &state) != 0;
}

void EnumComPorts(std::vector<std::string>* list, const SerialHost& host) {
  if (list == nullptr) return;
  for (int number = 1; number <= kLastPortNumber; ++number) {
    std::string name = PortName(number);
    if (PortAvailable(name, host)) list->push_back(std::move(name));
  }
}

// COM ports need no folders: the system names them, the exclusive open is their lock, and
// the virtual chip is a COM port of its own (a pseudo-terminal that Wine maps).
std::string VirtualPortDirectory() {
  return {};
}

SerialHost SerialHost::System() {
  return SerialHost{};
}

// COM names live in the object manager, not in a folder that could be watched.
std::string FolderOfPort(const std::string&) {
  return {};
}

// Only an open tells whether a COM name leads to a device.
bool PortMayBeThere(const std::string&) {
  return true;
}

}  // namespace tamrin::serial
