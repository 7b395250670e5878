#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

#include "widgets/GlyphRow.h"

namespace tamrin::widgets {

// A caption drawn on its parent's surface, beneath the controls made after it. It sizes
// itself to its text, growing right and down from its top-left corner. The text is never
// markup: "&" underlines the next character and "&&" shows one "&", nothing more.
class Label final : public QWidget {
 public:
  Label(QWidget* parent, QPoint topLeft, std::string_view caption, const QFont& font,
        const QColor& color);

  // Replaces the whole caption; a new one is laid out at once and painted with the next
  // paint, and only from its first changed glyph on.
  void SetCaption(std::string_view caption);
  void SetCaption(std::string_view prefix, std::string_view value);
  // The widest the label may be: a caption wider than this is drawn in a font just small
  // enough to fit, on the same baseline, and in its own font again once it fits.
  void SetMostWidth(int width);
  const std::string& Caption() const { return caption_; }
  // What the operator sees, once refreshed.
  const QString& ShownText() const { return shown_; }
  // A tooltip of plain text, never markup; a label with a tip takes the mouse where no
  // control lies over it. An empty text removes the tip.
  void SetTip(const QString& text);
  // What a screen reader hears of it: its name and the whole caption, or for a readout
  // ("HR= 67") its name and the value alone ("Mean heart rate 67"); without a name, the
  // caption. A new caption is told as a value change, only while a reader listens.
  enum class Spoken : std::uint8_t { kCaption, kValue };
  void SetSpokenName(const QString& name, Spoken spoken);
  QString SpokenText() const;
  QString SpokenValue() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Show();
  void Announce();
  // Lays the caption out with its underlines, in a smaller font when it is too wide;
  // returns its width.
  qreal LayOut(const QString& text, const QList<QTextLayout::FormatRange>& underlines);
  qreal LayOutIn(const QFont& font, const QString& text,
                 const QList<QTextLayout::FormatRange>& underlines);

  std::string caption_;
  QString shown_;
  QColor color_;
  // The caption set once per change, drawn as it stands by every paint: as a row of glyphs
  // when it can be, laid out when it has an underline or needs more.
  GlyphRowSetter rows_;
  // The font's line height, the label's own: set once, as the font is.
  const int height_;
  QGlyphRun row_;
  QString rowText_;
  QTextLayout layout_;
  qreal layoutTop_ = 0;  // a smaller font's top, below the label's own
  bool laidOut_ = false;
  int mostWidth_ = QWIDGETSIZE_MAX;
  QString spokenName_;
  Spoken spoken_ = Spoken::kCaption;
};

}  // namespace tamrin::widgets
