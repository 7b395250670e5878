#include "record/Recorder.h"

#include <utility>

#include "device/Capture.h"
#include "device/ShownText.h"
#include "record/RecordFile.h"
#include "record/ReportRows.h"

namespace tamrin::record {

namespace {

// Another recording begun in the same second gets the next free suffix.
constexpr int kMostFoldersPerSecond = 100;
// Longer than this without a sample is a pause (the chip stopped, the port closed), after
// which the signal catches up with the clock; within a stream, blocks come every 128 ms.
constexpr std::uint64_t kPauseMicros = 1'000'000;
constexpr std::uint64_t kMicrosPerSecond = 1'000'000;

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

Result<std::unique_ptr<Recorder>> Recorder::Start(const std::filesystem::path& base,
                                                  std::string_view subject) {
  const WallClock::time_point now = WallClock::now();
  Result<std::filesystem::path> folder = MakeFolder(base, FolderName(now));
  if (!folder) return std::move(folder).TakeFailure();
  Result<EdfSignal> signal = EdfSignal::Create(*folder / "signal.edf", ToLocal(now), subject);
  if (!signal) return std::move(signal).TakeFailure();
  Result<NewFile> reports = NewFile::Create(*folder / "reports.csv");
  if (!reports) return std::move(reports).TakeFailure();
  Result<NewFile> rr = NewFile::Create(*folder / "rr.txt");
  if (!rr) return std::move(rr).TakeFailure();
  Result<NewFile> capture = NewFile::Create(*folder / "line.capture");
  if (!capture) return std::move(capture).TakeFailure();
  reports->Write(CsvHeader());
  capture->Write(device::kCaptureHeader);
  return std::unique_ptr<Recorder>(
      new Recorder(*folder, Files{std::move(signal).Value(), std::move(reports).Value(),
                                  std::move(rr).Value(), std::move(capture).Value()}));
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
  files_->capture.Write(device::CaptureRecordHead(Now(), direction, bytes.size()));
  files_->capture.Write(bytes);
}

void Recorder::Event(std::string_view text) {
  if (files_) files_->signal.Annotate(Now(), device::ShownUtf8(text));
}

void Recorder::Take(const device::ReceiveState::Arrivals& arrivals) {
  if (!files_) return;
  for (const device::ReceiveState::ArrivedLine& arrived : arrivals.lines) {
    const std::string shown = device::ShownUtf8(arrived.line);
    if (!shown.empty()) files_->signal.Annotate(arrived.micros, shown);
    const WallClock::time_point wall = wallStart_ + std::chrono::duration_cast<WallClock::duration>(
                                                        std::chrono::microseconds(arrived.micros));
    files_->reports.Write(CsvRow(Seconds(arrived.micros), rowTimes_.Of(wall), arrived.line));
    if (const std::optional<int> rr = RrMilliseconds(arrived.line)) {
      files_->rr.Write(std::to_string(*rr) + "\n");
    }
  }
  if (arrivals.samples.empty()) return;
  const std::uint64_t now = Now();
  if (now - lastSamplesMicros_ > kPauseMicros) CatchUp(now, arrivals.samples.size());
  lastSamplesMicros_ = now;
  files_->signal.AddSamples(arrivals.samples);
}

void Recorder::CatchUp(std::uint64_t micros, std::size_t arriving) {
  const auto due =
      static_cast<std::int64_t>(micros * EdfSignal::kSamplesPerRecord / kMicrosPerSecond) -
      static_cast<std::int64_t>(arriving);
  files_->signal.PadTo(due);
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
  // Through a pause the signal keeps up with the clock, a pause's length behind, so that
  // its records and their annotations reach the disk; samples that come again go where the
  // clock says, after these.
  const std::uint64_t now = Now();
  if (now - lastSamplesMicros_ > 2 * kPauseMicros) CatchUp(now - kPauseMicros, 0);
  if (Result<> flushed = files_->signal.Flush(); !flushed) Fail(std::move(flushed).TakeFailure());
  FlushReports();
  if (!failure_ && !files_->signal.IsAt(folder_ / "signal.edf")) {
    folderRemoved_ = true;
    Fail(Failure{"the folder was removed"});
  }
  return Outcome();
}

void Recorder::FlushReports() {
  for (NewFile* file : {&files_->reports, &files_->rr, &files_->capture}) {
    if (Result<> flushed = file->Flush(); !flushed) Fail(std::move(flushed).TakeFailure());
  }
}

Result<> Recorder::Finish() {
  if (!files_) return Outcome();
  // The signal lasts as long as the recording, the chip's last pause included.
  CatchUp(Now(), 0);
  FlushReports();
  if (Result<> closed = files_->signal.Close(); !closed) Fail(std::move(closed).TakeFailure());
  files_.reset();
  return Outcome();
}

}  // namespace tamrin::record
