#include "SessionFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "Chip.h"
#include "device/LinkCounters.h"
#include "device/ReceiveDecoder.h"
#include "device/ReceiveState.h"
#include "record/Recorder.h"

namespace tamrin::test {

namespace fs = std::filesystem;

namespace {

constexpr double kFrameSeconds = 0.05;  // the console's frame, when it reads the port

struct ChipOutput final : chip::Outbox {
  void Put(std::string_view bytes, bool) override { bytes_.append(bytes); }
  std::string bytes_;
};

std::uint64_t Micros(double seconds) {
  return static_cast<std::uint64_t>(seconds * 1e6);
}

}  // namespace

fs::path RecordChipSession(const fs::path& base, double seconds, double artefactEverySeconds) {
  Result<std::unique_ptr<record::Recorder>> started =
      record::Recorder::Start(base, "P-042 <b>&amp;");
  EXPECT_TRUE(started.Ok()) << (started.Ok() ? "" : started.Reason());
  if (!started) return {};
  std::unique_ptr<record::Recorder>& recorder = *started;
  device::LinkCounters counters;
  device::ReceiveState state(counters);
  state.Follow(true);
  chip::Chip chip(7);
  ChipOutput out;
  const auto command = [&](std::string_view bytes, std::string_view event) {
    chip.Receive(bytes, out);
    recorder->Sent(bytes);
    recorder->Event(event);
  };
  // Rec pressed with the port already open, the usual order.
  recorder->Event("Port open /tmp/tamrin-0/chip0");
  command("\r", "Sent \r");  // as the window records Start: ShownUtf8 makes it ␍
  double nextArtefact = artefactEverySeconds;
  bool widened = false;
  for (double t = kFrameSeconds; t <= seconds; t += kFrameSeconds) {
    chip.AdvanceTo(t, out);
    state.SetArrivalTime(Micros(t));
    recorder->Received(out.bytes_);
    device::DecodeChunk(out.bytes_, state);
    out.bytes_.clear();
    device::ReceiveState::Arrivals arrivals = state.TakeArrivals();
    if (t >= nextArtefact) {
      arrivals.lines.push_back({Micros(t), "IHR=150"});  // 400 ms: a beat out of place
      nextArtefact += artefactEverySeconds;
    }
    recorder->Take(arrivals);
    if (!widened && t >= seconds / 2) {
      command("W+\r", "Sent W+");
      widened = true;
    }
  }
  command("RS\r", "Sent RS");
  recorder->Event("Port closed");
  const fs::path folder = recorder->Folder();
  const Result<> finished = recorder->Finish();
  EXPECT_TRUE(finished.Ok()) << (finished.Ok() ? "" : finished.Reason());
  return folder;
}

fs::path RecordBeats(const fs::path& base, std::string_view rates) {
  std::vector<std::string> lines;
  std::istringstream words{std::string(rates)};
  for (std::string rate; words >> rate;)
    lines.push_back("IHR=" + rate);
  return RecordLines(base, lines);
}

fs::path RecordLines(const fs::path& base, const std::vector<std::string>& lines) {
  Result<std::unique_ptr<record::Recorder>> started = record::Recorder::Start(base, "");
  EXPECT_TRUE(started.Ok()) << (started.Ok() ? "" : started.Reason());
  if (!started) return {};
  std::unique_ptr<record::Recorder>& recorder = *started;
  device::ReceiveState::Arrivals arrivals;
  double t = 1;
  for (const std::string& line : lines) {
    arrivals.lines.push_back({Micros(t), line});
    t += 1;
  }
  arrivals.samples = std::string(250, '\x80');
  recorder->Take(arrivals);
  const fs::path folder = recorder->Folder();
  const Result<> finished = recorder->Finish();
  EXPECT_TRUE(finished.Ok()) << (finished.Ok() ? "" : finished.Reason());
  return folder;
}

fs::path RecordEcgSession(const fs::path& base, const std::vector<std::uint8_t>& samples,
                          const std::vector<std::uint64_t>& rPeaks,
                          const std::vector<SampleGap>& gaps) {
  constexpr std::size_t kBlock = 32;
  constexpr std::uint64_t kMicrosPerSample = 4000;
  Result<std::unique_ptr<record::Recorder>> started = record::Recorder::Start(base, "");
  EXPECT_TRUE(started.Ok()) << (started.Ok() ? "" : started.Reason());
  if (!started) return {};
  std::unique_ptr<record::Recorder>& recorder = *started;
  const auto inGap = [&](std::size_t first, std::size_t end) {
    for (const SampleGap& gap : gaps)
      if (first < gap.second && end > gap.first) return true;
    return false;
  };
  std::size_t beat = 0;
  for (std::size_t first = 0; first + kBlock <= samples.size(); first += kBlock) {
    const std::size_t end = first + kBlock;
    device::ReceiveState::Arrivals arrivals;
    const bool silent = inGap(first, end);
    if (!silent) {
      arrivals.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(first),
                              samples.begin() + static_cast<std::ptrdiff_t>(end));
      arrivals.samplesMicros = end * kMicrosPerSample;
    }
    for (; beat < rPeaks.size() && rPeaks[beat] < end; ++beat) {
      if (beat == 0 || silent) continue;  // a silent chip sends no lines either
      const double interval = static_cast<double>(rPeaks[beat] - rPeaks[beat - 1]) * 0.004;
      arrivals.lines.push_back(
          {end * kMicrosPerSample, "IHR=" + std::to_string(std::lround(60 / interval)), kBlock});
    }
    if (!silent) recorder->Take(arrivals);
  }
  const fs::path folder = recorder->Folder();
  const Result<> finished = recorder->Finish();
  EXPECT_TRUE(finished.Ok()) << (finished.Ok() ? "" : finished.Reason());
  return folder;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace tamrin::test
