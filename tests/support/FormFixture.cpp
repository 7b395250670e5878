#include "FormFixture.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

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

FormFixture::FormFixture() = default;

FormFixture::~FormFixture() = default;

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
