#pragma once

#include <QFont>

namespace tamrin::widgets {

// The families the window's layout names, at character heights in pixels. Where they are not
// installed, metric-compatible stand-ins take their place (Liberation Sans for Arial, the
// system sans for MS Sans Serif).
QFont ArialFont(int pixelHeight, bool bold = false);
QFont SansSerifFont(int pixelHeight);
// Registers the stand-ins once, before the first control is made.
void RegisterFontSubstitutes();

}  // namespace tamrin::widgets
