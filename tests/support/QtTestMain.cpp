#include <gtest/gtest.h>

#include <QApplication>

#include "app/DisplayTransport.h"
#include "widgets/Fonts.h"

// The real widgets, without a display unless one is asked for.
int main(int argc, char** argv) {
  // Offscreen unless a run on an X server asks for xcb (tests/xcb/on-xvfb.sh).
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  tamrin::app::ChooseDisplayTransport();
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  tamrin::widgets::RegisterFontSubstitutes();
  return RUN_ALL_TESTS();
}
