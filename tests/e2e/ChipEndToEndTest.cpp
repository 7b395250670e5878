#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../form/FormState.h"
#include "ChipProcess.h"
#include "EventLoop.h"
#include "FormFixture.h"
#include "device/Waveform.h"

namespace tamrin::test {
namespace {

using chip::ChipProcess;

using std::chrono::seconds;

class WithTheVirtualChip : public FormFixture {
 protected:
  std::string Link(const std::string& name = "chip0") const {
    return Host().virtualPortDir + "/" + name;
  }
  // The last count samples written to the ring, oldest first.
  std::vector<int> NewestSamples(std::size_t count) {
    std::vector<int> samples;
    for (std::size_t back = count; back > 0; --back) {
      samples.push_back(static_cast<int>(
          Form().Series1.Y(device::RingPoint(SampleIndex() - static_cast<std::uint32_t>(back)))));
    }
    return samples;
  }
  // The console's test sawtooth: each sample equal to the one before or one below it, or the
  // jump from 80 back to 207.
  bool LooksLikeTheTestSawtooth(const std::vector<int>& samples) {
    for (std::size_t i = 1; i < samples.size(); ++i) {
      const int step = samples[i - 1] - samples[i];
      const bool falls = step == 0 || step == 1;
      const bool wraps = samples[i - 1] == 80 && samples[i] == 207;
      if (!(falls || wraps) || samples[i] < 80 || samples[i] > 207) return false;
    }
    return true;
  }
};

TEST_F(WithTheVirtualChip, StartStreamsValuesPanesAndWaveform) {
  ChipProcess chip(Link(), {"--seed", "7"});
  ASSERT_TRUE(chip.Published());
  MakeForm();
  ASSERT_EQ(Form().PortSel.SelectedItem(), Link());

  Form().Button1.click();
  ASSERT_TRUE(Form().Session().Started());
  ASSERT_TRUE(PumpUntil([&] { return Form().Memo4.Count() >= 7; }, seconds(30)))
      << "no analysis lines";
  ASSERT_TRUE(PumpUntil([&] { return Form().Label2.Caption() != "HR="; }, seconds(10)));
  EXPECT_TRUE(Form().Label2.Caption().starts_with("HR= "));
  EXPECT_TRUE(Form().Label5.Caption().starts_with("HR= "));
  EXPECT_TRUE(Form().Label4.Caption().starts_with("HF= "));
  EXPECT_GT(Form().Memo3.Count(), 2u);
  EXPECT_GE(Form().Memo4.Count(), 7u);
  EXPECT_GT(SampleIndex(), 1024u);
  EXPECT_TRUE(errors_.messages.empty());

  // Stop: the chip goes quiet. A streaming chip sends a block every 128 ms, so a whole second
  // without a sample can only come from one that took the stop command.
  Form().Button1.click();
  ASSERT_FALSE(Form().Session().Started());
  EXPECT_TRUE(PumpUntilUnchangedFor([&] { return SampleIndex(); }, seconds(1)))
      << "the chip did not take the stop command";

  // DI: the console's own sawtooth comes back from the chip into the ring.
  Form().Button1.click();
  Form().Button6.click();
  EXPECT_TRUE(PumpUntil([&] { return LooksLikeTheTestSawtooth(NewestSamples(96)); }, seconds(20)));
  Form().Button7.click();
  EXPECT_TRUE(PumpUntil([&] { return !LooksLikeTheTestSawtooth(NewestSamples(96)); }, seconds(20)))
      << "AI did not bring the chip's own input back";
}

TEST_F(WithTheVirtualChip, HangUpLeavesTheConsoleClosedAndReopenable) {
  {
    ChipProcess chip(Link(), {"--hangup-after", "1"});
    ASSERT_TRUE(chip.Published());
    MakeForm();
    Form().Button1.click();
    ASSERT_TRUE(Form().Session().Started());
    ASSERT_TRUE(PumpUntil([&] { return !Form().Session().Connected(); }, seconds(20)));
    EXPECT_FALSE(Form().Session().Started());
    EXPECT_FALSE(Form().CheckBox_Port.Checked());
    EXPECT_EQ(Form().Memo1.Last(), "COM port closed");
  }
  ChipProcess again(Link("chip1"));
  ASSERT_TRUE(again.Published());
  Form().PortSelEnter(nullptr);
  ASSERT_FALSE(Form().PortSel.Items().empty());
  Form().PortSel.SetItemIndex(static_cast<int>(Form().PortSel.Items().size()) - 1);
  Form().Button1.click();
  EXPECT_TRUE(Form().Session().Started());
  const std::uint32_t before = SampleIndex();
  EXPECT_TRUE(PumpUntil([&] { return SampleIndex() > before + 64; }, seconds(20)));
}

TEST_F(WithTheVirtualChip, UnpluggedChipThatComesBackStreamsAgain) {
  ChipProcess chip(Link(), {"--hangup-after", "1", "--return-after", "0.5"});
  ASSERT_TRUE(chip.Published());
  MakeForm();
  Form().Button1.click();
  ASSERT_TRUE(PumpUntil([&] { return !Form().Session().Connected(); }, seconds(20)));
  EXPECT_FALSE(Form().Session().Started());
  ASSERT_TRUE(PumpUntil([&] { return Form().Session().Started(); }, seconds(20))) << "no reconnect";
  EXPECT_TRUE(Form().Session().Connected());
  const std::uint32_t before = SampleIndex();
  EXPECT_TRUE(PumpUntil([&] { return SampleIndex() > before + 64; }, seconds(20)))
      << "the returned chip did not take the start command";
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(WithTheVirtualChip, ChipRefusesADirectoryOpenToOthers) {
  ::chmod(Host().virtualPortDir.c_str(), 0755);
  ChipProcess chip(Link());
  EXPECT_FALSE(chip.Published());
  EXPECT_EQ(chip.Stop() >> 8, 1);
}

}  // namespace
}  // namespace tamrin::test
