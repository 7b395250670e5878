#include "report/Recording.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "analysis/QrsDetector.h"
#include "record/FolderFile.h"
#include "report/BeatsText.h"
#include "report/RrText.h"

namespace tamrin::report {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPortOpened = "Port opened ";
constexpr std::string_view kPortOpen = "Port open ";  // Rec pressed after the port opened

// Larger than the console writes in 31 days of the chip's lines: no recording's.
constexpr std::uint64_t kMostReportsBytes = std::uint64_t{4} << 30;
constexpr std::uint64_t kMostTextBytes = std::uint64_t{1} << 30;

// A file of the recording opened to read: nothing when there is none, or why it is not
// read ("rr.txt is a link, which is not read"). Only a regular file directly in the folder
// is, never through a link, and never one larger than the report reads.
Result<std::optional<record::FolderFile>> OpenToRead(const record::RecordingFolder& folder,
                                                     const std::string& name,
                                                     std::uint64_t mostBytes) {
  Result<std::optional<record::FolderFile>> file = folder.OpenFile(name, record::FileUse::kRead);
  if (!file) return Failure{name + " " + file.Reason()};
  if (const std::optional<record::FolderFile>& opened = *file;
      opened && mostBytes > 0 && opened->Size() > mostBytes) {
    return Failure{name + " is " + std::to_string(opened->Size()) + " bytes, more than the " +
                   std::to_string(mostBytes >> 20) + " MiB the report reads"};
  }
  return file;
}

std::string Plural(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void TakeBeats(Recording& recording) {
  recording.beats = std::move(recording.reports.beats);
  if (const int withoutRate = recording.reports.withoutRate; withoutRate > 0) {
    recording.notes.push_back(
        Plural(static_cast<std::size_t>(withoutRate), "IHR line holds", "IHR lines hold") +
        " no rate from 20 to 300 bpm and give no interval.");
  }
}

void CompareRrText(Recording& recording, const record::RecordingFolder& folder) {
  Result<std::optional<record::FolderFile>> file = OpenToRead(folder, "rr.txt", kMostTextBytes);
  if (!file) {
    recording.notes.push_back(file.Reason() + ": the intervals come from the IHR lines.");
    return;
  }
  const std::optional<record::FolderFile>& opened = *file;
  if (!opened) {
    recording.notes.push_back("rr.txt is missing: the intervals come from the IHR lines.");
    return;
  }
  const FileBytes bytes(*opened);
  ByteStream stream(bytes);
  const RrText rr = ReadRrText(stream);
  if (!stream.Failed().empty()) {
    recording.notes.push_back("rr.txt cannot be read: " + stream.Failed() + ".");
    return;
  }
  if (rr.otherLines > 0) {
    recording.notes.push_back(Plural(static_cast<std::size_t>(rr.otherLines), "line", "lines") +
                              " of rr.txt " + (rr.otherLines == 1 ? "is" : "are") +
                              " no interval and left out.");
  }
  std::vector<int> fromLines;
  fromLines.reserve(recording.beats.size());
  for (const analysis::Beat& beat : recording.beats)
    fromLines.push_back(static_cast<int>(beat.rrMs));
  if (rr.intervalsMs != fromLines) {
    recording.notes.push_back("rr.txt's " + Plural(rr.intervalsMs.size(), "interval", "intervals") +
                              " differ from the " + std::to_string(fromLines.size()) +
                              " of the IHR lines in reports.csv; the report follows "
                              "reports.csv, which has their times.");
  }
}

void TakeEdf(Recording& recording, EdfContents edf) {
  if (edf.annotationsLeftOut > 0) {
    recording.notes.push_back(
        Plural(static_cast<std::size_t>(edf.annotationsLeftOut), "annotation", "annotations") +
        " of signal.edf " + (edf.annotationsLeftOut == 1 ? "is" : "are") +
        " no event of the console's or at no time of a recording, and left out.");
  }
  if (edf.recordsRead < edf.recordsCounted) {
    recording.notes.push_back("signal.edf holds " + std::to_string(edf.recordsRead) +
                              " whole seconds of the " + std::to_string(edf.recordsCounted) +
                              " its header counts: it was cut short; its annotations are read "
                              "up to there.");
  }
  for (const EdfAnnotation& annotation : edf.annotations) {
    const std::string& text = annotation.text;
    if (!text.starts_with("Sent ") && !text.starts_with("Port ")) continue;  // "No signal"
    recording.events.push_back(annotation);
    if (!recording.port.empty()) continue;
    if (text.starts_with(kPortOpened)) {
      recording.port = text.substr(kPortOpened.size());
    } else if (text.starts_with(kPortOpen)) {
      recording.port = text.substr(kPortOpen.size());
    }
  }
  recording.lengthSeconds = static_cast<double>(edf.recordsRead) * edf.recordSeconds;
  recording.edf = std::move(edf);
}

// The R peaks of beats.txt, nothing when it holds none; what is wrong with it goes to the
// notes.
std::optional<std::vector<double>> BeatsTextPeaks(Recording& recording,
                                                  const record::RecordingFolder& folder) {
  Result<std::optional<record::FolderFile>> file = OpenToRead(folder, "beats.txt", kMostTextBytes);
  if (!file) {
    recording.notes.push_back(file.Reason() + ": the signal's beats are looked for in signal.edf.");
    return std::nullopt;
  }
  const std::optional<record::FolderFile>& opened = *file;
  if (!opened) return std::nullopt;
  const FileBytes bytes(*opened);
  ByteStream stream(bytes);
  BeatsText beats = ReadBeatsText(stream);
  if (!stream.Failed().empty()) {
    recording.notes.push_back("beats.txt cannot be read: " + stream.Failed() +
                              ": the signal's beats are looked for in signal.edf.");
    return std::nullopt;
  }
  if (beats.otherLines > 0) {
    recording.notes.push_back(Plural(static_cast<std::size_t>(beats.otherLines), "line", "lines") +
                              " of beats.txt " + (beats.otherLines == 1 ? "is" : "are") +
                              " no time and left out.");
  }
  if (beats.cutShort) {
    recording.notes.push_back(
        "beats.txt ends inside a line, as when a recording is cut off: that last line is left "
        "out.");
  }
  if (beats.rPeakSeconds.empty()) {
    recording.notes.push_back(
        "beats.txt holds no beat: the signal's beats are looked for in signal.edf.");
    return std::nullopt;
  }
  return std::move(beats.rPeakSeconds);
}

// Needs the recording's signal.edf read.
void TakeSignalBeats(Recording& recording, const record::RecordingFolder& folder,
                     const FileBytes& edfBytes) {
  SignalBeats& signal = recording.signal;
  if (std::optional<std::vector<double>> peaks = BeatsTextPeaks(recording, folder)) {
    signal.source = SignalBeatSource::kBeatsText;
    signal.rPeakSeconds = std::move(*peaks);
  } else if (!recording.edf.ecgUnreadable.empty()) {
    signal.whyNone = "signal.edf's ECG cannot be read: " + recording.edf.ecgUnreadable;
  } else if (recording.edf.ecgSamplesPerSecond != analysis::QrsDetector::kSampleRate) {
    signal.whyNone = "signal.edf's ECG is not at 250 samples a second";
  } else {
    Result<std::vector<double>> found = FindRPeaks(edfBytes, recording.edf);
    if (!found) {
      signal.whyNone = found.Reason();
    } else {
      signal.rPeakSeconds = std::move(*found);
    }
    if (!signal.rPeakSeconds.empty()) signal.source = SignalBeatSource::kSignalEdf;
  }
  signal.beats = IntervalsBetween(signal.rPeakSeconds);
  if (signal.beats.empty() && signal.whyNone.empty()) {
    signal.whyNone = signal.source == SignalBeatSource::kBeatsText
                         ? "beats.txt holds a single beat"
                         : "no beats were found in signal.edf";
  }
}

}  // namespace

Result<Recording> ReadRecording(const fs::path& path) {
  record::FolderFound found = record::FolderFound::kFolder;
  Result<record::RecordingFolder> folder = record::RecordingFolder::Open(path, &found);
  if (!folder) return std::move(folder).TakeFailure();
  Result<std::optional<record::FolderFile>> reports =
      OpenToRead(*folder, "reports.csv", kMostReportsBytes);
  if (!reports) return std::move(reports).TakeFailure();
  // signal.edf's own limit is the length of its records, which ReadEdf checks.
  Result<std::optional<record::FolderFile>> signal = OpenToRead(*folder, "signal.edf", 0);
  if (!signal) return std::move(signal).TakeFailure();
  const std::optional<record::FolderFile>& reportsFile = *reports;
  const std::optional<record::FolderFile>& signalFile = *signal;
  if (!reportsFile.has_value() && !signalFile.has_value()) {
    return Failure{
        "it is no recording of the console: it holds neither reports.csv nor "
        "signal.edf"};
  }
  if (!reportsFile.has_value()) return Failure{"reports.csv is missing"};
  if (!signalFile.has_value()) return Failure{"signal.edf is missing"};
  const FileBytes reportsBytes(reportsFile.value());
  ByteStream reportsStream(reportsBytes);
  Result<ReportsTable> table = ReadReportsCsv(reportsStream);
  if (!table) return std::move(table).TakeFailure();
  const FileBytes signalBytes(signalFile.value());
  Result<EdfContents> edf = ReadEdf(signalBytes);
  if (!edf) return std::move(edf).TakeFailure();

  Recording recording;
  recording.folder = folder->Path();
  recording.reports = std::move(*table);
  if (recording.reports.cutShort) {
    recording.notes.push_back(
        "reports.csv ends inside a row, as when a recording is cut off: "
        "that last row is left out.");
  }
  if (recording.reports.damagedRows > 0) {
    recording.notes.push_back(
        Plural(static_cast<std::size_t>(recording.reports.damagedRows), "row", "rows") +
        " of reports.csv " + (recording.reports.damagedRows == 1 ? "is" : "are") +
        " damaged (fields missing or no time) and left out.");
  }
  TakeBeats(recording);
  CompareRrText(recording, *folder);
  TakeEdf(recording, std::move(*edf));
  TakeSignalBeats(recording, *folder, signalBytes);
  if (recording.reports.lastSeconds) {
    recording.lengthSeconds = std::max(recording.lengthSeconds, *recording.reports.lastSeconds);
  }
  return recording;
}

}  // namespace tamrin::report
