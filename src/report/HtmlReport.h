#pragma once

#include <optional>
#include <span>
#include <string>

#include "analysis/SessionAnalysis.h"
#include "analysis/Welch.h"
#include "report/MeasuresTable.h"
#include "report/Recording.h"

namespace tamrin::report {

// What the page shows of one recording.
struct ReportContents {
  const Recording& recording;
  const analysis::SessionAnalysis& analysis;        // of the IHR lines' beats
  const analysis::SessionAnalysis& signalAnalysis;  // of the raw signal's
  std::span<const MeasuresRow> rows;
  std::optional<analysis::Spectrum> spectrum;  // the session's, when it has one
};

// The series the tachogram, the Poincaré plot and the spectrum are drawn from: the raw
// signal's R peaks when the recording has them, exact to the sample, and the chip's IHR
// lines otherwise, which carry whole beats a minute.
struct PlottedSeries {
  std::span<const analysis::Beat> beats;
  const analysis::SessionAnalysis& analysis;
  bool fromSignal = false;
};
PlottedSeries PlottedSeriesOf(const Recording& recording,
                              const analysis::SessionAnalysis& linesAnalysis,
                              const analysis::SessionAnalysis& signalAnalysis);

// report.html: one page that holds all it shows (inline SVG and CSS, no script, nothing
// fetched), for any browser, on screen and on A4.
std::string HtmlReport(const ReportContents& contents);

}  // namespace tamrin::report
