#include "record/NewFile.h"

#include <utility>

namespace tamrin::record {

Result<NewFile> NewFile::Create(const std::filesystem::path& path) {
  Result<RecordFile> file = RecordFile::Create(path);
  if (!file) return std::move(file).TakeFailure();
  return NewFile(std::move(file).Value());
}

Result<> NewFile::Flush() {
  Appended appended = file_.Append(pending_);
  pending_.erase(0, appended.written);
  return std::move(appended.whole);
}

}  // namespace tamrin::record
