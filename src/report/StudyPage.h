#pragma once

#include <string>

#include "report/StudySession.h"

namespace tamrin::report {

// study.html: one self-contained page (inline CSS and SVG, no script, nothing fetched): the
// sessions' table with a link to each one's report, the recordings that could not be
// reported, and each measure's trend across the sessions. Every text from a file is escaped.
std::string StudyHtml(const StudyContents& study);

}  // namespace tamrin::report
