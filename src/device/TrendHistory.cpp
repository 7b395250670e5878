#include "device/TrendHistory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "device/Protocol.h"
#include "device/ReportLine.h"

namespace tamrin::device {

namespace {

constexpr std::array<std::string_view, kTrendKeyCount> kTrendKeyNames = {kKeyBeat,
                                                                         kKeyHeartRate,
                                                                         kKeySdnn,
                                                                         kKeyHighFrequency,
                                                                         kKeyLowFrequency,
                                                                         kKeyTotalPower,
                                                                         kKeyVeryLowFrequency,
                                                                         kKeyWindowLength,
                                                                         "HR (signal)",
                                                                         "RMSSD 5 min (ms)",
                                                                         "SDNN 5 min (ms)",
                                                                         "LF/HF 5 min"};
// The keys the chip's lines carry: all but the signal's rate.
constexpr std::size_t kLineKeys = static_cast<std::size_t>(TrendKey::kSignalRate);
constexpr float kMillisPerMinute = 60'000;

// The whole text is one finite number, as the chip writes them: "72", "-3", "0.5", "1e3".
std::optional<float> NumberOf(std::string_view text) {
  float value = 0;
  const char* const first = text.data();
  const char* const end = first + text.size();
  const auto [stop, error] = std::from_chars(first, end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

constexpr WallMillis kLongestOffset = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::optional<TrendKey> TrendKeyOf(std::string_view key) {
  for (std::size_t i = 0; i < kLineKeys; ++i) {
    if (key == kTrendKeyNames[i]) return static_cast<TrendKey>(i);
  }
  return std::nullopt;
}

std::string_view TrendKeyName(TrendKey key) {
  return kTrendKeyNames[static_cast<std::size_t>(key)];
}

void TrendHistory::SetNow(WallMillis now) {
  const WallMillis shifted = now + shift_;
  if (now_ - shifted > kLongestCorrectionMs) {
    shift_ += now_ - shifted;
    Mark(kClockSetBack);
    return;
  }
  now_ = std::max(now_, shifted);
}

void TrendHistory::TakeLine(std::string_view line) {
  const std::optional<TrendKey> key = TrendKeyOf(LineKey(line));
  if (!key) return;
  if (const std::optional<float> value = NumberOf(LineValue(line))) {
    Store(*key, *value);
  } else {
    ++skipped_[static_cast<std::size_t>(*key)];
  }
  ++version_;
}

void TrendHistory::TakeSignalBeat(std::uint32_t intervalMs) {
  if (intervalMs == 0) return;
  // To a tenth of a beat a minute: the interval is known only to a sample's 4 ms, half a
  // beat a minute at 90.
  const float rate = kMillisPerMinute / static_cast<float>(intervalMs);
  Store(TrendKey::kSignalRate, std::round(rate * 10) / 10);
  ++version_;
}

void TrendHistory::TakeSignalMeasures(std::optional<double> rmssdMs, std::optional<double> sdnnMs,
                                      std::optional<double> lowToHigh) {
  const auto keep = [this](TrendKey key, std::optional<double> value, double steps) {
    if (!value || !std::isfinite(*value)) return;
    Store(key, static_cast<float>(std::round(*value * steps) / steps));
    ++version_;
  };
  keep(TrendKey::kSignalRmssd, rmssdMs, 10);
  keep(TrendKey::kSignalSdnn, sdnnMs, 10);
  keep(TrendKey::kSignalLfHf, lowToHigh, 100);
}

void TrendHistory::Mark(std::string_view name) {
  if (marks_.size() == kMaxMarks) {
    marks_.pop_front();
    ++droppedMarks_;
  }
  marks_.push_back({now_, std::string(name)});
  ++version_;
}

void TrendHistory::Store(TrendKey key, float value) {
  Block& block = BlockForNow();
  block.offsets.push_back(static_cast<std::uint32_t>(now_ - block.base));
  block.values.push_back(value);
  block.keys.push_back(static_cast<std::uint8_t>(key));
  ++count_;
}

TrendHistory::Block& TrendHistory::BlockForNow() {
  if (!blocks_.empty() && blocks_.back().Size() < kBlockPoints &&
      now_ - blocks_.back().base <= kLongestOffset) {
    return blocks_.back();
  }
  const std::uint64_t first = blocks_.empty() ? 0 : blocks_.back().first + blocks_.back().Size();
  Block block;
  if (blocks_.size() == kMaxBlocks) {
    // The oldest block goes; its memory holds the newest.
    block = std::move(blocks_.front());
    blocks_.pop_front();
    dropped_ += block.Size();
    count_ -= block.Size();
    block.offsets.clear();
    block.values.clear();
    block.keys.clear();
  } else {
    block.offsets.reserve(kBlockPoints);
    block.values.reserve(kBlockPoints);
    block.keys.reserve(kBlockPoints);
  }
  block.base = now_;
  block.first = first;
  blocks_.push_back(std::move(block));
  return blocks_.back();
}

std::pair<std::size_t, std::size_t> TrendHistory::Locate(std::size_t index) const {
  const std::uint64_t wanted = blocks_.front().first + index;
  // The last block that starts at or before the wanted value.
  const auto after =
      std::upper_bound(blocks_.begin(), blocks_.end(), wanted,
                       [](std::uint64_t value, const Block& block) { return value < block.first; });
  const auto block = static_cast<std::size_t>(after - blocks_.begin()) - 1;
  return {block, static_cast<std::size_t>(wanted - blocks_[block].first)};
}

TrendPoint TrendHistory::Point(std::size_t index) const {
  const auto [block, slot] = Locate(index);
  return blocks_[block].At(slot);
}

std::size_t TrendHistory::FirstAtOrAfter(WallMillis time) const {
  std::size_t low = 0;
  std::size_t high = count_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (Point(middle).time < time) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::optional<WallMillis> TrendHistory::First() const {
  std::optional<WallMillis> first;
  if (count_ > 0) first = Point(0).time;
  if (!marks_.empty()) first = std::min(first.value_or(marks_.front().time), marks_.front().time);
  return first;
}

std::optional<WallMillis> TrendHistory::Last() const {
  std::optional<WallMillis> last;
  if (count_ > 0) last = Point(count_ - 1).time;
  if (!marks_.empty()) last = std::max(last.value_or(marks_.back().time), marks_.back().time);
  return last;
}

}  // namespace tamrin::device
