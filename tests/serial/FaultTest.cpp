#include <gtest/gtest.h>

#include <QTimer>
#include <string>

#include "SerialFixture.h"

namespace tamrin::test {
namespace {

using std::chrono::milliseconds;

// The window closed at awkward moments; the session's own faults (losses, cycles, floods,
// every byte value) are in tests/session.
class Faults : public SerialFixture {
 protected:
  void ExpectStillWorks() {
    if (!Form().Session().Connected()) {
      ASSERT_NO_FATAL_FAILURE(Connect());
    }
    chip_.ReadAvailable();
    Form().Button2Click(nullptr);
    chip_.Write("\rHR=123\r");
    ASSERT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 123"; }));
    Form().Button5Click(nullptr);
    EXPECT_EQ(chip_.ReadAtLeast(5), "INIT\r");
  }
};

TEST_F(Faults, WindowClosedWithAChunkWaitingAndTheTestSignalOn) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Form().Button6.click();
  chip_.ReadAtLeast(3);
  chip_.Write("IHR=070\rRAW=32\r0123");
  DestroyForm();  // the chunk is still waiting at the port
  PumpFor(milliseconds(300));
  EXPECT_EQ(chip_.ReadAvailable().find("D-"), std::string::npos) << "no D- at shut-down";
  MakeForm();
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

TEST_F(Faults, WindowClosedFromInsideTheReceivePath) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  bool closing = false;
  Form().Session().SetOnDecoded([&](std::string_view) {
    if (!closing) {
      closing = true;
      QTimer::singleShot(0, &Form(), [this] { DestroyForm(); });
    }
  });
  for (int i = 0; i < 50; ++i)
    chip_.Write("IHR=070\r");
  ASSERT_TRUE(PumpUntil([&] { return form_ == nullptr; }));
  PumpFor(milliseconds(50));
  MakeForm();
  ASSERT_NO_FATAL_FAILURE(ExpectStillWorks());
}

}  // namespace
}  // namespace tamrin::test
