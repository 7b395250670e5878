#include "platform/TextLinesView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/Bevel.h"

namespace tamrin::platform {

TextLinesView::TextLinesView(QWidget* parent, bool framed, QMargins margins)
    : QWidget(parent), framed_(framed), margins_(margins) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect TextLinesView::TextArea() const {
  return rect().marginsRemoved(margins_);
}

namespace {
constexpr std::size_t kRecentLayouts = 16;
}  // namespace

std::shared_ptr<const QTextLayout> TextLinesView::LayOut(const QString& paragraph) {
  for (const auto& recent : recent_) {
    if (recent->text() == paragraph) return recent;
  }
  auto layout = std::make_shared<QTextLayout>(paragraph, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  const qreal width = TextArea().width();
  qreal height = 0;
  layout->beginLayout();
  for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
    row.setLineWidth(width);
    row.setPosition(QPointF(0, height));
    height += row.height();
  }
  layout->endLayout();
  if (recent_.size() < kRecentLayouts) {
    recent_.push_back(layout);
  } else {
    recent_[nextRecent_] = layout;
    nextRecent_ = (nextRecent_ + 1) % kRecentLayouts;
  }
  return layout;
}

qreal TextLinesView::HeightOf(std::size_t first, std::size_t last) const {
  qreal height = 0;
  for (std::size_t i = first; i < last; ++i)
    height += heights_[i];
  return height;
}

void TextLinesView::Replace(std::size_t from, const QStringList& paragraphs) {
  from = std::min(from, layouts_.size());
  const QRect area = TextArea();
  const qreal hiddenBefore = std::max<qreal>(0, HeightOf(0, layouts_.size()) - area.height());
  layouts_.resize(from);
  heights_.resize(from);
  for (const QString& paragraph : paragraphs) {
    layouts_.push_back(LayOut(paragraph));
    heights_.push_back(layouts_.back()->boundingRect().height());
  }
  const qreal hidden = std::max<qreal>(0, HeightOf(0, layouts_.size()) - area.height());
  const int shift = static_cast<int>(hidden) - static_cast<int>(hiddenBefore);
  if (shift < 0 || hidden != std::floor(hidden)) {
    update();  // the paragraphs moved back down, or by part of a pixel: draw them all
    return;
  }
  // What stays moves up as the newest paragraphs push it; only the paragraphs from the
  // first changed one down are drawn again, a pixel more for rounding.
  if (shift > 0) scroll(0, -shift, area);
  const int top = area.top() + static_cast<int>(HeightOf(0, from) - hidden) - 1;
  update(QRect(area.left(), top, area.width(), area.bottom() - top + 1).intersected(area));
}

void TextLinesView::DropFront(std::size_t count) {
  count = std::min(count, layouts_.size());
  layouts_.erase(layouts_.begin(), layouts_.begin() + static_cast<std::ptrdiff_t>(count));
  heights_.erase(heights_.begin(), heights_.begin() + static_cast<std::ptrdiff_t>(count));
  update();
}

void TextLinesView::LayOutAgain() {
  recent_.clear();
  nextRecent_ = 0;
  for (std::size_t i = 0; i < layouts_.size(); ++i) {
    layouts_[i] = LayOut(layouts_[i]->text());
    heights_[i] = layouts_[i]->boundingRect().height();
  }
  update();
}

void TextLinesView::resizeEvent(QResizeEvent*) {
  LayOutAgain();
}

void TextLinesView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) LayOutAgain();
  QWidget::changeEvent(event);
}

QString TextLinesView::ShownText() const {
  QStringList paragraphs;
  for (const auto& layout : layouts_)
    paragraphs << layout->text();
  return paragraphs.join('\n');
}

void TextLinesView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  painter.fillRect(dirty, palette().base());
  if (framed_) {
    DrawBevel(painter, rect().adjusted(0, 0, -1, -1), palette().dark().color(),
              palette().midlight().color());  // sunken
  }
  const QRect area = TextArea();
  const qreal total = HeightOf(0, layouts_.size());
  // Newest paragraph in view: when they are taller than the widget, the oldest scroll away.
  qreal y = area.top() + std::min<qreal>(0, area.height() - total);
  painter.setClipRect(area.intersected(dirty));
  painter.setPen(palette().text().color());
  for (std::size_t i = 0; i < layouts_.size(); ++i) {
    if (y + heights_[i] >= dirty.top() && y <= dirty.bottom() + 1)
      layouts_[i]->draw(&painter, QPointF(area.left(), y));
    y += heights_[i];
  }
}

}  // namespace tamrin::platform
