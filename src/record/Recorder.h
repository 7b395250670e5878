#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Capture.h"
#include "device/ReceiveState.h"
#include "record/BeatTimes.h"
#include "record/EdfSignal.h"
#include "record/LocalTime.h"
#include "record/NewFile.h"
#include "result/Result.h"

namespace tamrin::record {

// One recording: a new folder below the base folder, named from its local start time, with
//   signal.edf    the raw samples and an annotation for every report line, command and
//                 port event,
//   reports.csv   every completed report line but RAW, with its times,
//   rr.txt        the RR interval of every IHR line with a plausible rate,
//   beats.txt     every R peak found in the raw signal, as its time in signal.edf in
//                 seconds, written when found (up to seconds later),
//   rr-signal.txt the interval in ms between each two of those beats in one unbroken
//                 stretch of signal (no restart of the detection, no gap between),
//   line.capture  every chunk received and every block sent, byte-exact, with its time.
// Everything is kept in memory until Flush, which the console calls once a second; after a
// crash each file holds what came up to the last Flush, signal.edf as a valid EDF+ file.
// One thread at a time: the console runs it on its writer thread (RecordingWriter), handing
// each call the time it stands for, so that a slow disk never moves what it records.
class Recorder {
 public:
  // A recording that has begun. subject: the code of the person recorded, for signal.edf;
  // empty when not given.
  static Result<std::unique_ptr<Recorder>> Start(const std::filesystem::path& base,
                                                 std::string_view subject);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder();

  const std::filesystem::path& Folder() const { return folder_; }
  // Microseconds since the recording began: now, or at a moment of the steady clock.
  std::uint64_t Now() const { return MicrosAt(SteadyClock::now()); }
  std::uint64_t MicrosAt(std::chrono::steady_clock::time_point at) const;

  // A chunk received, or bytes sent, at micros (now without it).
  void Received(std::string_view chunk) { Received(chunk, Now()); }
  void Received(std::string_view chunk, std::uint64_t micros);
  void Sent(std::string_view bytes) { Sent(bytes, Now()); }
  void Sent(std::string_view bytes, std::uint64_t micros);
  // A command sent or a port opened or closed: an annotation of its own.
  void Event(std::string_view text) { Event(text, Now()); }
  void Event(std::string_view text, std::uint64_t micros);
  // What the decoder completed since the last call.
  void Take(const device::ReceiveState::Arrivals& arrivals);

  // Writes what is kept, the signal filled up to micros through a gap (now without it), and
  // has the system put on the disk the files that changed since the last; fails when a file
  // took less or the folder was removed, and from then on with that first reason. The files
  // keep what was written before.
  Result<> Flush() { return Flush(Now()); }
  Result<> Flush(std::uint64_t micros);
  // Flushes and finishes every file, the signal lasting up to micros; the recording is over.
  Result<> Finish() { return Finish(Now()); }
  Result<> Finish(std::uint64_t micros);
  // What was removed or moved away, the folder or one of its files, when the recording
  // failed for that; nothing otherwise.
  const std::optional<std::filesystem::path>& Removed() const { return removed_; }

 private:
  struct Files {
    EdfSignal signal;
    NewFile reports;
    NewFile rr;
    NewFile beats;
    NewFile rrSignal;
    NewFile capture;
  };
  // The files besides signal.edf, each with its name, in the order of Files (CreateFiles
  // makes them in this order) and the order Missing names them.
  using TextMember = NewFile Files::*;
  struct TextFile {
    TextMember member;
    std::string_view name;
  };
  static constexpr std::array<TextFile, 5> kTextFiles = {{{&Files::reports, "reports.csv"},
                                                          {&Files::rr, "rr.txt"},
                                                          {&Files::beats, "beats.txt"},
                                                          {&Files::rrSignal, "rr-signal.txt"},
                                                          {&Files::capture, "line.capture"}}};

  static Result<Files> CreateFiles(const std::filesystem::path& folder, WallClock::time_point start,
                                   std::string_view subject);
  Recorder(std::filesystem::path folder, Files files);
  // Keeps the first failure, the one the recording is told to have stopped for.
  void Fail(Failure failure);
  Result<> Outcome() const;
  void FlushTexts(Files& files);
  // Has the system put every file's data on the disk itself.
  void Sync(Files& files);
  // The folder, or else the first of its files, that is no longer where it was made.
  std::optional<std::filesystem::path> Missing(const Files& files) const;
  void Capture(Files& files, device::Direction direction, std::string_view bytes,
               std::uint64_t micros);
  // A row's time in reports.csv: never before the row above it, so that the file stays in
  // time order however a backlog's times were taken.
  std::uint64_t RowMicros(std::uint64_t micros);
  void TakeLines(Files& files, const device::ReceiveState::Arrivals& arrivals);
  // The beats found in the samples taken since the stream had `streamedBefore` samples.
  void TakeBeats(Files& files, const std::vector<device::ReceiveState::ArrivedBeat>& beats,
                 std::int64_t streamedBefore);
  // Samples that came at micros, the end of the stream from now on.
  void AddSamples(Files& files, std::string_view samples, std::uint64_t micros);
  // When the samples stopped for longer than a block takes, fills the signal up to the clock
  // at micros with its last sample.
  void Reach(Files& files, std::uint64_t micros);
  // Annotates the signal filled since the stream stopped as having none.
  void EndGap(Files& files);
  // A line or event at the signal's end, in signal.edf and reports.csv.
  void Annotate(Files& files, std::uint64_t micros, std::string_view line, AnnotationKind kind);

  using SteadyClock = std::chrono::steady_clock;
  const std::filesystem::path folder_;
  const SteadyClock::time_point start_ = SteadyClock::now();
  const WallClock::time_point wallStart_ = WallClock::now();
  std::optional<Files> files_;
  std::optional<Failure> failure_;
  IsoLocalTimes rowTimes_;
  // The end of the stream: when its last samples came, and the signal's length then.
  std::uint64_t streamMicros_ = 0;
  std::int64_t streamEnd_ = 0;
  std::uint64_t lastRowMicros_ = 0;
  BeatTimes beatTimes_;
  std::optional<std::filesystem::path> removed_;
};

}  // namespace tamrin::record
