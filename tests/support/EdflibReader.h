#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "SessionReader.h"

namespace tamrin::test {

// signal.edf as EDFlib's own reader sees it, which applies EDFbrowser's rules of the format.
struct EdflibSignal {
  bool ok = false;
  std::string error;  // why EDFlib refused the file
  long long records = 0;
  std::string patientCode;
  std::string label;  // of the first signal
  int startYear = 0;
  std::vector<int> samples;
  std::vector<ReadSession::Annotation> annotations;  // onsets from the start of the file
};

EdflibSignal ReadWithEdflib(const std::filesystem::path& file);

}  // namespace tamrin::test
