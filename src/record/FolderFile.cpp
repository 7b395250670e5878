#include "record/FolderFile.h"

#include <utility>

namespace tamrin::record {

// What both systems share; each system's file opens, reads and closes.

FolderFile::FolderFile(FolderFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)),
      size_(other.size_),
      writtenAt_(other.writtenAt_) {}

FolderFile& FolderFile::operator=(FolderFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNone);
    size_ = other.size_;
    writtenAt_ = other.writtenAt_;
  }
  return *this;
}

FolderFile::~FolderFile() {
  Close();
}

RecordingFolder::RecordingFolder(RecordingFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), path_(std::move(other.path_)) {}

RecordingFolder& RecordingFolder::operator=(RecordingFolder&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNone);
    path_ = std::move(other.path_);
  }
  return *this;
}

RecordingFolder::~RecordingFolder() {
  Close();
}

// "DIR/" would have the system follow a link at DIR: the name itself is opened.
std::filesystem::path RecordingFolder::NamedItself(const std::filesystem::path& path) {
  std::filesystem::path named = path;
  while (named.has_parent_path() && !named.has_filename() && named != named.root_path())
    named = named.parent_path();
  return named;
}

}  // namespace tamrin::record
