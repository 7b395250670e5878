// The beats the console finds in the chip's raw signal against those the chip says it sent,
// with the real window and the virtual chip playing an ECG file of our own making: as the
// window has them, and as its recording does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../chip/MillivoltEcg.h"
#include "ChipProcess.h"
#include "EventLoop.h"
#include "FormFixture.h"
#include "SessionReader.h"
#include "analysis/QrsDetector.h"

namespace tamrin::test {
namespace {

using chip::ChipProcess;
using std::chrono::seconds;

constexpr std::int64_t kSamplesIn20Ms = 5;

std::vector<std::int64_t> ReadIndices(const std::string& path) {
  std::vector<std::int64_t> indices;
  std::ifstream in(path);
  for (std::int64_t index; in >> index;)
    indices.push_back(index);
  return indices;
}

// The nearest of `beats` to `at`, as a distance in samples.
std::int64_t Nearest(const std::vector<std::int64_t>& beats, std::int64_t at) {
  std::int64_t nearest = INT64_MAX;
  for (const std::int64_t beat : beats)
    nearest = std::min(nearest, std::abs(beat - at));
  return nearest;
}

// Every beat `sent` in [from, to) is `found` within 20 ms, and no other.
void ExpectTheBeatsSent(const std::vector<std::int64_t>& sent,
                        const std::vector<std::int64_t>& found, std::int64_t from,
                        std::int64_t to) {
  int compared = 0;
  for (const std::int64_t beat : sent) {
    if (beat < from || beat >= to) continue;
    ++compared;
    EXPECT_LE(Nearest(found, beat), kSamplesIn20Ms) << "the chip's beat at " << beat;
  }
  EXPECT_GE(compared, 10);
  for (const std::int64_t beat : found) {
    if (beat < from || beat >= to) continue;
    EXPECT_LE(Nearest(sent, beat), kSamplesIn20Ms) << "no beat of the chip's near " << beat;
  }
}

std::int64_t SamplesOf(double seconds) {
  return std::lround(seconds * 250);
}

// A recording's signal is the chip's stream with its gaps filled ("No signal", as MNE reads
// it): the sample of the stream that a sample of the recording outside a fill is.
std::int64_t StreamSample(std::int64_t recorded, const ReadSession& read) {
  std::int64_t filled = 0;
  for (const ReadSession::Annotation& gap : read.annotations) {
    if (gap.text == "No signal" && SamplesOf(gap.onset + gap.duration) <= recorded)
      filled += SamplesOf(gap.duration);
  }
  return recorded - filled;
}

// The intervals in milliseconds between each two recorded beats with no fill between them.
std::vector<std::string> IntervalsWithinStretches(const std::vector<std::int64_t>& recorded,
                                                  const ReadSession& read) {
  std::vector<std::string> intervals;
  for (std::size_t n = 1; n < recorded.size(); ++n) {
    const bool filled = std::any_of(read.annotations.begin(), read.annotations.end(), [&](auto& a) {
      return a.text == "No signal" && SamplesOf(a.onset) > recorded[n - 1] &&
             SamplesOf(a.onset) <= recorded[n];
    });
    if (!filled) intervals.push_back(std::to_string((recorded[n] - recorded[n - 1]) * 4));
  }
  return intervals;
}

class BeatsFromTheChip : public FormFixture {};

// After the detector's learning, every beat the chip sent is found within 20 ms, and the
// console finds no beat the chip did not send; its recording, begun before the stream, has
// the same beats at their places in its signal, and their intervals.
TEST_F(BeatsFromTheChip, MatchTheBeatsTheChipSentWithin20Ms) {
  const std::string ecgFile = root_.filePath("ecg.edf").toStdString();
  const std::string beatsFile = root_.filePath("beats").toStdString();
  const std::filesystem::path base = root_.filePath("recordings").toStdString();
  ASSERT_TRUE(chip::test::WriteEdf(ecgFile, chip::test::MakeMillivoltEcg(360, 20),
                                   {{"ECG I", "uV", 1000, 5000}}));
  ChipProcess chip(Host().virtualPortDir + "/chip0", {"--ecg", ecgFile, "--beats-out", beatsFile});
  ASSERT_TRUE(chip.Published());
  MakeForm();
  Form().Session().SetRecordPlace(base, {});
  Form().ButtonRec.click();
  Form().Button1.click();
  ASSERT_TRUE(Form().Session().Started());
  // Fourteen seconds of signal, however long the machine takes to bring them.
  constexpr std::uint32_t kSamples = 14 * 250;
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex() >= kSamples; }, seconds(90)));
  Form().Frames.Flush();
  const std::uint32_t received = SampleIndex();
  Form().ButtonRec.click();
  ASSERT_FALSE(Form().ButtonRec.isChecked());

  std::vector<std::int64_t> sent;
  for (const std::int64_t index : ReadIndices(beatsFile)) {
    if (index < received) sent.push_back(index);
  }
  std::vector<std::int64_t> found;
  const device::BeatList& beats = Form().Session().Received().HeartBeats();
  for (std::size_t n = 0; n < beats.Count(); ++n)
    found.push_back(beats[n].sampleIndex);
  // From the end of learning, with its first beat's filters settled, to a second before the
  // last sample, whose beats may not be reported yet.
  const auto from = static_cast<std::int64_t>(analysis::QrsDetector::kLearningSamples + 125);
  const auto to = static_cast<std::int64_t>(received) - 250;
  ExpectTheBeatsSent(sent, found, from, to);

  const ReadSession read = ReadRecording(OnlyFolderBelow(base));
  ASSERT_TRUE(read.ok) << read.error;
  std::vector<std::int64_t> recorded;
  std::vector<std::int64_t> recordedInStream;
  for (const std::string& time : read.beats) {
    recorded.push_back(SamplesOf(std::stod(time)));
    recordedInStream.push_back(StreamSample(recorded.back(), read));
  }
  ExpectTheBeatsSent(sent, recordedInStream, from, to);
  EXPECT_EQ(recordedInStream, found);
  EXPECT_EQ(read.rrSignal, IntervalsWithinStretches(recorded, read));
  EXPECT_TRUE(errors_.messages.empty());
}

}  // namespace
}  // namespace tamrin::test
