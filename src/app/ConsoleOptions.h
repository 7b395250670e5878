#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamrin::app {

struct ConsoleOptions {
  std::string recordBase;    // --record DIR: record from the start, below DIR; empty: not
  std::string subject;       // --subject CODE: the patient code of the recordings' EDF+
  std::string reportFolder;  // --report FOLDER: write that recording's report, no window
  bool help = false;
  bool version = false;
  // Qt's own options (-platform NAME, -display NAME, ...), handed to Qt as they came.
  std::vector<std::string> qtArguments;
};

struct ParsedConsoleOptions {
  std::optional<ConsoleOptions> options;
  std::string error;  // why the command line was refused
};

ParsedConsoleOptions ParseConsoleOptions(const std::vector<std::string>& arguments);
std::string ConsoleHelpText();

}  // namespace tamrin::app
