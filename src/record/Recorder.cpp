#include "record/Recorder.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "device/Capture.h"
#include "device/ShownText.h"
#include "record/RecordFile.h"
#include "record/ReportRows.h"

namespace tamrin::record {

namespace {

// Another recording begun in the same second gets the next free suffix.
constexpr int kMostFoldersPerSecond = 100;
// Longer than this without a sample is a gap (the chip stopped, the port closed), which the
// signal fills up to the clock: a block's 128 ms and a margin for a late one.
constexpr std::uint64_t kGapMicros = 300'000;
constexpr std::uint64_t kMicrosPerSample = 1'000'000 / EdfSignal::kSamplesPerRecord;
constexpr std::string_view kNoSignal = "No signal";

std::uint64_t MicrosOfSamples(std::int64_t samples) {
  return static_cast<std::uint64_t>(samples) * kMicrosPerSample;
}

std::int64_t SamplesOfMicros(std::uint64_t micros) {
  return static_cast<std::int64_t>(micros / kMicrosPerSample);
}

Result<std::filesystem::path> MakeFolder(const std::filesystem::path& base,
                                         const std::string& name) {
  if (Result<> usable = MakeFolders(base); !usable) return std::move(usable).TakeFailure();
  for (int n = 1; n <= kMostFoldersPerSecond; ++n) {
    const std::filesystem::path folder = base / (n == 1 ? name : name + "_" + std::to_string(n));
    Result<NewFolder> made = MakeNewFolder(folder);
    if (!made) return std::move(made).TakeFailure();
    if (*made == NewFolder::Made) return folder;
  }
  return Failure{"too many recordings begun in one second"};
}

}  // namespace

Result<Recorder::Files> Recorder::CreateFiles(const std::filesystem::path& folder,
                                              WallClock::time_point start,
                                              std::string_view subject) {
  Result<EdfSignal> signal = EdfSignal::Create(folder / "signal.edf", ToLocal(start), subject);
  if (!signal) return std::move(signal).TakeFailure();
  std::vector<NewFile> texts;
  for (const TextFile& text : kTextFiles) {
    Result<NewFile> file = NewFile::Create(folder / text.name);
    if (!file) return std::move(file).TakeFailure();
    texts.push_back(std::move(file).Value());
  }
  Files files{std::move(signal).Value(), std::move(texts[0]), std::move(texts[1]),
              std::move(texts[2]),       std::move(texts[3]), std::move(texts[4])};
  // The headers go at once: a file killed in its first second is valid, not empty.
  files.reports.Write(CsvHeader());
  files.capture.Write(device::kCaptureHeader);
  for (NewFile* file : {&files.reports, &files.capture}) {
    if (Result<> flushed = file->Flush(); !flushed) return std::move(flushed).TakeFailure();
  }
  return files;
}

Result<std::unique_ptr<Recorder>> Recorder::Start(const std::filesystem::path& base,
                                                  std::string_view subject) {
  const WallClock::time_point now = WallClock::now();
  Result<std::filesystem::path> folder = MakeFolder(base, FolderName(now));
  if (!folder) return std::move(folder).TakeFailure();
  Result<Files> files = CreateFiles(*folder, now, subject);
  if (!files) {
    // The folder is new and holds only what this start made: nothing is left of it.
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    return std::move(files).TakeFailure();
  }
  return std::unique_ptr<Recorder>(new Recorder(*folder, std::move(files).Value()));
}

Recorder::Recorder(std::filesystem::path folder, Files files)
    : folder_(std::move(folder)), files_(std::move(files)) {}

Recorder::~Recorder() {
  // A recording dropped unfinished has nobody left to tell why it failed.
  static_cast<void>(Finish());
}

std::uint64_t Recorder::MicrosAt(SteadyClock::time_point at) const {
  if (at <= start_) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(at - start_).count());
}

void Recorder::Received(std::string_view chunk, std::uint64_t micros) {
  if (files_) Capture(*files_, device::Direction::kReceived, chunk, micros);
}

void Recorder::Sent(std::string_view bytes, std::uint64_t micros) {
  if (files_) Capture(*files_, device::Direction::kSent, bytes, micros);
}

void Recorder::Capture(Files& files, device::Direction direction, std::string_view bytes,
                       std::uint64_t micros) {
  std::string record = device::CaptureRecordHead(micros, direction, bytes.size());
  record.append(bytes);
  files.capture.Write(record);
}

void Recorder::Event(std::string_view text, std::uint64_t micros) {
  if (!files_) return;
  Files& files = *files_;
  Reach(files, micros);
  Annotate(files, micros, text, AnnotationKind::kEvent);
}

void Recorder::Take(const device::ReceiveState::Arrivals& arrivals) {
  if (!files_) return;
  Files& files = *files_;
  const std::int64_t streamedBefore = beatTimes_.Streamed();
  TakeLines(files, arrivals);
  TakeBeats(files, arrivals.beats, streamedBefore);
}

void Recorder::TakeLines(Files& files, const device::ReceiveState::Arrivals& arrivals) {
  const std::string_view samples = arrivals.samples;
  std::size_t added = 0;
  for (const device::ReceiveState::ArrivedLine& arrived : arrivals.lines) {
    // A line came before the samples that followed it in its chunk: a chunk read late holds
    // seconds of the stream, which the chip sent without a pause.
    const std::uint64_t after = MicrosOfSamples(static_cast<std::int64_t>(arrived.samplesAfter));
    const std::uint64_t micros = arrived.micros - std::min(arrived.micros, after);
    // A line sits where it came between the samples, whatever the chip's clock does.
    const std::size_t before = std::min(arrived.samplesBefore, samples.size());
    if (before > added) {
      AddSamples(files, samples.substr(added, before - added),
                 std::min(micros, arrivals.samplesMicros));
      added = before;
    }
    Reach(files, micros);
    Annotate(files, micros, arrived.line, AnnotationKind::kLine);
    if (const std::optional<int> rr = RrMilliseconds(arrived.line)) {
      files.rr.Write(std::to_string(*rr) + "\n");
    }
  }
  AddSamples(files, samples.substr(added), arrivals.samplesMicros);
}

void Recorder::TakeBeats(Files& files, const std::vector<device::ReceiveState::ArrivedBeat>& beats,
                         std::int64_t streamedBefore) {
  for (const device::ReceiveState::ArrivedBeat& arrived : beats) {
    const std::int64_t peak = streamedBefore + static_cast<std::int64_t>(arrived.foundAt) -
                              static_cast<std::int64_t>(arrived.peakBack);
    const std::optional<BeatTimes::Beat> beat = beatTimes_.Place(peak, arrived.intervalMs);
    if (!beat) continue;
    files.beats.Write(Seconds(MicrosOfSamples(beat->peak)) + "\n");
    if (beat->intervalMs) files.rrSignal.Write(std::to_string(*beat->intervalMs) + "\n");
  }
}

void Recorder::Annotate(Files& files, std::uint64_t micros, std::string_view line,
                        AnnotationKind kind) {
  micros = RowMicros(micros);
  const std::int64_t onset = files.signal.Samples();
  const std::string shown = device::ShownUtf8(line);
  files.signal.Annotate(onset, shown, kind);
  const WallClock::time_point wall = wallStart_ + std::chrono::duration_cast<WallClock::duration>(
                                                      std::chrono::microseconds(micros));
  const std::string signalSeconds = Seconds(MicrosOfSamples(onset));
  files.reports.Write(kind == AnnotationKind::kLine
                          ? CsvRow(Seconds(micros), signalSeconds, rowTimes_.Of(wall), line)
                          : CsvEventRow(Seconds(micros), signalSeconds, rowTimes_.Of(wall), line));
}

void Recorder::AddSamples(Files& files, std::string_view samples, std::uint64_t micros) {
  if (samples.empty()) return;
  // The samples were taken over the time they stand for, before they came.
  const std::uint64_t lasted = MicrosOfSamples(static_cast<std::int64_t>(samples.size()));
  Reach(files, micros - std::min(micros, lasted));
  EndGap(files);
  beatTimes_.Recorded(files.signal.Samples(), static_cast<std::int64_t>(samples.size()));
  files.signal.AddSamples(samples);
  streamMicros_ = std::max(streamMicros_, micros);
  streamEnd_ = files.signal.Samples();
}

void Recorder::Reach(Files& files, std::uint64_t micros) {
  if (micros <= streamMicros_ + kGapMicros) return;
  // The gap's own length, and no less than the clock: the signal never runs behind.
  const std::int64_t due =
      std::max(streamEnd_ + SamplesOfMicros(micros - streamMicros_), SamplesOfMicros(micros));
  files.signal.PadTo(due);
}

void Recorder::EndGap(Files& files) {
  const std::int64_t missing = files.signal.Samples() - streamEnd_;
  if (missing <= 0) return;
  const std::string length = Seconds(MicrosOfSamples(missing));
  files.signal.Annotate(streamEnd_, kNoSignal, AnnotationKind::kEvent, missing);
  // The row comes when the gap ends, at the time and place of its end, and names its start:
  // reports.csv stays in time order, and the rows written during the gap stay where they
  // came; signal.edf's annotation carries the onset and duration as EDF readers take them.
  const std::uint64_t ended = RowMicros(streamMicros_ + MicrosOfSamples(missing));
  const WallClock::time_point wall = wallStart_ + std::chrono::duration_cast<WallClock::duration>(
                                                      std::chrono::microseconds(ended));
  files.reports.Write(CsvEventRow(
      Seconds(ended), Seconds(MicrosOfSamples(files.signal.Samples())), rowTimes_.Of(wall),
      std::string(kNoSignal) + " for " + length + " s from " + Seconds(streamMicros_) + " s"));
  streamEnd_ = files.signal.Samples();
}

std::uint64_t Recorder::RowMicros(std::uint64_t micros) {
  lastRowMicros_ = std::max(lastRowMicros_, micros);
  return lastRowMicros_;
}

void Recorder::Fail(Failure failure) {
  if (!failure_) failure_ = std::move(failure);
}

Result<> Recorder::Outcome() const {
  if (failure_) return *failure_;
  return {};
}

Result<> Recorder::Flush(std::uint64_t micros) {
  if (!files_) return Outcome();
  Files& files = *files_;
  // Through a gap the signal keeps up with the clock, so that its records and their
  // annotations reach the disk; samples that come again go after these.
  Reach(files, micros);
  if (Result<> flushed = files.signal.Flush(); !flushed) Fail(std::move(flushed).TakeFailure());
  FlushTexts(files);
  Sync(files);
  if (!failure_) {
    if (std::optional<std::filesystem::path> missing = Missing(files)) {
      removed_ = std::move(missing);
      Fail(Failure{"it was removed"});
    }
  }
  return Outcome();
}

std::optional<std::filesystem::path> Recorder::Missing(const Files& files) const {
  std::optional<std::filesystem::path> missing;
  if (!files.signal.IsAt(folder_ / "signal.edf")) missing = folder_ / "signal.edf";
  for (const TextFile& text : kTextFiles) {
    if (!missing && !(files.*text.member).IsAt(folder_ / text.name)) missing = folder_ / text.name;
  }
  if (!missing) return std::nullopt;
  std::error_code unknown;
  if (!std::filesystem::is_directory(folder_, unknown)) return folder_;
  return missing;
}

void Recorder::Sync(Files& files) {
  // A power cut then loses at most what came since this flush and the one before.
  if (failure_) return;
  if (Result<> synced = files.signal.Sync(); !synced) Fail(std::move(synced).TakeFailure());
  for (const TextFile& text : kTextFiles) {
    if (Result<> synced = (files.*text.member).Sync(); !synced) {
      Fail(std::move(synced).TakeFailure());
    }
  }
}

void Recorder::FlushTexts(Files& files) {
  for (const TextFile& text : kTextFiles) {
    if (Result<> flushed = (files.*text.member).Flush(); !flushed) {
      Fail(std::move(flushed).TakeFailure());
    }
  }
}

Result<> Recorder::Finish(std::uint64_t micros) {
  if (!files_) return Outcome();
  Files& files = *files_;
  // The signal lasts as long as the recording, the chip's last gap included.
  Reach(files, micros);
  EndGap(files);
  FlushTexts(files);
  if (Result<> closed = files.signal.Close(); !closed) Fail(std::move(closed).TakeFailure());
  files_.reset();
  return Outcome();
}

}  // namespace tamrin::record
