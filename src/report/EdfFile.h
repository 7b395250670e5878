#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result/Result.h"

namespace tamrin::report {

struct EdfAnnotation {
  double onsetSeconds = 0;  // from the file's start
  std::string text;
  double durationSeconds = 0;  // 0 when it gives none
};

// What the report takes from the console's signal.edf: the header's facts, the ECG's samples
// and the annotations. Only the whole data records in the file are read.
struct EdfContents {
  std::string subject;  // the patient code, the first subfield of the patient field
  std::string start;    // "2026-12-24 14:03:07", local time
  double recordSeconds = 0;
  std::int64_t recordsCounted = 0;  // by the header
  std::int64_t recordsRead = 0;     // whole records found in the file
  std::vector<EdfAnnotation> annotations;
  // The first sample's time, which the annotations' onsets count from the header's whole
  // second: the sub-second part of the recording's start.
  double samplesStartSeconds = 0;
  double ecgSamplesPerSecond = 0;
  // The ECG's samples in the chip's units (0 to 255), as its physical range maps them; empty
  // with the reason in ecgUnreadable when the header's range of them is no range.
  std::vector<std::uint8_t> ecg;
  std::string ecgUnreadable;
};

// The bytes of an EDF+ file of one signal (labelled "ECG" or "ECG chip") and its
// annotations, as the console writes it, or why it is not one.
Result<EdfContents> ReadEdf(std::string_view bytes);

}  // namespace tamrin::report
