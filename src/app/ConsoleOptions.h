#pragma once

#include <string>
#include <vector>

#include "result/Result.h"

namespace tamrin::app {

struct ConsoleOptions {
  std::string recordBase;  // --record DIR: record from the start, below DIR; empty: not
  std::string subject;     // --subject CODE: the patient code of the recordings' EDF+
  // --report FOLDER...: write those recordings' reports (and their study), no window
  std::vector<std::string> reportFolders;
  std::string repair;  // --repair FOLDER: mend that recording and exit; empty: not
  bool help = false;
  bool version = false;
  // Qt's own options (-platform NAME, -display NAME, ...), handed to Qt as they came.
  std::vector<std::string> qtArguments;
};

// The options, or why the command line was refused.
Result<ConsoleOptions> ParseConsoleOptions(const std::vector<std::string>& arguments);
std::string ConsoleHelpText();

}  // namespace tamrin::app
