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

// report.html: one page that holds all it shows (inline SVG and CSS, no script, nothing
// fetched), for any browser, on screen and on A4.
std::string HtmlReport(const ReportContents& contents);

}  // namespace tamrin::report
