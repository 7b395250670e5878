#include "platform/SvgPicture.h"

namespace tamrin::platform {

bool SvgPictures() {
  return false;
}

void RenderSvg(QWidget&, QIODevice&, const QString&) {}

QIcon WindowIcon() {
  return {};
}

}  // namespace tamrin::platform
