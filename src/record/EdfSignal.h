#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "record/EdfAnnotations.h"
#include "record/EdfHeader.h"
#include "record/LocalTime.h"
#include "record/RecordFile.h"
#include "result/Result.h"

namespace tamrin::record {

// signal.edf of a recording: EDF+C with the chip's 8-bit samples at 250 a second as the
// signal "ECG chip", in one-second data records that carry the annotations too. The file is a
// valid EDF+ file from its creation on: whole records only, and a header that counts them,
// so that a reader sees every second up to the last Flush, even after a crash.
class EdfSignal {
 public:
  static constexpr int kSamplesPerRecord = EdfLayout::kSamplesPerRecord;

  // The file, created new. subject: the patient code.
  static Result<EdfSignal> Create(const std::filesystem::path& path, const LocalTime& start,
                                  std::string_view subject);

  void AddSamples(std::string_view samples);
  // Samples so far, the partial second included.
  std::int64_t Samples() const {
    return records_ * kSamplesPerRecord + static_cast<std::int64_t>(partial_.size() / 2);
  }
  // Repeats the last sample until the signal holds count samples: the chip sent nothing
  // for a while, and the signal's time keeps up with the clock. Before the first sample the
  // signal holds the first sample's value, once it comes.
  void PadTo(std::int64_t count);
  // onset and duration in samples from the signal's start; text in UTF-8.
  void Annotate(std::int64_t onset, std::string_view text, AnnotationKind kind,
                std::int64_t duration = 0) {
    annotations_.Add(MicrosOf(onset), text, kind, MicrosOf(duration));
  }

  // Writes the whole records made since the last call and counts them in the header. When
  // the disk took less it fails, the file then ends at its last whole record, and every later
  // Flush and Close fail with the same reason.
  Result<> Flush();
  // Pads the last, partial second with its last sample, adds seconds while annotations wait
  // for room and the recording lasted that long, and writes the rest.
  Result<> Close();
  // Puts what was written since the last Sync on the disk itself; nothing when nothing was.
  Result<> Sync() {
    if (!file_ || !unsynced_) return {};
    unsynced_ = false;
    return file_->Sync();
  }
  // Whether the file is still at path: not removed, nor moved away with its folder.
  bool IsAt(const std::filesystem::path& path) const;

 private:
  EdfSignal(RecordFile file, EdfAnnotations annotations)
      : file_(std::move(file)), annotations_(std::move(annotations)) {}
  static std::uint64_t MicrosOf(std::int64_t samples) {
    return static_cast<std::uint64_t>(samples) * (1'000'000 / kSamplesPerRecord);
  }
  // One sample more, the last one from now on; a full record ends.
  void Append(unsigned char sample);
  // Gives the samples padded before the first one its value, wherever they are by now.
  void FillLeading(unsigned char sample);
  // One sample into the second in hand, as the file stores it.
  void PutSample(unsigned char sample);
  // The record of the samples in hand goes into what Flush writes.
  void EndRecord(bool last);
  // Writes whole records: the first second in place of the placeholder, the rest at the end.
  Result<> WriteRecords(RecordFile& file, std::string_view records);
  Result<> Cut(RecordFile& file, std::int64_t records);

  std::optional<RecordFile> file_;  // nothing once closed
  EdfAnnotations annotations_;
  std::string made_;          // whole records not yet written
  std::string partial_;       // the samples of the second in hand, two bytes each
  std::int64_t records_ = 0;  // made, written or not
  std::int64_t written_ = 0;  // on disk, and counted in the header
  unsigned char last_ = 0;
  bool sampled_ = false;            // whether the chip sent a sample yet
  std::int64_t leading_ = 0;        // samples padded before the first one
  bool placeholder_ = false;        // the file's one record stands in for the first second
  bool unsynced_ = true;            // written since the last Sync, the opening at first
  std::optional<Failure> failure_;  // why the file stopped taking records
};

}  // namespace tamrin::record
