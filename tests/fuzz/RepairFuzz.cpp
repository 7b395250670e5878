// Arbitrary bytes as a recording's signal.edf, handed to the repair: it mends only what a
// crash leaves and never turns a header into lost data. Refused or whole, the file is as it
// was; mended, it lost less than one of its records, only its count changed, the count is its
// whole records, and a second repair finds nothing to do.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "Invariant.h"
#include "record/EdfRepair.h"

namespace {

namespace fs = std::filesystem;

using tamrin::fuzz::Broken;
using tamrin::fuzz::Check;

// One folder for the whole run, below the system's temporary folder, removed at its end.
struct RunFolder {
  fs::path path;
  RunFolder() {
    std::string name = (fs::temp_directory_path() / "tamrin-repair-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) Broken("no temporary folder");
    path = name;
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& Folder() {
  static const RunFolder folder;
  return folder.path;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

long Field(const std::string& bytes, std::size_t offset) {
  return std::strtol(bytes.substr(offset, 8).c_str(), nullptr, 10);
}

// The header's fields as the console writes them: the count at 236, two signals whose
// samples per record follow at 688 and 696.
constexpr std::size_t kHeaderBytes = 768;
constexpr std::size_t kCountOffset = 236;
constexpr std::size_t kCountBytes = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string before(reinterpret_cast<const char*>(data), size);
  const fs::path edf = Folder() / "signal.edf";
  std::ofstream(edf, std::ios::binary | std::ios::trunc) << before;
  const tamrin::Result<std::optional<std::string>> mended = tamrin::record::MendRecording(Folder());
  const std::string after = ReadAll(edf);
  if (!mended || !mended->has_value()) {
    Check(after == before, "a file refused or whole was changed");
    return 0;
  }
  Check(after.size() >= kHeaderBytes && after.size() <= before.size(), "mended to another size");
  const long recordBytes = 2 * (Field(after, 688) + Field(after, 696));
  Check(recordBytes > 0, "mended with records of no size");
  const std::size_t dataBytes = after.size() - kHeaderBytes;
  Check(dataBytes % static_cast<std::size_t>(recordBytes) == 0, "mended to a cut record");
  Check(before.size() - after.size() < static_cast<std::size_t>(recordBytes),
        "more than a cut record dropped");
  Check(Field(after, kCountOffset) == static_cast<long>(dataBytes / recordBytes),
        "counted other than its whole records");
  Check(
      after.substr(0, kCountOffset) == before.substr(0, kCountOffset) &&
          after.substr(kCountOffset + kCountBytes) ==
              before.substr(kCountOffset + kCountBytes, after.size() - kCountOffset - kCountBytes),
      "more changed than the count and the cut");
  const tamrin::Result<std::optional<std::string>> again = tamrin::record::MendRecording(Folder());
  Check(again.Ok() && !again->has_value(), "a mended file not whole");
  return 0;
}
