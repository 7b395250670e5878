#include "record/ReportRows.h"

#include <charconv>

#include "device/ReportLine.h"
#include "device/ShownText.h"

namespace tamrin::record {

namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";
constexpr std::string_view kQuotedWhenHeld = "\",\r\n";
constexpr int kLowestRate = 20;
constexpr int kHighestRate = 300;
constexpr int kMillisecondsPerMinute = 60000;

std::string_view ValueOf(std::string_view line) {
  const auto equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
}

}  // namespace

std::string CsvField(std::string_view text) {
  std::string field;
  if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) {
    field.push_back('\'');
  }
  field.append(text);
  if (field.find_first_of(kQuotedWhenHeld) == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string_view CsvHeader() {
  return "seconds,signal_seconds,time,key,value,line\r\n";
}

std::string CsvRow(std::string_view seconds, std::string_view signalSeconds, std::string_view time,
                   std::string_view line) {
  std::string row;
  row.append(seconds).append(",").append(signalSeconds).append(",").append(time).append(",");
  row.append(CsvField(device::ShownUtf8(device::LineKey(line)))).append(",");
  row.append(CsvField(device::ShownUtf8(ValueOf(line)))).append(",");
  row.append(CsvField(device::ShownUtf8(line))).append("\r\n");
  return row;
}

std::string CsvEventRow(std::string_view seconds, std::string_view signalSeconds,
                        std::string_view time, std::string_view text) {
  std::string row;
  row.append(seconds).append(",").append(signalSeconds).append(",").append(time).append(",,,");
  row.append(CsvField(device::ShownUtf8(text))).append("\r\n");
  return row;
}

std::string Seconds(std::uint64_t micros) {
  const std::uint64_t millis = micros / 1000;
  std::string fraction = std::to_string(millis % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(millis / 1000) + "." + fraction;
}

std::optional<int> RrMilliseconds(std::string_view line) {
  if (device::LineKey(line) != "IHR") return std::nullopt;
  const std::string_view value = ValueOf(line);
  int rate = 0;
  const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), rate);
  if (failure != std::errc() || end != value.data() + value.size() || value.empty() ||
      value.front() == '-' || rate < kLowestRate || rate > kHighestRate) {
    return std::nullopt;
  }
  return (kMillisecondsPerMinute + rate / 2) / rate;
}

}  // namespace tamrin::record
