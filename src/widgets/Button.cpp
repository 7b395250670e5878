#include "widgets/Button.h"

#include <QPainter>
#include <QPixmap>

namespace tamrin::widgets {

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

QIcon RecordingDot() {
  constexpr int kSize = 12;
  QPixmap dot(kSize, kSize);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 0, 0));
  painter.drawEllipse(1, 1, kSize - 2, kSize - 2);
  return QIcon(dot);
}

}  // namespace tamrin::widgets
