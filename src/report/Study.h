#pragma once

#include <filesystem>

#include "report/StudySession.h"
#include "result/Result.h"

namespace tamrin::report {

// A study needs this many sessions or more: one is its own report.
inline constexpr std::size_t kFewestStudySessions = 2;

// Puts the sessions in the order of their start and writes study.csv and study.html in the
// study's folder, as a report writes its two: under passing names, then both put in place or
// neither. The page's path, or why there is none (fewer than kFewestStudySessions sessions).
Result<std::filesystem::path> WriteStudy(StudyContents study);

}  // namespace tamrin::report
