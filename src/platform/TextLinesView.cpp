#include "platform/TextLinesView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace tamrin::platform {

TextLinesView::TextLinesView(QWidget* parent, bool framed, QMargins margins)
    : QWidget(parent), framed_(framed), margins_(margins) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect TextLinesView::TextArea() const {
  return rect().marginsRemoved(margins_);
}

std::unique_ptr<QTextLayout> TextLinesView::LayOut(const QString& paragraph) const {
  auto layout = std::make_unique<QTextLayout>(paragraph, font());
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
  return layout;
}

qreal TextLinesView::HeightOf(std::size_t first, std::size_t last) const {
  qreal height = 0;
  for (std::size_t i = first; i < last; ++i)
    height += layouts_[i]->boundingRect().height();
  return height;
}

void TextLinesView::Replace(std::size_t from, const QStringList& paragraphs) {
  from = std::min(from, layouts_.size());
  const qreal heightBefore = HeightOf(0, layouts_.size());
  layouts_.resize(from);
  for (const QString& paragraph : paragraphs)
    layouts_.push_back(LayOut(paragraph));
  const QRect area = TextArea();
  if (std::max(heightBefore, HeightOf(0, layouts_.size())) > area.height()) {
    update();  // the paragraphs scroll: all of them move
    return;
  }
  // Paragraphs above the first changed one stay where they are; a pixel more for rounding.
  const int top = area.top() + static_cast<int>(HeightOf(0, from)) - 1;
  update(QRect(area.left(), top, area.width(), area.bottom() - top + 1));
}

void TextLinesView::DropFront(std::size_t count) {
  count = std::min(count, layouts_.size());
  layouts_.erase(layouts_.begin(), layouts_.begin() + static_cast<std::ptrdiff_t>(count));
  update();
}

void TextLinesView::resizeEvent(QResizeEvent*) {
  for (auto& layout : layouts_)
    layout = LayOut(layout->text());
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
    const QRect edge = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().dark().color());
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(palette().midlight().color());
    painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    painter.drawLine(edge.topRight(), edge.bottomRight());
  }
  const QRect area = TextArea();
  const qreal total = HeightOf(0, layouts_.size());
  // Newest paragraph in view: when they are taller than the widget, the oldest scroll away.
  qreal y = area.top() + std::min<qreal>(0, area.height() - total);
  painter.setClipRect(area.intersected(dirty));
  painter.setPen(palette().text().color());
  for (const auto& layout : layouts_) {
    const qreal height = layout->boundingRect().height();
    if (y + height >= dirty.top() && y <= dirty.bottom() + 1)
      layout->draw(&painter, QPointF(area.left(), y));
    y += height;
  }
}

}  // namespace tamrin::platform
