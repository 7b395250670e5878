#pragma once

#include <string_view>
#include <vector>

#include "report/ByteStream.h"

namespace tamrin::report {

// rr.txt: one RR interval in whole milliseconds a line.
struct RrText {
  std::vector<int> intervalsMs;
  int otherLines = 0;  // lines that are no such interval (blank lines aside)
};

RrText ReadRrText(ByteStream& text);
RrText ReadRrText(std::string_view text);

}  // namespace tamrin::report
