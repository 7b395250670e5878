#include <gtest/gtest.h>

#include <QDir>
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
// drew before anything was added beside the window. A difference is written next to the
// temporary folder for a look.
class MainWindowPicture : public FormFixture {
 protected:
  MainWindowPicture() {
    MakeForm();
    Form().Button2Click(nullptr);
  }
  void Feed() {
    std::string samples;
    for (int i = 0; i < 32; ++i)
      samples.push_back(static_cast<char>(40 + i * 6));
    Form().ComPort1ReceiveCallBack(
        "BU=W064 S3 G2\rIHR=072\rHR=0071\rSD=045\rHF=0300\rLF=0200\rTP=1234\rVL=0100\rWL=064\r"
        "hello\rRAW=32\r" +
        samples + "IHR=07");
    Form().Frames.Flush();
  }
  QImage Picture() {
    PumpFor(std::chrono::milliseconds(50));
    return Form().grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  void ExpectTheReference(const QImage& picture) {
    const QString reference = QStringLiteral(TAMRIN_TEST_PICTURES "/main-window.png");
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    if (picture == expected) return;
    const QString actual = QDir::temp().filePath(QStringLiteral("tamrin-main-window.png"));
    picture.save(actual);
    ADD_FAILURE() << "the main window differs from " << reference.toStdString() << "; it drew "
                  << actual.toStdString();
  }
};

TEST_F(MainWindowPicture, IsTheOneTheConsoleAlwaysDrew) {
  ASSERT_TRUE(ShowActive());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  Feed();
  ExpectTheReference(Picture());
}

// Ctrl+T opens the trends in a window of their own: once they are closed again the main
// window shows what it always did, the values they took from it included.
TEST_F(MainWindowPicture, StaysTheSameOnceTheTrendsAreClosed) {
  ASSERT_TRUE(ShowActive());
  QTest::keyClick(&Form(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(Form().Trends && Form().Trends->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form().Trends.get()));
  Feed();
  PumpFor(std::chrono::milliseconds(50));
  Form().Trends->close();
  ASSERT_TRUE(ShowActive());
  ExpectTheReference(Picture());
}

}  // namespace
}  // namespace tamrin::test
