#pragma once

#include <QIcon>

namespace tamrin::widgets {

// The window's icon: the package's SVG, built in; on Windows the .exe's own icon resource.
QIcon WindowIcon();

}  // namespace tamrin::widgets
