#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "EdflibReader.h"
#include "SessionReader.h"
#include "Succeeded.h"
#include "record/EdfRepair.h"
#include "record/Recorder.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderBytes = 768;
constexpr std::size_t kRecordBytes = 500 + 1024;

// What a kill between writing records and counting them leaves: one whole record more than
// counted, or a record cut short.
enum class Crash { kNone, kUncountedRecord, kCutRecord };

class Repair : public ::testing::Test {
 protected:
  fs::path Base() const { return fs::path(dir_.path().toStdString()) / "recordings"; }

  // A recording of three seconds, as a crash of the given kind left it.
  fs::path Planted(Crash crash) {
    Result<std::unique_ptr<record::Recorder>> started = record::Recorder::Start(Base(), "");
    EXPECT_TRUE(Succeeded(started));
    if (!started) return {};
    const fs::path folder = started.Value()->Folder();
    device::ReceiveState::Arrivals arrivals;
    for (int n = 0; n < 750; ++n)
      arrivals.samples.push_back(static_cast<char>(n % 200));
    started.Value()->Take(arrivals);
    EXPECT_TRUE(Succeeded(started.Value()->Finish()));
    const fs::path signal = folder / "signal.edf";
    EXPECT_EQ(fs::file_size(signal), kHeaderBytes + 3 * kRecordBytes);
    std::fstream file(signal, std::ios::binary | std::ios::in | std::ios::out);
    if (crash == Crash::kUncountedRecord) {
      file.seekp(236);
      file << "2       ";
    }
    if (crash == Crash::kCutRecord) {
      file.seekp(0, std::ios::end);
      file << std::string(kRecordBytes / 2, '\0');
    }
    return folder;
  }

  QTemporaryDir dir_;
};

TEST_F(Repair, ACrashedRecordingIsMendedToItsWholeRecords) {
  const struct {
    Crash crash;
    const char* done;
  } cases[] = {
      {Crash::kUncountedRecord, ": 3 records, 2 counted"},
      {Crash::kCutRecord, ": 3 records, 3 counted, a cut record dropped"},
  };
  for (const auto& [crash, done] : cases) {
    SCOPED_TRACE(done);
    const fs::path folder = Planted(crash);
    // EDFlib, and EDFbrowser with it, refuse the file as the crash left it.
    EXPECT_FALSE(ReadWithEdflib(folder / "signal.edf").ok);
    const Result<std::optional<std::string>> mended = record::MendRecording(folder);
    ASSERT_TRUE(Succeeded(mended));
    ASSERT_TRUE(mended.Value().has_value());
    EXPECT_TRUE(mended.Value()->ends_with(done)) << *mended.Value();
    const ReadSession read = ReadRecording(folder);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.samples.size(), 750u);
    EXPECT_EQ(read.samples[749], 749 % 200);
    // Mended once, it is whole.
    const Result<std::optional<std::string>> again = record::MendRecording(folder);
    ASSERT_TRUE(Succeeded(again));
    EXPECT_FALSE(again.Value().has_value());
  }
}

TEST_F(Repair, WhatIsNoRecordingIsRefusedAndLeftAlone) {
  const fs::path empty = Base() / "empty";
  fs::create_directories(empty);
  const fs::path notEdf = Base() / "not-edf";
  fs::create_directories(notEdf);
  std::ofstream(notEdf / "signal.edf") << std::string(1000, 'x');
  for (const fs::path& folder : {empty, notEdf, Base() / "missing"}) {
    SCOPED_TRACE(folder);
    const Result<std::optional<std::string>> mended = record::MendRecording(folder);
    ASSERT_FALSE(mended.Ok());
    EXPECT_NE(mended.Reason().find(folder.string()), std::string::npos) << mended.Reason();
  }
  EXPECT_EQ(fs::file_size(notEdf / "signal.edf"), 1000u);
}

// At start the console mends what crashes left below its base folder, but not a recording
// written in the last seconds, which may be another console's under way.
TEST_F(Repair, RecordingsBelowTheBaseAreMendedButOneUnderWay) {
  const fs::path crashed = Planted(Crash::kUncountedRecord);
  const fs::path cut = Planted(Crash::kCutRecord);
  const fs::path whole = Planted(Crash::kNone);
  const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const fs::path& folder : {crashed, whole})
    fs::last_write_time(folder / "signal.edf", past);
  const std::vector<std::string> done = record::MendRecordingsBelow(Base());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NE(done[0].find(crashed.string()), std::string::npos) << done[0];
  EXPECT_TRUE(ReadWithEdflib(crashed / "signal.edf").ok);
  EXPECT_EQ(fs::file_size(cut / "signal.edf"), kHeaderBytes + 3 * kRecordBytes + kRecordBytes / 2);
}

}  // namespace
}  // namespace tamrin::test
