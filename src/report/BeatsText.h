#pragma once

#include <string_view>
#include <vector>

#include "report/ByteStream.h"

namespace tamrin::report {

// beats.txt: the R peaks the console found in the raw signal, one a line, in seconds from
// signal.edf's start ("12.344").
struct BeatsText {
  std::vector<double> rPeakSeconds;  // in the file's order
  int otherLines = 0;                // lines that are no such time (blank lines aside)
  // Its last line has no end, as a recording cut off leaves it: a time that may have lost
  // its last digits, left out.
  bool cutShort = false;
};

BeatsText ReadBeatsText(ByteStream& text);
BeatsText ReadBeatsText(std::string_view text);

}  // namespace tamrin::report
