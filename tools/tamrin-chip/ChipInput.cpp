#include "ChipInput.h"

#include <cstdio>
#include <string>

namespace tamrin::chip {

namespace {

Result<EcgTrack> LoadEcg(const Options& options, std::string& summary) {
  const auto recording = ReadEcgFile({options.ecg, options.ecgSignal, options.ecgRate});
  if (!recording) return Failure{recording.Reason()};
  auto track = MakeEcgTrack(*recording);
  if (!track) return track;
  char text[256];
  std::snprintf(text, sizeof text,
                "%g samples a second, %.2f s; a loop of %zu samples at 250 a second with %zu "
                "beats",
                recording->rate, static_cast<double>(recording->samples.size()) / recording->rate,
                track->levels.size(), track->beats.size());
  summary = "playing " + recording->what + " of " + options.ecg + ": " + text;
  return track;
}

}  // namespace

std::optional<ChipInput> LoadChipInput(const Options& options) {
  ChipInput input;
  if (options.ecg.empty()) return input;
  std::string summary;
  auto track = LoadEcg(options, summary);
  if (!track) {
    std::fprintf(stderr, "tamrin-chip: cannot play %s: %s\n", options.ecg.c_str(),
                 track.Reason().c_str());
    return std::nullopt;
  }
  input.ecg = std::move(*track);
  if (!options.beatsOut.empty()) {
    auto beats = BeatLog::Open(options.beatsOut);
    if (!beats) {
      std::fprintf(stderr, "tamrin-chip: cannot write %s: %s\n", options.beatsOut.c_str(),
                   beats.Reason().c_str());
      return std::nullopt;
    }
    input.beats = std::move(*beats);
  }
  std::fprintf(stderr, "tamrin-chip: %s\n", summary.c_str());
  return input;
}

Chip MakeChip(const Options& options, ChipInput& input) {
  if (!input.ecg) return Chip(options.seed);
  Chip chip(options.seed, *input.ecg);
  if (input.beats) chip.OnEcgBeat([&input](std::uint64_t index) { input.beats->Write(index); });
  return chip;
}

}  // namespace tamrin::chip
