#include <QPainter>
#include <QSvgGenerator>

#include "widgets/SvgPicture.h"

namespace tamrin::widgets {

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

}  // namespace tamrin::widgets
