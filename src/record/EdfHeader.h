#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/LocalTime.h"

namespace tamrin::record {

// The 768-byte header of signal.edf: EDF+C with one-second data records, the chip's 8-bit
// samples as the signal "ECG chip" and one "EDF Annotations" signal.
struct EdfLayout {
  static constexpr int kSamplesPerRecord = 250;
  static constexpr std::size_t kHeaderBytes = 768;
  // Where the number of data records stands, 8 bytes of text.
  static constexpr std::size_t kRecordCountOffset = 236;
  static constexpr std::size_t kRecordCountBytes = 8;
};

// subject: the patient code, or empty for "X". annotationBytes: the annotation slot.
std::string EdfHeader(const LocalTime& start, std::string_view subject, std::size_t annotationBytes,
                      std::int64_t records);
// The record count field: the number, padded with spaces to 8 bytes.
std::string EdfRecordCount(std::int64_t records);
// A patient code as EDF+ takes it: printable ASCII, spaces as underscores, no empty code.
std::string EdfPatientCode(std::string_view subject);

}  // namespace tamrin::record
