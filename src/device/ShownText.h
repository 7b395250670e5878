#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tamrin::device {

namespace shown {

inline constexpr char16_t kControlPictures = 0x2400;
inline constexpr char16_t kDeletePicture = 0x2421;

// Latin-1 leaves 0x80 to 0x9F without a glyph. They are shown as Windows-1252 shows them,
// as a Windows terminal would; the five bytes it leaves unassigned get the five spare
// symbols of the control pictures block (blank, open box, newline, delete and substitute
// form two), so that each byte looks like no other.
inline constexpr std::array<char16_t, 32> kHighControls = {
    0x20ac, 0x2422, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x2423, 0x017d, 0x2424, 0x2425, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x2426, 0x017e, 0x0178};

// Two Latin-1 bytes draw as a blank and as nothing: the no-break space as the open box that
// marks a blank (U+237D), the soft hyphen as a hyphen with a diaeresis (U+2E1A).
inline constexpr char16_t kNoBreakSpacePicture = 0x237d;
inline constexpr char16_t kSoftHyphenPicture = 0x2e1a;

constexpr std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 0x20) {
      table[byte] = static_cast<char16_t>(kControlPictures + byte);
    } else if (byte == 0x7f) {
      table[byte] = kDeletePicture;
    } else if (byte >= 0x80 && byte < 0xa0) {
      table[byte] = kHighControls[static_cast<std::size_t>(byte - 0x80)];
    } else if (byte == 0xa0) {
      table[byte] = kNoBreakSpacePicture;
    } else if (byte == 0xad) {
      table[byte] = kSoftHyphenPicture;
    } else {
      table[byte] = static_cast<char16_t>(byte);
    }
  }
  return table;
}

inline constexpr std::array<char16_t, 256> kTable = MakeTable();

}  // namespace shown

// How each byte from the chip is shown, always as plain text: control bytes as their visible
// control pictures (U+2400 + byte, DEL as U+2421), bytes 160 to 255 as Latin-1, 128 to 159
// as Windows-1252, its five gaps as the spare control pictures U+2422..U+2426, the no-break
// space and the soft hyphen as U+237D and U+2E1A. Each byte is a character of its own and no
// two bytes look alike.
constexpr char16_t ShownChar(unsigned char byte) {
  return shown::kTable[byte];
}

// The byte a shown character stands for, or "?" for a character no byte is shown as.
char ByteOfShown(char16_t character);

// The bytes as shown, in UTF-8: what the files of a recording hold.
std::string ShownUtf8(std::string_view bytes);

}  // namespace tamrin::device
