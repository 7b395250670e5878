#pragma once

#include <QFont>
#include <QIcon>
#include <QPushButton>
#include <QRect>
#include <functional>
#include <string_view>

#include "widgets/HandlerBoundary.h"

namespace tamrin::widgets {

// A push button whose click handler runs through the handler boundary. Never the window's
// default button, so Enter does not press it.
class Button final : public QPushButton {
 public:
  Button(QWidget* parent, HandlerBoundary& boundary, const QRect& geometry,
         std::string_view caption, const QFont& font);

  void SetOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
  void SetCaption(std::string_view caption);
  QString Caption() const { return text(); }

 protected:
  // Disabled while it has the focus (as the form does during its own handlers), the control
  // leaves the window with no focused control, as the operator's toolkit always did: passed
  // on, the focus would wake the next control's enter handler in the middle of this one.
  bool focusNextPrevChild(bool next) override;

 private:
  HandlerBoundary& boundary_;
  std::function<void()> onClick_;
};

// The red dot of a button that records while pressed.
QIcon RecordingDot();

}  // namespace tamrin::widgets
