#include "widgets/WindowIcon.h"

namespace tamrin::widgets {

// Drawn by Qt Svg's icon engine, at whatever size the window manager asks for.
QIcon WindowIcon() {
  return QIcon(QStringLiteral(":/tamrin.svg"));
}

}  // namespace tamrin::widgets
