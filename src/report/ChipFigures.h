#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "report/ReportsCsv.h"

namespace tamrin::report {

// The chip's own analysis lines, in the order the report shows them. The chip's protocol
// gives them no unit.
inline constexpr std::array<std::string_view, 7> kChipFigureKeys = {"HR", "SD", "TP", "VL",
                                                                    "LF", "HF", "WL"};

// The last value of each key as the chip sent it, nothing for a key it did not send.
using ChipFigures = std::array<std::optional<std::string>, kChipFigureKeys.size()>;

// Of the rows from fromSeconds up to, not including, toSeconds.
ChipFigures LastChipFigures(std::span<const ReportRow> rows, double fromSeconds, double toSeconds);

}  // namespace tamrin::report
