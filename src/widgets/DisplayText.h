#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>
#include <string_view>

#include "device/LineList.h"

namespace tamrin::widgets {

// The chip's bytes as the operator sees them, always as plain text: control bytes as their
// visible control pictures (U+2400 + byte, DEL as U+2421), bytes 160 to 255 as Latin-1,
// 128 to 159 as Windows-1252 (its five gaps as the spare control pictures U+2422..U+2426):
// each byte as a glyph of its own, and no two bytes alike.
// Byte 0 and CR never reach a line; they are shown as pictures too should they appear.
QString DisplayText(std::string_view bytes);
// A tooltip showing text as it stands, never as markup, on one line where Qt allows.
QString NoWrapTip(const QString& text);

// The bytes a shown text stands for: every character that DisplayText gives maps back to
// its byte; any other character, typed by the operator, becomes "?".
std::string BytesOf(const QString& text);

// Lines [from, end) of a list, as the screen shows them.
QStringList DisplayLines(const device::LineList& lines, std::size_t from);

}  // namespace tamrin::widgets
