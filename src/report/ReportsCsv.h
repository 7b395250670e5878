#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result/Result.h"

namespace tamrin::report {

// One report line of reports.csv, its fields as the chip sent them (the spreadsheet guard
// taken off).
struct ReportRow {
  double seconds = 0;  // since the recording began
  std::string key;
  std::string value;
  std::string line;
};

struct ReportsTable {
  std::vector<ReportRow> rows;
  int damagedRows = 0;  // rows without the header's fields or with no time in seconds
  bool cutShort = false;
};

// The text of reports.csv, its columns found by the header's names (seconds, key, value,
// line; others are let be), or why it is not the console's.
Result<ReportsTable> ReadReportsCsv(std::string_view text);

// A field as it was before the writer put "'" before text a spreadsheet would run as a
// formula.
std::string WithoutFormulaGuard(std::string_view field);

}  // namespace tamrin::report
