#include "record/Recorder.h"

#include <algorithm>
#include <system_error>
#include <utility>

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
  Result<NewFile> reports = NewFile::Create(folder / "reports.csv");
  if (!reports) return std::move(reports).TakeFailure();
  Result<NewFile> rr = NewFile::Create(folder / "rr.txt");
  if (!rr) return std::move(rr).TakeFailure();
  Result<NewFile> capture = NewFile::Create(folder / "line.capture");
  if (!capture) return std::move(capture).TakeFailure();
  // The headers go at once: a file killed in its first second is valid, not empty.
  reports->Write(CsvHeader());
  capture->Write(device::kCaptureHeader);
  for (NewFile* file : {&*reports, &*capture}) {
    if (Result<> flushed = file->Flush(); !flushed) return std::move(flushed).TakeFailure();
  }
  return Files{std::move(signal).Value(), std::move(reports).Value(), std::move(rr).Value(),
               std::move(capture).Value()};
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

std::uint64_t Recorder::Now() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start_).count());
}

void Recorder::Received(std::string_view chunk) {
  Capture(device::Direction::kReceived, chunk);
}

void Recorder::Sent(std::string_view bytes) {
  Capture(device::Direction::kSent, bytes);
}

void Recorder::Capture(device::Direction direction, std::string_view bytes) {
  if (!files_) return;
  std::string record = device::CaptureRecordHead(Now(), direction, bytes.size());
  record.append(bytes);
  files_->capture.Write(record);
}

void Recorder::Event(std::string_view text) {
  if (!files_) return;
  const std::uint64_t now = Now();
  Reach(now);
  Annotate(now, text, AnnotationKind::kEvent);
}

void Recorder::Take(const device::ReceiveState::Arrivals& arrivals) {
  if (!files_) return;
  const std::string_view samples = arrivals.samples;
  std::size_t added = 0;
  for (const device::ReceiveState::ArrivedLine& arrived : arrivals.lines) {
    // A line sits where it came between the samples, whatever the chip's clock does.
    const std::size_t before = std::min(arrived.samplesBefore, samples.size());
    if (before > added) {
      AddSamples(samples.substr(added, before - added),
                 std::min(arrived.micros, arrivals.samplesMicros));
      added = before;
    }
    Reach(arrived.micros);
    Annotate(arrived.micros, arrived.line, AnnotationKind::kLine);
    if (const std::optional<int> rr = RrMilliseconds(arrived.line)) {
      files_->rr.Write(std::to_string(*rr) + "\n");
    }
  }
  AddSamples(samples.substr(added), arrivals.samplesMicros);
}

void Recorder::Annotate(std::uint64_t micros, std::string_view line, AnnotationKind kind) {
  const std::int64_t onset = files_->signal.Samples();
  const std::string shown = device::ShownUtf8(line);
  files_->signal.Annotate(onset, shown, kind);
  const WallClock::time_point wall = wallStart_ + std::chrono::duration_cast<WallClock::duration>(
                                                      std::chrono::microseconds(micros));
  const std::string signalSeconds = Seconds(MicrosOfSamples(onset));
  files_->reports.Write(
      kind == AnnotationKind::kLine
          ? CsvRow(Seconds(micros), signalSeconds, rowTimes_.Of(wall), line)
          : CsvEventRow(Seconds(micros), signalSeconds, rowTimes_.Of(wall), line));
}

void Recorder::AddSamples(std::string_view samples, std::uint64_t micros) {
  if (samples.empty()) return;
  // The samples were taken over the time they stand for, before they came.
  const std::uint64_t lasted = MicrosOfSamples(static_cast<std::int64_t>(samples.size()));
  Reach(micros - std::min(micros, lasted));
  EndGap();
  files_->signal.AddSamples(samples);
  streamMicros_ = std::max(streamMicros_, micros);
  streamEnd_ = files_->signal.Samples();
}

void Recorder::Reach(std::uint64_t micros) {
  if (micros <= streamMicros_ + kGapMicros) return;
  // The gap's own length, and no less than the clock: the signal never runs behind.
  const std::int64_t due =
      std::max(streamEnd_ + SamplesOfMicros(micros - streamMicros_), SamplesOfMicros(micros));
  files_->signal.PadTo(due);
}

void Recorder::EndGap() {
  const std::int64_t missing = files_->signal.Samples() - streamEnd_;
  if (missing <= 0) return;
  const std::string length = Seconds(MicrosOfSamples(missing));
  files_->signal.Annotate(streamEnd_, kNoSignal, AnnotationKind::kEvent, missing);
  const WallClock::time_point wall = wallStart_ + std::chrono::duration_cast<WallClock::duration>(
                                                      std::chrono::microseconds(streamMicros_));
  files_->reports.Write(CsvEventRow(Seconds(streamMicros_), Seconds(MicrosOfSamples(streamEnd_)),
                                    rowTimes_.Of(wall),
                                    std::string(kNoSignal) + " for " + length + " s"));
  streamEnd_ = files_->signal.Samples();
}

void Recorder::Fail(Failure failure) {
  if (!failure_) failure_ = std::move(failure);
}

Result<> Recorder::Outcome() const {
  if (failure_) return *failure_;
  return {};
}

Result<> Recorder::Flush() {
  if (!files_) return Outcome();
  // Through a gap the signal keeps up with the clock, so that its records and their
  // annotations reach the disk; samples that come again go after these.
  Reach(Now());
  if (Result<> flushed = files_->signal.Flush(); !flushed) Fail(std::move(flushed).TakeFailure());
  FlushReports();
  Sync();
  if (!failure_) {
    if (std::optional<std::filesystem::path> missing = Missing()) {
      removed_ = std::move(missing);
      Fail(Failure{"it was removed"});
    }
  }
  return Outcome();
}

std::optional<std::filesystem::path> Recorder::Missing() const {
  const bool signal = files_->signal.IsAt(folder_ / "signal.edf");
  const bool reports = files_->reports.IsAt(folder_ / "reports.csv");
  const bool rr = files_->rr.IsAt(folder_ / "rr.txt");
  const bool capture = files_->capture.IsAt(folder_ / "line.capture");
  if (signal && reports && rr && capture) return std::nullopt;
  std::error_code unknown;
  if (!std::filesystem::is_directory(folder_, unknown)) return folder_;
  if (!signal) return folder_ / "signal.edf";
  if (!reports) return folder_ / "reports.csv";
  if (!rr) return folder_ / "rr.txt";
  return folder_ / "line.capture";
}

void Recorder::Sync() {
  // A power cut then loses at most what came since this flush and the one before.
  if (failure_) return;
  if (Result<> synced = files_->signal.Sync(); !synced) Fail(std::move(synced).TakeFailure());
  for (NewFile* file : {&files_->reports, &files_->rr, &files_->capture}) {
    if (Result<> synced = file->Sync(); !synced) Fail(std::move(synced).TakeFailure());
  }
}

void Recorder::FlushReports() {
  for (NewFile* file : {&files_->reports, &files_->rr, &files_->capture}) {
    if (Result<> flushed = file->Flush(); !flushed) Fail(std::move(flushed).TakeFailure());
  }
}

Result<> Recorder::Finish() {
  if (!files_) return Outcome();
  // The signal lasts as long as the recording, the chip's last gap included.
  Reach(Now());
  EndGap();
  FlushReports();
  if (Result<> closed = files_->signal.Close(); !closed) Fail(std::move(closed).TakeFailure());
  files_.reset();
  return Outcome();
}

}  // namespace tamrin::record
