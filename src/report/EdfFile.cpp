#include "report/EdfFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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

// How the ECG's stored numbers map to its physical values: EDF's digital and physical range.
struct Scale {
  double digitalLow = 0;
  double physicalLow = 0;
  double physicalPerDigital = 1;
};

struct SignalLayout {
  std::size_t recordBytes = 0;
  std::size_t annotationOffset = 0;  // within a record
  std::size_t annotationBytes = 0;
  std::size_t ecgOffset = 0;
  std::size_t ecgSamples = 0;  // per record
  std::optional<Scale> ecgScale;
};

std::optional<Scale> ScaleOf(std::string_view physicalLow, std::string_view physicalHigh,
                             std::string_view digitalLow, std::string_view digitalHigh) {
  const std::optional<double> pLow = Number(physicalLow), pHigh = Number(physicalHigh);
  const std::optional<double> dLow = Number(digitalLow), dHigh = Number(digitalHigh);
  if (!pLow || !pHigh || !dLow || !dHigh || *dHigh <= *dLow || *pHigh == *pLow) {
    return std::nullopt;
  }
  return Scale{*dLow, *pLow, (*pHigh - *pLow) / (*dHigh - *dLow)};
}

// One record's ECG: 16-bit little-endian two's complement numbers, as the chip's bytes.
void ReadEcg(std::string_view bytes, const Scale& scale, std::vector<std::uint8_t>* ecg) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = static_cast<unsigned char>(bytes[i + 1]);
    const auto digital = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
    const double physical =
        scale.physicalLow + (digital - scale.digitalLow) * scale.physicalPerDigital;
    ecg->push_back(static_cast<std::uint8_t>(std::clamp(std::round(physical), 0.0, 255.0)));
  }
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

}  // namespace

Result<EdfContents> ReadEdf(std::string_view bytes) {
  if (bytes.size() < kFixedHeaderBytes) {
    return Failure{"signal.edf is cut short inside its header"};
  }
  if (bytes.substr(0, 8) != "0       ") return Failure{"signal.edf is not an EDF file"};
  const std::optional<long long> headerBytes = WholeNumber(bytes.substr(184, 8));
  const std::optional<long long> records = WholeNumber(bytes.substr(236, 8));
  const std::optional<double> recordSeconds = Number(bytes.substr(244, 8));
  const std::optional<long long> signals = WholeNumber(bytes.substr(252, 4));
  if (!headerBytes || !records || !recordSeconds || !signals || *signals < 1 || *signals > 64 ||
      *recordSeconds <= 0 ||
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

  EdfContents edf;
  const std::string_view patient = Trimmed(bytes.substr(8, 80));
  edf.subject = std::string(patient.substr(0, patient.find(' ')));
  edf.start = StartText(bytes.substr(168, 8), bytes.substr(176, 8), Trimmed(bytes.substr(88, 80)));
  edf.recordSeconds = *recordSeconds;
  edf.recordsCounted = *records;
  const std::string_view data = bytes.substr(static_cast<std::size_t>(*headerBytes));
  const auto whole = static_cast<std::int64_t>(data.size() / layout->recordBytes);
  edf.recordsRead = *records < 0 ? whole : std::min<std::int64_t>(whole, *records);
  edf.ecgSamplesPerSecond = static_cast<double>(layout->ecgSamples) / *recordSeconds;
  if (!layout->ecgScale) {
    edf.ecgUnreadable = "the header's range of its ECG is no range";
  } else {
    edf.ecg.reserve(static_cast<std::size_t>(edf.recordsRead) * layout->ecgSamples);
  }
  for (std::int64_t r = 0; r < edf.recordsRead; ++r) {
    const std::string_view record =
        data.substr(static_cast<std::size_t>(r) * layout->recordBytes, layout->recordBytes);
    std::optional<double> recordStart;
    ReadAnnotations(record.substr(layout->annotationOffset, layout->annotationBytes),
                    &edf.annotations, &recordStart);
    if (r == 0) edf.samplesStartSeconds = recordStart.value_or(0);
    if (const std::optional<Scale>& scale = layout->ecgScale; scale.has_value()) {
      ReadEcg(record.substr(layout->ecgOffset, layout->ecgSamples * 2), *scale, &edf.ecg);
    }
  }
  return edf;
}

}  // namespace tamrin::report
