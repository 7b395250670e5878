#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/LocalTime.h"

namespace tamrin::record {

// signal.edf of a recording, through EDFlib: EDF+ with one signal "Raw", the chip's 8-bit
// samples at 250 a second in one-second data records, and annotations. A record reaches
// the file as soon as its 250 samples are in; EDFlib keeps the annotations until Close.
class EdfSignal {
 public:
  static constexpr int kSamplesPerRecord = 250;
  // Annotations per data record: enough for the virtual chip's flood (about 90 lines a
  // second over four records), far more than the chip's own line a second.
  static constexpr int kAnnotationSignals = 32;

  // The file, created new, or nothing with the reason in *error.
  static std::optional<EdfSignal> Create(const std::filesystem::path& path, const LocalTime& start,
                                         std::string* error);
  EdfSignal(EdfSignal&& other) noexcept;
  EdfSignal& operator=(EdfSignal&&) = delete;
  EdfSignal(const EdfSignal&) = delete;
  ~EdfSignal();

  // false with the reason in *error when a record could not be written.
  bool AddSamples(std::string_view samples, std::string* error);
  // Samples in the file so far, the partial second included.
  std::int64_t Samples() const {
    return records_ * kSamplesPerRecord + static_cast<std::int64_t>(record_.size());
  }
  // Repeats the last sample until the signal holds count samples: the chip sent nothing
  // for a while, and the signal's time keeps up with the clock.
  bool PadTo(std::int64_t count, std::string* error);
  // onset in microseconds since the recording began; text in UTF-8.
  void Annotate(std::uint64_t micros, const std::string& text);
  // Pads the last, partial second with its last sample, adds padded seconds when the
  // annotations need the room or fall after the last sample, and finishes the file.
  bool Close(std::string* error);

 private:
  explicit EdfSignal(int handle) : handle_(handle) {}
  // One sample more; a full record goes to the file.
  bool Append(short sample, std::string* error);
  bool WriteRecord(std::string* error);

  int handle_ = -1;
  std::vector<short> record_;
  std::int64_t records_ = 0;
  std::int64_t annotations_ = 0;
  std::uint64_t latestOnset_ = 0;  // microseconds
  short last_ = 0;
};

}  // namespace tamrin::record
