#include "record/EdfRepair.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <system_error>

#include "record/EdfAnnotations.h"
#include "record/EdfHeader.h"
#include "record/FolderFile.h"
#include "record/PathText.h"

namespace tamrin::record {

namespace {

namespace fs = std::filesystem;

// The header this console writes (EdfHeader): 256 bytes, then two signals of 256 each.
constexpr std::size_t kHeaderBytesOffset = 184;
constexpr std::size_t kFormatOffset = 192;
constexpr std::size_t kDurationOffset = 244;
constexpr std::size_t kSignalsOffset = 252;
constexpr std::size_t kFixedBytes = 256;
constexpr std::size_t kSignals = 2;
constexpr std::size_t kLabelBytes = 16;
constexpr std::size_t kSamplesFieldOffset = 216;
constexpr std::int64_t kAnnotationSamples = EdfAnnotations::kSlotBytes / 2;
// The most records the 8-digit count can say.
constexpr std::int64_t kMostCountable = 99'999'999;
// A file written this recently may belong to a recording under way.
constexpr std::time_t kQuietBeforeMendingSeconds = 10;

std::optional<std::int64_t> Number(std::string_view field) {
  while (!field.empty() && field.back() == ' ')
    field.remove_suffix(1);
  std::int64_t value = 0;
  const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (failure != std::errc() || end != field.data() + field.size()) return {};
  return value;
}

std::string_view Trimmed(std::string_view field) {
  while (!field.empty() && field.back() == ' ')
    field.remove_suffix(1);
  return field;
}

struct Layout {
  std::uint64_t recordBytes = 0;
  std::int64_t counted = 0;
};

// The header's layout when it is the console's own in all but its count, else why not.
Result<Layout> ReadLayout(std::string_view header) {
  if (header.size() < EdfLayout::kHeaderBytes || header.substr(0, 8) != "0       ")
    return Failure{"is not an EDF file"};
  const auto field = [&](std::size_t offset, std::size_t width, std::size_t signal) {
    return header.substr(kFixedBytes + offset * kSignals + width * signal, width);
  };
  const std::string_view ecg = Trimmed(field(0, kLabelBytes, 0));
  const bool consistent =
      Number(header.substr(kHeaderBytesOffset, 8)) ==
          static_cast<std::int64_t>(EdfLayout::kHeaderBytes) &&
      Trimmed(header.substr(kFormatOffset, 44)).starts_with("EDF+") &&
      Trimmed(header.substr(kDurationOffset, 8)) == "1" &&
      Number(header.substr(kSignalsOffset, 4)) == static_cast<std::int64_t>(kSignals) &&
      (ecg == "ECG chip" || ecg == "ECG") &&
      Trimmed(field(0, kLabelBytes, 1)) == "EDF Annotations" &&
      Number(field(kSamplesFieldOffset, 8, 0)) == EdfLayout::kSamplesPerRecord &&
      Number(field(kSamplesFieldOffset, 8, 1)) == kAnnotationSamples;
  // Any other damage is no crash's: mending by it would cut away what the file holds.
  if (!consistent) {
    return Failure{
        "has a header that is damaged or not the console's (its signals, sizes or record "
        "length): it is left as it is"};
  }
  const std::optional<std::int64_t> counted =
      Number(header.substr(EdfLayout::kRecordCountOffset, EdfLayout::kRecordCountBytes));
  if (!counted || *counted < -1) {
    return Failure{"has a record count that is no number: it is left as it is"};
  }
  return Layout{2 * static_cast<std::uint64_t>(EdfLayout::kSamplesPerRecord + kAnnotationSamples),
                *counted};
}

Failure Refused(const fs::path& file, const std::string& why) {
  return Failure{PathText(file) + " " + why};
}

Result<std::optional<std::string>> Mend(const fs::path& path, FolderFile& file) {
  std::array<char, EdfLayout::kHeaderBytes> header{};
  Result<std::size_t> read = file.ReadAt(0, header);
  if (!read) return Refused(path, "cannot be read: " + read.Reason());
  const Result<Layout> layout = ReadLayout(std::string_view(header.data(), *read));
  if (!layout) return Refused(path, layout.Reason());
  const std::uint64_t data = file.Size() - EdfLayout::kHeaderBytes;
  const std::uint64_t whole = data / layout->recordBytes;
  const bool cut = data % layout->recordBytes != 0;
  if (static_cast<std::int64_t>(whole) == layout->counted && !cut) {
    return std::optional<std::string>();
  }
  if (whole > static_cast<std::uint64_t>(kMostCountable)) {
    return Refused(path, "holds " + std::to_string(whole) +
                             " records, more than its 8-digit count can say: it is left as it is");
  }
  if (cut) {
    if (Result<> done = file.CutTo(EdfLayout::kHeaderBytes + whole * layout->recordBytes); !done)
      return Refused(path, "cannot be cut: " + done.Reason());
  }
  const std::string count = EdfRecordCount(static_cast<std::int64_t>(whole));
  if (Result<> done = file.WriteAt(EdfLayout::kRecordCountOffset, count); !done)
    return Refused(path, "cannot be written: " + done.Reason());
  std::string done = "Mended " + PathText(path) + ": " + std::to_string(whole) + " records, " +
                     std::to_string(layout->counted) + " counted";
  if (cut) done += ", a cut record dropped";
  return std::optional<std::string>(done);
}

// Mends the signal.edf of an open recording folder, named to the operator as `shown`;
// quietSince: only when written before it. *none: the folder holds no signal.edf at all.
Result<std::optional<std::string>> MendIn(const RecordingFolder& folder, const fs::path& shown,
                                          std::optional<std::time_t> quietSince, bool* none) {
  const fs::path path = shown / "signal.edf";
  Result<std::optional<FolderFile>> opened = folder.OpenFile("signal.edf", FileUse::kMend);
  if (!opened) return Refused(path, opened.Reason() + ": it is left alone");
  std::optional<FolderFile>& file = *opened;
  *none = !file.has_value();
  if (!file) {
    return Failure{PathText(shown) + " is not a recording: it holds no signal.edf"};
  }
  if (quietSince && file->WrittenAt() > *quietSince) return std::optional<std::string>();
  if (file->Size() < EdfLayout::kHeaderBytes) return Refused(path, "is shorter than its header");
  return Mend(path, *file);
}

}  // namespace

Result<std::optional<std::string>> MendRecording(const fs::path& folder) {
  FolderFound found = FolderFound::kFolder;
  Result<RecordingFolder> opened = RecordingFolder::Open(folder, &found);
  if (!opened) return Failure{PathText(folder) + ": " + opened.Reason()};
  bool none = false;
  return MendIn(*opened, folder, std::nullopt, &none);
}

std::vector<std::string> MendRecordingsBelow(const fs::path& base) {
  std::vector<std::string> done;
  // The base is the operator's own choice, a link to another disk among them; below it
  // nothing is followed. What is said names the folders as the operator does.
  std::error_code unknown;
  const fs::path real = fs::weakly_canonical(base, unknown);
  FolderFound found = FolderFound::kFolder;
  Result<RecordingFolder> opened = RecordingFolder::Open(unknown ? base : real, &found);
  if (!opened) return done;
  Result<std::vector<std::string>> names = opened->Names();
  if (!names) return done;
  const std::time_t quietSince = std::time(nullptr) - kQuietBeforeMendingSeconds;
  for (const std::string& name : *names) {
    Result<RecordingFolder> folder = opened->OpenFolder(name, &found);
    if (!folder) {
      if (found == FolderFound::kLink)
        done.push_back("Left alone " + PathText(base / name) + ": " + folder.Reason());
      continue;
    }
    bool none = false;
    const Result<std::optional<std::string>> mended =
        MendIn(*folder, base / name, quietSince, &none);
    // A folder without a recording is not the console's to speak of.
    if (none) continue;
    if (!mended) {
      done.push_back("Cannot mend: " + mended.Reason());
    } else if (const std::optional<std::string>& said = *mended) {
      done.push_back(*said);
    }
  }
  return done;
}

}  // namespace tamrin::record
