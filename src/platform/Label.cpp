#include "platform/Label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextCharFormat>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <optional>

#include "platform/DisplayText.h"

namespace tamrin::platform {

namespace {

// The caption as drawn: "&&" shows one "&", a single "&" underlines the next character and
// is not shown itself.
struct Mnemonics {
  QString text;
  QList<QTextLayout::FormatRange> underlines;
};

Mnemonics WithoutMnemonics(const QString& caption) {
  Mnemonics result;
  result.text.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QChar('&')) {
      if (++i == caption.size()) break;
      if (caption[i] != QChar('&')) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        result.underlines.append({static_cast<int>(result.text.size()), 1, underline});
      }
    }
    result.text.append(caption[i]);
  }
  return result;
}

// The part of the label that a new row of glyphs changes: the columns from the first
// character that differs (less how far a glyph may reach left of its place) to the right
// edge, and the rows where the glyphs from there on, old and new, may leave ink.
QRect ChangedPart(const QString& before, const QGlyphRun& beforeRow, const QString& after,
                  const QGlyphRun& afterRow, const GlyphRowSetter& rows, const QRect& all) {
  const auto differ = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
  const qsizetype same = differ.first - before.begin();
  qreal top = std::numeric_limits<qreal>::max();
  qreal bottom = std::numeric_limits<qreal>::lowest();
  for (const QString* text : {&before, &after}) {
    for (qsizetype i = same; i < text->size(); ++i) {
      const QRectF ink = rows.Ink(text->at(i));
      if (ink.isEmpty()) continue;
      top = std::min(top, ink.top());
      bottom = std::max(bottom, ink.bottom());
    }
  }
  if (top > bottom) return {};  // nothing but blanks changed
  const QList<QPointF> places = same < after.size() ? afterRow.positions() : beforeRow.positions();
  // A pixel or two more each way for antialiasing and hinting.
  constexpr int kMargin = 2;
  const QRect part(QPoint(qFloor(places[same].x() - rows.LeftReach()) - kMargin,
                          qFloor(rows.Ascent() + top) - kMargin),
                   QPoint(all.right(), qCeil(rows.Ascent() + bottom) + kMargin));
  return part.intersected(all);
}

}  // namespace

Label::Label(QWidget* parent, RefreshPacer& pacer, QPoint topLeft, std::string_view caption,
             const QFont& font, const QColor& color)
    : QWidget(parent), Refreshable(pacer), caption_(caption), color_(color), rows_(font) {
  setFont(font);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  move(topLeft);
  layout_.setCacheEnabled(true);  // paints draw the shaped caption as it stands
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
  const Mnemonics drawn = WithoutMnemonics(shown_);
  std::optional<GlyphRow> row;
  if (drawn.underlines.isEmpty()) row = rows_.Set(drawn.text, std::numeric_limits<qreal>::max());
  const bool rowBefore = !laidOut_;
  const QGlyphRun before = row_;
  const QString beforeText = rowText_;
  laidOut_ = !row;
  const qreal width = row ? row->width : LayOutUnderlined(drawn.text, drawn.underlines);
  if (row) {
    row_ = std::move(row->glyphs);
    rowText_ = drawn.text;
  }
  const QSize size(qCeil(width), QFontMetrics(font()).height());
  if (size != this->size()) {
    resize(size);
    update();
  } else if (row && rowBefore) {
    // A new value mostly changes its last digits: only they are drawn again, which also
    // spares the label below, whose top this one overlaps.
    update(ChangedPart(beforeText, before, rowText_, row_, rows_, rect()));
  } else {
    update();
  }
}

qreal Label::LayOutUnderlined(const QString& text,
                              const QList<QTextLayout::FormatRange>& underlines) {
  layout_.setText(text);
  layout_.setFont(font());
  layout_.setFormats(underlines);
  layout_.beginLayout();
  QTextLine line = layout_.createLine();
  if (line.isValid()) line.setPosition(QPointF(0, 0));
  layout_.endLayout();
  return line.isValid() ? line.naturalTextWidth() : 0;
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  if (laidOut_) {
    layout_.draw(&painter, QPointF(0, 0));
  } else {
    painter.drawGlyphRun(QPointF(0, rows_.Ascent()), row_);
  }
}

}  // namespace tamrin::platform
