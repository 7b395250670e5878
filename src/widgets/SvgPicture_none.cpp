#include "widgets/SvgPicture.h"

namespace tamrin::widgets {

// Without Qt Svg, pictures are PNG only.
bool SvgPictures() {
  return false;
}

void RenderSvg(QWidget&, QIODevice&, const QString&) {}

}  // namespace tamrin::widgets
