#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ShellCommand.h"
#include "app/ConsoleOptions.h"

namespace tamrin::app {
namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  std::string error;  // empty: accepted
  std::string recordBase;
  std::string subject;
  std::vector<std::string> qtArguments;
};

class ConsoleCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ConsoleCommandLine, IsReadAsAnOperatorMeantIt) {
  const CommandLineCase& given = GetParam();
  const Result<ConsoleOptions> parsed = ParseConsoleOptions(given.arguments);
  ASSERT_EQ(parsed.Ok(), given.error.empty());
  if (!parsed) {
    EXPECT_EQ(parsed.Reason(), given.error);
    return;
  }
  EXPECT_EQ(parsed->recordBase, given.recordBase);
  EXPECT_EQ(parsed->subject, given.subject);
  EXPECT_EQ(parsed->qtArguments, given.qtArguments);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ConsoleCommandLine,
    testing::Values(
        CommandLineCase{{"--record", "/data/rec", "--subject", "P 1"}, "", "/data/rec", "P 1", {}},
        CommandLineCase{{"--record=/data/rec", "--subject=P=1"}, "", "/data/rec", "P=1", {}},
        CommandLineCase{{"--record="}, "--record needs a folder", "", "", {}},
        CommandLineCase{{"--subject"}, "--subject needs a code", "", "", {}},
        CommandLineCase{{"--report="}, "--report needs a recording's folder", "", "", {}},
        CommandLineCase{{"--report", "/r", "--record", "/d"},
                        "--report writes a report and exits: it cannot record too",
                        "",
                        "",
                        {}},
        CommandLineCase{{"stray"}, "unexpected argument: stray", "", "", {}},
        CommandLineCase{{"--record", "/r", "extra"}, "unexpected argument: extra", "", "", {}},
        CommandLineCase{{"--bogus=1"}, "unknown option: --bogus", "", "", {}},
        CommandLineCase{{"-platform", "offscreen", "-display", ":7", "-reverse"},
                        "",
                        "",
                        "",
                        {"-platform", "offscreen", "-display", ":7", "-reverse"}},
        CommandLineCase{{"-geometry", "640x480+0+0", "-title", "Bench 2"},
                        "",
                        "",
                        "",
                        {"-geometry", "640x480+0+0", "-title", "Bench 2"}},
        CommandLineCase{{"-platform"}, "-platform needs a value", "", "", {}}));

// --report takes the folders that follow it, up to the next option, as a shell's glob gives
// them, and again when repeated.
TEST(ReportFolders, AreTheWordsUpToTheNextOption) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> folders;
    std::vector<std::string> qtArguments;
  } cases[] = {
      {{"--report", "/s/a"}, {"/s/a"}, {}},
      {{"--report", "/s/a", "/s/b", "/s/c"}, {"/s/a", "/s/b", "/s/c"}, {}},
      {{"--report=/s/a", "/s/b", "--report", "/t/c"}, {"/s/a", "/s/b", "/t/c"}, {}},
      {{"--report", "/s/a", "-platform", "offscreen"}, {"/s/a"}, {"-platform", "offscreen"}},
  };
  for (const auto& c : cases) {
    const Result<ConsoleOptions> parsed = ParseConsoleOptions(c.arguments);
    ASSERT_TRUE(parsed.Ok()) << parsed.Reason();
    EXPECT_EQ(parsed->reportFolders, c.folders) << c.arguments.front();
    EXPECT_EQ(parsed->qtArguments, c.qtArguments);
  }
}

TEST(Programs, SayWhatIsWrongInsteadOfAborting) {
  const std::string console = TAMRIN_CONSOLE_PATH;
  const std::string chip = TAMRIN_CHIP_PATH;
  const struct {
    std::string command;
    int status;
    std::string said;
  } cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + console, 1,
       "tamrin: cannot open the display (DISPLAY is not set); it needs a graphical session\n"},
      {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + console, 1,
       "tamrin: cannot open the display (DISPLAY is not set); it needs a graphical session\n"},
      // A display that is named but cannot be opened: no X server listens there.
      {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:59999 " + console, 1,
       "tamrin: cannot open the display :59999\n"},
      {"env -u QT_QPA_PLATFORM DISPLAY=:59999 " + console + " -display :59998", 1,
       "tamrin: cannot open the display :59998\n"},
      {console + " stray", 2, "tamrin: unexpected argument: stray\nTry 'tamrin --help'.\n"},
      {console + " --version", 0, "tamrin " TAMRIN_VERSION "\n"},
      {chip + " --version", 0, "tamrin-chip " TAMRIN_VERSION "\n"},
      {chip + " stray", 2, "tamrin-chip: unexpected argument: stray\nTry 'tamrin-chip --help'.\n"},
  };
  for (const auto& [command, status, said] : cases) {
    SCOPED_TRACE(command);
    EXPECT_EQ(test::RunShellCommand(command), std::make_pair(status, said));
  }
}

// An error box at start-up runs before the window's event loop: a quit signal that ends the
// box must end the console too, as a close does, and not leave it running deaf to signals.
TEST(Programs, EndOnAQuitSignalWhileTheFirstErrorBoxIsUp) {
  const std::string console = TAMRIN_CONSOLE_PATH;
  for (const char* signal : {"TERM", "INT", "HUP"}) {
    SCOPED_TRACE(signal);
    const auto [status, said] =
        test::RunShellCommand("QT_QPA_PLATFORM=offscreen timeout -s KILL 60 " + console +
                              " --record /proc/no-recordings-here & sleep 1; kill -" + signal +
                              " $!; wait $!; echo \"ended $?\"");
    // The signal takes its usual effect once the window has gone: 128 + its number.
    const int number = std::string(signal) == "TERM" ? 15 : std::string(signal) == "INT" ? 2 : 1;
    EXPECT_NE(said.find("ended " + std::to_string(128 + number)), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace tamrin::app
