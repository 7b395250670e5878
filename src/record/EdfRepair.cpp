#include "record/EdfRepair.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>

#include "record/EdfHeader.h"
#include "record/PathText.h"

namespace tamrin::record {

namespace {

namespace fs = std::filesystem;

// The fixed part of an EDF header; each signal then has 256 bytes, its samples per record
// at 216 bytes into its part, times the number of signals.
constexpr std::size_t kFixedBytes = 256;
constexpr std::size_t kHeaderBytesOffset = 184;
constexpr std::size_t kSignalsOffset = 252;
constexpr std::size_t kSignalFieldBytes = 256;
constexpr std::size_t kSamplesFieldOffset = 216;
constexpr int kMostSignals = 512;
// A file written this recently may belong to a recording under way.
constexpr auto kQuietBeforeMending = std::chrono::seconds(10);

std::optional<std::int64_t> Number(std::string_view field) {
  while (!field.empty() && field.back() == ' ')
    field.remove_suffix(1);
  std::int64_t value = 0;
  const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (failure != std::errc() || end != field.data() + field.size() || value < 0) return {};
  return value;
}

struct Layout {
  std::uint64_t headerBytes = 0;
  std::uint64_t recordBytes = 0;
  std::int64_t counted = 0;
};

// The header's layout, or nothing when it is no EDF header.
std::optional<Layout> ReadLayout(std::ifstream& file) {
  std::string fixed(kFixedBytes, '\0');
  if (!file.read(fixed.data(), static_cast<std::streamsize>(fixed.size()))) return {};
  const std::string_view view(fixed);
  if (view.substr(0, 8) != "0       ") return {};
  const auto headerBytes = Number(view.substr(kHeaderBytesOffset, 8));
  const auto counted = Number(view.substr(EdfLayout::kRecordCountOffset, 8));
  const auto signals = Number(view.substr(kSignalsOffset, 4));
  if (!headerBytes || !counted || !signals || *signals < 1 || *signals > kMostSignals ||
      static_cast<std::uint64_t>(*headerBytes) !=
          kFixedBytes + kSignalFieldBytes * static_cast<std::uint64_t>(*signals)) {
    return {};
  }
  const auto count = static_cast<std::size_t>(*signals);
  std::string fields(kSignalFieldBytes * count, '\0');
  if (!file.read(fields.data(), static_cast<std::streamsize>(fields.size()))) return {};
  Layout layout{static_cast<std::uint64_t>(*headerBytes), 0, *counted};
  for (std::size_t n = 0; n < count; ++n) {
    const auto samples =
        Number(std::string_view(fields).substr(kSamplesFieldOffset * count + 8 * n, 8));
    if (!samples || *samples == 0) return {};
    layout.recordBytes += 2 * static_cast<std::uint64_t>(*samples);
  }
  return layout;
}

Failure Refused(const fs::path& file, const std::string& why) {
  return Failure{PathText(file) + " " + why};
}

}  // namespace

Result<std::optional<std::string>> MendRecording(const fs::path& folder) {
  const fs::path path = folder / "signal.edf";
  std::error_code unknown;
  if (!fs::is_regular_file(path, unknown)) {
    return Failure{PathText(folder) + " is not a recording: it holds no signal.edf"};
  }
  std::ifstream reading(path, std::ios::binary);
  const std::optional<Layout> layout = ReadLayout(reading);
  reading.close();
  if (!layout) return Refused(path, "is not an EDF file");
  const std::uint64_t size = fs::file_size(path, unknown);
  if (unknown || size < layout->headerBytes) return Refused(path, "is shorter than its header");
  const std::uint64_t data = size - layout->headerBytes;
  const auto whole = static_cast<std::int64_t>(data / layout->recordBytes);
  const bool cut = data % layout->recordBytes != 0;
  if (whole == layout->counted && !cut) return std::optional<std::string>();
  if (cut) {
    fs::resize_file(path,
                    layout->headerBytes + static_cast<std::uint64_t>(whole) * layout->recordBytes,
                    unknown);
    if (unknown) return Refused(path, "cannot be cut: " + unknown.message());
  }
  std::fstream writing(path, std::ios::binary | std::ios::in | std::ios::out);
  writing.seekp(static_cast<std::streamoff>(EdfLayout::kRecordCountOffset));
  const std::string count = EdfRecordCount(whole);
  if (!writing.write(count.data(), static_cast<std::streamsize>(count.size())) ||
      !writing.flush()) {
    return Refused(path, "cannot be written");
  }
  std::string done = "Mended " + PathText(path) + ": " + std::to_string(whole) + " records, " +
                     std::to_string(layout->counted) + " counted";
  if (cut) done += ", a cut record dropped";
  return std::optional<std::string>(done);
}

std::vector<std::string> MendRecordingsBelow(const fs::path& base) {
  std::vector<std::string> done;
  std::error_code unknown;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(base, unknown)) {
    const fs::path signal = entry.path() / "signal.edf";
    if (!entry.is_directory(unknown) || !fs::is_regular_file(signal, unknown)) continue;
    const auto written = fs::last_write_time(signal, unknown);
    if (unknown || now - written < kQuietBeforeMending) continue;
    const Result<std::optional<std::string>> mended = MendRecording(entry.path());
    if (!mended) {
      done.push_back("Cannot mend: " + mended.Reason());
    } else if (const std::optional<std::string>& said = *mended) {
      done.push_back(*said);
    }
  }
  return done;
}

}  // namespace tamrin::record
