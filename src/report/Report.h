#pragma once

#include <filesystem>
#include <string>

#include "report/StudySession.h"
#include "result/Result.h"

namespace tamrin::report {

// Reads the recording in folder, measures it, and writes folder/measures.csv and
// folder/report.html, each under a passing name first and then renamed into place, so that
// neither is ever seen half written. The report's path, or why there is none: a folder that
// is no recording, or files too damaged to read.
Result<std::filesystem::path> WriteReport(const std::filesystem::path& folder);

// The same, and what a study keeps of the session.
Result<StudySession> WriteSessionReport(const std::filesystem::path& folder);

// A file to be written whole: its path and all it holds.
struct WholeFile {
  std::filesystem::path path;
  std::string text;
};

// Writes both files under passing names, then renames both into place, or neither, so that
// neither is ever seen half written nor beside the other of another run.
Result<> WriteBothInPlace(const WholeFile& first, const WholeFile& second);

}  // namespace tamrin::report
