#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace tamrin::widgets {

// A one-pixel edge around a rectangle: light on top and left and dark below and right
// looks raised, the other way round sunken.
inline void DrawBevel(QPainter& painter, const QRect& edge, const QColor& topLeft,
                      const QColor& bottomRight) {
  painter.setPen(topLeft);
  painter.drawLine(edge.topLeft(), edge.topRight());
  painter.drawLine(edge.topLeft(), edge.bottomLeft());
  painter.setPen(bottomRight);
  painter.drawLine(edge.bottomLeft(), edge.bottomRight());
  painter.drawLine(edge.topRight(), edge.bottomRight());
}

}  // namespace tamrin::widgets
