#include "report/ReportsCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "analysis/Segments.h"
#include "record/ReportRows.h"
#include "report/Csv.h"

namespace tamrin::report {

namespace {

constexpr std::string_view kGuardedStarts = "=+-@\t\r";
constexpr std::array<std::string_view, 4> kColumns = {"seconds", "key", "value", "line"};
// A chip line is at most 4096 bytes; a longer field is damage.
constexpr std::size_t kMostFieldBytes = 8192;
// The chip's fields have a few digits; a larger value is a damaged line, not a trend.
constexpr double kLargestValue = 1e9;
// Beats held: some 30 days of a heart at 180 bpm, a few hundred MiB. The trends are
// bounded on their own.
constexpr std::size_t kMostBeats = 8'000'000;
// Past this the row's time is no time of a recording (some 30 years).
constexpr double kLatestSeconds = 1e9;

std::optional<double> SecondsOf(std::string_view field) {
  double seconds = 0;
  const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), seconds);
  if (failure != std::errc() || end != field.data() + field.size() || !std::isfinite(seconds) ||
      seconds < 0 || seconds > kLatestSeconds) {
    return std::nullopt;
  }
  return seconds;
}

std::size_t TrendIndex(std::string_view key) {
  return static_cast<std::size_t>(std::find(kTrendKeys.begin(), kTrendKeys.end(), key) -
                                  kTrendKeys.begin());
}

// Takes one row of the header's fields into the table: only what the report shows.
void TakeRow(ReportsTable& table, double seconds, const std::string& key, const std::string& value,
             const std::string& line) {
  table.lastSeconds = seconds;
  const std::size_t trend = TrendIndex(key);
  if (trend == kTrendKeys.size()) return;
  if (const std::optional<double> number = TrendValue(value))
    table.trends[trend].Add({seconds, *number});
  if (key == kTrendKeys[0]) {
    if (const std::optional<int> rr = record::RrMilliseconds(line)) {
      table.beats.push_back({static_cast<double>(*rr), seconds});
    } else {
      ++table.withoutRate;
    }
    return;
  }
  NoteChipFigure(table.sessionFigures, key, value);
  const auto segment = static_cast<std::int64_t>(std::floor(seconds / analysis::kSegmentSeconds));
  NoteChipFigure(table.segmentFigures[segment], key, value);
}

Result<std::array<std::size_t, kColumns.size()>> Columns(const std::vector<std::string>& header) {
  std::array<std::size_t, kColumns.size()> column{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    const auto found = std::find(header.begin(), header.end(), kColumns[c]);
    if (found == header.end()) {
      return Failure{"reports.csv is not the console's: its header has no \"" +
                     std::string(kColumns[c]) + "\" column"};
    }
    column[c] = static_cast<std::size_t>(found - header.begin());
  }
  return column;
}

}  // namespace

std::optional<double> TrendValue(std::string_view text) {
  double value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() ||
      !(std::abs(value) <= kLargestValue)) {
    return std::nullopt;
  }
  return value;
}

std::string WithoutFormulaGuard(std::string_view field) {
  if (field.size() >= 2 && field.front() == '\'' &&
      kGuardedStarts.find(field[1]) != std::string_view::npos) {
    field.remove_prefix(1);
  }
  return std::string(field);
}

Result<ReportsTable> ReadReportsCsv(ByteStream& text) {
  CsvReader csv(text, kMostFieldBytes);
  std::vector<std::string> header;
  bool overlong = false;
  if (!csv.Next(&header, &overlong)) {
    if (!text.Failed().empty()) return Failure{"reports.csv cannot be read: " + text.Failed()};
    return Failure{"reports.csv has no header"};
  }
  Result<std::array<std::size_t, kColumns.size()>> column = Columns(header);
  if (!column) return std::move(column).TakeFailure();
  ReportsTable table;
  std::vector<std::string> fields;
  while (csv.Next(&fields, &overlong)) {
    const std::optional<double> seconds = fields.size() == header.size() && !overlong
                                              ? SecondsOf(fields[(*column)[0]])
                                              : std::nullopt;
    if (!seconds) {
      ++table.damagedRows;
      continue;
    }
    TakeRow(table, *seconds, WithoutFormulaGuard(fields[(*column)[1]]),
            WithoutFormulaGuard(fields[(*column)[2]]), WithoutFormulaGuard(fields[(*column)[3]]));
    if (table.beats.size() > kMostBeats) {
      return Failure{"reports.csv holds more than " + std::to_string(kMostBeats) +
                     " beats, more than the report holds (some 30 days)"};
    }
  }
  if (!text.Failed().empty()) return Failure{"reports.csv cannot be read: " + text.Failed()};
  table.cutShort = csv.CutShort();
  return table;
}

Result<ReportsTable> ReadReportsCsv(std::string_view text) {
  const FileBytes bytes(text);
  ByteStream stream(bytes);
  return ReadReportsCsv(stream);
}

}  // namespace tamrin::report
