#pragma once

#include <string>

#include "report/StudySession.h"

namespace tamrin::report {

// study.csv: a row per session, in the study's order: recording (its name in the study),
// start (ISO 8601, empty when not known), length_s, port, then the columns of its
// measures.csv after end_s, with the same names and the same bytes as its session row.
std::string StudyCsv(const StudyContents& study);

}  // namespace tamrin::report
