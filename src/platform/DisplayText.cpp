#include "platform/DisplayText.h"

#include <array>

namespace tamrin::platform {

namespace {

constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;

// Latin-1 leaves 0x80 to 0x9F without a glyph. They are shown as Windows-1252 shows them,
// as a Windows terminal would; the five bytes it leaves unassigned get the five spare
// symbols of the control pictures block (blank, open box, newline, delete and substitute
// form two), so that each byte looks like no other.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20ac, 0x2422, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x2423, 0x017d, 0x2424, 0x2425, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x2426, 0x017e, 0x0178};

constexpr std::array<char16_t, 256> MakeDisplayTable() {
  std::array<char16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 0x20) {
      table[byte] = static_cast<char16_t>(kControlPictures + byte);
    } else if (byte == 0x7f) {
      table[byte] = kDeletePicture;
    } else if (byte >= 0x80 && byte < 0xa0) {
      table[byte] = kHighControls[static_cast<std::size_t>(byte - 0x80)];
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
