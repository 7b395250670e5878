#include "report/Csv.h"

#include <limits>

namespace tamrin::report {

namespace {

// More than any of the console's files has: a row with more is damage, its rest dropped.
constexpr std::size_t kMostFields = 256;

}  // namespace

void CsvReader::Keep(std::string* field, char byte, bool* overlong) const {
  if (field->size() < most_) {
    field->push_back(byte);
  } else {
    *overlong = true;
  }
}

// Reads one field, up to its separator; false when the text ends before the field's quotes
// close.
bool CsvReader::ReadField(std::string* field, bool* overlong) {
  if (stream_.Peek() == '"') {
    stream_.Next();
    for (;;) {
      const std::optional<char> byte = stream_.Next();
      if (!byte) return false;
      if (*byte == '"') {
        if (stream_.Peek() == '"') {
          stream_.Next();
          Keep(field, '"', overlong);
          continue;
        }
        break;
      }
      Keep(field, *byte, overlong);
    }
  }
  // Unquoted, or what follows a closing quote up to the separator (kept, as spreadsheets do).
  for (std::optional<char> byte = stream_.Peek();
       byte && *byte != ',' && *byte != '\r' && *byte != '\n'; byte = stream_.Peek()) {
    stream_.Next();
    Keep(field, *byte, overlong);
  }
  return true;
}

bool CsvReader::Next(std::vector<std::string>* row, bool* overlong) {
  row->clear();
  *overlong = false;
  if (cutShort_ || !stream_.Peek()) return false;
  for (;;) {
    std::string field;
    if (!ReadField(&field, overlong)) {
      cutShort_ = true;
      return false;
    }
    if (row->size() < kMostFields) {
      row->push_back(std::move(field));
    } else {
      *overlong = true;
    }
    const std::optional<char> separator = stream_.Next();
    if (!separator) {
      cutShort_ = true;  // no line end: the writer was cut off in this row
      return false;
    }
    if (*separator == ',') continue;
    if (*separator == '\r' && stream_.Peek() == '\n') stream_.Next();
    return true;
  }
}

CsvText ParseCsv(std::string_view text) {
  const FileBytes bytes(text);
  ByteStream stream(bytes);
  CsvReader reader(stream, std::numeric_limits<std::size_t>::max());
  CsvText csv;
  std::vector<std::string> row;
  bool overlong = false;
  while (reader.Next(&row, &overlong))
    csv.rows.push_back(row);
  csv.cutShort = reader.CutShort();
  return csv;
}

}  // namespace tamrin::report
