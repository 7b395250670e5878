#include "report/EdfFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace tamrin::report {

namespace {

constexpr std::size_t kFixedHeaderBytes = 256;
constexpr std::size_t kSignalHeaderBytes = 256;
constexpr std::string_view kAnnotationLabel = "EDF Annotations";
constexpr std::array<std::string_view, 2> kSignalLabels = {"ECG", "ECG chip"};
constexpr char kSeparator = '\x14';
constexpr char kDurationMark = '\x15';
// Beyond these a header or an annotation is no console's recording: a record longer than a
// day, a recording longer than 31 days, an annotation slot beyond 64 KiB, a time beyond
// some 30 years. Within them the report's memory stays some hundred MiB.
constexpr double kLongestRecordSeconds = 86'400;
constexpr double kLongestRecordingSeconds = 31 * 86'400.0;
constexpr std::size_t kMostAnnotationBytes = 1 << 16;
constexpr double kLatestSeconds = 1e9;
constexpr std::size_t kMostAnnotations = 100'000;

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

std::optional<long long> WholeNumber(std::string_view field) {
  field = Trimmed(field);
  long long value = 0;
  const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (failure != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

std::optional<double> Number(std::string_view field) {
  field = Trimmed(field);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0;
  const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (failure != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// "dd.mm.yy" and "hh.mm.ss" as "20yy-mm-dd hh:mm:ss"; the recording field's
// "Startdate dd-MMM-yyyy" gives the century when it is there.
std::string StartText(std::string_view date, std::string_view time, std::string_view recording) {
  std::string year = (WholeNumber(date.substr(6, 2)).value_or(0) >= 85 ? "19" : "20") +
                     std::string(date.substr(6, 2));
  constexpr std::string_view kStartdate = "Startdate ";
  if (recording.starts_with(kStartdate) && recording.size() >= kStartdate.size() + 11) {
    const std::string_view full = recording.substr(kStartdate.size() + 7, 4);
    if (WholeNumber(full)) year = std::string(full);
  }
  std::string text = year + "-" + std::string(date.substr(3, 2)) + "-" +
                     std::string(date.substr(0, 2)) + " " + std::string(time.substr(0, 2)) + ":" +
                     std::string(time.substr(3, 2)) + ":" + std::string(time.substr(6, 2));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') c = '?';
  return text;
}

// The time-stamped annotation lists of one record's annotation bytes: "+onset[\x15d]\x14
// text\x14text\x14\0"; the record's own time-keeping one, the first, with no text, gives
// the record's start instead.
void ReadAnnotations(std::string_view slot, std::vector<EdfAnnotation>* annotations,
                     std::optional<double>* recordStart) {
  bool first = true;
  while (!slot.empty()) {
    const std::size_t end = slot.find('\0');
    std::string_view list = slot.substr(0, end);
    slot.remove_prefix(end == std::string_view::npos ? slot.size() : end + 1);
    const std::size_t separator = list.find(kSeparator);
    if (list.empty() || separator == std::string_view::npos) continue;
    const std::string_view stamp = list.substr(0, separator);
    const std::size_t mark = stamp.find(kDurationMark);
    const std::optional<double> onset = Number(stamp.substr(0, mark));
    if (!onset) continue;
    const double duration =
        mark == std::string_view::npos ? 0 : Number(stamp.substr(mark + 1)).value_or(0);
    list.remove_prefix(separator + 1);
    if (std::exchange(first, false) && (list.empty() || list.front() == kSeparator)) {
      *recordStart = onset;
      continue;
    }
    while (!list.empty()) {
      const std::size_t stop = list.find(kSeparator);
      const std::string_view text = list.substr(0, stop);
      list.remove_prefix(stop == std::string_view::npos ? list.size() : stop + 1);
      if (!text.empty()) annotations->push_back({*onset, std::string(text), duration});
    }
  }
}

struct SignalLayout {
  std::size_t recordBytes = 0;
  std::size_t annotationOffset = 0;  // within a record
  std::size_t annotationBytes = 0;
  std::size_t ecgOffset = 0;
  std::size_t ecgSamples = 0;  // per record
  std::optional<EdfScale> ecgScale;
};

std::optional<EdfScale> ScaleOf(std::string_view physicalLow, std::string_view physicalHigh,
                                std::string_view digitalLow, std::string_view digitalHigh) {
  const std::optional<double> pLow = Number(physicalLow), pHigh = Number(physicalHigh);
  const std::optional<double> dLow = Number(digitalLow), dHigh = Number(digitalHigh);
  if (!pLow || !pHigh || !dLow || !dHigh || *dHigh <= *dLow || *pHigh == *pLow) {
    return std::nullopt;
  }
  const double perDigital = (*pHigh - *pLow) / (*dHigh - *dLow);
  // A range such as -1e308 to 1e308 has no finite span: no sample can be placed in it.
  if (!std::isfinite(perDigital) || perDigital == 0) return std::nullopt;
  return EdfScale{*dLow, *pLow, perDigital};
}

Result<SignalLayout> ReadSignals(std::string_view header, std::size_t signals) {
  const auto field = [&](std::size_t offset, std::size_t width, std::size_t signal) {
    return Trimmed(header.substr(kFixedHeaderBytes + offset * signals + width * signal, width));
  };
  SignalLayout layout;
  bool signalFound = false;
  bool annotationsFound = false;
  for (std::size_t s = 0; s < signals; ++s) {
    const std::string_view label = field(0, 16, s);
    const std::optional<long long> samples = WholeNumber(field(216, 8, s));
    if (!samples || *samples <= 0 || *samples > 1'000'000) {
      return Failure{"signal.edf is damaged: a signal's samples per record are not a number"};
    }
    const std::size_t bytes = static_cast<std::size_t>(*samples) * 2;
    if (label == kAnnotationLabel && !annotationsFound) {
      annotationsFound = true;
      layout.annotationOffset = layout.recordBytes;
      layout.annotationBytes = bytes;
    } else if (label == kSignalLabels[0] || label == kSignalLabels[1]) {
      if (!signalFound) {
        layout.ecgOffset = layout.recordBytes;
        layout.ecgSamples = bytes / 2;
        layout.ecgScale =
            ScaleOf(field(104, 8, s), field(112, 8, s), field(120, 8, s), field(128, 8, s));
      }
      signalFound = true;
    } else {
      return Failure{"signal.edf is not the console's: it has a signal \"" + std::string(label) +
                     "\""};
    }
    layout.recordBytes += bytes;
  }
  if (!signalFound) return Failure{"signal.edf is not the console's: it has no ECG signal"};
  if (!annotationsFound) return Failure{"signal.edf is not EDF+: it has no annotations"};
  return layout;
}

// Keeps what the report shows or uses of an annotation: the commands sent, the port's
// events and the recorder's "No signal" stretches, at times a recording can have.
void Keep(EdfContents& edf, std::vector<EdfAnnotation>& found) {
  for (EdfAnnotation& annotation : found) {
    const std::string& text = annotation.text;
    const bool shown =
        text.starts_with("Sent ") || text.starts_with("Port ") || text == "No signal";
    const bool timely = annotation.onsetSeconds >= 0 && annotation.onsetSeconds <= kLatestSeconds &&
                        annotation.durationSeconds >= 0 &&
                        annotation.durationSeconds <= kLatestSeconds;
    if (shown && timely && edf.annotations.size() < kMostAnnotations) {
      edf.annotations.push_back(std::move(annotation));
    } else {
      ++edf.annotationsLeftOut;
    }
  }
  found.clear();
}

Result<std::string> ReadSpan(const FileBytes& bytes, std::uint64_t offset, std::size_t size) {
  std::string span(size, '\0');
  Result<std::size_t> read = bytes.ReadAt(offset, span);
  if (!read) return Failure{"signal.edf cannot be read: " + read.Reason()};
  span.resize(*read);
  return span;
}

}  // namespace

Result<EdfContents> ReadEdf(std::string_view bytes) {
  return ReadEdf(FileBytes(bytes));
}

Result<EdfContents> ReadEdf(const FileBytes& file) {
  Result<std::string> fixed = ReadSpan(file, 0, kFixedHeaderBytes);
  if (!fixed) return std::move(fixed).TakeFailure();
  const std::string_view start = *fixed;
  if (start.size() < kFixedHeaderBytes) return Failure{"signal.edf is cut short inside its header"};
  if (start.substr(0, 8) != "0       ") return Failure{"signal.edf is not an EDF file"};
  const std::optional<long long> signals = WholeNumber(start.substr(252, 4));
  const std::size_t headerSize =
      kFixedHeaderBytes +
      kSignalHeaderBytes * static_cast<std::size_t>(std::clamp(signals.value_or(0), 0LL, 64LL));
  Result<std::string> header = ReadSpan(file, 0, headerSize);
  if (!header) return std::move(header).TakeFailure();
  const std::string_view bytes = *header;
  const std::optional<long long> headerBytes = WholeNumber(bytes.substr(184, 8));
  const std::optional<long long> records = WholeNumber(bytes.substr(236, 8));
  const std::optional<double> recordSeconds = Number(bytes.substr(244, 8));
  if (!headerBytes || !records || !recordSeconds || !signals || *signals < 1 || *signals > 64 ||
      *recordSeconds <= 0 || *recordSeconds > kLongestRecordSeconds ||
      *headerBytes != static_cast<long long>(kFixedHeaderBytes + kSignalHeaderBytes * *signals)) {
    return Failure{"signal.edf is damaged: its header does not hold together"};
  }
  if (!Trimmed(bytes.substr(192, 44)).starts_with("EDF+")) {
    return Failure{"signal.edf is not EDF+"};
  }
  if (bytes.size() < static_cast<std::size_t>(*headerBytes)) {
    return Failure{"signal.edf is cut short inside its header"};
  }
  Result<SignalLayout> layout = ReadSignals(bytes, static_cast<std::size_t>(*signals));
  if (!layout) return std::move(layout).TakeFailure();
  if (layout->annotationBytes > kMostAnnotationBytes) {
    return Failure{"signal.edf is not the console's: its annotations take " +
                   std::to_string(layout->annotationBytes) + " bytes a record"};
  }

  EdfContents edf;
  const std::string_view patient = Trimmed(bytes.substr(8, 80));
  edf.subject = std::string(patient.substr(0, patient.find(' ')));
  edf.start = StartText(bytes.substr(168, 8), bytes.substr(176, 8), Trimmed(bytes.substr(88, 80)));
  edf.recordSeconds = *recordSeconds;
  edf.recordsCounted = *records;
  edf.headerBytes = static_cast<std::uint64_t>(*headerBytes);
  edf.recordBytes = layout->recordBytes;
  edf.ecgOffset = layout->ecgOffset;
  edf.ecgSamplesPerRecord = layout->ecgSamples;
  const std::uint64_t data = file.Size() - std::min<std::uint64_t>(file.Size(), edf.headerBytes);
  const auto whole = static_cast<std::int64_t>(data / layout->recordBytes);
  edf.recordsRead = *records < 0 ? whole : std::min<std::int64_t>(whole, *records);
  if (static_cast<double>(edf.recordsRead) * edf.recordSeconds > kLongestRecordingSeconds) {
    return Failure{"signal.edf is " + std::to_string(file.Size()) + " bytes: its " +
                   std::to_string(edf.recordsRead) + " records of " + Fixed(edf.recordSeconds) +
                   " s are more than the 31 days the report reads"};
  }
  edf.ecgSamples = edf.recordsRead * static_cast<std::int64_t>(layout->ecgSamples);
  edf.ecgSamplesPerSecond = static_cast<double>(layout->ecgSamples) / *recordSeconds;
  if (!layout->ecgScale) {
    edf.ecgUnreadable = "the header's range of its ECG is no range";
  } else {
    edf.ecgScale = *layout->ecgScale;
  }
  std::vector<EdfAnnotation> found;
  for (std::int64_t r = 0; r < edf.recordsRead; ++r) {
    Result<std::string> slot =
        ReadSpan(file,
                 edf.headerBytes + static_cast<std::uint64_t>(r) * edf.recordBytes +
                     layout->annotationOffset,
                 layout->annotationBytes);
    if (!slot) return std::move(slot).TakeFailure();
    std::optional<double> recordStart;
    ReadAnnotations(*slot, &found, &recordStart);
    if (r == 0) edf.samplesStartSeconds = recordStart.value_or(0);
    Keep(edf, found);
  }
  return edf;
}

Result<> ForEachEcgSample(const FileBytes& file, const EdfContents& edf,
                          const std::function<void(std::uint8_t)>& take) {
  if (!edf.ecgUnreadable.empty()) return {};
  const EdfScale& scale = edf.ecgScale;
  for (std::int64_t r = 0; r < edf.recordsRead; ++r) {
    Result<std::string> bytes = ReadSpan(
        file, edf.headerBytes + static_cast<std::uint64_t>(r) * edf.recordBytes + edf.ecgOffset,
        edf.ecgSamplesPerRecord * 2);
    if (!bytes) return std::move(bytes).TakeFailure();
    // 16-bit little-endian two's complement numbers, as the chip's bytes.
    const std::string& record = *bytes;
    for (std::size_t i = 0; i + 1 < record.size(); i += 2) {
      const auto low = static_cast<unsigned char>(record[i]);
      const auto high = static_cast<unsigned char>(record[i + 1]);
      const auto digital = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
      const double physical =
          scale.physicalLow + (digital - scale.digitalLow) * scale.physicalPerDigital;
      take(static_cast<std::uint8_t>(std::clamp(std::round(physical), 0.0, 255.0)));
    }
  }
  return {};
}

}  // namespace tamrin::report
