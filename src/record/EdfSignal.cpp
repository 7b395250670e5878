#include "record/EdfSignal.h"

#include <edflib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "record/NewFile.h"

namespace tamrin::record {

namespace {

constexpr int kSampleMinimum = 0;
constexpr int kSampleMaximum = 255;
// EDFlib counts onsets in units of 100 microseconds.
constexpr std::uint64_t kMicrosPerOnsetUnit = 100;
constexpr std::uint64_t kMicrosPerRecord = 1'000'000;

bool SetUp(int handle, const LocalTime& start) {
  return edf_set_samplefrequency(handle, 0, EdfSignal::kSamplesPerRecord) == 0 &&
         edf_set_physical_maximum(handle, 0, kSampleMaximum) == 0 &&
         edf_set_physical_minimum(handle, 0, kSampleMinimum) == 0 &&
         edf_set_digital_maximum(handle, 0, kSampleMaximum) == 0 &&
         edf_set_digital_minimum(handle, 0, kSampleMinimum) == 0 &&
         edf_set_label(handle, 0, "Raw") == 0 && edf_set_physical_dimension(handle, 0, "") == 0 &&
         edf_set_equipment(handle, "Tamrin HRV chip") == 0 &&
         edf_set_startdatetime(handle, start.year, start.month, start.day, start.hour, start.minute,
                               start.second) == 0 &&
         // In units of 100 ns, kept to the onsets' resolution of 100 us.
         edf_set_subsecond_starttime(handle, start.micros / 100 * 1000) == 0 &&
         edf_set_number_of_annotation_signals(handle, EdfSignal::kAnnotationSignals) == 0;
}

}  // namespace

std::optional<EdfSignal> EdfSignal::Create(const std::filesystem::path& path,
                                           const LocalTime& start, std::string* error) {
  // EDFlib opens by path and would replace what is there: the file is made new first, in a
  // session folder just made that nobody else can write into.
  if (!CreateEmptyFile(path, error)) return std::nullopt;
  const int handle = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, 1);
  if (handle < 0) {
    *error = "EDFlib could not open the file (error " + std::to_string(handle) + ")";
    return std::nullopt;
  }
  EdfSignal signal(handle);
  if (!SetUp(handle, start)) {
    *error = "EDFlib refused the signal's settings";
    return std::nullopt;
  }
  signal.record_.reserve(kSamplesPerRecord);
  return signal;
}

EdfSignal::EdfSignal(EdfSignal&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      record_(std::move(other.record_)),
      records_(other.records_),
      annotations_(other.annotations_),
      latestOnset_(other.latestOnset_),
      last_(other.last_) {}

EdfSignal::~EdfSignal() {
  if (handle_ >= 0) {
    std::string ignored;
    Close(&ignored);
  }
}

bool EdfSignal::AddSamples(std::string_view samples, std::string* error) {
  for (const char sample : samples) {
    if (!Append(static_cast<short>(static_cast<unsigned char>(sample)), error)) return false;
  }
  return true;
}

bool EdfSignal::PadTo(std::int64_t count, std::string* error) {
  while (Samples() < count) {
    if (!Append(last_, error)) return false;
  }
  return true;
}

bool EdfSignal::Append(short sample, std::string* error) {
  last_ = sample;
  record_.push_back(sample);
  return record_.size() < kSamplesPerRecord || WriteRecord(error);
}

bool EdfSignal::WriteRecord(std::string* error) {
  errno = 0;
  const int result = edfwrite_digital_short_samples(handle_, record_.data());
  record_.clear();
  if (result != 0) {
    *error = errno != 0 ? std::strerror(errno) : "EDFlib could not write a data record";
    return false;
  }
  ++records_;
  return true;
}

void EdfSignal::Annotate(std::uint64_t micros, const std::string& text) {
  edfwrite_annotation_utf8(handle_, static_cast<long long>(micros / kMicrosPerOnsetUnit), -1,
                           text.c_str());
  ++annotations_;
  latestOnset_ = std::max(latestOnset_, micros);
}

bool EdfSignal::Close(std::string* error) {
  if (handle_ < 0) return true;
  bool written = true;
  // Every annotation needs a place in some data record, a file needs one record, and an
  // annotation after the last record's end is dropped by the readers: an event just after
  // the signal's last whole second needs one more.
  const auto onsetRecords =
      static_cast<std::int64_t>((latestOnset_ + kMicrosPerRecord - 1) / kMicrosPerRecord);
  const std::int64_t needed = std::max<std::int64_t>(
      {1, (annotations_ + kAnnotationSignals - 1) / kAnnotationSignals, onsetRecords});
  while (written && (!record_.empty() || records_ < needed)) {
    record_.resize(kSamplesPerRecord, last_);
    written = WriteRecord(error);
  }
  if (edfclose_file(std::exchange(handle_, -1)) != 0 && written) {
    *error = "EDFlib could not finish the file";
    written = false;
  }
  return written;
}

}  // namespace tamrin::record
