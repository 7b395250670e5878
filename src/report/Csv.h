#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamrin::report {

// The rows of an RFC 4180 text: fields apart by commas, rows by CRLF (or LF alone), a field
// in double quotes may hold commas, line breaks and doubled quotes.
struct CsvText {
  std::vector<std::vector<std::string>> rows;
  // The text ended inside a row (no line end after it, or inside quotes): that partial row
  // is not among the rows.
  bool cutShort = false;
};

CsvText ParseCsv(std::string_view text);

}  // namespace tamrin::report
