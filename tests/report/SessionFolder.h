#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TemporaryFolder.h"

namespace tamrin::test {

// A recording made by the console's recorder from the virtual chip's stream, run on a
// simulated clock so that minutes take a moment: Rec with the port open, Start, W+ halfway, Stop,
// the port closed; every artefactEverySeconds a premature beat's line among the chip's.
// Returns the recording's folder below base.
std::filesystem::path RecordChipSession(const std::filesystem::path& base, double seconds,
                                        double artefactEverySeconds);

// A recording fed by hand: these lines, one a second from the first, and a second of
// samples.
std::filesystem::path RecordLines(const std::filesystem::path& base,
                                  const std::vector<std::string>& lines);
// The same with a line "IHR=rate" for each of the rates.
std::filesystem::path RecordBeats(const std::filesystem::path& base, std::string_view rates);

// A recording of these samples (250 a second, in 32-sample blocks at their own pace) and
// an "IHR=rate" line for each beat (the R peaks' sample indices) in the block after its R
// peak, made by the console's recorder. No block is sent over the gaps, [first, end) in
// samples: the recorder fills them and annotates "No signal", its fill ending where the next
// block's samples belong, so that each sample keeps its index in signal.edf.
using SampleGap = std::pair<std::size_t, std::size_t>;
std::filesystem::path RecordEcgSession(const std::filesystem::path& base,
                                       const std::vector<std::uint8_t>& samples,
                                       const std::vector<std::uint64_t>& rPeaks,
                                       const std::vector<SampleGap>& gaps);

std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, std::string_view text);

}  // namespace tamrin::test
