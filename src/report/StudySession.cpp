#include "report/StudySession.h"

#include <cctype>
#include <tuple>

#include "record/PathText.h"

namespace tamrin::report {

std::string IsoStart(std::string_view edfStart) {
  // A damaged header gives "?" or letters where digits belong: no start rather than a wrong one.
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (edfStart.size() != kShape.size()) return "";
  std::string iso(edfStart);
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(edfStart[i])) != 0;
    if (kShape[i] == 'd' ? !digit : edfStart[i] != kShape[i]) return "";
  }
  iso[10] = 'T';
  return iso;
}

std::string SessionName(const std::filesystem::path& recording,
                        const std::filesystem::path& studyFolder) {
  const std::filesystem::path within = recording.lexically_relative(studyFolder);
  if (within.empty() || *within.begin() == ".." || within == ".")
    return record::PathText(recording.filename());
  std::string name;
  for (const std::filesystem::path& part : within)
    name += (name.empty() ? "" : "/") + record::PathText(part);
  return name;
}

bool FromSignal(const StudySession& session) {
  return session.row.fromSignal.measures.time.beats > 0;
}

const analysis::Measures& StudiedMeasures(const StudySession& session) {
  return FromSignal(session) ? session.row.fromSignal.measures : session.row.fromLines.measures;
}

bool StartsBefore(const StudySession& a, const StudySession& b) {
  // ISO 8601 of one shape orders as its text does.
  return std::forward_as_tuple(a.start.empty(), a.start, a.folder) <
         std::forward_as_tuple(b.start.empty(), b.start, b.folder);
}

}  // namespace tamrin::report
