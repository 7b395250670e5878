#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "device/TestSignal.h"

namespace tamrin::device {
namespace {

int Sample(const TestBlock& block, std::size_t i) {
  return static_cast<unsigned char>(block[i]);
}

struct BlockCase {
  int number;  // 1 to 8 within a period that starts at phase 0
  std::array<int, 4> first;
  std::array<int, 3> last;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << "block " << c.number;
}

class SawtoothPeriod : public testing::TestWithParam<BlockCase> {};

TEST_P(SawtoothPeriod, BlockOfAPeriodStartingAtPhaseZero) {
  const BlockCase& c = GetParam();
  std::uint8_t phase = 0;
  TestBlock block{};
  for (int n = 0; n < c.number; ++n)
    block = NextTestBlock(phase);
  for (std::size_t i = 0; i < c.first.size(); ++i)
    EXPECT_EQ(Sample(block, i), c.first[i]) << i;
  for (std::size_t i = 0; i < c.last.size(); ++i) {
    EXPECT_EQ(Sample(block, block.size() - c.last.size() + i), c.last[i]) << i;
  }
  EXPECT_EQ(phase, static_cast<std::uint8_t>(256 - 32 * c.number));
}

INSTANTIATE_TEST_SUITE_P(Blocks, SawtoothPeriod,
                         testing::Values(BlockCase{1, {80, 207, 207, 206}, {193, 193, 192}},
                                         BlockCase{2, {192, 191, 191, 190}, {177, 177, 176}},
                                         BlockCase{3, {176, 175, 175, 174}, {161, 161, 160}},
                                         BlockCase{4, {160, 159, 159, 158}, {145, 145, 144}},
                                         BlockCase{5, {144, 143, 143, 142}, {129, 129, 128}},
                                         BlockCase{6, {128, 127, 127, 126}, {113, 113, 112}},
                                         BlockCase{7, {112, 111, 111, 110}, {97, 97, 96}},
                                         BlockCase{8, {96, 95, 95, 94}, {81, 81, 80}}));

TEST(Sawtooth, RepeatsAfterEightBlocksAndFallsByOneEveryTwoSamples) {
  std::uint8_t phase = 0;
  std::vector<int> samples;
  for (int n = 0; n < 9; ++n) {
    const TestBlock block = NextTestBlock(phase);
    for (std::size_t i = 0; i < block.size(); ++i)
      samples.push_back(Sample(block, i));
  }
  ASSERT_EQ(samples.size(), 9u * 32u);
  EXPECT_EQ(phase, 224);
  for (std::size_t i = 0; i < 32; ++i)
    EXPECT_EQ(samples[256 + i], samples[i]) << i;
  // Within a period: 80 at phase 0, then 207 down to 80, each value twice in a row.
  for (std::size_t i = 1; i < 256; ++i) {
    EXPECT_EQ(samples[i], 80 + static_cast<int>((256 - i) / 2)) << i;
  }
  for (const int sample : samples) {
    EXPECT_GE(sample, 80);  // never CR or LF
    EXPECT_LE(sample, 207);
  }
}

TEST(Sawtooth, ContinuesFromAnyPhase) {
  std::uint8_t phase = 5;
  const TestBlock block = NextTestBlock(phase);
  EXPECT_EQ(Sample(block, 0), 82);
  EXPECT_EQ(Sample(block, 5), 80);   // phase 0
  EXPECT_EQ(Sample(block, 6), 207);  // wrapped to 255
  EXPECT_EQ(phase, static_cast<std::uint8_t>(5 - 32));
}

}  // namespace
}  // namespace tamrin::device
