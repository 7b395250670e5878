#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tamrin::report {

// The chip's own analysis lines, in the order the report shows them. The chip's protocol
// gives them no unit.
inline constexpr std::array<std::string_view, 7> kChipFigureKeys = {"HR", "SD", "TP", "VL",
                                                                    "LF", "HF", "WL"};

// The last value of each key as the chip sent it, nothing for a key it did not send.
using ChipFigures = std::array<std::optional<std::string>, kChipFigureKeys.size()>;

// Takes a report line's value as the last of its key, when the key is one of the chip's
// figures.
void NoteChipFigure(ChipFigures& figures, std::string_view key, std::string_view value);

}  // namespace tamrin::report
