#include "serial/PortListing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

#include "serial/PortLock.h"
#include "serial/Terminal.h"

namespace tamrin::serial {

namespace {

constexpr auto kProbeRetryDelay = std::chrono::milliseconds(10);

constexpr std::array<std::string_view, 5> kPortFamilies = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA",
                                                           "rfcomm"};

struct CloseDirectory {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, CloseDirectory> stream(::opendir(dir.c_str()));
  if (!stream) return names;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// The port number of "ttyUSB12" in the family "ttyUSB", or -1.
long PortNumber(std::string_view name, std::string_view family) {
  if (!name.starts_with(family) || name.size() == family.size()) return -1;
  const std::string_view digits = name.substr(family.size());
  long number = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return -1;
  return number;
}

// A 16550-style port whose type reads 0 has no hardware behind it.
bool HasUartHardware(const SerialHost& host, const std::string& name) {
  std::ifstream type(host.sysTtyDir + "/" + name + "/type");
  int value = -1;
  return !(type >> value) || value != 0;
}

// What one look at a port found.
enum class Probe : std::uint8_t { kFree, kFlocked, kRefused };

Probe ProbePort(const std::string& path, const SerialHost& host) {
  if (HeldByLockFile(host.lockDir, path)) return Probe::kRefused;
  const Result<posix::UniqueFd> fd = OpenTerminal(path);
  if (!fd) return Probe::kRefused;
  const Result<TerminalLock> locked = LockTerminal(fd->Get());
  if (!locked) return Probe::kRefused;
  return *locked == TerminalLock::Taken ? Probe::kFree : Probe::kFlocked;
}

// The candidates that can be opened exclusively, in their order. Another console listing its
// ports holds each for an instant: the ports refused by their lock alone are tried once more,
// all together after one short wait, so that many ports held elsewhere cost one wait only.
std::vector<std::string> FreePorts(const std::vector<std::string>& candidates,
                                   const SerialHost& host) {
  std::vector<Probe> found;
  found.reserve(candidates.size());
  for (const std::string& path : candidates)
    found.push_back(ProbePort(path, host));
  if (std::find(found.begin(), found.end(), Probe::kFlocked) != found.end()) {
    std::this_thread::sleep_for(kProbeRetryDelay);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (found[i] == Probe::kFlocked) found[i] = ProbePort(candidates[i], host);
    }
  }
  std::vector<std::string> free;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (found[i] == Probe::kFree) free.push_back(candidates[i]);
  }
  return free;
}

// The family's ports in ascending number, each to be probed.
void AppendFamily(std::vector<std::string>& list, const SerialHost& host,
                  const std::vector<std::string>& entries, std::string_view family) {
  std::vector<std::pair<long, const std::string*>> ports;
  for (const std::string& name : entries) {
    const long number = PortNumber(name, family);
    if (number >= 0) ports.emplace_back(number, &name);
  }
  std::sort(ports.begin(), ports.end());
  for (const auto& [number, name] : ports) {
    if (family == "ttyS" && !HasUartHardware(host, *name)) continue;
    list.push_back(host.deviceDir + "/" + *name);
  }
}

// Only a real directory of the operator's, closed to everybody else, may offer ports.
bool PrivateDirectory(const std::string& dir) {
  struct stat info = {};
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

// The terminals in the operator's virtual-port directory, by name, each to be probed.
void AppendVirtualPorts(std::vector<std::string>& list, const SerialHost& host) {
  if (host.virtualPortDir.empty() || !PrivateDirectory(host.virtualPortDir)) return;
  std::vector<std::string> names = DirectoryEntries(host.virtualPortDir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = host.virtualPortDir + "/" + name;
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) continue;
    list.push_back(std::move(path));
  }
}

}  // namespace

bool PortAvailable(const std::string& path, const SerialHost& host) {
  return !FreePorts({path}, host).empty();
}

void EnumComPorts(std::vector<std::string>* list, const SerialHost& host) {
  if (list == nullptr) return;
  const std::vector<std::string> entries = DirectoryEntries(host.deviceDir);
  std::vector<std::string> candidates;
  for (const std::string_view family : kPortFamilies)
    AppendFamily(candidates, host, entries, family);
  AppendVirtualPorts(candidates, host);
  const std::vector<std::string> free = FreePorts(candidates, host);
  list->insert(list->end(), free.begin(), free.end());
}

std::string VirtualPortDirectory() {
  return "/tmp/tamrin-" + std::to_string(::getuid());
}

SerialHost SerialHost::System() {
  SerialHost host;
  host.virtualPortDir = VirtualPortDirectory();
  return host;
}

std::string FolderOfPort(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool PortMayBeThere(const std::string& path) {
  struct stat info = {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace tamrin::serial
