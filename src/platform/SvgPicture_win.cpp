#include <windows.h>

#include <QImage>
#include <QPixmap>

#include "platform/SvgPicture.h"

namespace tamrin::platform {

// Qt Svg is not at hand for Windows: pictures are PNG only.
bool SvgPictures() {
  return false;
}

void RenderSvg(QWidget&, QIODevice&, const QString&) {}

// The program's own icon resource, at each size it holds.
QIcon WindowIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 256}) {
    const auto handle = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, size, size, 0));
    if (handle == nullptr) continue;
    icon.addPixmap(QPixmap::fromImage(QImage::fromHICON(handle)));
    ::DestroyIcon(handle);
  }
  return icon;
}

}  // namespace tamrin::platform
