#include "platform/LinePane.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

#include "platform/DisplayText.h"

namespace tamrin::platform {

namespace {
constexpr int kMargin = 4;
}  // namespace

LinePane::LinePane(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font)
    : QWidget(parent), PaneLines(pacer) {
  setGeometry(geometry);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect LinePane::TextArea() const {
  return rect().adjusted(kMargin, kMargin - 1, -kMargin, -kMargin);
}

std::unique_ptr<QTextLayout> LinePane::LayOut(std::string_view line) const {
  auto layout = std::make_unique<QTextLayout>(DisplayText(line), font());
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

qreal LinePane::HeightOf(std::size_t first, std::size_t last) const {
  qreal height = 0;
  for (std::size_t i = first; i < last; ++i)
    height += layouts_[i]->boundingRect().height();
  return height;
}

void LinePane::Refresh() {
  ++refreshes_;
  const std::size_t from = WasCleared() ? 0 : std::min(FirstChanged(), layouts_.size());
  const qreal heightBefore = HeightOf(0, layouts_.size());
  layouts_.resize(from);
  for (std::size_t i = from; i < Count(); ++i)
    layouts_.push_back(LayOut(Line(i)));
  Shown();
  const QRect area = TextArea();
  if (std::max(heightBefore, HeightOf(0, layouts_.size())) > area.height()) {
    update();  // the lines scroll: all of them move
    return;
  }
  // Lines above the first changed one stay where they are; a pixel more for rounding.
  const int top = area.top() + static_cast<int>(HeightOf(0, from)) - 1;
  update(QRect(area.left(), top, area.width(), area.bottom() - top + 1));
}

void LinePane::resizeEvent(QResizeEvent*) {
  for (std::size_t i = 0; i < layouts_.size(); ++i)
    layouts_[i] = LayOut(Line(i));
}

QString LinePane::ShownText() const {
  QStringList paragraphs;
  for (const auto& layout : layouts_)
    paragraphs << layout->text();
  return paragraphs.join('\n');
}

void LinePane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  painter.fillRect(dirty, palette().base());
  // A sunken one-pixel frame, as the other panes have.
  const QRect edge = rect().adjusted(0, 0, -1, -1);
  painter.setPen(palette().dark().color());
  painter.drawLine(edge.topLeft(), edge.topRight());
  painter.drawLine(edge.topLeft(), edge.bottomLeft());
  painter.setPen(palette().midlight().color());
  painter.drawLine(edge.bottomLeft(), edge.bottomRight());
  painter.drawLine(edge.topRight(), edge.bottomRight());

  const QRect area = TextArea();
  const qreal total = HeightOf(0, layouts_.size());
  // Newest line in view: when the lines are taller than the pane, the oldest scroll away.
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
