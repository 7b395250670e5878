#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/ByteStream.h"
#include "result/Result.h"

namespace tamrin::report {

struct EdfAnnotation {
  double onsetSeconds = 0;  // from the file's start
  std::string text;
  double durationSeconds = 0;  // 0 when it gives none
};

// How the ECG's stored numbers map to its physical values: EDF's digital and physical range.
struct EdfScale {
  double digitalLow = 0;
  double physicalLow = 0;
  double physicalPerDigital = 1;
};

// What the report takes from the console's signal.edf: the header's facts and the
// annotations it shows, and where the ECG's samples lie, for ForEachEcgSample to read them
// record by record. Only the whole data records in the file are read.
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
  // Why the ECG's samples cannot be read (the header's range of them is no range); empty
  // when they can.
  std::string ecgUnreadable;
  std::int64_t ecgSamples = 0;  // in the whole records read
  // Annotations the report neither shows nor uses, or with a time no recording has.
  std::int64_t annotationsLeftOut = 0;
  // Where the ECG lies in the file.
  std::uint64_t headerBytes = 0;
  std::uint64_t recordBytes = 0;
  std::uint64_t ecgOffset = 0;  // within a record
  std::size_t ecgSamplesPerRecord = 0;
  EdfScale ecgScale;
};

// An EDF+ file of one signal (labelled "ECG" or "ECG chip") and its annotations, as the
// console writes it, or why it is not one or is more than the report reads.
Result<EdfContents> ReadEdf(const FileBytes& file);
Result<EdfContents> ReadEdf(std::string_view bytes);

// Hands each ECG sample of the whole records, in the chip's units (0 to 255, as its physical
// range maps them), to take in order, reading one record at a time.
Result<> ForEachEcgSample(const FileBytes& file, const EdfContents& edf,
                          const std::function<void(std::uint8_t)>& take);

}  // namespace tamrin::report
