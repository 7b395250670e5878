#include "device/ReportLine.h"

#include "device/Protocol.h"

namespace tamrin::device {

namespace {

constexpr std::string_view kHeartRatePrefix = "HR= ";
constexpr std::string_view kSdnnPrefix = "SD= ";
constexpr std::string_view kHighFrequencyPrefix = "HF= ";

constexpr Route kAnalysisLine{LineAction::kShow, Readout::kNone, {}, ReportPane::kAnalysis};

}  // namespace

Route RouteForKey(std::string_view key) {
  if (key == kKeyInit) return {LineAction::kRestartRing, Readout::kNone, {}, ReportPane::kNone};
  if (key == kKeyHeartRate) {
    return {LineAction::kShow, Readout::kHeartRate, kHeartRatePrefix, ReportPane::kAnalysis};
  }
  if (key == kKeySdnn) {
    return {LineAction::kShow, Readout::kSdnn, kSdnnPrefix, ReportPane::kAnalysis};
  }
  if (key == kKeyHighFrequency) {
    return {LineAction::kShow, Readout::kHighFrequency, kHighFrequencyPrefix,
            ReportPane::kAnalysis};
  }
  if (key == kKeyTotalPower || key == kKeyLowFrequency || key == kKeyVeryLowFrequency ||
      key == kKeyWindowLength) {
    return kAnalysisLine;
  }
  if (key == kKeyParameters) {
    return {LineAction::kShow, Readout::kParameters, {}, ReportPane::kNone};
  }
  if (key == kKeyRaw) return {LineAction::kStartRawBlock, Readout::kNone, {}, ReportPane::kNone};
  if (key == kKeyBeat) {
    return {LineAction::kShow, Readout::kBeatRate, kHeartRatePrefix, ReportPane::kBeats};
  }
  return {LineAction::kShow, Readout::kNone, {}, ReportPane::kBeats};
}

std::string_view LineKey(std::string_view line) {
  return line.substr(0, line.find('='));
}

std::string_view LineValue(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view value = line.substr(equals + 1);
  while (value.size() > 1 && (value.front() == '0' || value.front() == ' ')) {
    value.remove_prefix(1);
  }
  return value;
}

}  // namespace tamrin::device
