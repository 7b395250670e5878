#include "EdflibReader.h"

#include <edflib.h>

#include <memory>

namespace tamrin::test {

namespace {

constexpr double kUnitsPerSecond = EDFLIB_TIME_DIMENSION;  // 100 ns units

std::string Trimmed(const char* text) {
  std::string trimmed(text);
  while (!trimmed.empty() && trimmed.back() == ' ')
    trimmed.pop_back();
  return trimmed;
}

}  // namespace

EdflibSignal ReadWithEdflib(const std::filesystem::path& file) {
  EdflibSignal signal;
  auto header = std::make_unique<edf_hdr_struct>();
  if (edfopen_file_readonly(file.c_str(), header.get(), EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    signal.error = "EDFlib refused the file, error " + std::to_string(header->filetype);
    return signal;
  }
  const int handle = header->handle;
  signal.records = header->datarecords_in_file;
  signal.patientCode = Trimmed(header->patientcode);
  signal.label = Trimmed(header->signalparam[0].label);
  signal.startYear = header->startdate_year;
  const long long count = header->signalparam[0].smp_in_file;
  signal.samples.resize(static_cast<std::size_t>(count));
  if (count > 0 &&
      edfread_digital_samples(handle, 0, static_cast<int>(count), signal.samples.data()) != count) {
    signal.error = "EDFlib could not read the samples";
    edfclose_file(handle);
    return signal;
  }
  for (long long n = 0; n < header->annotations_in_file; ++n) {
    edf_annotation_struct annotation{};
    edf_get_annotation(handle, static_cast<int>(n), &annotation);
    signal.annotations.push_back(
        {static_cast<double>(annotation.onset) / kUnitsPerSecond, annotation.annotation,
         annotation.duration_l < 0 ? 0.0
                                   : static_cast<double>(annotation.duration_l) / kUnitsPerSecond});
  }
  edfclose_file(handle);
  signal.ok = true;
  return signal;
}

}  // namespace tamrin::test
