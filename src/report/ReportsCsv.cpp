#include "report/ReportsCsv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "report/Csv.h"

namespace tamrin::report {

namespace {

constexpr std::string_view kGuardedStarts = "=+-@\t\r";
constexpr std::array<std::string_view, 4> kColumns = {"seconds", "key", "value", "line"};

std::optional<double> SecondsOf(std::string_view field) {
  double seconds = 0;
  const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), seconds);
  if (failure != std::errc() || end != field.data() + field.size() || !std::isfinite(seconds) ||
      seconds < 0) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

std::string WithoutFormulaGuard(std::string_view field) {
  if (field.size() >= 2 && field.front() == '\'' &&
      kGuardedStarts.find(field[1]) != std::string_view::npos) {
    field.remove_prefix(1);
  }
  return std::string(field);
}

Result<ReportsTable> ReadReportsCsv(std::string_view text) {
  CsvText csv = ParseCsv(text);
  if (csv.rows.empty()) return Failure{"reports.csv has no header"};
  const std::vector<std::string>& header = csv.rows.front();
  std::array<std::size_t, kColumns.size()> column{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    const auto found = std::find(header.begin(), header.end(), kColumns[c]);
    if (found == header.end()) {
      return Failure{"reports.csv is not the console's: its header has no \"" +
                     std::string(kColumns[c]) + "\" column"};
    }
    column[c] = static_cast<std::size_t>(found - header.begin());
  }
  ReportsTable table;
  table.cutShort = csv.cutShort;
  for (std::size_t r = 1; r < csv.rows.size(); ++r) {
    const std::vector<std::string>& fields = csv.rows[r];
    const std::optional<double> seconds =
        fields.size() == header.size() ? SecondsOf(fields[column[0]]) : std::nullopt;
    if (!seconds) {
      ++table.damagedRows;
      continue;
    }
    table.rows.push_back({*seconds, WithoutFormulaGuard(fields[column[1]]),
                          WithoutFormulaGuard(fields[column[2]]),
                          WithoutFormulaGuard(fields[column[3]])});
  }
  return table;
}

}  // namespace tamrin::report
