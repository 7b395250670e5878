#include <QPainter>
#include <QSvgGenerator>

#include "platform/SvgPicture.h"

namespace tamrin::platform {

bool SvgPictures() {
  return true;
}

void RenderSvg(QWidget& widget, QIODevice& device, const QString& title) {
  QSvgGenerator svg;
  svg.setOutputDevice(&device);
  svg.setSize(widget.size());
  svg.setViewBox(widget.rect());
  svg.setTitle(title);
  QPainter painter(&svg);
  widget.render(&painter);
  painter.end();
}

QIcon WindowIcon() {
  return QIcon(QStringLiteral(":/tamrin.svg"));
}

}  // namespace tamrin::platform
