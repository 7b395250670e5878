#include "device/TestSignal.h"

namespace tamrin::device {

namespace {
// The lowest sample stays above CR and LF, so the chip never mistakes a sample for a line end.
constexpr int kSawtoothFloor = 80;
}  // namespace

TestBlock NextTestBlock(std::uint8_t& testPhase) {
  TestBlock block{};
  for (char& sample : block) {
    sample = static_cast<char>(kSawtoothFloor + testPhase / 2);
    --testPhase;
  }
  return block;
}

}  // namespace tamrin::device
