#include "widgets/Label.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>
#include <QTextCharFormat>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <optional>

#include "widgets/Accessible.h"
#include "widgets/DisplayText.h"

namespace tamrin::widgets {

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
// edge.
QRect ChangedColumns(const QString& before, const QGlyphRun& beforeRow, const QString& after,
                     const QGlyphRun& afterRow, const GlyphRowSetter& rows, const QRect& all) {
  const auto differ = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
  const qsizetype same = differ.first - before.begin();
  if (same == before.size() && same == after.size()) return {};
  const QList<QPointF> places = same < after.size() ? afterRow.positions() : beforeRow.positions();
  // A pixel or two more for antialiasing and hinting.
  constexpr int kMargin = 2;
  const int left = qFloor(places[same].x() - rows.LeftReach()) - kMargin;
  return QRect(QPoint(left, all.top()), all.bottomRight()).intersected(all);
}

}  // namespace

Label::Label(QWidget* parent, QPoint topLeft, std::string_view caption, const QFont& font,
             const QColor& color)
    : QWidget(parent),
      caption_(caption),
      color_(color),
      rows_(font),
      height_(QFontMetrics(font).height()) {
  setFont(font);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  move(topLeft);
  layout_.setCacheEnabled(true);  // paints draw the shaped caption as it stands
  InstallAccessibility();
  Show();
}

void Label::SetCaption(std::string_view caption) {
  if (caption == caption_) return;
  caption_.assign(caption);
  Show();
}

void Label::SetCaption(std::string_view prefix, std::string_view value) {
  std::string caption(prefix);
  caption.append(value);
  SetCaption(caption);
}

void Label::SetTip(const QString& text) {
  setAttribute(Qt::WA_TransparentForMouseEvents, text.isEmpty());
  setToolTip(text.isEmpty() ? QString() : NoWrapTip(text));
}

void Label::SetSpokenName(const QString& name, Spoken spoken) {
  spokenName_ = name;
  spoken_ = spoken;
  setAccessibleName(name);
}

QString Label::SpokenValue() const {
  QString caption = WithoutMnemonics(shown_).text;
  if (spoken_ == Spoken::kCaption) return caption;
  const qsizetype equals = caption.indexOf(QChar('='));
  return (equals < 0 ? caption : caption.mid(equals + 1)).trimmed();
}

QString Label::SpokenText() const {
  QString value = SpokenValue();
  if (spokenName_.isEmpty()) return value;
  return value.isEmpty() ? spokenName_ : spokenName_ + QChar(' ') + value;
}

void Label::Announce() {
  // The name holds the value, so that a reader's cached name stays true; the value change is
  // what it tells.
  QAccessibleEvent named(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  QAccessibleValueChangeEvent changed(this, SpokenValue());
  QAccessible::updateAccessibility(&changed);
}

void Label::SetMostWidth(int width) {
  mostWidth_ = width;
  Show();
}

void Label::Show() {
  shown_ = DisplayText(caption_);
  const Mnemonics drawn = WithoutMnemonics(shown_);
  std::optional<GlyphRow> row;
  if (drawn.underlines.isEmpty()) row = rows_.Set(drawn.text, std::numeric_limits<qreal>::max());
  if (row && row->width > mostWidth_) row.reset();  // too wide: laid out in a smaller font
  const bool rowBefore = !laidOut_;
  const QGlyphRun before = row_;
  const QString beforeText = rowText_;
  laidOut_ = !row;
  const qreal width = row ? row->width : LayOut(drawn.text, drawn.underlines);
  if (row) {
    row_ = std::move(row->glyphs);
    rowText_ = drawn.text;
  }
  const QSize size(qCeil(width), height_);
  if (size != this->size()) {
    resize(size);
    update();
  } else if (row && rowBefore) {
    // A new value mostly changes its last digits: only they are drawn again.
    update(ChangedColumns(beforeText, before, rowText_, row_, rows_, rect()));
  } else {
    update();
  }
  if (QAccessible::isActive()) Announce();
}

qreal Label::LayOut(const QString& text, const QList<QTextLayout::FormatRange>& underlines) {
  QFont shrunk = font();
  qreal width = LayOutIn(shrunk, text, underlines);
  // From the size the width suggests, down a pixel at a time: glyph widths are hinted.
  int pixels = font().pixelSize();
  while (width > mostWidth_ && pixels > 1) {
    pixels = std::min(pixels - 1, static_cast<int>(pixels * mostWidth_ / width));
    shrunk.setPixelSize(std::max(pixels, 1));
    width = LayOutIn(shrunk, text, underlines);
  }
  layoutTop_ = QFontMetricsF(font()).ascent() - QFontMetricsF(shrunk).ascent();
  return std::min<qreal>(width, mostWidth_);
}

qreal Label::LayOutIn(const QFont& font, const QString& text,
                      const QList<QTextLayout::FormatRange>& underlines) {
  layout_.setText(text);
  layout_.setFont(font);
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
    layout_.draw(&painter, QPointF(0, layoutTop_));
  } else {
    painter.drawGlyphRun(QPointF(0, rows_.Ascent()), row_);
  }
}

}  // namespace tamrin::widgets
