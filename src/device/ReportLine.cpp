#include "device/ReportLine.h"

namespace tamrin::device {

std::string_view LineKey(std::string_view line) {
  return line.substr(0, line.find('='));
}

std::string_view LineValue(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view value = line.substr(equals + 1);
  while (value.size() > 1 && (value.front() == '0' || value.front() == ' ')) {
    value.remove_prefix(1);
  }
  return value;
}

}  // namespace tamrin::device
