#include "report/Recording.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "analysis/QrsDetector.h"
#include "record/ReportRows.h"
#include "report/BeatsText.h"
#include "report/RrText.h"

namespace tamrin::report {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPortOpened = "Port opened ";

// The whole file, nothing when there is none, or why it cannot be read.
Result<std::optional<std::string>> ReadWhole(const fs::path& path, const std::string& name) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return std::optional<std::string>();
  if (!fs::is_regular_file(status)) return Failure{name + " is not a file"};
  std::ifstream in(path, std::ios::binary);
  std::string text;
  std::array<char, 1 << 16> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
    text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
  if (!in.is_open() || in.bad()) return Failure{name + " cannot be read"};
  return std::optional<std::string>(std::move(text));
}

std::string Plural(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void TakeBeats(Recording& recording) {
  std::size_t withoutRate = 0;
  for (const ReportRow& row : recording.reports.rows) {
    if (row.key != "IHR") continue;
    if (const std::optional<int> rr = record::RrMilliseconds(row.line)) {
      recording.beats.push_back({static_cast<double>(*rr), row.seconds});
    } else {
      ++withoutRate;
    }
  }
  if (withoutRate > 0) {
    recording.notes.push_back(Plural(withoutRate, "IHR line holds", "IHR lines hold") +
                              " no rate from 20 to 300 bpm and give no interval.");
  }
}

void CompareRrText(Recording& recording, const std::optional<std::string>& text) {
  if (!text) {
    recording.notes.push_back("rr.txt is missing: the intervals come from the IHR lines.");
    return;
  }
  const RrText rr = ReadRrText(*text);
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
  if (edf.recordsRead < edf.recordsCounted) {
    recording.notes.push_back("signal.edf holds " + std::to_string(edf.recordsRead) +
                              " whole seconds of the " + std::to_string(edf.recordsCounted) +
                              " its header counts: it was cut short; its annotations are read "
                              "up to there.");
  }
  for (const EdfAnnotation& annotation : edf.annotations) {
    const std::string& text = annotation.text;
    if (!text.starts_with("Sent ") && !text.starts_with("Port ")) continue;
    recording.events.push_back(annotation);
    if (recording.port.empty() && text.starts_with(kPortOpened))
      recording.port = text.substr(kPortOpened.size());
  }
  recording.lengthSeconds = static_cast<double>(edf.recordsRead) * edf.recordSeconds;
  recording.edf = std::move(edf);
}

// The R peaks of beats.txt, nothing when it holds none; what is wrong with it goes to the
// notes.
std::optional<std::vector<double>> BeatsTextPeaks(Recording& recording, const fs::path& path) {
  Result<std::optional<std::string>> text = ReadWhole(path, "beats.txt");
  if (!text) {
    recording.notes.push_back(text.Reason() + ": the signal's beats are looked for in signal.edf.");
    return std::nullopt;
  }
  const std::optional<std::string>& whole = *text;
  if (!whole.has_value()) return std::nullopt;
  BeatsText beats = ReadBeatsText(whole.value());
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
void TakeSignalBeats(Recording& recording) {
  SignalBeats& signal = recording.signal;
  if (std::optional<std::vector<double>> peaks =
          BeatsTextPeaks(recording, recording.folder / "beats.txt")) {
    signal.source = SignalBeatSource::kBeatsText;
    signal.rPeakSeconds = std::move(*peaks);
  } else if (!recording.edf.ecgUnreadable.empty()) {
    signal.whyNone = "signal.edf's ECG cannot be read: " + recording.edf.ecgUnreadable;
  } else if (recording.edf.ecgSamplesPerSecond != analysis::QrsDetector::kSampleRate) {
    signal.whyNone = "signal.edf's ECG is not at 250 samples a second";
  } else {
    signal.rPeakSeconds = FindRPeaks(recording.edf);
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

Result<Recording> ReadRecording(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return Failure{fs::exists(folder, error) ? "it is not a folder" : "there is no such folder"};
  }
  Result<std::optional<std::string>> reports = ReadWhole(folder / "reports.csv", "reports.csv");
  if (!reports) return std::move(reports).TakeFailure();
  Result<std::optional<std::string>> signal = ReadWhole(folder / "signal.edf", "signal.edf");
  if (!signal) return std::move(signal).TakeFailure();
  // Named once, so that each is seen checked where it is read.
  const std::optional<std::string>& reportsText = *reports;
  const std::optional<std::string>& signalBytes = *signal;
  if (!reportsText.has_value() && !signalBytes.has_value()) {
    return Failure{
        "it is no recording of the console: it holds neither reports.csv nor "
        "signal.edf"};
  }
  if (!reportsText.has_value()) return Failure{"reports.csv is missing"};
  if (!signalBytes.has_value()) return Failure{"signal.edf is missing"};
  Result<ReportsTable> table = ReadReportsCsv(reportsText.value());
  if (!table) return std::move(table).TakeFailure();
  Result<EdfContents> edf = ReadEdf(signalBytes.value());
  if (!edf) return std::move(edf).TakeFailure();
  Result<std::optional<std::string>> rr = ReadWhole(folder / "rr.txt", "rr.txt");
  if (!rr) return std::move(rr).TakeFailure();

  Recording recording;
  recording.folder = folder;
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
  CompareRrText(recording, *rr);
  TakeEdf(recording, std::move(*edf));
  TakeSignalBeats(recording);
  if (!recording.reports.rows.empty()) {
    recording.lengthSeconds =
        std::max(recording.lengthSeconds, recording.reports.rows.back().seconds);
  }
  return recording;
}

}  // namespace tamrin::report
