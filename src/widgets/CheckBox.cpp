#include "widgets/CheckBox.h"

#include <QSignalBlocker>

namespace tamrin::widgets {

CheckBox::CheckBox(QWidget* parent, HandlerBoundary& boundary, const QRect& geometry)
    : QCheckBox(parent), boundary_(boundary) {
  setGeometry(geometry);
  setFocusPolicy(Qt::StrongFocus);
  // Only the operator's changes arrive here; the code's own go through SetChecked.
  connect(this, &QCheckBox::toggled, [this] {
    if (onClick_) boundary_.Run(onClick_);
  });
}

void CheckBox::SetChecked(bool checked) {
  if (isChecked() == checked) return;
  {
    const QSignalBlocker quiet(this);
    setChecked(checked);
  }
  if (onClick_) onClick_();
}

void CheckBox::ShowChecked(bool checked) {
  const QSignalBlocker quiet(this);
  setChecked(checked);
}

bool CheckBox::focusNextPrevChild(bool next) {
  return isEnabled() && QCheckBox::focusNextPrevChild(next);
}

}  // namespace tamrin::widgets
