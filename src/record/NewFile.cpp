#include "record/NewFile.h"

#include <utility>

namespace tamrin::record {

std::optional<NewFile> NewFile::Create(const std::filesystem::path& path, std::string* error) {
  std::optional<RecordFile> file = RecordFile::Create(path, error);
  if (!file) return std::nullopt;
  return NewFile(std::move(*file));
}

bool NewFile::Flush(std::string* error) {
  std::size_t written = 0;
  const bool whole = file_.Append(pending_, &written, error);
  pending_.erase(0, written);
  return whole;
}

}  // namespace tamrin::record
