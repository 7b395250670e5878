#pragma once

#include <filesystem>

#include "result/Result.h"

namespace tamrin::report {

// Reads the recording in folder, measures it, and writes folder/measures.csv and
// folder/report.html, each under a passing name first and then renamed into place, so that
// neither is ever seen half written. The report's path, or why there is none: a folder that
// is no recording, or files too damaged to read.
Result<std::filesystem::path> WriteReport(const std::filesystem::path& folder);

}  // namespace tamrin::report
