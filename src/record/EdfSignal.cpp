#include "record/EdfSignal.h"

#include <algorithm>

namespace tamrin::record {

namespace {

constexpr std::uint64_t kMicrosPerRecord = 1'000'000;
constexpr std::size_t kSampleBytes = std::size_t{2} * EdfLayout::kSamplesPerRecord;
constexpr std::size_t kRecordBytes = kSampleBytes + EdfAnnotations::kSlotBytes;

}  // namespace

std::optional<EdfSignal> EdfSignal::Create(const std::filesystem::path& path,
                                           const LocalTime& start, std::string_view subject,
                                           std::string* error) {
  std::optional<RecordFile> file = RecordFile::Create(path, error);
  if (!file) return std::nullopt;
  // The header's start time has whole seconds; the rest is in every record's first onset.
  EdfSignal signal(std::move(*file), static_cast<std::uint32_t>(start.micros / 100));
  // Readers refuse a file without records: until its first second is in, the file holds one
  // of zeros with the time-keeping annotation only, counted.
  const std::string opening = EdfHeader(start, subject, EdfAnnotations::kSlotBytes, 1) +
                              std::string(kSampleBytes, '\0') + signal.annotations_.Slot(0, false);
  std::size_t written = 0;
  if (!signal.file_->Append(opening, &written, error)) return std::nullopt;
  signal.written_ = 1;
  signal.placeholder_ = true;
  signal.partial_.reserve(kRecordBytes);
  return signal;
}

void EdfSignal::AddSamples(std::string_view samples) {
  for (const char sample : samples)
    Append(static_cast<unsigned char>(sample));
}

void EdfSignal::PadTo(std::int64_t count) {
  while (Samples() < count)
    Append(last_);
}

void EdfSignal::Append(unsigned char sample) {
  last_ = sample;
  PutSample(sample);
  if (partial_.size() == kSampleBytes) EndRecord(false);
}

void EdfSignal::PutSample(unsigned char sample) {
  // Two-byte little-endian integers, 0 to 255.
  partial_.push_back(static_cast<char>(sample));
  partial_.push_back('\0');
}

void EdfSignal::EndRecord(bool last) {
  while (partial_.size() < kSampleBytes)
    PutSample(last_);
  made_ += partial_;
  made_ += annotations_.Slot(records_, last);
  partial_.clear();
  ++records_;
}

bool EdfSignal::Flush(std::string* error) {
  if (failed_) {
    made_.clear();
    return false;
  }
  if (made_.empty()) return true;
  std::string_view appended = made_;
  if (placeholder_) {
    // The first second takes the place of the placeholder, in one write.
    if (!file_->WriteAt(EdfLayout::kHeaderBytes, std::string_view(made_).substr(0, kRecordBytes),
                        error)) {
      made_.clear();
      failed_ = true;
      return false;
    }
    placeholder_ = false;
    appended.remove_prefix(kRecordBytes);
  }
  std::size_t written = 0;
  const bool whole = file_->Append(appended, &written, error);
  made_.clear();
  const std::int64_t onDisk = written_ + static_cast<std::int64_t>(written / kRecordBytes);
  if (!whole) {
    failed_ = true;
    std::string ignored;
    Cut(onDisk, &ignored);
    return false;
  }
  if (!file_->WriteAt(EdfLayout::kRecordCountOffset, EdfRecordCount(onDisk), error)) {
    failed_ = true;
    return false;
  }
  written_ = onDisk;
  return true;
}

// Ends the file at its last whole record, counted: what a full disk took of one is dropped.
bool EdfSignal::Cut(std::int64_t records, std::string* error) {
  const std::uint64_t size =
      EdfLayout::kHeaderBytes + static_cast<std::uint64_t>(records) * kRecordBytes;
  if (!file_->CutTo(size, error) ||
      !file_->WriteAt(EdfLayout::kRecordCountOffset, EdfRecordCount(records), error)) {
    return false;
  }
  written_ = records;
  return true;
}

bool EdfSignal::Close(std::string* error) {
  if (!file_) return !failed_;
  if (!failed_) {
    // A file needs one record, and an annotation needs a record that reaches its onset.
    const std::int64_t reached =
        static_cast<std::int64_t>(annotations_.LatestMicros() / kMicrosPerRecord) + 1;
    const std::int64_t wanted = std::max(records_ + (partial_.empty() ? 0 : 1), reached);
    while (records_ < wanted - 1)
      EndRecord(false);
    // What still waits, and the count of lines left out, go into the last record; one more
    // when the signal ended exactly with a record already made.
    if (records_ < wanted || annotations_.Waiting() || annotations_.Dropped()) EndRecord(true);
  }
  const bool flushed = Flush(error);
  file_.reset();
  return flushed;
}

bool EdfSignal::IsAt(const std::filesystem::path& path) const {
  return file_ && file_->IsAt(path);
}

}  // namespace tamrin::record
