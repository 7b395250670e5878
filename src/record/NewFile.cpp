#include "record/NewFile.h"

#include <algorithm>
#include <utility>

namespace tamrin::record {

Result<NewFile> NewFile::Create(const std::filesystem::path& path) {
  Result<RecordFile> file = RecordFile::Create(path);
  if (!file) return std::move(file).TakeFailure();
  return NewFile(std::move(file).Value());
}

Result<> NewFile::Flush() {
  if (pending_.empty()) return {};
  unsynced_ = true;
  Appended appended = file_.Append(pending_);
  if (appended.whole) {
    size_ += pending_.size();
  } else {
    // A full disk took part of a row: the file ends at the last row it took whole. The
    // disk's reason is the one told; the cut may fail as well.
    const auto taken = std::upper_bound(rowEnds_.begin(), rowEnds_.end(), appended.written);
    const std::size_t whole = taken == rowEnds_.begin() ? 0 : *(taken - 1);
    size_ += whole;
    static_cast<void>(file_.CutTo(size_));
  }
  pending_.clear();
  rowEnds_.clear();
  return std::move(appended.whole);
}

}  // namespace tamrin::record
