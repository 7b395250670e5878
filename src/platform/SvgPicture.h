#pragma once

#include <QIODevice>
#include <QIcon>
#include <QString>
#include <QWidget>

namespace tamrin::platform {

// Whether this build draws pictures as SVG too: Qt Svg is not at hand everywhere (the
// Windows build saves PNG only).
bool SvgPictures();

// Draws widget, at its size, as an SVG drawing with title into device. Only when
// SvgPictures().
void RenderSvg(QWidget& widget, QIODevice& device, const QString& title);

// The window's icon: the package's SVG, built in; on Windows the .exe's own icon resource.
QIcon WindowIcon();

}  // namespace tamrin::platform
