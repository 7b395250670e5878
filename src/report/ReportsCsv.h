#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Beat.h"
#include "report/ByteStream.h"
#include "report/ChipFigures.h"
#include "report/TrendEnvelope.h"
#include "result/Result.h"

namespace tamrin::report {

// The keys whose values the report draws as trends, the IHR lines' rate first.
inline constexpr std::array<std::string_view, 8> kTrendKeys = {"IHR", "HR", "SD", "TP",
                                                               "VL",  "LF", "HF", "WL"};

// What the report takes of reports.csv, read row by row: only the series it shows, so that
// a long recording holds its beats, each trend in bounded memory, and nothing of the rest.
struct ReportsTable {
  // Each IHR line with a rate, at the time it arrived, its interval 60000 / rate.
  std::vector<analysis::Beat> beats;
  int withoutRate = 0;  // IHR lines without a rate from 20 to 300 bpm
  std::array<TrendEnvelope, kTrendKeys.size()> trends;
  ChipFigures sessionFigures;
  // The chip's figures of each five-minute segment, by its number from the start.
  std::map<std::int64_t, ChipFigures> segmentFigures;
  std::optional<double> lastSeconds;  // the last row's time
  int damagedRows = 0;                // rows without the header's fields or with no time in seconds
  bool cutShort = false;
};

// The rows of reports.csv, its columns found by the header's names (seconds, key, value,
// line; others are let be), or why it is not the console's or holds more than the report
// can.
Result<ReportsTable> ReadReportsCsv(ByteStream& text);
Result<ReportsTable> ReadReportsCsv(std::string_view text);

// A field as it was before the writer put "'" before text a spreadsheet would run as a
// formula.
std::string WithoutFormulaGuard(std::string_view field);

// A trend's value as the chip sends it, nothing for a value no chip sends.
std::optional<double> TrendValue(std::string_view text);

}  // namespace tamrin::report
