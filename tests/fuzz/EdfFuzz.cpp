// Arbitrary bytes as a recording's signal.edf, read as the report reads it: the header, the
// annotations, then the ECG record by record. It reads them or says why not; what it keeps
// lies within the file and at times a recording can have, and the samples handed on are as
// many as it counted.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Invariant.h"
#include "report/EdfFile.h"

namespace {

using tamrin::fuzz::Broken;
using tamrin::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tamrin::report;
  const FileBytes file(std::string_view(reinterpret_cast<const char*>(data), size));
  const tamrin::Result<EdfContents> read = ReadEdf(file);
  if (!read) {
    Check(!read.Reason().empty(), "a refusal without its reason");
    return 0;
  }
  const EdfContents& edf = *read;
  Check(std::isfinite(edf.recordSeconds) && edf.recordSeconds > 0, "records of no length");
  Check(edf.recordsRead >= 0 && edf.recordBytes > 0, "records of no size");
  Check(edf.headerBytes + static_cast<std::uint64_t>(edf.recordsRead) * edf.recordBytes <= size,
        "more whole records than the file holds");
  Check(edf.ecgOffset + 2 * edf.ecgSamplesPerRecord <= edf.recordBytes,
        "the ECG beyond its record");
  Check(std::isfinite(edf.samplesStartSeconds) && std::isfinite(edf.ecgSamplesPerSecond),
        "the samples at no time");
  for (const EdfAnnotation& annotation : edf.annotations) {
    Check(std::isfinite(annotation.onsetSeconds) && annotation.onsetSeconds >= 0 &&
              std::isfinite(annotation.durationSeconds) && annotation.durationSeconds >= 0,
          "an annotation kept at a time no recording has");
  }
  std::int64_t samples = 0;
  const tamrin::Result<> each = ForEachEcgSample(file, edf, [&](std::uint8_t) { ++samples; });
  Check(each.Ok(), "the samples of bytes in memory unread");
  Check(samples == (edf.ecgUnreadable.empty() ? edf.ecgSamples : 0),
        "other samples handed on than counted");
  return 0;
}
