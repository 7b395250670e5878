#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Tamrin_control.h"
#include "app/ConsoleOptions.h"
#include "app/DisplayFailure.h"
#include "app/DisplayTransport.h"
#include "app/ProgramArguments.h"
#include "app/QuitSignals.h"
#include "record/PathText.h"
#include "report/Report.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"

namespace {

// Recordings go below the operator's documents folder unless --record names another.
std::filesystem::path DefaultRecordBase() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return tamrin::record::PathFromText(QDir(documents).filePath("Tamrin").toStdString());
}

// --report: the report of a recording, written without Qt, so that it needs no display.
int WriteReport(const std::string& folder) {
  const tamrin::Result<std::filesystem::path> report =
      tamrin::report::WriteReport(tamrin::record::PathFromText(folder));
  if (!report) {
    std::fprintf(stderr, "tamrin: cannot report on %s: %s\n", folder.c_str(),
                 report.Reason().c_str());
    return 1;
  }
  std::printf("%s\n", tamrin::record::PathText(*report).c_str());
  return 0;
}

// Qt aborts when it finds no display to open; the console says so instead. Only the
// platforms that need one are asked: offscreen, vnc and the like need none.
bool LacksDisplay(const tamrin::app::ConsoleOptions& options) {
  std::string platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
  bool displayNamed = false;
  for (std::size_t i = 0; i + 1 < options.qtArguments.size(); ++i) {
    if (options.qtArguments[i] == "-platform") platform = options.qtArguments[i + 1];
    if (options.qtArguments[i] == "-display") displayNamed = true;
  }
  const bool x = displayNamed || !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.empty()) return !x && !wayland;
  if (platform.starts_with("xcb")) return !x;
  if (platform.starts_with("wayland")) return !wayland;
  return false;
}

// The display Qt will try: the one named on the command line, else the environment's.
std::string DisplayName(const tamrin::app::ConsoleOptions& options) {
  std::string name;
  for (std::size_t i = 0; i + 1 < options.qtArguments.size(); ++i) {
    if (options.qtArguments[i] == "-display") name = options.qtArguments[i + 1];
  }
  if (name.empty()) name = qEnvironmentVariable("DISPLAY").toStdString();
  if (name.empty()) name = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  const tamrin::app::ParsedConsoleOptions parsed =
      tamrin::app::ParseConsoleOptions(tamrin::app::ProgramArguments(argc, argv));
  if (!parsed.options) {
    std::fprintf(stderr, "tamrin: %s\nTry 'tamrin --help'.\n", parsed.error.c_str());
    return 2;
  }
  const tamrin::app::ConsoleOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(tamrin::app::ConsoleHelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tamrin %s\n", TAMRIN_VERSION);
    return 0;
  }
  if (!options.reportFolder.empty()) return WriteReport(options.reportFolder);
  if (LacksDisplay(options)) {
    std::fputs(
        "tamrin: cannot open the display (DISPLAY is not set); it needs a graphical session\n",
        stderr);
    return 1;
  }
  // Before Qt starts a thread of its own.
  const tamrin::app::QuitSignals quitSignals;
  tamrin::app::ChooseDisplayTransport();
  // Qt sees the program's name and its own options: the console's are read above.
  std::vector<std::string> qtWords = {argc > 0 ? argv[0] : "tamrin"};
  qtWords.insert(qtWords.end(), options.qtArguments.begin(), options.qtArguments.end());
  std::vector<char*> qtArgv;
  qtArgv.reserve(qtWords.size() + 1);
  for (std::string& word : qtWords)
    qtArgv.push_back(word.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtWords.size());
  std::optional<tamrin::app::DisplayFailure> displayFailure(std::in_place, DisplayName(options));
  QApplication application(qtArgc, qtArgv.data());
  displayFailure.reset();
  // Every event loop ends, an error box's too; the window then goes as on a close. A signal
  // that ends an error box before the main loop runs ends the console all the same.
  bool quitting = false;
  quitSignals.OnArrival([&quitting] {
    quitting = true;
    QCoreApplication::exit(0);
  });
  tamrin::widgets::RegisterFontSubstitutes();
  tamrin::widgets::MessageErrorBox errorBox;
  std::optional<TForm1> Form1(std::in_place, errorBox);
  errorBox.SetWindow(&*Form1);
  // The window goes as soon as Qt is about to quit: when a Windows session ends, Windows
  // ends the program right after that, before the event loop returns.
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&] {
    errorBox.SetWindow(nullptr);
    Form1.reset();
  });
  Form1->RecordBase = options.recordBase.empty() ? DefaultRecordBase()
                                                 : tamrin::record::PathFromText(options.recordBase);
  Form1->show();
  // As the operator's press would, so that a failure shows in the error box.
  Form1->RecordSubject = options.subject;
  if (!options.recordBase.empty()) Form1->ButtonRec.click();
  if (!quitting) QApplication::exec();
  return 0;
}
