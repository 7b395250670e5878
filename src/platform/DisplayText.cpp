#include "platform/DisplayText.h"

#include <algorithm>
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

constexpr char kUnknownByte = '?';

char ByteOf(char16_t shown) {
  if (shown < 0x100 && kDisplayTable[shown] == shown) return static_cast<char>(shown);
  if (shown >= kControlPictures && shown < kControlPictures + 0x20) {
    return static_cast<char>(shown - kControlPictures);
  }
  if (shown == kDeletePicture) return '\x7f';
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == shown) return static_cast<char>(0x80 + i);
  }
  return kUnknownByte;
}

}  // namespace

QString DisplayText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes)
    *out++ = QChar(kDisplayTable[static_cast<unsigned char>(byte)]);
  return text;
}

std::string BytesOf(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar shown : text)
    bytes.push_back(ByteOf(shown.unicode()));
  return bytes;
}

QStringList DisplayLines(const device::LineList& lines, std::size_t from) {
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(lines.Count() - std::min(from, lines.Count())));
  for (std::size_t i = from; i < lines.Count(); ++i)
    shown << DisplayText(lines.Line(i));
  return shown;
}

}  // namespace tamrin::platform
