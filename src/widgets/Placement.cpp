#include "widgets/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tamrin::widgets {

namespace {

// One axis: the start that keeps [start, start + length) inside [low, high).
int PlaceOnAxis(int wanted, int length, int low, int high) {
  if (length > high - low) return low;
  return std::clamp(wanted, low, high - length);
}

}  // namespace

QPoint PlaceWithin(QPoint wanted, QSize size, const QRect& available) {
  return {
      PlaceOnAxis(wanted.x(), size.width(), available.left(), available.left() + available.width()),
      PlaceOnAxis(wanted.y(), size.height(), available.top(),
                  available.top() + available.height())};
}

QRect AvailableAreaAt(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace tamrin::widgets
