#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// A recording given to the study whose report could not be written, and why.
struct StudyFailure {
  std::filesystem::path folder;
  std::string reason;
};

// What study.csv and study.html say: the sessions in the order of their start.
struct StudyContents {
  std::filesystem::path folder;  // the study's
  std::vector<StudySession> sessions;
  std::vector<StudyFailure> failures;
};

// The recording's name in its study: its folder within the study's ("day2/morning"), or its
// own name when it lies elsewhere.
std::string SessionName(const std::filesystem::path& recording,
                        const std::filesystem::path& studyFolder);

// Whether a session has beats found in its raw signal: then a study takes its measures from
// those, else from the chip's IHR lines.
bool FromSignal(const StudySession& session);
const analysis::Measures& StudiedMeasures(const StudySession& session);

// signal.edf's start, "2026-12-24 14:03:07", as ISO 8601; empty unless it is one.
std::string IsoStart(std::string_view edfStart);

// Whether a goes before b in a study: by start, those without one last, then by folder.
bool StartsBefore(const StudySession& a, const StudySession& b);

}  // namespace tamrin::report
