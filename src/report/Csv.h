#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/ByteStream.h"

namespace tamrin::report {

// The rows of an RFC 4180 text, one at a time: fields apart by commas, rows by CRLF (or LF
// alone), a field in double quotes may hold commas, line breaks and doubled quotes.
class CsvReader {
 public:
  // A field is kept to mostFieldBytes; a row with a longer one is said to be overlong.
  CsvReader(ByteStream& stream, std::size_t mostFieldBytes)
      : stream_(stream), most_(mostFieldBytes) {}
  // The next whole row, false at the end. A row the text ends inside (no line end after it,
  // or inside quotes) is not given: CutShort() then says so.
  bool Next(std::vector<std::string>* row, bool* overlong);
  bool CutShort() const { return cutShort_; }

 private:
  bool ReadField(std::string* field, bool* overlong);
  void Keep(std::string* field, char byte, bool* overlong) const;

  ByteStream& stream_;
  std::size_t most_;
  bool cutShort_ = false;
};

struct CsvText {
  std::vector<std::vector<std::string>> rows;
  bool cutShort = false;
};

// A whole text's rows, for the tests.
CsvText ParseCsv(std::string_view text);

}  // namespace tamrin::report
