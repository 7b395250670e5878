/*
 * Builds an ECG out of chosen beat times and writes it as EDF+, plain EDF or text.
 * MakeMillivoltEcg lays down the beat times first, then sums wander, noise and the Gaussian waves
 * of the beats for each sample, so the R peaks are known by construction rather than detected. The
 * writers only read the finished MillivoltEcg and scale its millivolts to their own units; the two
 * EDF ones take label, unit and range from an EdfSignalSpec.
 */
#include "MillivoltEcg.h"

#include <edflib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace tamrin::chip::test {

namespace {

struct Wave {
  double offset;     // seconds from the R peak
  double amplitude;  // mV
  double width;      // seconds
};

constexpr std::array<Wave, 5> kSinus = {{{-0.20, 0.12, 0.025},
                                         {-0.028, -0.10, 0.008},
                                         {0.0, 1.20, 0.011},
                                         {0.028, -0.25, 0.009},
                                         {0.26, 0.30, 0.045}}};
// Wide and tall, with a deep S and an inverted T, and no P wave before it.
constexpr std::array<Wave, 5> kVentricular = {{{0.0, 0.0, 0.01},
                                               {-0.04, -0.05, 0.012},
                                               {0.0, 1.50, 0.022},
                                               {0.06, -0.45, 0.025},
                                               {0.30, -0.40, 0.06}}};
// Counted from 0, so this is the seventh beat; a recording too short to reach it has no ectopic
// beat, though the field still says 6.
constexpr std::size_t kEctopicBeat = 6;

}  // namespace

MillivoltEcg MakeMillivoltEcg(double rate, double seconds, std::uint32_t seed) {
  MillivoltEcg ecg{rate, {}, {}, kEctopicBeat};
  // Beats from 0.35 s on; the premature one comes at 60% of its interval, and the pause after
  // it makes up the rest of two intervals, as after a ventricular beat.
  double t = 0.35;
  // The margins leave room for the first beat's P wave and the peak of the last beat's T wave.
  while (t < seconds - 0.4) {
    ecg.beats.push_back(t);
    // Swings between 0.77 and 0.87 s over a four-second cycle.
    const double interval = 0.82 + 0.05 * std::sin(2 * std::numbers::pi * 0.25 * t);
    // The size is taken after the push: at 6, beat 5 has just been stored and this step leads to
    // beat 6, the premature one. At 7 the step leads away from it.
    if (ecg.beats.size() == kEctopicBeat) {
      t += 0.6 * interval;
    } else if (ecg.beats.size() == kEctopicBeat + 1) {
      t += 1.4 * interval;
    } else {
      t += interval;
    }
  }
  // A fixed seed makes the noise repeat from run to run.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 0.012);
  const auto count = static_cast<std::size_t>(std::lround(seconds * rate));
  ecg.millivolts.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double time = static_cast<double>(i) / rate;
    double value = 0.25 * std::sin(2 * std::numbers::pi * 0.15 * time) +
                   0.1 * std::sin(2 * std::numbers::pi * 0.4 * time + 1) + noise(random);
    for (std::size_t b = 0; b < ecg.beats.size(); ++b) {
      // The conditional needs both tables to be of one array type, which is why the missing P wave
      // is an entry of zero amplitude.
      for (const Wave& wave : b == kEctopicBeat ? kVentricular : kSinus) {
        const double d = (time - ecg.beats[b] - wave.offset) / wave.width;
        // Eight widths out a Gaussian has fallen to about 1e-14 of its peak, far below the noise,
        // so skipping it changes nothing visible.
        if (std::abs(d) < 8) value += wave.amplitude * std::exp(-0.5 * d * d);
      }
    }
    ecg.millivolts[i] = value;
  }
  return ecg;
}

bool WriteEdf(const std::string& path, const MillivoltEcg& ecg,
              const std::vector<EdfSignalSpec>& signals) {
  // The rate must be a whole number of at least 1: it is the sample count of a one-second record
  // and the divisor below.
  const auto perRecord = static_cast<int>(std::lround(ecg.rate));
  const int handle = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS,
                                            static_cast<int>(signals.size()));
  if (handle < 0) return false;
  bool ok = true;
  for (int s = 0; s < static_cast<int>(signals.size()); ++s) {
    const EdfSignalSpec& spec = signals[static_cast<std::size_t>(s)];
    // After the first refusal the remaining calls are skipped, but the handle still reaches
    // edfclose_file.
    ok = ok && edf_set_samplefrequency(handle, s, perRecord) == 0 &&
         edf_set_physical_maximum(handle, s, spec.range) == 0 &&
         edf_set_physical_minimum(handle, s, -spec.range) == 0 &&
         edf_set_digital_maximum(handle, s, 32767) == 0 &&
         edf_set_digital_minimum(handle, s, -32768) == 0 &&
         edf_set_label(handle, s, spec.label.c_str()) == 0 &&
         edf_set_physical_dimension(handle, s, spec.unit.c_str()) == 0;
  }
  std::vector<double> record(static_cast<std::size_t>(perRecord));
  const std::size_t records = ecg.millivolts.size() / record.size();
  for (std::size_t r = 0; ok && r < records; ++r) {
    // EDFlib takes one record's samples from each signal in turn, in signal order.
    for (const EdfSignalSpec& spec : signals) {
      for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = ecg.millivolts[r * record.size() + i] * spec.perMillivolt;
      ok = edfwrite_physical_samples(handle, record.data()) == 0;
    }
  }
  // Closing comes first in the condition so that it happens even after a failure.
  return edfclose_file(handle) == 0 && ok;
}

namespace {

// An EDF header field: ASCII, left-aligned, padded with blanks to its width.
std::string Field(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

}  // namespace

bool WritePlainEdf(const std::string& path, const MillivoltEcg& ecg, const EdfSignalSpec& signal) {
  const auto perRecord = static_cast<std::size_t>(std::lround(ecg.rate));
  const std::size_t records = ecg.millivolts.size() / perRecord;
  const auto number = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::string(text);
  };
  // The fields of this block add up to 256 bytes and those of the signal's block to another 256,
  // the 512 declared here as header size.
  std::string file = Field("0", 8) + Field("X X X X", 80) + Field("Startdate X X X X", 80) +
                     Field("01.01.26", 8) + Field("00.00.00", 8) + Field("512", 8) + Field("", 44) +
                     Field(std::to_string(records), 8) + Field("1", 8) + Field("1", 4);
  file += Field(signal.label, 16) + Field("AgAgCl electrodes", 80) + Field(signal.unit, 8) +
          Field(number(-signal.range), 8) + Field(number(signal.range), 8) + Field("-32768", 8) +
          Field("32767", 8) + Field("HP:0.05Hz LP:150Hz", 80) +
          Field(std::to_string(perRecord), 8) + Field("", 32);
  for (std::size_t i = 0; i < records * perRecord; ++i) {
    const double physical = ecg.millivolts[i] * signal.perMillivolt;
    // Maps -range to -32768 and +range to 32767; 1.2 mV in a range of 5 mV becomes 7864. The clamp
    // makes larger values flatten at the limits instead of wrapping in the cast.
    const auto digital = static_cast<std::int16_t>(
        std::clamp(std::lround(physical / signal.range * 32767.5 - 0.5), -32768L, 32767L));
    // EDF samples are little-endian, whatever the host's byte order.
    file.push_back(static_cast<char>(digital & 0xff));
    file.push_back(static_cast<char>((digital >> 8) & 0xff));
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose runs even after a short write, and its result catches data that fails to flush.
  return std::fclose(out) == 0 && written;
}

std::string AsText(const MillivoltEcg& ecg) {
  std::string text = "MLII\n";
  char line[32];
  for (const double value : ecg.millivolts) {
    // Zero millivolts sits at 1024, so 1.2 mV is written as 3424. The rate is not in the text; the
    // reader must be told it.
    std::snprintf(line, sizeof line, "%.0f\n", 1024 + 2000 * value);
    text += line;
  }
  return text;
}

}  // namespace tamrin::chip::test
