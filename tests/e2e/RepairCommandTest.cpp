#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "EdflibReader.h"
#include "Succeeded.h"
#include "record/Recorder.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

struct ConsoleRun {
  int status = -1;
  std::string out, err;
};

ConsoleRun Console(const std::vector<std::string>& arguments) {
  QProcess console;
  QStringList words;
  for (const std::string& word : arguments)
    words << QString::fromStdString(word);
  console.start(QStringLiteral(TAMRIN_CONSOLE_PATH), words);
  ConsoleRun run;
  if (!console.waitForFinished(60'000)) return run;
  run.status = console.exitCode();
  run.out = console.readAllStandardOutput().toStdString();
  run.err = console.readAllStandardError().toStdString();
  return run;
}

// tamrin --repair FOLDER mends a recording that a kill left with one record more than its
// header counts, says so and exits 0; a folder that is no recording is refused with status 1.
TEST(RepairCommand, MendsACrashedRecordingAndRefusesWhatIsNone) {
  QTemporaryDir dir;
  const fs::path base = fs::path(dir.path().toStdString());
  Result<std::unique_ptr<record::Recorder>> started = record::Recorder::Start(base, "");
  ASSERT_TRUE(Succeeded(started));
  const fs::path folder = started.Value()->Folder();
  device::ReceiveState::Arrivals arrivals;
  arrivals.samples = std::string(500, '\x40');
  started.Value()->Take(arrivals);
  ASSERT_TRUE(Succeeded(started.Value()->Finish()));
  {
    std::fstream file(folder / "signal.edf", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(236);
    file << "1       ";
  }
  ASSERT_FALSE(ReadWithEdflib(folder / "signal.edf").ok);

  const ConsoleRun mended = Console({"--repair", folder.string()});
  EXPECT_EQ(mended.status, 0) << mended.err;
  EXPECT_EQ(mended.out, "Mended " + (folder / "signal.edf").string() + ": 2 records, 1 counted\n");
  const EdflibSignal read = ReadWithEdflib(folder / "signal.edf");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.records, 2);

  const ConsoleRun whole = Console({"--repair", folder.string()});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, folder.string() + ": signal.edf is whole, nothing to mend\n");

  const ConsoleRun none = Console({"--repair", base.string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "tamrin: " + base.string() + " is not a recording: it holds no signal.edf\n");
}

}  // namespace
}  // namespace tamrin::test
