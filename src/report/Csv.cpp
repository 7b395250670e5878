#include "report/Csv.h"

namespace tamrin::report {

namespace {

// Reads one field from text at *at, which then stands after it and its separator; false
// when the text ends before the field's quotes close.
bool ReadField(std::string_view text, std::size_t* at, std::string* field) {
  std::size_t i = *at;
  if (i < text.size() && text[i] == '"') {
    ++i;
    for (;;) {
      if (i >= text.size()) return false;
      if (text[i] == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field->push_back('"');
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      field->push_back(text[i++]);
    }
  }
  // Unquoted, or what follows a closing quote up to the separator (kept, as spreadsheets do).
  while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
    field->push_back(text[i++]);
  *at = i;
  return true;
}

}  // namespace

CsvText ParseCsv(std::string_view text) {
  CsvText csv;
  std::size_t at = 0;
  while (at < text.size()) {
    std::vector<std::string> row;
    for (;;) {
      std::string field;
      if (!ReadField(text, &at, &field)) {
        csv.cutShort = true;
        return csv;
      }
      row.push_back(std::move(field));
      if (at >= text.size()) {
        csv.cutShort = true;  // no line end: the writer was cut off in this row
        return csv;
      }
      const char separator = text[at++];
      if (separator == ',') continue;
      if (separator == '\r' && at < text.size() && text[at] == '\n') ++at;
      break;
    }
    csv.rows.push_back(std::move(row));
  }
  return csv;
}

}  // namespace tamrin::report
