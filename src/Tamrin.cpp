#include <QApplication>

#include "Tamrin_control.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/QuitSignals.h"

int main(int argc, char** argv) {
  // Before Qt starts a thread of its own.
  const tamrin::platform::QuitSignals quitSignals;
  // The console takes no command line: Qt sees only the program's name.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  // Every event loop ends, an error box's too; the window then goes as on a close.
  quitSignals.OnArrival([] { QCoreApplication::exit(0); });
  tamrin::platform::RegisterFontSubstitutes();
  tamrin::platform::MessageErrorBox errorBox;
  {
    TForm1 Form1(errorBox);
    errorBox.SetWindow(&Form1);
    Form1.show();
    QApplication::exec();
    errorBox.SetWindow(nullptr);
  }
  return 0;
}
