#include "FormFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>

#include "EventLoop.h"

namespace tamrin::test {

FormFixture::FormFixture() {
  LinkState = {};
  QDir(root_.path()).mkpath("dev");
  QDir(root_.path()).mkpath("sys");
  QDir(root_.path()).mkpath("lock");
  QDir(root_.path()).mkpath("ports");
  ::chmod(Host().virtualPortDir.c_str(), 0700);
}

FormFixture::~FormFixture() = default;

serial::SerialHost FormFixture::Host() const {
  const std::string base = root_.path().toStdString();
  serial::SerialHost host;
  host.deviceDir = base + "/dev";
  host.sysTtyDir = base + "/sys";
  host.virtualPortDir = base + "/ports";
  host.lockDir = base + "/lock";
  return host;
}

void FormFixture::PublishVirtualPort(const std::string& name, const std::string& target) const {
  UnpublishVirtualPort(name);
  const std::string link = Host().virtualPortDir + "/" + name;
  if (::symlink(target.c_str(), link.c_str()) != 0) ADD_FAILURE() << "symlink " << link;
}

void FormFixture::UnpublishVirtualPort(const std::string& name) const {
  ::unlink((Host().virtualPortDir + "/" + name).c_str());
}

bool FormFixture::ShowActive() {
  Form().show();
  QApplication::setActiveWindow(&Form());
  return PumpUntil([&] { return Form().isActiveWindow(); });
}

void FormFixture::MakeForm() {
  form_.reset();
  form_ = std::make_unique<TForm1>(errors_, Host());
}

}  // namespace tamrin::test
