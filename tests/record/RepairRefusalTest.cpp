#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Succeeded.h"
#include "record/EdfRepair.h"
#include "record/Recorder.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderBytes = 768;
constexpr std::size_t kRecordBytes = 500 + 1024;

// The header only: some files planted here are sparse and far too large to read.
std::string Head(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kHeaderBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

void Overwrite(const fs::path& path, std::size_t offset, std::string_view bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A whole recording of 30 seconds below base, its count one behind, as a crash leaves it,
// written long enough ago to be mended at start.
fs::path Crashed(const fs::path& base) {
  Result<std::unique_ptr<record::Recorder>> started = record::Recorder::Start(base, "");
  EXPECT_TRUE(Succeeded(started));
  if (!started) return {};
  const fs::path folder = started.Value()->Folder();
  device::ReceiveState::Arrivals arrivals;
  for (int n = 0; n < 30 * 250; ++n)
    arrivals.samples.push_back(static_cast<char>(n % 200));
  started.Value()->Take(arrivals);
  EXPECT_TRUE(Succeeded(started.Value()->Finish()));
  Overwrite(folder / "signal.edf", 236, "29      ");
  fs::last_write_time(folder / "signal.edf",
                      fs::file_time_type::clock::now() - std::chrono::minutes(5));
  return folder;
}

struct Planted {
  fs::path recording;  // what --repair is given
  fs::path guarded;    // a file that must stay as it was
};

struct RefusedCase {
  const char* name;
  std::function<Planted(const fs::path& base, const fs::path& outside)> plant;
  std::string said;  // in --repair's reason, and in what the start's mending says
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.name;
}

// The samples-per-record field of the ECG (0) or the annotations (1).
Planted WithSamples(const fs::path& base, int signal, std::string_view field) {
  const fs::path folder = Crashed(base);
  Overwrite(folder / "signal.edf", 256 + 216 * 2 + 8 * static_cast<std::size_t>(signal), field);
  return {folder, folder / "signal.edf"};
}

constexpr std::string_view kDamaged = "has a header that is damaged or not the console's";

const RefusedCase kRefused[] = {
    {"SignalLinkedOutside",
     [](const fs::path& base, const fs::path& outside) {
       const fs::path folder = Crashed(base);
       fs::rename(folder / "signal.edf", outside / "signal.edf");
       fs::create_symlink(outside / "signal.edf", folder / "signal.edf");
       return Planted{folder, outside / "signal.edf"};
     },
     "signal.edf is a link: it is left alone"},
    {"SignalAFifo",
     [](const fs::path& base, const fs::path&) {
       const fs::path folder = Crashed(base);
       fs::remove(folder / "signal.edf");
       EXPECT_EQ(::mkfifo((folder / "signal.edf").c_str(), 0600), 0);
       return Planted{folder, {}};
     },
     "signal.edf is not a file: it is left alone"},
    {"SignalWithASecondName",
     [](const fs::path& base, const fs::path& outside) {
       const fs::path folder = Crashed(base);
       fs::create_hard_link(folder / "signal.edf", outside / "signal.edf");
       return Planted{folder, outside / "signal.edf"};
     },
     "signal.edf has other names (hard links): it is left alone"},
    {"EcgSamplesOf99999999",
     [](const fs::path& base, const fs::path&) { return WithSamples(base, 0, "99999999"); },
     std::string(kDamaged)},
    {"EcgSamplesOf1000000",
     [](const fs::path& base, const fs::path&) { return WithSamples(base, 0, "1000000 "); },
     std::string(kDamaged)},
    {"EcgSamplesOf1000001",
     [](const fs::path& base, const fs::path&) { return WithSamples(base, 0, "1000001 "); },
     std::string(kDamaged)},
    {"AnnotationSamplesOf1000",
     [](const fs::path& base, const fs::path&) { return WithSamples(base, 1, "1000    "); },
     std::string(kDamaged)},
    {"RecordsOfTwoSeconds",
     [](const fs::path& base, const fs::path&) {
       const fs::path folder = Crashed(base);
       Overwrite(folder / "signal.edf", 244, "2       ");
       return Planted{folder, folder / "signal.edf"};
     },
     std::string(kDamaged)},
    {"ThreeSignals",
     [](const fs::path& base, const fs::path&) {
       const fs::path folder = Crashed(base);
       Overwrite(folder / "signal.edf", 252, "3   ");
       return Planted{folder, folder / "signal.edf"};
     },
     std::string(kDamaged)},
    {"MoreRecordsThanTheCountCanSay",
     [](const fs::path& base, const fs::path&) {
       // A sparse file of some 152 GB: 100,000,001 records.
       const fs::path folder = Crashed(base);
       fs::resize_file(folder / "signal.edf", kHeaderBytes + 100'000'001ULL * kRecordBytes);
       return Planted{folder, folder / "signal.edf"};
     },
     "holds 100000001 records, more than its 8-digit count can say"},
};

class RefusedRepair : public ::testing::TestWithParam<RefusedCase> {};

// Neither --repair nor the mending at start cuts or writes what is not a crash's damage to
// the console's own file, and both say why they left it.
TEST_P(RefusedRepair, LeavesTheFileAsItIsAndSaysWhy) {
  const RefusedCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path base = fs::path(dir.path().toStdString()) / "recordings";
  const fs::path outside = fs::path(dir.path().toStdString()) / "outside";
  fs::create_directories(outside);
  const Planted planted = c.plant(base, outside);
  ASSERT_FALSE(planted.recording.empty());
  // Written long enough ago for the start's mending to take it.
  std::error_code unset;
  fs::last_write_time(planted.recording / "signal.edf",
                      fs::file_time_type::clock::now() - std::chrono::minutes(5), unset);
  const std::uintmax_t size = planted.guarded.empty() ? 0 : fs::file_size(planted.guarded);
  const std::string head = planted.guarded.empty() ? "" : Head(planted.guarded);

  const Result<std::optional<std::string>> mended = record::MendRecording(planted.recording);
  ASSERT_FALSE(mended.Ok()) << (mended.Value() ? *mended.Value() : "whole");
  EXPECT_NE(mended.Reason().find(c.said), std::string::npos) << mended.Reason();
  const std::vector<std::string> done = record::MendRecordingsBelow(base);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NE(done[0].find(c.said), std::string::npos) << done[0];
  if (!planted.guarded.empty()) {
    EXPECT_EQ(fs::file_size(planted.guarded), size);
    EXPECT_EQ(Head(planted.guarded), head);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRepair, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// A recording folder that is a link below the base, or named to --repair, is never entered.
TEST(RepairThroughLinks, AFolderThatIsALinkIsLeftAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path top(dir.path().toStdString());
  const fs::path real = Crashed(top / "elsewhere");
  ASSERT_FALSE(real.empty());
  const std::uintmax_t size = fs::file_size(real / "signal.edf");
  fs::create_directories(top / "base");
  fs::create_directory_symlink(real, top / "base" / "linked");
  const std::vector<std::string> done = record::MendRecordingsBelow(top / "base");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NE(done[0].find("linked: it is a link, which is not followed"), std::string::npos)
      << done[0];
  for (const fs::path& named :
       {top / "base" / "linked", fs::path((top / "base" / "linked").string() + "/")}) {
    const Result<std::optional<std::string>> mended = record::MendRecording(named);
    ASSERT_FALSE(mended.Ok()) << named;
    EXPECT_NE(mended.Reason().find("it is a link"), std::string::npos) << mended.Reason();
  }
  EXPECT_EQ(fs::file_size(real / "signal.edf"), size);
  EXPECT_EQ(Head(real / "signal.edf").substr(236, 8), "29      ");
}

// Another user's file in one's folder (as root plants it) is not mended.
TEST(RepairOfOthersFiles, IsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path folder = Crashed(fs::path(dir.path().toStdString()));
  ASSERT_EQ(::chown((folder / "signal.edf").c_str(), 65534, 65534), 0);
  const Result<std::optional<std::string>> mended = record::MendRecording(folder);
  ASSERT_FALSE(mended.Ok());
  EXPECT_NE(mended.Reason().find("signal.edf is not yours"), std::string::npos) << mended.Reason();
  EXPECT_EQ(Head(folder / "signal.edf").substr(236, 8), "29      ");
}

}  // namespace
}  // namespace tamrin::test
