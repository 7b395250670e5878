#include "widgets/Fonts.h"

#include <QStringList>

namespace tamrin::widgets {

namespace {

QFont Font(const QString& family, int pixelHeight, bool bold) {
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  // Letters at their own advances, with no kerning and no ligatures, as the window's
  // first platform drew them; Latin text then skips the shaping engine altogether.
  font.setKerning(false);
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

}  // namespace

// The window's own fonts lack the control pictures that the chip's control bytes are shown
// as; FreeSans has the whole block, so it comes right after them.
void RegisterFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("Arial"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("FreeSans"),
                              QStringLiteral("Sans Serif")});
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans"), QStringLiteral("Sans Serif")});
}

QFont ArialFont(int pixelHeight, bool bold) {
  return Font(QStringLiteral("Arial"), pixelHeight, bold);
}

QFont SansSerifFont(int pixelHeight) {
  return Font(QStringLiteral("MS Sans Serif"), pixelHeight, false);
}

}  // namespace tamrin::widgets
