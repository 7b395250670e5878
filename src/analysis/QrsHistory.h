#pragma once

#include <array>
#include <cstddef>

namespace tamrin::analysis {

// The last N values of a signal, newest first, in a fixed ring: no allocation per sample.
template <typename T, std::size_t N>
class QrsHistory {
  static_assert(N > 0 && (N & (N - 1)) == 0, "a power of two, so that wrapping is a mask");

 public:
  static constexpr std::size_t kDepth = N;

  void Push(T value) {
    next_ = (next_ + 1) & (N - 1);
    values_[next_] = value;
  }
  // The value pushed `age` samples ago: Back(0) is the newest; age must be below N.
  T Back(std::size_t age) const { return values_[(next_ - age) & (N - 1)]; }
  // As if the signal had held `value` for ever.
  void Fill(T value) { values_.fill(value); }

 private:
  std::array<T, N> values_{};
  std::size_t next_ = 0;
};

}  // namespace tamrin::analysis
