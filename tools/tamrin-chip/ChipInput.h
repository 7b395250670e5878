#pragma once

#include <optional>

#include "BeatLog.h"
#include "Chip.h"
#include "EcgTrack.h"
#include "Options.h"

namespace tamrin::chip {

// What the chip plays instead of its synthetic heart, and where its beats go: loaded once,
// before any line is published, and kept for every chip that a line powers up.
struct ChipInput {
  std::optional<EcgTrack> ecg;
  std::optional<BeatLog> beats;
};

// The --ecg and --beats-out files, with what will play said on standard error; nothing, and
// the reason said there, when either cannot be used.
std::optional<ChipInput> LoadChipInput(const Options& options);

// A chip just powered up on that input, which must outlive it.
Chip MakeChip(const Options& options, ChipInput& input);

}  // namespace tamrin::chip
