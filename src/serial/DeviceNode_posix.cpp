#include <sys/stat.h>

#include "serial/DeviceNode.h"

namespace tamrin::serial {

std::string FolderOfPort(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool PortMayBeThere(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace tamrin::serial
