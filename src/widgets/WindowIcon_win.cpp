#include <windows.h>

#include <QImage>
#include <QPixmap>

#include "widgets/WindowIcon.h"

namespace tamrin::widgets {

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

}  // namespace tamrin::widgets
