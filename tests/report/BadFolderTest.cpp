#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "SessionFolder.h"
#include "ShellCommand.h"
#include "report/Report.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;

// Twenty beats at about 75 bpm: a small recording to damage.
constexpr std::string_view kBeats = "75 76 74 75 77 78 76 75 74 73 75 76 77 75 74 76 75 74 75 76";

void CutFile(const fs::path& path, std::size_t bytes) {
  fs::resize_file(path, bytes);
}

// Puts time-stamped annotation lists into a record's annotation slot, after those it holds,
// as a writer other than the console might.
void PutAnnotations(const fs::path& edf, std::size_t record, const std::string& lists) {
  std::string bytes = ReadText(edf);
  const std::size_t header = std::stoul(bytes.substr(184, 8));
  const std::size_t recordBytes = (bytes.size() - header) / std::stoul(bytes.substr(236, 8));
  const std::size_t own = bytes.find("\x14\x14", header + record * recordBytes);
  const std::size_t free = bytes.find(std::string(2, '\0'), own);
  ASSERT_NE(free, std::string::npos);
  bytes.replace(free + 1, lists.size(), lists);
  WriteText(edf, bytes);
}

void SetRecordSeconds(const fs::path& edf, const std::string& seconds) {
  std::string bytes = ReadText(edf);
  bytes.replace(244, 8, seconds + std::string(8 - seconds.size(), ' '));
  WriteText(edf, bytes);
}

// A folder planted for the report: made below base, its path returned.
using Planting = std::function<fs::path(const fs::path& base)>;

struct PlantedCase {
  const char* name;
  Planting plant;
  bool reported;      // a report that says what it could not do, else a failure
  std::string said;   // in the failure's reason, or in the page
  std::string inCsv;  // in measures.csv, when reported
};

void PrintTo(const PlantedCase& c, std::ostream* out) {
  *out << c.name;
}

fs::path Recorded(const fs::path& base) {
  return RecordBeats(base, kBeats);
}

const std::vector<PlantedCase> kCases = {
    {"EmptyFolder", [](const fs::path& base) { return base; }, false,
     "it is no recording of the console: it holds neither reports.csv nor signal.edf", ""},
    {"NoSuchFolder", [](const fs::path& base) { return base / "gone"; }, false,
     "there is no such folder", ""},
    {"AnotherProgramsFolder",
     [](const fs::path& base) {
       WriteText(base / "reports.csv", "date,amount,note\r\n2026-12-24,3,\"a, b\"\r\n");
       WriteText(base / "signal.edf", "0       not ours");
       return base;
     },
     false, "reports.csv is not the console's: its header has no \"seconds\" column", ""},
    {"GarbageLinesInRrText",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       WriteText(folder / "rr.txt", ReadText(folder / "rr.txt") + "abc\n-5\n812.5\n\n");
       return folder;
     },
     true, "3 lines of rr.txt are no interval and left out.", ""},
    {"ReportsCutInsideARow",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       CutFile(folder / "reports.csv", fs::file_size(folder / "reports.csv") - 5);
       return folder;
     },
     true, "reports.csv ends inside a row", "session,0,"},
    {"ThreeBeats", [](const fs::path& base) { return RecordBeats(base, "75 76 74"); }, true,
     "Session (IHR lines): total power, VLF, LF, HF, LF/HF not computed: too few beats",
     "not computed: too few beats"},
    {"GarbageLinesInBeatsText",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       WriteText(folder / "beats.txt",
                 "1.000\n1.800\nabc\n-5\nnan\ninf\n2.6.1\n1e999\n 2.2\n\n3.400\n2.600\n");
       return folder;
     },
     // 800 ms kept, 1600 ms a jump, the last out of time order.
     true, "7 lines of beats.txt are no time and left out.", ",1,2,800,,,,75,75,75,"},
    {"BeatsTextCutInsideALine",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       WriteText(folder / "beats.txt", "1.000\n1.800\n2.6");
       return folder;
     },
     true, "beats.txt ends inside a line, as when a recording is cut off", ",1,0,800,"},
    {"BeatsTextWithoutABeatOverAFlatSignal",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       WriteText(folder / "beats.txt", "abc\n");
       return folder;
     },
     true, "measures could not be computed: no beats were found in signal.edf.",
     ",not computed: no beats were found in signal.edf,"},
    {"BeatsTextThatIsAFolder",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::remove(folder / "beats.txt");
       fs::create_directory(folder / "beats.txt");
       return folder;
     },
     true, "beats.txt is not a file: the signal&#39;s beats are looked for in signal.edf.", ""},
    {"SignalCutInsideItsHeader",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       CutFile(folder / "signal.edf", 300);
       return folder;
     },
     false, "signal.edf is cut short inside its header", ""},
    {"SignalCutInsideItsRecords",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       // Five whole records and a part of the sixth, whatever a record's size.
       const std::string edf = ReadText(folder / "signal.edf");
       const std::size_t header = std::stoul(edf.substr(184, 8));
       const std::size_t record = (edf.size() - header) / std::stoul(edf.substr(236, 8));
       CutFile(folder / "signal.edf", header + 5 * record + record / 2);
       return folder;
     },
     true, "signal.edf holds 5 whole seconds of the 21 its header counts", ""},
    {"SignalOfAnotherKind",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       std::string edf = ReadText(folder / "signal.edf");
       edf.replace(256, 16, "EEG             ");
       WriteText(folder / "signal.edf", edf);
       return folder;
     },
     false, "signal.edf is not the console's: it has a signal \"EEG\"", ""},
    {"NewColumnsAndTheSignalLabelledEcgChip",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       std::string reports = "time,seconds,signal_seconds,key,value,line\r\n";
       std::istringstream rates{std::string(kBeats)};
       int second = 1;
       for (std::string rate; rates >> rate; ++second) {
         reports += "t," + std::to_string(second) + ".000,0,IHR," + rate + ",IHR=" + rate + "\r\n";
       }
       WriteText(folder / "reports.csv", reports + "t,21.000,0,HR,075,HR=075\r\n");
       std::string edf = ReadText(folder / "signal.edf");
       edf.replace(256, 16, "ECG chip        ");
       WriteText(folder / "signal.edf", edf);
       return folder;
     },
     true, "20 IHR lines with a rate", ",075,"},
    {"BytesThatAreNoUtf8",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       WriteText(folder / "reports.csv", ReadText(folder / "reports.csv") +
                                             "21.000,21.000,t,HR,\xff\xfe<i>,HR=\xff\xfe<i>\r\n");
       return folder;
     },
     true, "\uFFFD\uFFFD&lt;i&gt;", ""},
    {"ValuesNoChipSends",
     [](const fs::path& base) {
       return RecordLines(base, {"IHR=75", "HR=100000000000000000", "HR=100000000000000001",
                                 "SD=1e308", "SD=-1e308", "TP=nan", "LF=0x1F", "IHR=76"});
     },
     true, "HR (none sent)", ""},
    {"FolderThatIsALink",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::create_directory_symlink(folder, base / "linked");
       return base / "linked";
     },
     false, "it is a link, which is not followed", ""},
    {"ReportsLinkedToACsvElsewhere",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::rename(folder / "reports.csv", base / "elsewhere.csv");
       fs::create_symlink(base / "elsewhere.csv", folder / "reports.csv");
       return folder;
     },
     false, "reports.csv is a link", ""},
    {"RrTextLinkedToARootOnlyFile",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::remove(folder / "rr.txt");
       fs::create_symlink("/etc/shadow", folder / "rr.txt");
       return folder;
     },
     true, "rr.txt is a link: the intervals come from the IHR lines.", ""},
    {"BeatsTextLinkedToTheEnvironment",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::remove(folder / "beats.txt");
       fs::create_symlink("/proc/self/environ", folder / "beats.txt");
       return folder;
     },
     true, "beats.txt is a link: the signal&#39;s beats are looked for in signal.edf.", ""},
    {"BeatsTextAFifo",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::remove(folder / "beats.txt");
       ::mkfifo((folder / "beats.txt").c_str(), 0600);
       return folder;
     },
     true, "beats.txt is not a file: the signal&#39;s beats are looked for in signal.edf.", ""},
    {"ReportsOfATerabyte",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::resize_file(folder / "reports.csv", std::uintmax_t{1} << 40);
       return folder;
     },
     false, "reports.csv is 1099511627776 bytes, more than the 4096 MiB the report reads", ""},
    {"SignalOfATerabyte",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       fs::resize_file(folder / "signal.edf", std::uintmax_t{1} << 40);
       std::fstream edf(folder / "signal.edf", std::ios::binary | std::ios::in | std::ios::out);
       edf.seekp(236);
       edf << "-1      ";
       return folder;
     },
     false,
     "signal.edf is 1099511627776 bytes: its 721464322 records of 1 s are more than the 31 "
     "days the report reads",
     ""},
    // Times out of range, as a damaged or crafted file holds them: named as damage and left
    // out of the plots, never drawn at inf or nan (check_html.py reads every drawing's numbers).
    {"EventsAtTimesNoRecordingHas",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       PutAnnotations(folder / "signal.edf", 3,
                      std::string("+1e308\x14Sent INIT\x14\0", 19) +
                          std::string("+2.5\x15"
                                      "1e30\x14Port lost\x14\0",
                                      21) +
                          std::string("+1e999\x14No signal\x14\0", 19));
       return folder;
     },
     true, "22 annotations of signal.edf are", ""},
    {"RecordsOfAnHour",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       PutAnnotations(folder / "signal.edf", 2, std::string("+7300\x14Sent INIT\x14\0", 18));
       SetRecordSeconds(folder / "signal.edf", "3600");
       return folder;
     },
     true, "Sent INIT", ""},
    {"RecordsOf1e30Seconds",
     [](const fs::path& base) {
       const fs::path folder = Recorded(base);
       SetRecordSeconds(folder / "signal.edf", "1e30");
       return folder;
     },
     false, "signal.edf is damaged: its header does not hold together", ""},
    {"HostileChipText",
     [](const fs::path& base) {
       return RecordLines(
           base, {"IHR=75", "HR=<script>alert(1)</script>", "SD==1+2", "TP=\"a\",b", "IHR=76"});
     },
     true, "&lt;script&gt;alert(1)&lt;/script&gt;", ",'=1+2,\"\"\"a\"\",b\","},
};

class PlantedFolder : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedFolder, SaysWhatItCouldNotDoAndNeverLeavesAPartialReport) {
  const PlantedCase& c = GetParam();
  TemporaryFolder base;
  ASSERT_FALSE(base.Path().empty()) << base.Reason();
  const fs::path folder = c.plant(base.Path());
  const Result<fs::path> report = report::WriteReport(folder);
  ASSERT_EQ(report.Ok(), c.reported) << (report.Ok() ? report->string() : report.Reason());
  if (!c.reported) {
    EXPECT_EQ(report.Reason(), c.said);
    EXPECT_FALSE(fs::exists(folder / "report.html"));
    EXPECT_FALSE(fs::exists(folder / "measures.csv"));
    return;
  }
  const std::string page = ReadText(*report);
  EXPECT_NE(page.find(c.said), std::string::npos) << c.said;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(ReadText(folder / "measures.csv").find(c.inCsv), std::string::npos) << c.inCsv;
  const auto [status, said] =
      RunShellCommand(std::string(TAMRIN_TEST_PYTHON) + " " + TAMRIN_REPORT_CHECKS +
                      "/check_html.py '" + report->string() + "'");
  EXPECT_EQ(status, 0) << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedFolder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamrin::test

namespace tamrin::test {
namespace {

// Files cut anywhere, as a crash or a full disk leaves them: a report or a reason each time,
// and never a report.html beside a reason.
TEST(CutFiles, GiveAReportOrAReasonWhereverTheyEnd) {
  TemporaryFolder base;
  ASSERT_FALSE(base.Path().empty()) << base.Reason();
  const fs::path folder = Recorded(base.Path());
  ASSERT_FALSE(folder.empty());
  WriteText(folder / "beats.txt", "1.000\n1.800\n2.612\n3.400\n");
  for (const char* name : {"reports.csv", "signal.edf", "rr.txt", "beats.txt"}) {
    const std::string whole = ReadText(folder / name);
    // Prime steps, so that the cuts fall at every place in a row or record over the file.
    const std::size_t step = std::string_view(name) == "signal.edf" ? 53 : 7;
    for (std::size_t size = 0; size < whole.size(); size += step) {
      WriteText(folder / name, std::string_view(whole).substr(0, size));
      fs::remove(folder / "report.html");
      const Result<fs::path> report = report::WriteReport(folder);
      EXPECT_EQ(fs::exists(folder / "report.html"), report.Ok()) << name << " cut at " << size;
      if (!report.Ok()) {
        EXPECT_FALSE(report.Reason().empty());
      }
    }
    WriteText(folder / name, whole);
  }
}

}  // namespace
}  // namespace tamrin::test

namespace tamrin::test {
namespace {

// Links left where the report goes, as another program or a cut-off report may leave them:
// the report replaces them and writes nothing through them.
TEST(ReportFiles, AreWrittenNewAndNeverThroughALink) {
  TemporaryFolder base;
  ASSERT_FALSE(base.Path().empty()) << base.Reason();
  const fs::path folder = Recorded(base.Path());
  ASSERT_FALSE(folder.empty());
  const fs::path outside = base.Path() / "outside.txt";
  WriteText(outside, "kept");
  fs::create_symlink(outside, folder / "measures.csv.partial");
  fs::create_symlink(outside, folder / "report.html");
  ASSERT_TRUE(report::WriteReport(folder).Ok());
  EXPECT_EQ(ReadText(outside), "kept");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "report.html")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "measures.csv")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "measures.csv.partial")));
}

}  // namespace
}  // namespace tamrin::test

namespace tamrin::test {
namespace {

// A FIFO renamed over reports.csv while reports are made, as a hostile user of the folder
// may: no report waits on it, each ends with a page or a reason.
TEST(ReportFiles, AFifoSwappedInDuringTheReadIsNeverWaitedOn) {
  TemporaryFolder base;
  const fs::path folder = Recorded(base.Path());
  ASSERT_FALSE(folder.empty());
  const fs::path kept = base.Path() / "reports.kept";
  fs::copy_file(folder / "reports.csv", kept);
  const fs::path fifo = base.Path() / "fifo";
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    for (int n = 0; !done; ++n) {
      std::error_code ignored;
      if (n % 2 == 0) {
        ::mkfifo(fifo.c_str(), 0600);
        fs::rename(fifo, folder / "reports.csv", ignored);
      } else {
        fs::copy_file(kept, base.Path() / "reports.new", fs::copy_options::overwrite_existing,
                      ignored);
        fs::rename(base.Path() / "reports.new", folder / "reports.csv", ignored);
      }
    }
  });
  int refused = 0;
  for (int n = 0; n < 200; ++n) {
    const Result<fs::path> report = report::WriteReport(folder);
    if (!report.Ok()) {
      ++refused;
      EXPECT_EQ(report.Reason(), "reports.csv is not a file");
    }
  }
  done = true;
  swapper.join();
  SUCCEED() << refused << " of 200 found the FIFO";
}

// "DIR/" names the folder as "DIR" does, and the page is titled with its name.
TEST(ReportFiles, AFolderNamedWithATrailingSlashKeepsItsNameInTheTitle) {
  TemporaryFolder base;
  const fs::path folder = Recorded(base.Path());
  ASSERT_FALSE(folder.empty());
  const Result<fs::path> report = report::WriteReport(folder.string() + "/");
  ASSERT_TRUE(report.Ok()) << report.Reason();
  const std::string title = "<title>HRV report " + folder.filename().string() + "</title>";
  EXPECT_NE(ReadText(*report).find(title), std::string::npos) << title;
}

}  // namespace
}  // namespace tamrin::test

namespace tamrin::test {
namespace {

// When report.html cannot be put in place, the measures of the new report are not either.
TEST(ReportFiles, AreBothPutInPlaceOrNeither) {
  TemporaryFolder base;
  const fs::path folder = Recorded(base.Path());
  ASSERT_FALSE(folder.empty());
  WriteText(folder / "measures.csv", "kept");
  fs::create_directories(folder / "report.html" / "inside");
  const Result<fs::path> report = report::WriteReport(folder);
  ASSERT_FALSE(report.Ok());
  EXPECT_NE(report.Reason().find("cannot be put in place"), std::string::npos) << report.Reason();
  EXPECT_EQ(ReadText(folder / "measures.csv"), "kept");
  fs::remove(folder / "measures.csv");
  ASSERT_FALSE(report::WriteReport(folder).Ok());
  EXPECT_FALSE(fs::exists(folder / "measures.csv"));
  for (const char* left : {"measures.csv.partial", "report.html.partial", "measures.csv.previous"})
    EXPECT_FALSE(fs::exists(folder / left)) << left;
}

}  // namespace
}  // namespace tamrin::test
