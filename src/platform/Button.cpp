#include "platform/Button.h"

namespace tamrin::platform {

Button::Button(QWidget* parent, HandlerBoundary& boundary, const QRect& geometry,
               std::string_view caption, const QFont& font)
    : QPushButton(parent), boundary_(boundary) {
  setGeometry(geometry);
  setFont(font);
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  SetCaption(caption);
  connect(this, &QPushButton::clicked, [this] {
    if (onClick_) boundary_.Run(onClick_);
  });
}

void Button::SetCaption(std::string_view caption) {
  setText(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

bool Button::focusNextPrevChild(bool next) {
  return isEnabled() && QPushButton::focusNextPrevChild(next);
}

}  // namespace tamrin::platform
