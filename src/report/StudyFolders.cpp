#include "report/StudyFolders.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "record/FolderFile.h"

namespace tamrin::report {

namespace {

namespace fs = std::filesystem;

bool HoldsRecordingFiles(const record::RecordingFolder& folder) {
  const Result<std::vector<std::string>> names = folder.Names();
  if (!names) return false;
  return std::any_of(names->begin(), names->end(), [](const std::string& name) {
    return name == "reports.csv" || name == "signal.edf";
  });
}

// The recordings directly within folder, by name.
std::vector<fs::path> RecordingsWithin(const record::RecordingFolder& folder) {
  std::vector<fs::path> found;
  Result<std::vector<std::string>> names = folder.Names();
  if (!names) return found;
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names) {
    record::FolderFound what = record::FolderFound::kFolder;
    const Result<record::RecordingFolder> inner = folder.OpenFolder(name, &what);
    if (inner && HoldsRecordingFiles(*inner)) found.push_back(folder.Path() / name);
  }
  return found;
}

// The path as one way of spelling it, so that the same folder given twice is one.
fs::path Spelled(const fs::path& path) {
  std::error_code ignored;
  fs::path whole = fs::absolute(path, ignored).lexically_normal();
  if (whole.has_relative_path() && whole.filename().empty()) whole = whole.parent_path();
  return whole;
}

}  // namespace

fs::path CommonParent(std::span<const fs::path> folders) {
  if (folders.empty()) return {};
  fs::path common = Spelled(folders.front()).parent_path();
  for (const fs::path& folder : folders.subspan(1)) {
    const fs::path parent = Spelled(folder).parent_path();
    fs::path shared;
    for (auto a = common.begin(), b = parent.begin(); a != common.end() && b != parent.end();
         ++a, ++b) {
      if (*a != *b) break;
      shared /= *a;
    }
    common = shared;
  }
  return common;
}

StudyPlan PlanStudy(std::span<const fs::path> given) {
  if (given.size() == 1) {
    record::FolderFound found = record::FolderFound::kFolder;
    const Result<record::RecordingFolder> folder = record::RecordingFolder::Open(given[0], &found);
    if (folder && !HoldsRecordingFiles(*folder)) {
      std::vector<fs::path> within = RecordingsWithin(*folder);
      if (!within.empty()) return {std::move(within), folder->Path()};
    }
    return {{given[0]}, std::nullopt};
  }
  StudyPlan plan;
  std::vector<fs::path> spelled;
  for (const fs::path& folder : given) {
    const fs::path one = Spelled(folder);
    if (std::find(spelled.begin(), spelled.end(), one) != spelled.end()) continue;
    spelled.push_back(one);
    plan.recordings.push_back(folder);
  }
  plan.studyFolder = CommonParent(spelled);
  return plan;
}

}  // namespace tamrin::report
