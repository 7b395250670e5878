#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace tamrin::test {

// A folder of its own below the system's temporary folder, named from `name`, removed with
// all it holds. When none can be made Path() is empty and Reason() says why, so that a fixture
// ends its test at once: ASSERT_FALSE(folder.Path().empty()) << folder.Reason().
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& name = "tamrin") {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
      reason_ = "no temporary folder: " + error.message();
      return;
    }
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      reason_ = pattern + ": " + std::error_code(errno, std::generic_category()).message();
      return;
    }
    path_ = pattern;
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::filesystem::path path_;
  std::string reason_;
};

}  // namespace tamrin::test
