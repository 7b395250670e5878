#include "platform/DisplayText.h"

#include <array>

namespace tamrin::platform {

namespace {

constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;

constexpr std::array<char16_t, 256> MakeDisplayTable() {
  std::array<char16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 0x20) {
      table[byte] = static_cast<char16_t>(kControlPictures + byte);
    } else if (byte == 0x7f) {
      table[byte] = kDeletePicture;
    } else {
      table[byte] = static_cast<char16_t>(byte);
    }
  }
  return table;
}

constexpr std::array<char16_t, 256> kDisplayTable = MakeDisplayTable();

}  // namespace

QString DisplayText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes)
    *out++ = QChar(kDisplayTable[static_cast<unsigned char>(byte)]);
  return text;
}

}  // namespace tamrin::platform
