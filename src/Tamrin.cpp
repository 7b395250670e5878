#include <QApplication>

#include "Tamrin_control.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"

int main(int argc, char** argv) {
  // The console takes no command line: Qt sees only the program's name.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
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
