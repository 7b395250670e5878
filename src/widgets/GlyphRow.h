#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <array>
#include <optional>

namespace tamrin::widgets {

// Rows of plain Latin text set straight from the font's glyphs and advances. This is what a
// text layout does for such text when the font asks for no shaping, kerning or ligatures,
// for a small part of its cost, and it draws the same pixels. Text that needs more (a
// character the font lacks, a control or format character, a character beyond Latin-1, a
// row wider than the room) is left to a QTextLayout.
struct GlyphRow {
  QGlyphRun glyphs;
  // From the start of the row to the right edge of its last glyph or its advance, whichever
  // is further: the natural width of a laid-out line.
  qreal width = 0;
};

class GlyphRowSetter {
 public:
  explicit GlyphRowSetter(const QFont& font);

  // The glyphs of text on one row, placed from the start of its baseline; nothing when the
  // text needs a layout or would not fit in width.
  std::optional<GlyphRow> Set(const QString& text, qreal width) const;
  // From the top of a row to its baseline.
  qreal Ascent() const { return ascent_; }
  // A row's height, as a laid-out line has it.
  qreal RowHeight() const { return rowHeight_; }
  // The furthest any glyph reaches left of where it is placed.
  qreal LeftReach() const { return leftReach_; }

 private:
  struct Glyph {
    quint32 index = 0;  // 0: not set here
    qreal advance = 0;
    qreal overhang = 0;  // how far the glyph reaches past its advance
  };

  QRawFont font_;
  std::array<Glyph, 256> latin_{};
  qreal ascent_ = 0;
  qreal rowHeight_ = 0;
  // The furthest any glyph reaches past its advance: a row is set here only with this much
  // room, so that a layout would not have broken it either.
  qreal overhang_ = 0;
  qreal leftReach_ = 0;
};

}  // namespace tamrin::widgets
