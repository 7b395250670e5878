#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/WindowsNames.h"

namespace tamrin::test {
namespace {

struct NameCase {
  const char* path;
  // Why Windows cannot make it, or nothing when it can.
  std::string refused;
};

// The folders that --record names are refused, before Windows is asked, when Windows keeps
// their name for a device, drops part of it, or forbids a character in it; whatever lies
// above the drive or share, and names that only look alike, are let through.
TEST(WindowsNames, FoldersWindowsCannotMakeAreRefusedWithTheRule) {
  const std::string device = " is a name Windows keeps for a device";
  const std::string forbids = ", which Windows forbids in a name";
  const std::vector<NameCase> cases = {
      {R"(C:\x\CON)", "CON" + device},
      {R"(C:\x\NUL)", "NUL" + device},
      {R"(C:\x\prn\y)", "prn" + device},
      {R"(C:\x\com5)", "com5" + device},
      {R"(C:\x\Lpt9)", "Lpt9" + device},
      {R"(C:\x\aux.txt)", "aux.txt" + device},
      {R"(C:\x\con.tar.gz)", "con.tar.gz" + device},
      {R"(C:\x\nul .txt)", "nul .txt" + device},
      {"C:\\x\\COM\xC2\xB9", "COM\xC2\xB9" + device},
      {R"(relative\CON)", "CON" + device},
      {R"(\\?\C:\x\CON)", "CON" + device},
      {R"(\\server\share\AUX)", "AUX" + device},
      {"C:/x/lpt1/y", "lpt1" + device},
      {R"(C:\x\trailing )",
       "\"trailing \" ends in a space, which Windows would drop from the name"},
      {R"(C:\x\y.\z)", "\"y.\" ends in a dot, which Windows would drop from the name"},
      {R"(C:\x\CON.)", "\"CON.\" ends in a dot, which Windows would drop from the name"},
      {R"(C:\x\q?)", "q? holds ?" + forbids},
      {R"(C:\x\a<b)", "a<b holds <" + forbids},
      {R"(C:\x\a>b)", "a>b holds >" + forbids},
      {R"(C:\x\a:b)", "a:b holds :" + forbids},
      {R"(C:\x\a"b)", "a\"b holds \"" + forbids},
      {R"(C:\x\a|b)", "a|b holds |" + forbids},
      {R"(C:\x\a*b)", "a*b holds *" + forbids},
      {"C:\\x\\tab\tname", "tab\tname holds a control character" + forbids},
      {R"(C:\Users\Ana\Documents\Tamrin)", ""},
      {R"(C:\x\CONSOLE)", ""},
      {R"(C:\x\COM10)", ""},
      {R"(C:\x\COM)", ""},
      {R"(C:\x\nullish.txt)", ""},
      {R"(C:\x\.hidden)", ""},
      {R"(C:\x\.\..\y)", ""},
      {"C:\\x\\Tamr\xC3\xADn", ""},
      {R"(C:\x\y\)", ""},
      {R"(\\?\C:\x)", ""},
      {R"(\\server\share)", ""},
      {R"(\\server\share\x)", ""},
      {"C:", ""},
      {R"(C:\)", ""},
      {"C:x", ""},
      {"recordings", ""},
  };
  for (const NameCase& name : cases) {
    SCOPED_TRACE(name.path);
    const Result<> checked = record::CheckWindowsNames(name.path);
    EXPECT_EQ(checked.Ok() ? std::string() : checked.Reason(), name.refused);
  }
}

}  // namespace
}  // namespace tamrin::test
