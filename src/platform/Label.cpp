#include "platform/Label.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/DisplayText.h"

namespace tamrin::platform {

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
}  // namespace

Label::Label(QWidget* parent, RefreshPacer& pacer, QPoint topLeft, std::string_view caption,
             const QFont& font, const QColor& color)
    : QWidget(parent), Refreshable(pacer), caption_(caption), color_(color) {
  setFont(font);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  move(topLeft);
  Refresh();
}

void Label::SetCaption(std::string_view caption) {
  caption_.assign(caption);
  MarkDirty();
}

void Label::SetCaption(std::string_view prefix, std::string_view value) {
  caption_.assign(prefix);
  caption_.append(value);
  MarkDirty();
}

void Label::Refresh() {
  if (caption_ == shownCaption_ && !shown_.isNull()) return;
  shownCaption_ = caption_;
  shown_ = DisplayText(caption_);
  const QFontMetrics metrics(font());
  const QSize size = metrics.size(kTextFlags, shown_);
  resize(size.width(), metrics.height());
  update();
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  painter.drawText(rect(), kTextFlags, shown_);
}

}  // namespace tamrin::platform
