#pragma once

#include <optional>
#include <span>
#include <string>

#include "analysis/CorrectedSession.h"
#include "analysis/SessionAnalysis.h"
#include "analysis/Welch.h"
#include "report/MeasuresTable.h"
#include "report/Plots.h"
#include "report/Recording.h"

namespace tamrin::report {

// A recording's two series analysed, each as found and with its artifacts corrected.
struct ReportAnalyses {
  const analysis::SessionAnalysis& lines;   // of the IHR lines' beats
  const analysis::SessionAnalysis& signal;  // of the raw signal's
  const analysis::CorrectedSession& linesCorrected;
  const analysis::CorrectedSession& signalCorrected;
};

// What the page shows of one recording.
struct ReportContents {
  const Recording& recording;
  ReportAnalyses analyses;
  std::span<const MeasuresRow> rows;
  std::optional<DrawnSpectra> spectra;  // the plotted series' session's, when it has them
};

// The series the tachogram, the Poincaré plot and the spectrum are drawn from: the raw
// signal's R peaks when the recording has them, exact to the sample, and the chip's IHR
// lines otherwise, which carry whole beats a minute.
struct PlottedSeries {
  std::span<const analysis::Beat> beats;
  const analysis::SessionAnalysis& analysis;
  const analysis::CorrectedSession& corrected;
  bool fromSignal = false;
};
PlottedSeries PlottedSeriesOf(const Recording& recording, const ReportAnalyses& analyses);

// report.html: one page that holds all it shows (inline SVG and CSS, no script, nothing
// fetched), for any browser, on screen and on A4.
std::string HtmlReport(const ReportContents& contents);

}  // namespace tamrin::report
