#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tamrin::report {

// The recordings `--report` was given, and the folder their study goes in.
struct StudyPlan {
  std::vector<std::filesystem::path> recordings;
  // None for a single recording, reported alone as ever.
  std::optional<std::filesystem::path> studyFolder;
};

// One folder that is a recording: it alone. One that is none: the recordings directly within
// it (never through a link), studied there; when it holds none, it alone, to be refused with
// the reason. Several folders: each, studied in their nearest common parent folder.
StudyPlan PlanStudy(std::span<const std::filesystem::path> given);

// The nearest folder that holds each of these folders.
std::filesystem::path CommonParent(std::span<const std::filesystem::path> folders);

}  // namespace tamrin::report
