#include "record/Recorder.h"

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
// Longer than this without a sample is a pause (the chip stopped, the port closed), after
// which the signal catches up with the clock; within a stream, blocks come every 128 ms.
constexpr std::uint64_t kPauseMicros = 1'000'000;
constexpr std::uint64_t kMicrosPerSecond = 1'000'000;

std::optional<std::filesystem::path> MakeFolder(const std::filesystem::path& base,
                                                const std::string& name, std::string* error) {
  std::error_code made;
  std::filesystem::create_directories(base, made);
  if (made) {
    *error = made.message();
    return std::nullopt;
  }
  for (int n = 1; n <= kMostFoldersPerSecond; ++n) {
    const std::filesystem::path folder = base / (n == 1 ? name : name + "_" + std::to_string(n));
    bool exists = false;
    if (MakeNewFolder(folder, &exists, error)) return folder;
    if (!exists) return std::nullopt;
  }
  *error = "too many recordings begun in one second";
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Recorder> Recorder::Start(const std::filesystem::path& base,
                                          std::string_view subject, std::string* error) {
  const WallClock::time_point now = WallClock::now();
  const std::optional<std::filesystem::path> folder = MakeFolder(base, FolderName(now), error);
  if (!folder) return nullptr;
  std::optional<EdfSignal> signal =
      EdfSignal::Create(*folder / "signal.edf", ToLocal(now), subject, error);
  if (!signal) return nullptr;
  std::optional<NewFile> reports = NewFile::Create(*folder / "reports.csv", error);
  if (!reports) return nullptr;
  std::optional<NewFile> rr = NewFile::Create(*folder / "rr.txt", error);
  if (!rr) return nullptr;
  std::optional<NewFile> capture = NewFile::Create(*folder / "line.capture", error);
  if (!capture) return nullptr;
  reports->Write(CsvHeader());
  capture->Write(device::kCaptureHeader);
  return std::unique_ptr<Recorder>(new Recorder(
      *folder,
      Files{std::move(*signal), std::move(*reports), std::move(*rr), std::move(*capture)}));
}

Recorder::Recorder(std::filesystem::path folder, Files files)
    : folder_(std::move(folder)), files_(std::move(files)) {}

Recorder::~Recorder() {
  std::string ignored;
  Finish(&ignored);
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

void Recorder::Fail(const std::string& reason) {
  if (!failure_) failure_ = reason;
}

bool Recorder::Flush(std::string* error) {
  if (!files_) return !failure_;
  // Through a pause the signal keeps up with the clock, a pause's length behind, so that
  // its records and their annotations reach the disk; samples that come again go where the
  // clock says, after these.
  const std::uint64_t now = Now();
  if (now - lastSamplesMicros_ > 2 * kPauseMicros) CatchUp(now - kPauseMicros, 0);
  std::string reason;
  if (!files_->signal.Flush(&reason)) Fail(reason);
  FlushReports();
  if (!failure_ && !files_->signal.IsAt(folder_ / "signal.edf")) {
    folderRemoved_ = true;
    Fail("the folder was removed");
  }
  if (failure_) *error = *failure_;
  return !failure_;
}

void Recorder::FlushReports() {
  std::string reason;
  for (NewFile* file : {&files_->reports, &files_->rr, &files_->capture}) {
    if (!file->Flush(&reason)) Fail(reason);
  }
}

bool Recorder::Finish(std::string* error) {
  if (!files_) return !failure_;
  // The signal lasts as long as the recording, the chip's last pause included.
  CatchUp(Now(), 0);
  FlushReports();
  std::string reason;
  if (!files_->signal.Close(&reason)) Fail(reason);
  files_.reset();
  if (failure_) *error = *failure_;
  return !failure_;
}

}  // namespace tamrin::record
