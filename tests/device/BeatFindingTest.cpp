// The beats the decoder finds in the chip's raw blocks, on synthetic ECGs whose beats are
// known: however the stream is cut, never in the console's test input, afresh after INIT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../detector/BeatScore.h"
#include "../detector/SyntheticEcg.h"
#include "device/ReceiveDecoder.h"
#include "device/ReceiveState.h"
#include "device/Waveform.h"

namespace tamrin::device {
namespace {

namespace synthetic = analysis::testing;

constexpr std::size_t kBlock = 32;
constexpr std::uint64_t kLearning = 2 * 250;
constexpr std::uint64_t kOneSecond = 250;

// Raw blocks of these samples (whole blocks only) as the chip sends them, a beat line now
// and then between them.
std::string RawBlocks(std::span<const std::uint8_t> samples) {
  std::string stream;
  for (std::size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
    stream += "RAW=32\r";
    stream.append(reinterpret_cast<const char*>(samples.data() + at), kBlock);
    if (at / kBlock % 5 == 0) stream += "IHR=072\r";
  }
  return stream;
}

synthetic::SyntheticEcg Ecg(double bpm, double seconds, std::uint32_t seed) {
  synthetic::Recording recording;
  recording.seconds = seconds;
  return synthetic::MakeEcg(synthetic::SinusRhythm(bpm, seconds), recording, seed);
}

// A decoder and the beats it found, taken frame by frame as the window takes them.
class Receiver {
 public:
  Receiver() { state_.receiveLog.Append({}); }
  ReceiveState& State() { return state_; }
  void Decode(std::string_view stream, std::size_t chunk) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      DecodeChunk(stream.substr(at, chunk), state_);
      if (++chunks_ % 3 == 0) TakeFrame();
    }
    TakeFrame();
  }
  const std::vector<HeartBeat>& Beats() const { return beats_; }

 private:
  void TakeFrame() {
    const ReceiveState::Changes changes = state_.TakeChanges();
    const BeatList& list = state_.HeartBeats();
    for (std::size_t n = changes.heartBeatsFrom; n < list.Count(); ++n)
      beats_.push_back(list[n]);
  }

  LinkCounters counters_;
  ReceiveState state_{counters_};
  std::vector<HeartBeat> beats_;
  std::size_t chunks_ = 0;
};

// The beats at stream positions [from, to), as positions counted from `from`.
std::vector<std::uint64_t> PositionsBetween(const std::vector<HeartBeat>& beats, std::uint32_t from,
                                            std::uint32_t to) {
  std::vector<std::uint64_t> positions;
  for (const HeartBeat& beat : beats) {
    if (beat.sampleIndex >= from && beat.sampleIndex < to)
      positions.push_back(beat.sampleIndex - from);
  }
  return positions;
}

// Every known beat after the detector's learning is found within 20 ms, and nothing else.
void ExpectKnownBeats(const std::vector<std::uint64_t>& known,
                      const std::vector<std::uint64_t>& found, std::uint64_t from,
                      std::uint64_t to) {
  const synthetic::BeatScore score = synthetic::ScoreBeats(known, found, from, to);
  EXPECT_EQ(score.falseNegatives, 0) << score;
  EXPECT_EQ(score.falsePositives, 0) << score;
  EXPECT_GT(score.truePositives, 10) << score;
  EXPECT_LE(score.maxErrorMs, 20) << score;
}

TEST(BeatFinding, FindsTheSameBeatsHoweverTheStreamIsCut) {
  const synthetic::SyntheticEcg ecg = Ecg(72, 60, 3);
  const std::string stream = RawBlocks(ecg.samples);
  const std::size_t samples = ecg.samples.size() / kBlock * kBlock;
  std::vector<HeartBeat> first;
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{39}, std::size_t{64},
                                  std::size_t{4096}, stream.size()}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    Receiver receiver;
    receiver.Decode(stream, chunk);
    const std::vector<HeartBeat>& beats = receiver.Beats();
    ExpectKnownBeats(ecg.beats, PositionsBetween(beats, 0, static_cast<std::uint32_t>(samples)),
                     kLearning, samples - kOneSecond);
    for (std::size_t n = 1; n < beats.size(); ++n) {
      EXPECT_EQ(beats[n].intervalMs, (beats[n].sampleIndex - beats[n - 1].sampleIndex) * 4);
    }
    // The newest beat's point still holds its R peak; one 1024 samples older would not.
    ASSERT_FALSE(beats.empty());
    EXPECT_TRUE(receiver.State().PeakInRing(RingPoint(beats.back().sampleIndex)));
    if (first.empty()) first = beats;
    EXPECT_EQ(beats, first);
  }
}

// Each beat with an interval joins the trends as the signal's rate to a tenth of a beat a
// minute, in the order found; the first, with none, does not.
TEST(BeatFinding, GivesTheTrendsTheSignalsRate) {
  const synthetic::SyntheticEcg ecg = Ecg(75, 30, 11);
  Receiver receiver;
  receiver.State().trends.SetNow(1'700'000'000'000);
  receiver.Decode(RawBlocks(ecg.samples), 64);
  std::vector<float> rates;
  for (const HeartBeat& beat : receiver.Beats()) {
    if (beat.intervalMs != 0)
      rates.push_back(std::round(600'000.0F / static_cast<float>(beat.intervalMs)) / 10);
  }
  const TrendHistory& trends = receiver.State().trends;
  std::vector<float> kept;
  trends.ForEach(0, trends.Count(), [&](const TrendPoint& point) {
    if (point.key == TrendKey::kSignalRate) kept.push_back(point.value);
  });
  EXPECT_GT(rates.size(), 20u);
  EXPECT_EQ(kept, rates);
  EXPECT_EQ(TrendKeyName(TrendKey::kSignalRate), "HR (signal)");
  EXPECT_FALSE(TrendKeyOf("HR (signal)")) << "no chip line may pass for the signal's rate";
}

// While the test signal is on, the chip's samples are the console's sawtooth, not a heart: even
// a heart's signal then gives no beat. When it ends, beats come again at once, the first with
// no interval, as the rhythm before is not known.
TEST(BeatFinding, FindsNoBeatWhileTheTestSignalIsOn) {
  const synthetic::SyntheticEcg ecg = Ecg(66, 60, 5);
  const std::size_t third = ecg.samples.size() / 3 / kBlock * kBlock;
  const std::span<const std::uint8_t> all(ecg.samples);
  Receiver receiver;
  receiver.Decode(RawBlocks(all.first(third)), 64);
  receiver.State().SetTestInput(true);
  receiver.Decode(RawBlocks(all.subspan(third, third)), 64);
  receiver.State().SetTestInput(false);
  receiver.Decode(RawBlocks(all.subspan(2 * third, third)), 64);

  const std::vector<HeartBeat>& beats = receiver.Beats();
  const auto from = static_cast<std::uint32_t>(third);
  EXPECT_TRUE(PositionsBetween(beats, from, 2 * from).empty());
  std::vector<std::uint64_t> known;
  for (const std::uint64_t beat : ecg.beats) {
    if (beat >= 2 * third) known.push_back(beat - 2 * third);
  }
  // Once the filters have settled again, a fraction of a second.
  ExpectKnownBeats(known, PositionsBetween(beats, 2 * from, 3 * from), kOneSecond / 2,
                   third - kOneSecond);
  const auto after = std::find_if(beats.begin(), beats.end(),
                                  [&](const HeartBeat& beat) { return beat.sampleIndex >= from; });
  ASSERT_NE(after, beats.end());
  EXPECT_EQ(after->intervalMs, 0u);
}

// INIT starts the chip's stream anew: the ring position goes back to 0, and so do the beats'.
TEST(BeatFinding, InitRestartsTheBeatsFromTheNewStream) {
  const synthetic::SyntheticEcg before = Ecg(80, 20, 7);
  const synthetic::SyntheticEcg after = Ecg(58, 40, 9);
  Receiver receiver;
  // INIT lands in the middle of a chunk.
  receiver.Decode(RawBlocks(before.samples) + "INIT\r" + RawBlocks(after.samples), 100);
  const std::size_t samples = after.samples.size() / kBlock * kBlock;
  // The beats since INIT: from the second with no interval before it, the first being the
  // first beat of all.
  const std::vector<HeartBeat>& beats = receiver.Beats();
  ASSERT_FALSE(beats.empty());
  EXPECT_EQ(beats.front().intervalMs, 0u);
  const auto restart = std::find_if(beats.begin() + 1, beats.end(),
                                    [](const HeartBeat& beat) { return beat.intervalMs == 0; });
  ASSERT_NE(restart, beats.end()) << "INIT did not restart the detection";
  const std::vector<HeartBeat> since(restart, beats.end());
  EXPECT_GT(std::distance(beats.begin(), restart), 15);
  ExpectKnownBeats(after.beats, PositionsBetween(since, 0, static_cast<std::uint32_t>(samples)),
                   kOneSecond / 2, samples - kOneSecond);
}

// A follower of the arrivals (the recorder) counts the samples its own way: each beat comes
// with the place among the arrivals' samples of the one that found it and how far back its
// R peak lies, in whichever frame the peak came, across the wrap of the stream's count.
TEST(BeatFinding, ArrivalsPlaceEachBeatAmongTheirSamples) {
  const synthetic::SyntheticEcg ecg = Ecg(75, 30, 11);
  const std::string stream = RawBlocks(ecg.samples);
  LinkCounters counters;
  counters.SampleIndex = UINT32_MAX - 12 * 250;
  ReceiveState state(counters);
  state.receiveLog.Append({});
  state.Follow(true);
  std::vector<HeartBeat> found;
  std::vector<HeartBeat> placed;
  bool peakInAnEarlierFrame = false;
  constexpr std::size_t kFrameBytes = 700;
  for (std::size_t at = 0; at < stream.size(); at += kFrameBytes) {
    const std::uint32_t first = counters.SampleIndex;
    DecodeChunk(std::string_view(stream).substr(at, kFrameBytes), state);
    const ReceiveState::Arrivals arrivals = state.TakeArrivals();
    for (const ReceiveState::ArrivedBeat& beat : arrivals.beats) {
      ASSERT_LT(beat.foundAt, arrivals.samples.size());
      placed.push_back(
          {first + static_cast<std::uint32_t>(beat.foundAt) - beat.peakBack, beat.intervalMs});
      peakInAnEarlierFrame |= beat.peakBack > beat.foundAt;
    }
    const ReceiveState::Changes changes = state.TakeChanges();
    for (std::size_t n = changes.heartBeatsFrom; n < state.HeartBeats().Count(); ++n)
      found.push_back(state.HeartBeats()[n]);
  }
  EXPECT_GT(found.size(), 25u);
  EXPECT_EQ(placed, found);
  EXPECT_TRUE(peakInAnEarlierFrame);
  EXPECT_LT(counters.SampleIndex, 30u * 250);  // the count wrapped
}

}  // namespace
}  // namespace tamrin::device
