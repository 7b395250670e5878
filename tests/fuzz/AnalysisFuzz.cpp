// Arbitrary bytes as a series of beats, analysed as the report and the trends window analyse
// one: as found, as corrected, and five minutes at a time beat by beat. Whatever the beats,
// every measure said is a finite number in its range, every count is within the beats, and
// the corrected series is one a plot can draw.
//
// The first byte chooses how the rest becomes beats:
// - 0: raw pairs of doubles (interval, time), so that NaN, infinities, negative, huge and
//   subnormal values, repeated and backward times all come;
// - 1: one byte a beat, a rhythm about 800 ms with its artefacts (missed, extra, ectopic
//   beats, dropouts, gaps, a clock set back), the pattern repeated up to 16 times, so that
//   short inputs reach the spectrum, the correction and DFA;
// - 2: pairs of 16-bit integers, the interval and the step of the clock in ms.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Invariant.h"
#include "analysis/ArtifactCorrection.h"
#include "analysis/Beat.h"
#include "analysis/CorrectedSession.h"
#include "analysis/RollingMeasures.h"
#include "analysis/RrCleaning.h"
#include "analysis/SessionAnalysis.h"

namespace {

using tamrin::analysis::Beat;

// A few thousand beats: an hour at rest, and what the fuzzer can run many times a second.
constexpr std::size_t kMostBeats = 4096;
// The trends' rolling window redoes its spectrum each second of beats: a shorter prefix,
// past the two minutes its spectrum needs.
constexpr std::size_t kMostRollingBeats = 256;

using tamrin::fuzz::Broken;
using tamrin::fuzz::Check;

// Beats from the bytes: the three ways of the file's head.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  bool Has(std::size_t size) const { return at_ + size <= data_.size(); }
  template <typename T>
  T Take() {
    T value;
    std::memcpy(&value, data_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::span<const std::uint8_t> Rest() const { return data_.subspan(at_); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

std::vector<Beat> RawDoubles(Bytes bytes) {
  std::vector<Beat> beats;
  while (beats.size() < kMostBeats && bytes.Has(2 * sizeof(double))) {
    const double rrMs = bytes.Take<double>();
    beats.push_back({rrMs, bytes.Take<double>()});
  }
  return beats;
}

std::vector<Beat> SmallIntegers(Bytes bytes) {
  std::vector<Beat> beats;
  double seconds = 0;
  while (beats.size() < kMostBeats && bytes.Has(2 * sizeof(std::int16_t))) {
    const auto rrMs = bytes.Take<std::int16_t>();
    seconds += bytes.Take<std::int16_t>() / 1000.0;
    beats.push_back({static_cast<double>(rrMs), seconds});
  }
  return beats;
}

// A heart about 800 ms a beat, each byte a beat or one of its artefacts.
class Rhythm {
 public:
  std::vector<Beat> Take(std::span<const std::uint8_t> pattern, int repeats) {
    for (int round = 0; round < repeats; ++round)
      for (const std::uint8_t code : pattern) {
        if (beats_.size() >= kMostBeats) return beats_;
        Code(code);
      }
    return beats_;
  }

 private:
  // Most bytes are a beat of the rhythm, within 28 % of its rate; four of each of the
  // next 16 are one artefact; the last ones change the rate or break the clock.
  void Code(std::uint8_t code) {
    if (code < 224) return Add(baseMs_ * (1 + (code - 112) / 400.0));
    if (code < 240) return Artifact(code);
    switch (code) {
      case 240:
        return Add(15'000);  // a gap in the recording
      case 241:
        return Add(0.5 * baseMs_);
      case 242:
        return Add(3'000);
      case 243:
        return Add(100);
      case 244:
        return AddAt(baseMs_, seconds_);  // a repeated beat
      case 245:
        return AddAt(baseMs_, seconds_ - 10);  // the clock set back
      case 246:
        return AddAt(std::nan(""), seconds_ + 0.8);
      case 247:
        return AddAt(0, seconds_);  // the detector lost the rhythm
      case 248:
        return AddAt(baseMs_, seconds_ + 1'000);  // a leap of the time base
      case 249:
        return AddAt(baseMs_, std::numeric_limits<double>::infinity());
      case 250:
        return AddAt(-baseMs_, seconds_ + 0.8);
      case 251:
      case 252:
        baseMs_ = std::max(400.0, baseMs_ - 50);
        return;
      default:
        baseMs_ = std::min(1500.0, baseMs_ + 50);
        return;
    }
  }

  void Artifact(std::uint8_t code) {
    switch ((code - 224) / 4) {
      case 0:
        return Add(2 * baseMs_);  // a missed beat
      case 1:
        Add(0.4 * baseMs_);
        return Add(0.6 * baseMs_);  // an extra one
      case 2:
        Add(0.6 * baseMs_);
        return Add(1.4 * baseMs_);  // a premature one, its pause
      default:
        return Add((3 + code % 4) * baseMs_);  // a dropout of several
    }
  }

  void Add(double rrMs) { AddAt(rrMs, seconds_ + rrMs / 1000); }

  void AddAt(double rrMs, double seconds) {
    beats_.push_back({rrMs, seconds});
    if (std::isfinite(seconds)) seconds_ = seconds;
  }

  std::vector<Beat> beats_;
  double baseMs_ = 800;
  double seconds_ = 0;
};

std::vector<Beat> BeatsOf(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  const Bytes rest(data.subspan(1));
  switch (data[0] % 3) {
    case 0:
      return RawDoubles(rest);
    case 1: {
      if (data.size() < 2) return {};
      return Rhythm().Take(data.subspan(2), 1 + data[1] % 16);
    }
    default:
      return SmallIntegers(rest);
  }
}

// -- The invariants ---------------------------------------------------------------------

void CheckValue(const std::optional<double>& value, double least, double most, const char* what,
                const char* where) {
  if (!value) return;
  Check(std::isfinite(*value), what, where);
  Check(*value >= least && *value <= most, what, where);
}

constexpr double kAny = std::numeric_limits<double>::max();

void CheckTime(const tamrin::analysis::TimeDomain& time, std::size_t beats, const char* where) {
  using namespace tamrin::analysis;
  Check(time.beats >= 0 && static_cast<std::size_t>(time.beats) <= beats, "kept beats", where);
  // The kept intervals are in the cleaning's range, and so their mean and rates.
  CheckValue(time.meanRrMs, kShortestRrMs, kLongestRrMs, "mean RR", where);
  CheckValue(time.sdnnMs, 0, kAny, "SDNN", where);
  CheckValue(time.rmssdMs, 0, kAny, "RMSSD", where);
  CheckValue(time.pnn50Percent, 0, 100, "pNN50", where);
  const double slowest = 60'000 / kLongestRrMs, fastest = 60'000 / kShortestRrMs;
  CheckValue(time.meanHrBpm, slowest, fastest, "mean HR", where);
  CheckValue(time.minHrBpm, slowest, fastest, "least HR", where);
  CheckValue(time.maxHrBpm, slowest, fastest, "most HR", where);
  if (time.minHrBpm && time.maxHrBpm && time.meanHrBpm) {
    const double slack = 1e-9 * *time.maxHrBpm;
    Check(*time.minHrBpm <= *time.meanHrBpm + slack && *time.meanHrBpm <= *time.maxHrBpm + slack,
          "mean HR outside its least and most", where);
  }
  if (time.nn50)
    Check(*time.nn50 >= 0 && *time.nn50 <= time.beats, "NN50 beyond the kept beats", where);
  CheckValue(time.triangularIndex, 1, kAny, "triangular index", where);
  CheckValue(time.tinnMs, 0, kAny, "TINN", where);
}

void CheckFrequency(const std::optional<tamrin::analysis::BandPowers>& bands, const char* where) {
  if (!bands) return;
  for (const double power : {bands->totalMs2, bands->veryLowMs2, bands->lowMs2, bands->highMs2})
    CheckValue(power, 0, kAny, "a band's power", where);
  // The total band is the three side by side.
  const double parts = bands->veryLowMs2 + bands->lowMs2 + bands->highMs2;
  Check(std::abs(bands->totalMs2 - parts) <= 1e-9 * bands->totalMs2 + 1e-12,
        "total power not its bands'", where);
  CheckValue(bands->lowToHighRatio, 0, kAny, "LF/HF", where);
}

void CheckNonlinear(const tamrin::analysis::Nonlinear& nonlinear, const char* where) {
  CheckValue(nonlinear.sd1Ms, 0, kAny, "SD1", where);
  CheckValue(nonlinear.sd2Ms, 0, kAny, "SD2", where);
  CheckValue(nonlinear.sd2ToSd1, 0, kAny, "SD2/SD1", where);
  CheckValue(nonlinear.sampleEntropy, 0, kAny, "sample entropy", where);
  CheckValue(nonlinear.dfaAlpha1, -kAny, kAny, "DFA alpha1", where);
  CheckValue(nonlinear.dfaAlpha2, -kAny, kAny, "DFA alpha2", where);
}

void CheckMeasures(const tamrin::analysis::Measures& measures, std::size_t beats,
                   const char* where) {
  const tamrin::analysis::CleaningCounts& counts = measures.cleaning;
  Check(
      counts.kept >= 0 && counts.timeOutOfOrder >= 0 && counts.outOfRange >= 0 && counts.jumps >= 0,
      "a negative count", where);
  // Every beat has one verdict.
  Check(static_cast<std::size_t>(counts.kept + counts.Rejected()) == beats,
        "verdicts not one a beat", where);
  Check(measures.time.beats == counts.kept, "measured beats not the kept ones", where);
  CheckTime(measures.time, beats, where);
  CheckFrequency(measures.frequency, where);
  CheckNonlinear(measures.nonlinear, where);
}

// The segments follow one another and hold every beat between them.
void CheckSession(const tamrin::analysis::SessionAnalysis& analysis, std::size_t beats,
                  const char* where) {
  Check(analysis.verdicts.size() == beats, "verdicts not one a beat", where);
  CheckMeasures(analysis.session, beats, where);
  std::size_t next = 0;
  std::optional<double> start;
  for (const tamrin::analysis::SegmentMeasures& segment : analysis.segments) {
    const tamrin::analysis::SegmentSpan& span = segment.span;
    Check(std::isfinite(span.startSeconds), "a segment at no time", where);
    Check(!start || span.startSeconds > *start, "segments out of order", where);
    Check(span.firstBeat == next && span.endBeat > span.firstBeat, "segments not in turn", where);
    start = span.startSeconds;
    next = span.endBeat;
    CheckMeasures(segment.measures, span.endBeat - span.firstBeat, where);
  }
  // A session of no beat at a good time has no segment to put them in.
  const bool untimed =
      std::all_of(analysis.verdicts.begin(), analysis.verdicts.end(),
                  [](tamrin::analysis::BeatVerdict verdict) {
                    return verdict == tamrin::analysis::BeatVerdict::TimeOutOfOrder;
                  });
  Check(next == beats || (untimed && analysis.segments.empty()), "beats left out of the segments",
        where);
}

bool Finite(const Beat& beat) {
  return std::isfinite(beat.rrMs) && std::isfinite(beat.timeSeconds);
}

// Times and intervals that agree, as the chip's beats do: each beat later than the one
// before by its interval.
bool Agreeing(std::span<const Beat> beats) {
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (!Finite(beats[i]) || beats[i].rrMs <= 0) return false;
    if (i == 0) continue;
    const double stepMs = (beats[i].timeSeconds - beats[i - 1].timeSeconds) * 1000;
    if (std::abs(stepMs - beats[i].rrMs) > 1e-6 * beats[i].rrMs) return false;
  }
  return true;
}

std::uint64_t Bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

std::pair<std::uint64_t, std::uint64_t> Key(const Beat& beat) {
  return {Bits(beat.rrMs), Bits(beat.timeSeconds)};
}

// A beat of the corrected series is finite unless it is one of the input's own, copied as
// it came; where the input's beats agree, it is drawn left to right.
void CheckCorrectedBeats(std::span<const Beat> input, std::span<const Beat> corrected) {
  const char* where = "corrected beats";
  // Each of the input's beats copied at most once.
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> unfinished;
  for (const Beat& beat : input)
    if (!Finite(beat)) ++unfinished[Key(beat)];
  for (const Beat& beat : corrected) {
    if (Finite(beat)) continue;
    const auto copied = unfinished.find(Key(beat));
    Check(copied != unfinished.end() && copied->second-- > 0,
          "a beat at no time made by the correction", where);
  }
  if (!Agreeing(input)) return;
  for (std::size_t i = 0; i < corrected.size(); ++i) {
    Check(corrected[i].rrMs > 0, "an interval made not positive", where);
    Check(i == 0 || corrected[i].timeSeconds >= corrected[i - 1].timeSeconds,
          "a beat made before the one before it", where);
  }
}

void CheckCorrection(std::span<const Beat> input, const tamrin::analysis::CorrectedSession& run) {
  using namespace tamrin::analysis;
  const char* where = "correction";
  const std::vector<Beat>& beats = run.correction.beats;
  // A beat becomes at most a dropout's worth of beats at the slowest rate kept.
  const auto most = static_cast<std::size_t>(kLongestDropoutMs / kShortestRrMs);
  Check(beats.size() <= most * input.size(), "the corrected series grew without bound", where);
  CheckCorrectedBeats(input, beats);
  std::optional<std::size_t> last;
  for (const BeatCorrection& correction : run.correction.corrections) {
    Check(correction.index < beats.size(), "a correction past the series", where);
    Check(!last || correction.index > *last, "corrections out of order", where);
    last = correction.index;
    const Beat& beat = beats[correction.index];
    Check(Bits(beat.rrMs) == Bits(correction.rrAfterMs), "a correction not its beat's", where);
    Check(correction.kind != ArtifactKind::Normal && correction.kind != ArtifactKind::PassedOver,
          "a correction of nothing", where);
  }
  const ArtifactCounts& counts = run.correction.counts;
  Check(counts.ectopic >= 0 && counts.missed >= 0 && counts.extra >= 0 && counts.longShort >= 0 &&
            counts.gaps >= 0 && static_cast<std::size_t>(counts.Found()) <= input.size(),
        "artifact counts beyond the beats", where);
  CheckSession(run.analysis, beats.size(), "corrected session");
  CheckValue(run.session.Percent().value_or(0), 0, 100, "corrected percent", where);
  Check(run.segments.size() == run.analysis.segments.size(), "corrected percent not one a segment",
        where);
  for (const tamrin::analysis::CorrectionShare& share : run.segments)
    CheckValue(share.Percent().value_or(0), 0, 100, "a segment's corrected percent", where);
}

void CheckRolling(std::span<const Beat> input) {
  const char* where = "rolling";
  tamrin::analysis::RollingMeasures rolling;
  std::size_t fed = 0;
  for (const Beat& beat : input.first(std::min(input.size(), kMostRollingBeats))) {
    const tamrin::analysis::RollingValues values = rolling.Take(beat.rrMs);
    fed = beat.rrMs > 0 ? fed + 1 : 0;
    CheckValue(values.rmssdMs, 0, kAny, "RMSSD", where);
    CheckValue(values.sdnnMs, 0, kAny, "SDNN", where);
    CheckValue(values.lowToHigh, 0, kAny, "LF/HF", where);
    const std::vector<Beat>& held = rolling.Beats();
    Check(held.size() <= fed, "more beats held than taken", where);
    if (held.empty()) continue;
    // Within the window, to the rounding of a long series' clock.
    const double clock = held.back().timeSeconds;
    Check(clock - held.front().timeSeconds <=
              tamrin::analysis::RollingMeasures::kWindowSeconds + 1e-12 * std::abs(clock),
          "beats held past the window", where);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Beat> beats = BeatsOf({data, size});
  CheckSession(tamrin::analysis::AnalyseSession(beats), beats.size(), "session");
  CheckCorrection(beats, tamrin::analysis::AnalyseCorrected(beats));
  CheckRolling(beats);
  return 0;
}
