#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tamrin_control.h"
#include "app/ConsoleOptions.h"
#include "app/DefaultRecordBase.h"
#include "app/DisplayFailure.h"
#include "app/DisplayTransport.h"
#include "app/ProgramArguments.h"
#include "app/QuitSignals.h"
#include "record/EdfRepair.h"
#include "record/PathText.h"
#include "report/Report.h"
#include "report/Study.h"
#include "report/StudyFolders.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"

namespace {

// The report of a recording, written without Qt, so that --report needs no display. Nothing
// it meets ends the program unexplained: an exception (memory, a path the system refuses) is
// one more reason.
tamrin::Result<std::string> ReportOf(const std::string& folder) noexcept {
  try {
    tamrin::Result<std::filesystem::path> report =
        tamrin::report::WriteReport(tamrin::record::PathFromText(folder));
    if (!report) return std::move(report).TakeFailure();
    return tamrin::record::PathText(*report);
  } catch (const std::exception& error) {
    return tamrin::Failure{error.what()};
  }
}

// --report FOLDER: the report's path, or why there is none, and the exit status.
int WriteReport(const std::string& folder) {
  const tamrin::Result<std::string> report = ReportOf(folder);
  if (!report) {
    std::fprintf(stderr, "tamrin: cannot report on %s: %s\n", folder.c_str(),
                 report.Reason().c_str());
    return 1;
  }
  std::printf("%s\n", report->c_str());
  return 0;
}

// One session's report for a study, its failure as the reason, whatever it meets.
tamrin::Result<tamrin::report::StudySession> SessionReportOf(
    const std::filesystem::path& folder) noexcept {
  try {
    return tamrin::report::WriteSessionReport(folder);
  } catch (const std::exception& error) {
    return tamrin::Failure{error.what()};
  }
}

tamrin::Result<std::filesystem::path> StudyOf(tamrin::report::StudyContents study) noexcept {
  try {
    return tamrin::report::WriteStudy(std::move(study));
  } catch (const std::exception& error) {
    return tamrin::Failure{error.what()};
  }
}

// Each recording's report, said as it is written or refused, then their study's page. Only
// each session's row is kept, whatever the number of recordings.
int WriteStudy(const std::vector<std::filesystem::path>& recordings,
               const std::filesystem::path& folder) {
  tamrin::report::StudyContents study{folder, {}, {}};
  for (const std::filesystem::path& recording : recordings) {
    tamrin::Result<tamrin::report::StudySession> session = SessionReportOf(recording);
    const std::string name = tamrin::record::PathText(recording);
    if (session) {
      std::printf("%s\n", tamrin::record::PathText(session->report).c_str());
      study.sessions.push_back(std::move(*session));
    } else {
      std::fprintf(stderr, "tamrin: cannot report on %s: %s\n", name.c_str(),
                   session.Reason().c_str());
      study.failures.push_back({recording, session.Reason()});
    }
    std::fflush(stdout);
  }
  const bool anyFailed = !study.failures.empty();
  const tamrin::Result<std::filesystem::path> page = StudyOf(std::move(study));
  if (!page) {
    std::fprintf(stderr, "tamrin: no study written in %s: %s\n",
                 tamrin::record::PathText(folder).c_str(), page.Reason().c_str());
    return 1;
  }
  std::printf("%s\n", tamrin::record::PathText(*page).c_str());
  return anyFailed ? 1 : 0;
}

// --report FOLDER...: a recording's report as ever, or the study of several. What cannot
// even be planned (memory, a path the system refuses) is said, never thrown out of main.
int WriteReports(const std::vector<std::string>& folders) noexcept {
  try {
    std::vector<std::filesystem::path> given;
    given.reserve(folders.size());
    for (const std::string& folder : folders)
      given.push_back(tamrin::record::PathFromText(folder));
    const tamrin::report::StudyPlan plan = tamrin::report::PlanStudy(given);
    if (!plan.studyFolder) return WriteReport(folders.front());
    return WriteStudy(plan.recordings, *plan.studyFolder);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tamrin: cannot report: %s\n", error.what());
    return 1;
  }
}

// The value the command line gives Qt's option `name` (the last, when given twice).
std::optional<std::string> QtOptionValue(const tamrin::app::ConsoleOptions& options,
                                         std::string_view name) {
  std::optional<std::string> value;
  for (std::size_t i = 0; i + 1 < options.qtArguments.size(); ++i) {
    if (options.qtArguments[i] == name) value = options.qtArguments[i + 1];
  }
  return value;
}

// Qt aborts when it finds no display to open; the console says so instead. Only the
// platforms that need one are asked: offscreen, vnc and the like need none.
bool LacksDisplay(const tamrin::app::ConsoleOptions& options) {
  const std::string platform = QtOptionValue(options, "-platform")
                                   .value_or(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
  const bool x =
      QtOptionValue(options, "-display").has_value() || !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.empty()) return !x && !wayland;
  if (platform.starts_with("xcb")) return !x;
  if (platform.starts_with("wayland")) return !wayland;
  return false;
}

// The display Qt will try: the one named on the command line, else the environment's.
std::string DisplayName(const tamrin::app::ConsoleOptions& options) {
  std::string name = QtOptionValue(options, "-display").value_or(std::string());
  if (name.empty()) name = qEnvironmentVariable("DISPLAY").toStdString();
  if (name.empty()) name = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
  return name;
}

// --repair FOLDER: what was mended, or why it could not be, and the exit status.
int Repair(const std::string& folder) {
  const auto mended = tamrin::record::MendRecording(tamrin::record::PathFromText(folder));
  if (!mended) {
    std::fprintf(stderr, "tamrin: %s\n", mended.Reason().c_str());
    return 1;
  }
  const std::optional<std::string>& done = mended.Value();
  std::printf("%s\n",
              done ? done->c_str() : (folder + ": signal.edf is whole, nothing to mend").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const tamrin::Result<tamrin::app::ConsoleOptions> parsed =
      tamrin::app::ParseConsoleOptions(tamrin::app::ProgramArguments(argc, argv));
  if (!parsed) {
    std::fprintf(stderr, "tamrin: %s\nTry 'tamrin --help'.\n", parsed.Reason().c_str());
    return 2;
  }
  const tamrin::app::ConsoleOptions& options = *parsed;
  if (options.help) {
    std::fputs(tamrin::app::ConsoleHelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tamrin %s\n", TAMRIN_VERSION);
    return 0;
  }
  if (!options.reportFolders.empty()) return WriteReports(options.reportFolders);
  if (!options.repair.empty()) return Repair(options.repair);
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
  // ends the program right after that, before the event loop returns. Not while an error box
  // or a menu of the window still runs its own loop (Qt 6.8 says it is about to quit from
  // within that loop): the handler that opened it must unwind first, and the window goes
  // after the main loop instead.
  const auto closeWindow = [&] {
    errorBox.SetWindow(nullptr);
    Form1.reset();
  };
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&] {
    if (QApplication::activeModalWidget() == nullptr &&
        QApplication::activePopupWidget() == nullptr) {
      closeWindow();
    }
  });
  Form1->RecordingReports().SetWriter(ReportOf);
  const std::filesystem::path recordBase = options.recordBase.empty()
                                               ? tamrin::app::DefaultRecordBase()
                                               : tamrin::record::PathFromText(options.recordBase);
  Form1->Session().SetRecordPlace(recordBase, options.subject);
  // What a crash left for EDF readers to refuse is mended before anything records.
  for (const std::string& mended : tamrin::record::MendRecordingsBelow(recordBase))
    Form1->LogStatus(mended);
  Form1->show();
  // As the operator's press would, so that a failure shows in the error box.
  if (!options.recordBase.empty()) Form1->ButtonRec.click();
  if (!quitting) QApplication::exec();
  closeWindow();
  return 0;
}
