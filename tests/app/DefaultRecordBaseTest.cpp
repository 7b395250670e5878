#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/DefaultRecordBase.h"

namespace tamrin::test {
namespace {

// Sets an environment variable, or unsets it, for the scope, and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// Without a home folder, Qt's documents folder lies at the root of the disk
// ("//Documents"): then there is no default folder, rather than one made there.
TEST(DefaultRecordBase, NoneWithoutAHomeFolder) {
  const QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // No user-dirs.dirs to name another documents folder.
  const ScopedVariable config("XDG_CONFIG_HOME", home.path().toStdString());
  const struct {
    const char* what;
    std::optional<std::string> home;
    std::filesystem::path expected;
  } cases[] = {
      {"HOME unset", std::nullopt, {}},
      {"HOME empty", "", {}},
      {"HOME set", home.path().toStdString(),
       std::filesystem::path(home.path().toStdString()) / "Documents" / "Tamrin"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    const ScopedVariable variable("HOME", each.home);
    EXPECT_EQ(app::DefaultRecordBase(), each.expected);
  }
}

}  // namespace
}  // namespace tamrin::test
