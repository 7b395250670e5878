#include "SerialHostFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <system_error>

namespace tamrin::test {

SerialHostFolder::SerialHostFolder() {
  for (const char* folder : {"dev", "sys", "lock", "ports"})
    QDir(root_.path()).mkpath(folder);
  std::filesystem::permissions(Host().virtualPortDir, std::filesystem::perms::owner_all);
}

serial::SerialHost SerialHostFolder::Host() const {
  const std::string base = root_.path().toStdString();
  serial::SerialHost host;
  host.deviceDir = base + "/dev";
  host.sysTtyDir = base + "/sys";
  host.virtualPortDir = base + "/ports";
  host.lockDir = base + "/lock";
  return host;
}

void SerialHostFolder::PublishVirtualPort(const std::string& name,
                                          const std::string& target) const {
  UnpublishVirtualPort(name);
  const std::string link = VirtualPort(name);
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  if (error) ADD_FAILURE() << "symlink " << link << ": " << error.message();
}

void SerialHostFolder::UnpublishVirtualPort(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove(VirtualPort(name), ignored);
}

}  // namespace tamrin::test
