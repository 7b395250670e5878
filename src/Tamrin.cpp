#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleOptions.h"
#include "Tamrin_control.h"
#include "platform/DisplayTransport.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/QuitSignals.h"

namespace {

// Recordings go below the operator's documents folder unless --record names another.
std::filesystem::path DefaultRecordBase() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return std::filesystem::path(QDir(documents).filePath("Tamrin").toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  const tamrin::ParsedConsoleOptions parsed =
      tamrin::ParseConsoleOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "tamrin: %s\nTry 'tamrin --help'.\n", parsed.error.c_str());
    return 2;
  }
  const tamrin::ConsoleOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(tamrin::ConsoleHelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tamrin %s\n", TAMRIN_VERSION);
    return 0;
  }
  // Before Qt starts a thread of its own.
  const tamrin::platform::QuitSignals quitSignals;
  tamrin::platform::ChooseDisplayTransport();
  // Qt sees only the program's name: the console's own options are read above.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  // Every event loop ends, an error box's too; the window then goes as on a close.
  quitSignals.OnArrival([] { QCoreApplication::exit(0); });
  tamrin::platform::RegisterFontSubstitutes();
  tamrin::platform::MessageErrorBox errorBox;
  {
    TForm1 Form1(errorBox);
    errorBox.SetWindow(&Form1);
    Form1.RecordBase = options.recordBase.empty() ? DefaultRecordBase()
                                                  : std::filesystem::path(options.recordBase);
    Form1.show();
    // As the operator's press would, so that a failure shows in the error box.
    Form1.RecordSubject = options.subject;
    if (!options.recordBase.empty()) Form1.ButtonRec.click();
    QApplication::exec();
    errorBox.SetWindow(nullptr);
  }
  return 0;
}
