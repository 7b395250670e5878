#include "app/ConsoleOptions.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/OptionWords.h"

namespace tamrin::app {

namespace {

// Qt's own command-line options, with a value and without, as QApplication reads them
// (-geometry and -title are X11's).
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",
    "-display",     "-geometry",           "-title",         "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet",
    "-session"};
constexpr std::array<std::string_view, 3> kQtOptionsAlone = {"-reverse", "-widgetcount", "-nograb"};

bool IsOneOf(std::string_view word, const auto& names) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

}  // namespace

std::string ConsoleHelpText() {
  return R"(usage: tamrin [options]

The console for the Tamrin heart-rate-variability chip on a serial port.

options:
  --record DIR     start with recording on, into a new folder below DIR (created
                   when missing); the Rec button ends and begins recordings as usual
  --subject CODE   the patient code written into the recordings' signal.edf
                   (EDF+ rules: spaces and other bytes outside printable ASCII
                   become underscores, at most 72 bytes); without it the code is X
  --report FOLDER...
                   write the HRV report of the recording in FOLDER (report.html,
                   one page for any browser, and measures.csv, both in FOLDER),
                   print the report's path and exit; opens no window. A FOLDER
                   that holds recordings in its own folders: each one's report,
                   then study.html and study.csv, the sessions side by side, in
                   FOLDER. Several FOLDERs: each one's report, then the study in
                   the nearest folder that holds them all. A study needs two
                   sessions or more; a recording that fails is said and named
                   on the study page, and the exit status is then 1
  --repair FOLDER  mend the recording in FOLDER that a crash left with a signal.edf
                   EDF readers refuse, say what was done, and exit
  --help           show this text
  --version        print the version

Options with a value also take the form --record=DIR. Qt's own options, such as
-platform NAME and -display NAME, are passed to Qt.
)";
}

Result<ConsoleOptions> ParseConsoleOptions(const std::vector<std::string>& arguments) {
  const std::vector<std::string> words = SplitOptionValues(arguments);
  ConsoleOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& name = words[i];
    if (IsOneOf(name, kQtOptionsWithValue)) {
      if (i + 1 >= words.size()) return Failure{name + " needs a value"};
      options.qtArguments.push_back(name);
      options.qtArguments.push_back(words[++i]);
    } else if (IsOneOf(name, kQtOptionsAlone)) {
      options.qtArguments.push_back(name);
    } else if (!name.starts_with("-") || name == "-") {
      return Failure{"unexpected argument: " + name};
    } else if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--record") {
      if (i + 1 >= words.size() || words[i + 1].empty()) {
        return Failure{"--record needs a folder"};
      }
      options.recordBase = words[++i];
    } else if (name == "--repair") {
      if (i + 1 >= words.size() || words[i + 1].empty()) {
        return Failure{"--repair needs a recording's folder"};
      }
      options.repair = words[++i];
    } else if (name == "--subject") {
      if (i + 1 >= words.size() || words[i + 1].empty()) {
        return Failure{"--subject needs a code"};
      }
      options.subject = words[++i];
    } else if (name == "--report") {
      if (i + 1 >= words.size() || words[i + 1].empty()) {
        return Failure{"--report needs a recording's folder"};
      }
      options.reportFolders.push_back(words[++i]);
      // The folders that follow, up to the next option: a shell's glob gives them so.
      while (i + 1 < words.size() && !words[i + 1].empty() && !words[i + 1].starts_with("-"))
        options.reportFolders.push_back(words[++i]);
    } else {
      return Failure{"unknown option: " + name};
    }
  }
  if (!options.reportFolders.empty() && !options.recordBase.empty()) {
    return Failure{"--report writes a report and exits: it cannot record too"};
  }
  return options;
}

}  // namespace tamrin::app
