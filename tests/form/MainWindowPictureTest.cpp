#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <string>

#include "widgets/TrendsWindow.h"

#include "EventLoop.h"
#include "FormFixture.h"

namespace tamrin::test {
namespace {

// The main window as the console has always drawn it, fed the same lines and samples: every
// label, pane, the chart and the buttons, compared pixel for pixel with a picture the console
// drew before anything was added beside the window. Text is drawn by the release's Qt and
// fonts, whose anti-aliasing differs from release to release: each Qt version has its
// reference, and one without skips, naming the picture it would need. A difference is
// written next to the temporary folder for a look.
class MainWindowPicture : public FormFixture {
 protected:
  MainWindowPicture() { MakeFedForm(); }
  void MakeFedForm() {
    MakeForm();
    Form().Button2Click(nullptr);
  }
  void Feed() {
    std::string samples;
    for (int i = 0; i < 32; ++i)
      samples.push_back(static_cast<char>(40 + i * 6));
    Form().Session().Receive(
        "BU=W064 S3 G2\rIHR=072\rHR=0071\rSD=045\rHF=0300\rLF=0200\rTP=1234\rVL=0100\rWL=064\r"
        "hello\rRAW=32\r" +
        samples + "IHR=07");
    Form().Frames.Flush();
  }
  QImage Picture() {
    PumpFor(std::chrono::milliseconds(50));
    return Form().grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The picture the window drew when shown and fed, with nothing else opened.
  QImage PlainPicture() {
    EXPECT_TRUE(ShowActive());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    Feed();
    return Picture();
  }
  static QString Reference() {
    return QStringLiteral(TAMRIN_TEST_PICTURES "/main-window-qt%1.%2.png")
        .arg(QT_VERSION_MAJOR)
        .arg(QT_VERSION_MINOR);
  }
  static void ExpectSame(const QImage& picture, const QImage& expected, const QString& what) {
    if (picture == expected) return;
    const QString actual = QDir::temp().filePath(QStringLiteral("tamrin-main-window.png"));
    picture.save(actual);
    ADD_FAILURE() << "the main window differs from " << what.toStdString() << "; it drew "
                  << actual.toStdString();
  }
};

TEST_F(MainWindowPicture, IsTheOneTheConsoleAlwaysDrew) {
  const QImage picture = PlainPicture();
  if (!QFileInfo::exists(Reference())) {
    picture.save(QDir::temp().filePath(QStringLiteral("tamrin-main-window.png")));
    GTEST_SKIP() << "no reference for this Qt: " << Reference().toStdString()
                 << " would be the picture in the temporary folder, once looked at";
  }
  ExpectSame(picture, QImage(Reference()).convertToFormat(QImage::Format_RGB32), Reference());
}

// Ctrl+T opens the trends in a window of their own: once they are closed again the main
// window shows what a window that never opened them shows, the values they took from it
// included.
TEST_F(MainWindowPicture, StaysTheSameOnceTheTrendsAreClosed) {
  const QImage plain = PlainPicture();
  DestroyForm();
  MakeFedForm();
  ASSERT_TRUE(ShowActive());
  QTest::keyClick(&Form(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(Form().Trends() && Form().Trends()->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form().Trends()));
  Feed();
  PumpFor(std::chrono::milliseconds(50));
  Form().Trends()->close();
  ASSERT_TRUE(ShowActive());
  ExpectSame(Picture(), plain, QStringLiteral("a window that never opened the trends"));
}

}  // namespace
}  // namespace tamrin::test
