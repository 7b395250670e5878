#pragma once

#include <QGlyphRun>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "widgets/GlyphRow.h"

namespace tamrin::widgets {

// Paragraphs of text drawn by the widget itself: each laid out once when it changes, and
// a change redraws only from the first changed paragraph down while they all fit. Long
// paragraphs wrap; when they outgrow the widget the newest stay in view.
class TextLinesView : public QWidget {
 public:
  // With a frame, a sunken one-pixel edge as the other panes have; the text keeps the
  // margins inside.
  TextLinesView(QWidget* parent, bool framed, QMargins margins);

  std::size_t ParagraphCount() const { return paragraphs_.size(); }
  // Keeps paragraphs [0, from) and puts these after them.
  void Replace(std::size_t from, const QStringList& texts);
  // Forgets the oldest paragraphs.
  void DropFront(std::size_t count);
  // The paragraphs as the operator sees them, one per line.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // A short plain line is set as one row of glyphs, anything else laid out for this width.
  struct Paragraph {
    QString text;
    QGlyphRun row;
    std::shared_ptr<const QTextLayout> layout;  // none for a row of glyphs
    qreal height;
  };
  // Set for this width, or taken from the recent paragraphs with the same text: the chip
  // repeats a handful of lines over and over.
  Paragraph LayOut(const QString& text);
  Paragraph Wrapped(const QString& text, qreal width) const;
  void Remember(const Paragraph& paragraph);
  // After a new width or font, every paragraph (a new font also brings its glyph table).
  void LayOutAgain();
  QRect TextArea() const;
  // The height of paragraphs [first, last) as laid out.
  qreal HeightOf(std::size_t first, std::size_t last) const;

  bool framed_;
  QMargins margins_;
  GlyphRowSetter rows_;
  std::vector<Paragraph> paragraphs_;
  std::vector<Paragraph> recent_;
  std::size_t nextRecent_ = 0;
};

}  // namespace tamrin::widgets
