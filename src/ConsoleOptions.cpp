#include "ConsoleOptions.h"

namespace tamrin {

std::string ConsoleHelpText() {
  return R"(usage: tamrin [options]

The console for the Tamrin heart-rate-variability chip on a serial port.

options:
  --record DIR   start with recording on, into a new folder below DIR (created when
                 missing); the Rec button ends and begins recordings as usual
  --subject CODE the patient code written into the recordings' signal.edf (EDF+
                 rules: spaces and other bytes outside printable ASCII become
                 underscores, at most 72 bytes); without it the code is X
  --help         show this text
  --version      print the version
)";
}

ParsedConsoleOptions ParseConsoleOptions(const std::vector<std::string>& arguments) {
  ConsoleOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--record") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        return {{}, "--record needs a folder"};
      }
      options.recordBase = arguments[++i];
    } else if (name == "--subject") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        return {{}, "--subject needs a code"};
      }
      options.subject = arguments[++i];
    } else {
      return {{}, "unknown option: " + name};
    }
  }
  return {options, {}};
}

}  // namespace tamrin
