#include "widgets/GlyphRow.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace tamrin::widgets {

namespace {

// Characters that a layout draws as their own glyph at its own advance: the printable
// Latin-1 range, without the controls and the soft hyphen, which a layout hides.
bool SetAsItsOwnGlyph(char16_t code) {
  constexpr char16_t kSoftHyphen = 0xad;
  if (code < 0x20 || (code >= 0x7f && code < 0xa0)) return false;
  return code != kSoftHyphen;
}

}  // namespace

GlyphRowSetter::GlyphRowSetter(const QFont& font) : font_(QRawFont::fromFont(font)) {
  if (!font_.isValid()) return;
  ascent_ = font_.ascent();
  rowHeight_ = std::ceil(font_.ascent() + font_.descent());
  QString codes;
  for (std::size_t code = 0; code < latin_.size(); ++code)
    codes.append(QChar(static_cast<char16_t>(code)));
  const QList<quint32> indexes = font_.glyphIndexesForString(codes);
  if (indexes.size() != codes.size()) return;
  const QList<QPointF> advances = font_.advancesForGlyphIndexes(indexes);
  for (qsizetype code = 0; code < codes.size(); ++code) {
    if (!SetAsItsOwnGlyph(codes[code].unicode()) || indexes[code] == 0) continue;
    const qreal advance = advances[code].x();
    const QRectF bounds = font_.boundingRect(indexes[code]);
    const qreal overhang = std::max<qreal>(0, bounds.right() - advance);
    latin_[static_cast<std::size_t>(code)] = {indexes[code], advance, overhang};
    overhang_ = std::max(overhang_, overhang);
    leftReach_ = std::max(leftReach_, -bounds.left());
  }
}

std::optional<GlyphRow> GlyphRowSetter::Set(const QString& text, qreal width) const {
  if (!font_.isValid()) return std::nullopt;
  QList<quint32> indexes(text.size());
  QList<QPointF> positions(text.size());
  qreal x = 0;
  qreal lastOverhang = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t code = text[i].unicode();
    if (code >= latin_.size() || latin_[code].index == 0) return std::nullopt;
    indexes[i] = latin_[code].index;
    positions[i] = QPointF(x, 0);
    x += latin_[code].advance;
    lastOverhang = latin_[code].overhang;
  }
  if (x + overhang_ >= width) return std::nullopt;
  GlyphRow row{{}, x + lastOverhang};
  row.glyphs.setRawFont(font_);
  row.glyphs.setGlyphIndexes(indexes);
  row.glyphs.setPositions(positions);
  return row;
}

}  // namespace tamrin::widgets
