#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <limits>

#include "widgets/Fonts.h"
#include "widgets/GlyphRow.h"
#include "widgets/Label.h"

namespace tamrin::test {
namespace {

using widgets::GlyphRowSetter;

constexpr qreal kRoom = std::numeric_limits<qreal>::max();

constexpr int kLeft = 3;

struct Drawn {
  QImage image;
  qreal height = 0;
  qreal width = 0;  // a row's: what it says holds its ink
};

// One past the rightmost column with ink in it.
int InkRight(const QImage& image) {
  for (int x = image.width() - 1; x >= 0; --x) {
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return x + 1;
    }
  }
  return 0;
}

Drawn ByLayout(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(kRoom);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  Drawn drawn{QImage(720, 64, QImage::Format_RGB32), line.height()};
  drawn.image.fill(Qt::white);
  QPainter painter(&drawn.image);
  painter.setPen(Qt::black);
  layout.draw(&painter, QPointF(kLeft, 2));
  return drawn;
}

Drawn ByRow(const GlyphRowSetter& setter, const QString& text) {
  const std::optional<widgets::GlyphRow> row = setter.Set(text, kRoom);
  Drawn drawn{QImage(720, 64, QImage::Format_RGB32), setter.RowHeight(), row ? row->width : -1};
  drawn.image.fill(Qt::white);
  if (!row) return drawn;
  QPainter painter(&drawn.image);
  painter.setPen(Qt::black);
  painter.drawGlyphRun(QPointF(kLeft, 2 + setter.Ascent()), row->glyphs);
  return drawn;
}

QStringList PlainLines() {
  QStringList lines = {
      "",         "HR=072",    "IHR=0845", "BU=W03S05G02",
      "INIT",     "AV To WL",  "fifl ffi", "Ta\u00efa \u00c5ngstr\u00f6m \u00bd\u00b0C",
      "a\u00a0b", "  spaced  "};
  // Every character a row may hold, between letters that overlap their neighbours.
  for (char16_t code = 0x20; code < 0x100; ++code) {
    if (code < 0x7f || (code >= 0xa0 && code != 0xad))
      lines << QString("AV%1fT%1").arg(QChar(code));
  }
  return lines;
}

// A row draws exactly what a one-line layout of the same text draws, at the same height,
// in each of the window's fonts, and its width holds all its ink.
TEST(GlyphRow, DrawsWhatALayoutDraws) {
  widgets::RegisterFontSubstitutes();
  const QFont fonts[] = {widgets::SansSerifFont(11), widgets::SansSerifFont(19),
                         widgets::ArialFont(48, false), widgets::ArialFont(32, true)};
  for (const QFont& font : fonts) {
    const GlyphRowSetter setter(font);
    for (const QString& text : PlainLines()) {
      ASSERT_TRUE(setter.Set(text, kRoom)) << text.toStdString();
      const Drawn expected = ByLayout(font, text);
      const Drawn drawn = ByRow(setter, text);
      EXPECT_EQ(drawn.height, expected.height) << text.toStdString();
      EXPECT_LE(InkRight(drawn.image), kLeft + std::ceil(drawn.width)) << text.toStdString();
      EXPECT_TRUE(drawn.image == expected.image)
          << font.pixelSize() << " px: " << text.toStdString();
    }
  }
}

// Text a row cannot show as a layout would is left to a layout: hidden or control
// characters, characters the font lacks or beyond Latin-1, and rows without room.
TEST(GlyphRow, LeavesToALayoutWhatNeedsOne) {
  widgets::RegisterFontSubstitutes();
  const GlyphRowSetter setter(widgets::SansSerifFont(11));
  const struct {
    QString text;
    qreal width;
  } cases[] = {
      {"soft\u00adhyphen", kRoom},
      {"tab\there", kRoom},
      {"c1\u0085control", kRoom},
      {"\u2400 picture", kRoom},
      {"caf\u0065\u0301", kRoom},
      {"\u05e9\u05dc\u05d5\u05dd", kRoom},
      {"HR=072", 20},
      {"HR=072", 0},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(setter.Set(c.text, c.width)) << c.text.toStdString();
  EXPECT_TRUE(setter.Set("HR=072", 200));
}

// A label draws its caption as text drawn with mnemonics would be, whether it is set as a
// row or laid out for an underline, and sizes itself to hold all of it.
TEST(GlyphRow, LabelDrawsItsCaptionAsMnemonicTextIsDrawn) {
  widgets::RegisterFontSubstitutes();
  QWidget parent;
  const QFont font = widgets::ArialFont(48, false);
  const QColor color(0, 128, 0);
  const struct {
    std::string caption;
    QString drawn;  // as given to drawText with mnemonics shown
  } cases[] = {
      {"HR= 72", "HR= 72"}, {"SD=0031", "SD=0031"},         {"", ""},
      {"a&&b", "a&&b"},     {"&Underlined", "&Underlined"}, {"x\x01y\xe9", "x\u2401y\u00e9"},
  };
  for (const auto& c : cases) {
    widgets::Label label(&parent, QPoint(0, 0), c.caption, font, color);
    QImage shown(480, 64, QImage::Format_RGB32);
    shown.fill(Qt::white);
    label.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      QPainter painter(&expected);
      painter.setFont(font);
      painter.setPen(color);
      painter.drawText(QRect(0, 0, 480, 64), Qt::TextShowMnemonic, c.drawn);
    }
    EXPECT_TRUE(shown.copy(label.rect()) == expected.copy(label.rect())) << c.caption;
    EXPECT_LE(InkRight(expected), label.width()) << c.caption;
  }
}

}  // namespace
}  // namespace tamrin::test
