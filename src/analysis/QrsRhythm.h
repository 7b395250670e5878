#pragma once

#include <array>
#include <cstdint>

namespace tamrin::analysis {

// The recent beat intervals, as Pan and Tompkins keep them: the mean of the last eight, and
// the mean of the last eight regular ones (within 92 % to 116 % of that second mean), which
// says how long to wait before searching back for a missed beat (166 %).
class QrsRhythm {
 public:
  // Until the first interval: 1 s, a resting heart.
  static constexpr std::uint32_t kUnknownInterval = 250;

  void Take(std::uint32_t interval);
  bool Irregular() const;
  std::uint32_t MissedBeatLimit() const { return regularMean_ * 166 / 100; }

 private:
  static constexpr std::size_t kCount = 8;

  static std::uint32_t Mean(const std::array<std::uint32_t, kCount>& intervals);

  std::array<std::uint32_t, kCount> recent_{};
  std::array<std::uint32_t, kCount> regular_{};
  std::size_t nextRecent_ = 0;
  std::size_t nextRegular_ = 0;
  std::size_t irregularRun_ = 0;
  bool known_ = false;
  std::uint32_t recentMean_ = kUnknownInterval;
  std::uint32_t regularMean_ = kUnknownInterval;
};

}  // namespace tamrin::analysis
