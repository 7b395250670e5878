#include "record/EdfSignal.h"

#include <algorithm>

namespace tamrin::record {

namespace {

constexpr std::uint64_t kMicrosPerRecord = 1'000'000;
constexpr std::size_t kSampleBytes = std::size_t{2} * EdfLayout::kSamplesPerRecord;
constexpr std::size_t kRecordBytes = kSampleBytes + EdfAnnotations::kSlotBytes;

// Why a signal takes no more records once closed.
Failure Closed() {
  return Failure{"the file is closed"};
}

}  // namespace

Result<EdfSignal> EdfSignal::Create(const std::filesystem::path& path, const LocalTime& start,
                                    std::string_view subject) {
  Result<RecordFile> file = RecordFile::Create(path);
  if (!file) return std::move(file).TakeFailure();
  // The header's start time has whole seconds; the rest is in every record's first onset.
  EdfAnnotations annotations(static_cast<std::uint32_t>(start.micros / 100));
  // Readers refuse a file without records: until its first second is in, the file holds one
  // of zeros with the time-keeping annotation only, counted.
  const std::string opening = EdfHeader(start, subject, EdfAnnotations::kSlotBytes, 1) +
                              std::string(kSampleBytes, '\0') + annotations.Slot(0, false);
  if (Appended appended = file->Append(opening); !appended.whole) {
    return std::move(appended.whole).TakeFailure();
  }
  EdfSignal signal(std::move(file).Value(), std::move(annotations));
  signal.written_ = 1;
  signal.placeholder_ = true;
  signal.partial_.reserve(kRecordBytes);
  return signal;
}

void EdfSignal::AddSamples(std::string_view samples) {
  if (samples.empty()) return;
  if (!sampled_) {
    sampled_ = true;
    FillLeading(static_cast<unsigned char>(samples.front()));
  }
  for (const char sample : samples)
    Append(static_cast<unsigned char>(sample));
}

void EdfSignal::PadTo(std::int64_t count) {
  while (Samples() < count) {
    if (!sampled_) ++leading_;
    Append(last_);
  }
}

void EdfSignal::FillLeading(unsigned char sample) {
  // Records on disk, those made but not written, and the second in hand, in that order.
  const std::int64_t onDisk = placeholder_ ? 0 : written_;
  for (std::int64_t at = 0; at < leading_;) {
    const std::int64_t record = at / kSamplesPerRecord;
    const std::int64_t first = at % kSamplesPerRecord;
    const std::int64_t count = std::min<std::int64_t>(leading_ - at, kSamplesPerRecord - first);
    std::string values;
    for (std::int64_t n = 0; n < count; ++n)
      values += {static_cast<char>(sample), '\0'};
    const auto offset = static_cast<std::size_t>(2 * first);
    if (record < onDisk) {
      unsynced_ = true;
      const std::uint64_t position =
          EdfLayout::kHeaderBytes + static_cast<std::uint64_t>(record) * kRecordBytes + offset;
      const Result<> filled = file_ ? file_->WriteAt(position, values) : Result<>(Closed());
      if (!filled && !failure_) failure_ = Failure{filled.Reason()};
    } else if (record < records_) {
      made_.replace(static_cast<std::size_t>(record - onDisk) * kRecordBytes + offset,
                    values.size(), values);
    } else {
      partial_.replace(offset, values.size(), values);
    }
    at += count;
  }
  leading_ = 0;
  last_ = sample;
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

Result<> EdfSignal::Flush() {
  if (failure_) {
    made_.clear();
    return *failure_;
  }
  if (made_.empty()) return {};
  if (!file_) {
    made_.clear();
    return Closed();
  }
  unsynced_ = true;
  Result<> written = WriteRecords(*file_, made_);
  made_.clear();
  if (!written) failure_ = Failure{written.Reason()};
  return written;
}

Result<> EdfSignal::WriteRecords(RecordFile& file, std::string_view records) {
  if (placeholder_) {
    // The first second takes the place of the placeholder, in one write.
    Result<> replaced = file.WriteAt(EdfLayout::kHeaderBytes, records.substr(0, kRecordBytes));
    if (!replaced) return replaced;
    placeholder_ = false;
    records.remove_prefix(kRecordBytes);
  }
  Appended appended = file.Append(records);
  const std::int64_t onDisk = written_ + static_cast<std::int64_t>(appended.written / kRecordBytes);
  if (!appended.whole) {
    // The disk's reason is the one told; the cut that follows may fail as well.
    static_cast<void>(Cut(file, onDisk));
    return std::move(appended.whole);
  }
  Result<> counted = file.WriteAt(EdfLayout::kRecordCountOffset, EdfRecordCount(onDisk));
  if (!counted) return counted;
  written_ = onDisk;
  return {};
}

// Ends the file at its last whole record, counted: what a full disk took of one is dropped.
Result<> EdfSignal::Cut(RecordFile& file, std::int64_t records) {
  const std::uint64_t size =
      EdfLayout::kHeaderBytes + static_cast<std::uint64_t>(records) * kRecordBytes;
  Result<> cut = file.CutTo(size);
  if (!cut) return cut;
  Result<> counted = file.WriteAt(EdfLayout::kRecordCountOffset, EdfRecordCount(records));
  if (!counted) return counted;
  written_ = records;
  return {};
}

Result<> EdfSignal::Close() {
  if (!file_) return failure_ ? Result<>(*failure_) : Result<>();
  if (!failure_) {
    // A file needs one record, and an annotation needs a record that reaches its onset.
    const std::int64_t reached =
        static_cast<std::int64_t>(annotations_.LatestMicros() / kMicrosPerRecord) + 1;
    const std::int64_t wanted = std::max(records_ + (partial_.empty() ? 0 : 1), reached);
    while (records_ < wanted - 1)
      EndRecord(false);
    // The operator's events are never left out: the signal goes on while they need room.
    while (annotations_.EventsNeedMoreThanOneSlot())
      EndRecord(false);
    // What still waits, and the count of lines left out, go into the last record; one more
    // when the signal ended exactly with a record already made.
    if (records_ < wanted || annotations_.Waiting() || annotations_.Dropped()) EndRecord(true);
  }
  Result<> flushed = Flush();
  file_.reset();
  return flushed;
}

bool EdfSignal::IsAt(const std::filesystem::path& path) const {
  return file_ && file_->IsAt(path);
}

}  // namespace tamrin::record
