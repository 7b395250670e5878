#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "report/MeasuresTable.h"

namespace tamrin::report {

// What a study keeps of one recording once its report is written: the session's row of
// measures.csv and a few facts, never its beats, so that a study of many recordings holds
// no more than a row for each.
struct StudySession {
  std::filesystem::path folder;
  std::filesystem::path report;  // its report.html
  std::string start;             // ISO 8601, "2026-12-24T14:03:07"; empty when not known
  double lengthSeconds = 0;
  std::string port;  // empty when none was opened
  MeasuresRow row;   // the session's row, "Session"
};

// signal.edf's start, "2026-12-24 14:03:07", as ISO 8601; empty unless it is one.
std::string IsoStart(std::string_view edfStart);

// Whether a goes before b in a study: by start, those without one last, then by folder.
bool StartsBefore(const StudySession& a, const StudySession& b);

}  // namespace tamrin::report
