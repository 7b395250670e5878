#include "report/Report.h"

#include <optional>
#include <system_error>

#include "analysis/Detrend.h"
#include "analysis/FrequencyDomain.h"
#include "analysis/Resampling.h"
#include "analysis/SessionAnalysis.h"
#include "analysis/Welch.h"
#include "record/NewFile.h"
#include "record/PathText.h"
#include "report/HtmlReport.h"
#include "report/MeasuresTable.h"
#include "report/Recording.h"

namespace tamrin::report {

namespace {

namespace fs = std::filesystem;

// The spectrum's drawing reaches a little beyond HF, so that its edge shows.
constexpr double kDrawnSpectrumHz = 0.5;

// The session's spectrum as ComputeFrequencyDomain measures it, for its drawing.
std::optional<analysis::Spectrum> SessionSpectrum(std::span<const analysis::Beat> beats,
                                                  const analysis::SessionAnalysis& analysis) {
  if (!analysis.session.frequency) return std::nullopt;
  const analysis::EvenSeries series =
      analysis::ResampleKeptRr(beats, analysis.verdicts, analysis::kResamplingRateHz);
  return analysis::WelchDensity(analysis::WithoutLinearTrend(series.rrMs),
                                analysis::kResamplingRateHz, analysis::kWelchWindowSamples,
                                kDrawnSpectrumHz);
}

// Writes text to a passing name beside path, then renames it to path. The passing file is
// made new, as the recorder makes its files: never through a link left in its place.
Result<> ReplaceFile(const fs::path& path, const std::string& text) {
  fs::path passing = path;
  passing += ".partial";
  const std::string name = record::PathText(path.filename());
  std::error_code ignored;
  fs::remove(passing, ignored);  // left by a report that was cut off
  {
    Result<record::NewFile> file = record::NewFile::Create(passing);
    if (!file) return Failure{name + " cannot be written: " + file.Reason()};
    file->Write(text);
    if (Result<> flushed = file->Flush(); !flushed) {
      fs::remove(passing, ignored);
      return Failure{name + " cannot be written: " + flushed.Reason()};
    }
  }
  std::error_code renamed;
  fs::rename(passing, path, renamed);
  if (renamed) {
    fs::remove(passing, ignored);
    return Failure{name + " cannot be written: " + renamed.message()};
  }
  return {};
}

}  // namespace

Result<fs::path> WriteReport(const fs::path& folder) {
  Result<Recording> read = ReadRecording(folder);
  if (!read) return std::move(read).TakeFailure();
  const Recording& recording = *read;
  const analysis::SessionAnalysis analysis = analysis::AnalyseSession(recording.beats);
  const analysis::SessionAnalysis signalAnalysis = analysis::AnalyseSession(recording.signal.beats);
  const std::vector<MeasuresRow> rows =
      MeasuresRows({recording.beats, analysis},
                   {recording.signal.beats, signalAnalysis, recording.signal.whyNone},
                   recording.reports, recording.lengthSeconds);
  const std::string html = HtmlReport(
      {recording, analysis, signalAnalysis, rows, SessionSpectrum(recording.beats, analysis)});
  if (Result<> written = ReplaceFile(folder / "measures.csv", MeasuresCsv(rows)); !written)
    return std::move(written).TakeFailure();
  const fs::path report = folder / "report.html";
  if (Result<> written = ReplaceFile(report, html); !written)
    return std::move(written).TakeFailure();
  return report;
}

}  // namespace tamrin::report
