#pragma once

#include <QCheckBox>
#include <QRect>
#include <functional>

#include "widgets/HandlerBoundary.h"

namespace tamrin::widgets {

// A check box whose click handler runs on every change of its checked state, whether the
// operator or the code changes it, and never when code assigns the state it already has.
class CheckBox final : public QCheckBox {
 public:
  CheckBox(QWidget* parent, HandlerBoundary& boundary, const QRect& geometry);

  void SetOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
  bool Checked() const { return isChecked(); }
  // Runs the click handler at once, before returning, when the state changes. An error it
  // raises goes on to the caller, as from any handler the caller runs itself.
  void SetChecked(bool checked);
  // Shows the state the window's model already has, without running the click handler.
  void ShowChecked(bool checked);

 protected:
  // Disabled while it has the focus (as the form does during its own handlers), the control
  // leaves the window with no focused control, as the operator's toolkit always did: passed
  // on, the focus would wake the next control's enter handler in the middle of this one.
  bool focusNextPrevChild(bool next) override;

 private:
  HandlerBoundary& boundary_;
  std::function<void()> onClick_;
};

}  // namespace tamrin::widgets
