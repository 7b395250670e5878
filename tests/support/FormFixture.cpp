#include "FormFixture.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QWindow>
#include <filesystem>
#include <system_error>

#include "EventLoop.h"

namespace tamrin::test {

// Grabbed from the screen, not drawn again: what the partial repaints left.
QImage Shown(const QWidget& control) {
  const QWidget& window = *control.window();
  const QPoint at = control.mapTo(&window, QPoint(0, 0));
  return window.windowHandle()
      ->screen()
      ->grabWindow(window.winId(), at.x(), at.y(), control.width(), control.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

FormFixture::FormFixture() {
  QDir(root_.path()).mkpath("dev");
  QDir(root_.path()).mkpath("sys");
  QDir(root_.path()).mkpath("lock");
  QDir(root_.path()).mkpath("ports");
  std::filesystem::permissions(Host().virtualPortDir, std::filesystem::perms::owner_all);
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
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  if (error) ADD_FAILURE() << "symlink " << link << ": " << error.message();
}

void FormFixture::UnpublishVirtualPort(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove(Host().virtualPortDir + "/" + name, ignored);
}

bool FormFixture::ShowActive() {
  Form().show();
  Form().activateWindow();
  return PumpUntil([&] { return Form().isActiveWindow(); });
}

void FormFixture::MakeForm() {
  form_.reset();
  form_ = std::make_unique<TForm1>(errors_, Host());
}

}  // namespace tamrin::test
