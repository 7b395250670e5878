#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "record/PathText.h"
#include "record/Recorder.h"

namespace tamrin::test {
namespace {

// A --record folder Windows cannot make under its name is refused with the rule it breaks,
// and nothing is made: Windows itself said "Bad file descriptor" for CON, "File exists" for
// com5, and made "dot" for "dot." without a word.
TEST(RecordFolderNames, FoldersWindowsCannotMakeAreRefusedWithTheRule) {
  const QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const std::filesystem::path root = record::PathFromText(scratch.path().toStdString());
  const std::string device = " is a name Windows keeps for a device";
  const struct {
    const char* name;
    std::string reason;
  } cases[] = {
      {"CON", "CON" + device},
      {"NUL", "NUL" + device},
      {"com5", "com5" + device},
      {"aux.txt", "aux.txt" + device},
      {"space ", "\"space \" ends in a space, which Windows would drop from the name"},
      {"dot.", "\"dot.\" ends in a dot, which Windows would drop from the name"},
      {"q?", "q? holds ?, which Windows forbids in a name"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto started = record::Recorder::Start(root / each.name / "below", "");
    ASSERT_FALSE(started.Ok());
    EXPECT_EQ(started.Reason(), each.reason);
  }
  EXPECT_TRUE(std::filesystem::is_empty(root)) << "a folder was made after all";
}

}  // namespace
}  // namespace tamrin::test
