#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "result/Result.h"

namespace tamrin::record {

// Mends a recording's signal.edf left by a crash between writing records and counting them:
// its header's count is set to the whole records the file holds, and a record cut short is
// dropped. Returns what was done in the operator's words, or nothing when the file was whole;
// fails when folder holds no signal.edf that is an EDF file, or it cannot be mended.
Result<std::optional<std::string>> MendRecording(const std::filesystem::path& folder);

// Mends every recording directly below base but one written in the last seconds (it may be
// another console's, under way); returns what was done, each a line for the status log.
std::vector<std::string> MendRecordingsBelow(const std::filesystem::path& base);

}  // namespace tamrin::record
