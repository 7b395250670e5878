#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tamrin::widgets {

// Where a window of this size goes when it should open at `wanted`: there, unless part of it
// would lie outside the available area; then moved just enough to be wholly inside it, or
// to the area's top-left corner when it is larger than the area.
QPoint PlaceWithin(QPoint wanted, QSize size, const QRect& available);

// The available area of the screen that holds `point` (the primary screen when none does).
QRect AvailableAreaAt(QPoint point);

}  // namespace tamrin::widgets
