#include "report/Report.h"

#include <optional>
#include <system_error>
#include <vector>

#include "analysis/Autoregressive.h"
#include "analysis/CorrectedSession.h"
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

// The session's spectra as ComputeFrequencyDomain measures them, for their drawing.
std::optional<DrawnSpectra> SessionSpectra(std::span<const analysis::Beat> beats,
                                           const analysis::SessionAnalysis& analysis) {
  if (!analysis.session.frequency) return std::nullopt;
  const analysis::EvenSeries series =
      analysis::ResampleKeptRr(beats, analysis.verdicts, analysis::kResamplingRateHz);
  const std::vector<double> samples = analysis::WithoutLinearTrend(series.rrMs);
  return DrawnSpectra{
      analysis::WelchDensity(samples, analysis::kResamplingRateHz, analysis::kWelchWindowSamples,
                             kDrawnSpectrumHz),
      analysis::AutoregressiveDensity(analysis::BurgModel(samples, analysis::kAutoregressiveOrder),
                                      analysis::kResamplingRateHz, kDrawnSpectrumHz)};
}

fs::path Passing(const fs::path& path) {
  fs::path passing = path;
  passing += ".partial";
  return passing;
}

// Writes text to a passing name beside path, to be renamed into place. The passing file is
// made new, as the recorder makes its files: never through a link left in its place.
Result<> WritePassing(const fs::path& path, const std::string& text) {
  const fs::path passing = Passing(path);
  const std::string name = record::PathText(path.filename());
  std::error_code ignored;
  fs::remove(passing, ignored);  // left by a report that was cut off
  Result<record::NewFile> file = record::NewFile::Create(passing);
  if (!file) return Failure{name + " cannot be written: " + file.Reason()};
  file->Write(text);
  if (Result<> flushed = file->Flush(); !flushed) {
    fs::remove(passing, ignored);
    return Failure{name + " cannot be written: " + flushed.Reason()};
  }
  return {};
}

// Puts both passing files in place, or neither: the measures are the page's, and a page left
// beside measures of another run would say other figures than its table.
Result<> PutBothInPlace(const fs::path& measures, const fs::path& report) {
  std::error_code ignored;
  const fs::path previous = measures.string() + ".previous";
  fs::remove(previous, ignored);
  std::error_code kept;
  fs::create_hard_link(measures, previous, kept);  // fails when there is none: nothing to keep
  std::error_code failed;
  fs::rename(Passing(measures), measures, failed);
  if (!failed) {
    fs::rename(Passing(report), report, failed);
    if (failed) {
      if (kept) {
        fs::remove(measures, ignored);
      } else {
        fs::rename(previous, measures, ignored);
      }
    }
  }
  fs::remove(previous, ignored);
  if (failed) {
    fs::remove(Passing(measures), ignored);
    fs::remove(Passing(report), ignored);
    return Failure{record::PathText(report.filename()) + " and " +
                   record::PathText(measures.filename()) +
                   " cannot be put in place: " + failed.message()};
  }
  return {};
}

}  // namespace

Result<> WriteBothInPlace(const WholeFile& first, const WholeFile& second) {
  if (Result<> written = WritePassing(first.path, first.text); !written)
    return std::move(written).TakeFailure();
  if (Result<> written = WritePassing(second.path, second.text); !written) {
    std::error_code ignored;
    fs::remove(Passing(first.path), ignored);
    return std::move(written).TakeFailure();
  }
  return PutBothInPlace(first.path, second.path);
}

Result<StudySession> WriteSessionReport(const fs::path& folder) {
  Result<Recording> read = ReadRecording(folder);
  if (!read) return std::move(read).TakeFailure();
  const Recording& recording = *read;
  const analysis::SessionAnalysis analysis = analysis::AnalyseSession(recording.beats);
  const analysis::SessionAnalysis signalAnalysis = analysis::AnalyseSession(recording.signal.beats);
  // The raw series are measured as they are, and beside them as corrected: nothing is
  // corrected silently, and no file is changed.
  const analysis::CorrectedSession linesCorrected = analysis::AnalyseCorrected(recording.beats);
  const analysis::CorrectedSession signalCorrected =
      analysis::AnalyseCorrected(recording.signal.beats);
  std::vector<MeasuresRow> rows = MeasuresRows(
      {recording.beats, analysis, {}, &linesCorrected},
      {recording.signal.beats, signalAnalysis, recording.signal.whyNone, &signalCorrected},
      recording.reports, recording.lengthSeconds);
  const ReportAnalyses analyses{analysis, signalAnalysis, linesCorrected, signalCorrected};
  const PlottedSeries plotted = PlottedSeriesOf(recording, analyses);
  const std::string html =
      HtmlReport({recording, analyses, rows, SessionSpectra(plotted.beats, plotted.analysis)});
  const fs::path report = recording.folder / "report.html";
  if (Result<> placed =
          WriteBothInPlace({recording.folder / "measures.csv", MeasuresCsv(rows)}, {report, html});
      !placed)
    return std::move(placed).TakeFailure();
  return StudySession{recording.folder,        report,         IsoStart(recording.edf.start),
                      recording.lengthSeconds, recording.port, std::move(rows.front())};
}

Result<fs::path> WriteReport(const fs::path& folder) {
  Result<StudySession> session = WriteSessionReport(folder);
  if (!session) return std::move(session).TakeFailure();
  return session->report;
}

}  // namespace tamrin::report
