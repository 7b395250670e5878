#pragma once

#include <QIODevice>
#include <QString>
#include <QWidget>

namespace tamrin::widgets {

// Whether this build draws pictures as SVG too: only where Qt Svg was found (the Windows
// build saves PNG only).
bool SvgPictures();

// Draws widget, at its size, as an SVG drawing with title into device. Only when
// SvgPictures().
void RenderSvg(QWidget& widget, QIODevice& device, const QString& title);

}  // namespace tamrin::widgets
