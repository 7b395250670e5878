#include "device/ShownText.h"

namespace tamrin::device {

namespace {

constexpr char kUnknownByte = '?';

void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

}  // namespace

char ByteOfShown(char16_t character) {
  if (character < 0x100 && ShownChar(static_cast<unsigned char>(character)) == character) {
    return static_cast<char>(character);
  }
  if (character >= shown::kControlPictures && character < shown::kControlPictures + 0x20) {
    return static_cast<char>(character - shown::kControlPictures);
  }
  if (character == shown::kDeletePicture) return '\x7f';
  if (character == shown::kNoBreakSpacePicture) return '\xa0';
  if (character == shown::kSoftHyphenPicture) return '\xad';
  for (std::size_t i = 0; i < shown::kHighControls.size(); ++i) {
    if (shown::kHighControls[i] == character) return static_cast<char>(0x80 + i);
  }
  return kUnknownByte;
}

std::string ShownUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes)
    AppendUtf8(out, ShownChar(static_cast<unsigned char>(byte)));
  return out;
}

}  // namespace tamrin::device
