#include <gtest/gtest.h>

#include <QApplication>

#include "platform/Fonts.h"

// The real widgets, without a display.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  tamrin::platform::RegisterFontSubstitutes();
  return RUN_ALL_TESTS();
}
