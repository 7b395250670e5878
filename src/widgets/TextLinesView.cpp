#include "widgets/TextLinesView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "widgets/Bevel.h"

namespace tamrin::widgets {

namespace {
constexpr std::size_t kRecentLayouts = 16;
}  // namespace

TextLinesView::TextLinesView(QWidget* parent, bool framed, QMargins margins)
    : QWidget(parent), framed_(framed), margins_(margins), rows_(font()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect TextLinesView::TextArea() const {
  return rect().marginsRemoved(margins_);
}

TextLinesView::Paragraph TextLinesView::LayOut(const QString& text) {
  for (const Paragraph& recent : recent_) {
    if (recent.text == text) return recent;
  }
  const qreal width = TextArea().width();
  const std::optional<GlyphRow> row = rows_.Set(text, width);
  Paragraph paragraph =
      row ? Paragraph{text, row->glyphs, nullptr, rows_.RowHeight()} : Wrapped(text, width);
  Remember(paragraph);
  return paragraph;
}

TextLinesView::Paragraph TextLinesView::Wrapped(const QString& text, qreal width) const {
  auto layout = std::make_shared<QTextLayout>(text, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  qreal height = 0;
  layout->beginLayout();
  for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
    row.setLineWidth(width);
    row.setPosition(QPointF(0, height));
    height += row.height();
  }
  layout->endLayout();
  return {text, {}, std::move(layout), height};
}

void TextLinesView::Remember(const Paragraph& paragraph) {
  if (recent_.size() < kRecentLayouts) {
    recent_.push_back(paragraph);
  } else {
    recent_[nextRecent_] = paragraph;
    nextRecent_ = (nextRecent_ + 1) % kRecentLayouts;
  }
}

qreal TextLinesView::HeightOf(std::size_t first, std::size_t last) const {
  qreal height = 0;
  for (std::size_t i = first; i < last; ++i)
    height += paragraphs_[i].height;
  return height;
}

void TextLinesView::Replace(std::size_t from, const QStringList& texts) {
  from = std::min(from, paragraphs_.size());
  const QRect area = TextArea();
  const qreal totalBefore = HeightOf(0, paragraphs_.size());
  const qreal hiddenBefore = std::max<qreal>(0, totalBefore - area.height());
  paragraphs_.resize(from);
  for (const QString& text : texts)
    paragraphs_.push_back(LayOut(text));
  const qreal total = HeightOf(0, paragraphs_.size());
  const qreal hidden = std::max<qreal>(0, total - area.height());
  const int shift = static_cast<int>(hidden) - static_cast<int>(hiddenBefore);
  if (shift < 0 || hidden != std::floor(hidden)) {
    update();  // the paragraphs moved back down, or by part of a pixel: draw them all
    return;
  }
  // What stays moves up as the newest paragraphs push it; only the paragraphs from the
  // first changed one down to the end of the longer of old and new text are drawn again,
  // a pixel more each way for rounding. When that is all of them, nothing stays to move.
  const int top = area.top() + static_cast<int>(HeightOf(0, from) - hidden) - 1;
  if (shift > 0 && top > area.top()) scroll(0, -shift, area);
  const qreal shown = std::min<qreal>(std::max(totalBefore, total), area.height());
  const int bottom = area.top() + static_cast<int>(std::ceil(shown)) + 1;
  update(QRect(area.left(), top, area.width(), bottom - top + 1).intersected(area));
}

void TextLinesView::DropFront(std::size_t count) {
  count = std::min(count, paragraphs_.size());
  paragraphs_.erase(paragraphs_.begin(), paragraphs_.begin() + static_cast<std::ptrdiff_t>(count));
  update();
}

void TextLinesView::LayOutAgain() {
  recent_.clear();
  nextRecent_ = 0;
  for (Paragraph& paragraph : paragraphs_)
    paragraph = LayOut(paragraph.text);
  update();
}

void TextLinesView::resizeEvent(QResizeEvent*) {
  LayOutAgain();
}

void TextLinesView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    rows_ = GlyphRowSetter(font());
    LayOutAgain();
  }
  QWidget::changeEvent(event);
}

QString TextLinesView::ShownText() const {
  QStringList paragraphs;
  for (const Paragraph& paragraph : paragraphs_)
    paragraphs << paragraph.text;
  return paragraphs.join('\n');
}

void TextLinesView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  painter.fillRect(dirty, palette().base());
  // Repaints of new lines stay inside the edge, which then needs no drawing.
  if (framed_ && !rect().adjusted(1, 1, -1, -1).contains(dirty)) {
    DrawBevel(painter, rect().adjusted(0, 0, -1, -1), palette().dark().color(),
              palette().midlight().color());  // sunken
  }
  const QRect area = TextArea();
  const qreal total = HeightOf(0, paragraphs_.size());
  // Newest paragraph in view: when they are taller than the widget, the oldest scroll away.
  qreal y = area.top() + std::min<qreal>(0, area.height() - total);
  painter.setClipRect(area.intersected(dirty));
  painter.setPen(palette().text().color());
  for (const Paragraph& paragraph : paragraphs_) {
    if (y + paragraph.height >= dirty.top() && y <= dirty.bottom() + 1) {
      if (paragraph.layout) {
        paragraph.layout->draw(&painter, QPointF(area.left(), y));
      } else {
        painter.drawGlyphRun(QPointF(area.left(), y + rows_.Ascent()), paragraph.row);
      }
    }
    y += paragraph.height;
  }
}

}  // namespace tamrin::widgets
