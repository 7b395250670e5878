#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EdflibReader.h"
#include "FileSizeLimit.h"
#include "SessionReader.h"
#include "Succeeded.h"
#include "TimeZone.h"
#include "device/Capture.h"
#include "record/EdfSignal.h"
#include "record/LocalTime.h"
#include "record/NewFile.h"
#include "record/PathText.h"
#include "record/Recorder.h"
#include "result/Result.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using device::ReceiveState;
using record::Recorder;

class Recording : public ::testing::Test {
 protected:
  fs::path Base() const { return fs::path(dir_.path().toStdString()) / "recordings"; }
  std::unique_ptr<Recorder> Start() {
    Result<std::unique_ptr<Recorder>> started = Recorder::Start(Base(), "");
    EXPECT_TRUE(Succeeded(started));
    return started ? std::move(started).Value() : nullptr;
  }
  static std::string Samples(std::size_t count) {
    std::string samples;
    for (std::size_t i = 0; i < count; ++i)
      samples.push_back(static_cast<char>(i * 7 % 256));
    return samples;
  }
  QTemporaryDir dir_;
};

// Lines a chip, or a line disturbed on its way, can send: each row is the line, its row in
// reports.csv as a spreadsheet reads it (key, value, line), its RR interval, and its
// annotation (empty: none).
struct ReportCase {
  std::string line;
  std::vector<std::string> row;
  std::string rr;
  std::string annotation;
};

const std::vector<ReportCase> kReports = {
    {"IHR=075", {"IHR", "075", "IHR=075"}, "800", "IHR=075"},
    {"IHR=70", {"IHR", "70", "IHR=70"}, "857", "IHR=70"},
    {"IHR=20", {"IHR", "20", "IHR=20"}, "3000", "IHR=20"},
    {"IHR=300", {"IHR", "300", "IHR=300"}, "200", "IHR=300"},
    {"IHR=19", {"IHR", "19", "IHR=19"}, "", "IHR=19"},
    {"IHR=301", {"IHR", "301", "IHR=301"}, "", "IHR=301"},
    {"IHR=7a", {"IHR", "7a", "IHR=7a"}, "", "IHR=7a"},
    {"HR=075", {"HR", "075", "HR=075"}, "", "HR=075"},
    {"=cmd|' /C calc'!A0",
     {"", "cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
     "",
     "=cmd|' /C calc'!A0"},
    {"X=-2+3", {"X", "'-2+3", "X=-2+3"}, "", "X=-2+3"},
    {"@SUM(A1)", {"'@SUM(A1)", "", "'@SUM(A1)"}, "", "@SUM(A1)"},
    {"+1=\"a,b\"", {"'+1", "\"a,b\"", "'+1=\"a,b\""}, "", "+1=\"a,b\""},
    {std::string("T=\t\x85\xe9\x7f\x81", 7),
     {"T", "\u2409\u2026\u00e9\u2421\u2422", "T=\u2409\u2026\u00e9\u2421\u2422"},
     "",
     "T=\u2409\u2026\u00e9\u2421\u2422"},
    {"", {"", "", ""}, "", ""},
};

TEST_F(Recording, EveryFileReadsBackInItsToolsAsItCame) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  recorder->Event("Port opened /dev/ttyUSB0");
  // Line i came at (i + 1) / 10 s on the PC's clock, after 25 samples more than the one
  // before it: at (i + 1) / 10 s of the signal too; the rest of the samples came last.
  ReceiveState::Arrivals arrivals;
  for (std::size_t i = 0; i < kReports.size(); ++i)
    arrivals.lines.push_back({100'000 * (i + 1), kReports[i].line, 25 * (i + 1)});
  arrivals.samples = Samples(600);
  arrivals.samplesMicros = 100'000 * (kReports.size() + 1);
  recorder->Received("IHR=075\r\n");
  recorder->Sent("INIT\r");
  recorder->Take(arrivals);
  recorder->Event("Sent INIT");
  ASSERT_TRUE(Succeeded(recorder->Finish()));

  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.channels, std::vector<std::string>{"ECG chip"});
  EXPECT_EQ(read.channelTypes, std::vector<std::string>{"ecg"});
  EXPECT_EQ(read.sampleRate, 250);
  // Whole seconds: the last partial one is padded with its last sample.
  ASSERT_EQ(read.samples.size(), 750u);
  const std::string sent = Samples(600);
  for (std::size_t i = 0; i < read.samples.size(); ++i) {
    const unsigned char expected = static_cast<unsigned char>(sent[std::min<std::size_t>(i, 599)]);
    ASSERT_EQ(read.samples[i], expected) << "sample " << i;
  }

  // The events where they came in the signal, before and after all samples; the lines
  // where they came between the samples.
  std::vector<std::string> lines;
  std::vector<std::string> events;
  for (const auto& annotation : read.annotations) {
    const bool event = annotation.text.starts_with("Port ") || annotation.text.starts_with("Sent ");
    (event ? events : lines).push_back(annotation.text);
    if (annotation.text == "IHR=075") {
      EXPECT_NEAR(annotation.onset, 0.1, 1e-4);
    }
    if (annotation.text == "Port opened /dev/ttyUSB0") {
      EXPECT_NEAR(annotation.onset, 0, 1e-4);
    }
    if (annotation.text == "Sent INIT") {
      EXPECT_NEAR(annotation.onset, 600.0 / 250, 1e-4);
    }
  }
  EXPECT_EQ(events, (std::vector<std::string>{"Port opened /dev/ttyUSB0", "Sent INIT"}));
  std::vector<std::string> expected;
  std::vector<std::string> rr;
  for (const ReportCase& report : kReports) {
    if (!report.annotation.empty()) expected.push_back(report.annotation);
    if (!report.rr.empty()) rr.push_back(report.rr);
  }
  EXPECT_EQ(lines, expected);

  // A row for each event and line, with both clocks' times.
  ASSERT_EQ(read.reports.size(), kReports.size() + 3);
  EXPECT_EQ(read.reports[0], (std::vector<std::string>{"seconds", "signal_seconds", "time", "key",
                                                       "value", "line"}));
  EXPECT_EQ(read.reports[1], (std::vector<std::string>{"0.000", "0.000", read.reports[1][2], "", "",
                                                       "Port opened /dev/ttyUSB0"}));
  EXPECT_EQ(std::vector<std::string>(read.reports.back().begin() + 1, read.reports.back().end()),
            (std::vector<std::string>{"2.400", read.reports.back()[2], "", "", "Sent INIT"}));
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    const std::vector<std::string>& row = read.reports[i + 2];
    ASSERT_EQ(row.size(), 6u) << kReports[i].line;
    const std::string seconds = (std::ostringstream() << std::fixed << std::setprecision(3)
                                                      << 0.1 * static_cast<double>(i + 1))
                                    .str();
    EXPECT_EQ(row[0], seconds);
    EXPECT_EQ(row[1], seconds);
    EXPECT_EQ(row[2].size(), std::string("2026-12-24T11:38:52.123+00:00").size()) << row[2];
    EXPECT_EQ(std::vector<std::string>(row.begin() + 3, row.end()), kReports[i].row)
        << kReports[i].line;
  }
  EXPECT_EQ(read.rr, rr);

  ASSERT_EQ(read.capture.size(), 2u);
  EXPECT_EQ(read.capture[0].direction, '<');
  EXPECT_EQ(read.capture[0].bytes, "IHR=075\r\n");
  EXPECT_EQ(read.capture[1].direction, '>');
  EXPECT_EQ(read.capture[1].bytes, "INIT\r");
  EXPECT_LE(read.capture[0].micros, read.capture[1].micros);
}

// A row's time is worked out once per second and its milliseconds for each row: across a
// second's end, and across the spring-forward hour where the offset changes with the second.
TEST(RowTimes, FollowTheLocalClockAcrossSecondsAndAnOffsetChange) {
  const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");  // central Europe, as a POSIX rule
  struct Moment {
    std::int64_t utcMillis;
    const char* shown;
  };
  // 2026-03-29 01:00:00 UTC: clocks go from 02:00 CET to 03:00 CEST.
  constexpr std::int64_t kSwitch = 1774746000000;
  const Moment moments[] = {
      {kSwitch - 2000, "2026-03-29T01:59:58.000+01:00"},
      {kSwitch - 1995, "2026-03-29T01:59:58.005+01:00"},
      {kSwitch - 1001, "2026-03-29T01:59:58.999+01:00"},
      {kSwitch - 1000, "2026-03-29T01:59:59.000+01:00"},
      {kSwitch - 1, "2026-03-29T01:59:59.999+01:00"},
      {kSwitch, "2026-03-29T03:00:00.000+02:00"},
      {kSwitch + 470, "2026-03-29T03:00:00.470+02:00"},
      {kSwitch + 1470, "2026-03-29T03:00:01.470+02:00"},
  };
  record::IsoLocalTimes times;
  for (const Moment& moment : moments) {
    const record::WallClock::time_point time{std::chrono::milliseconds(moment.utcMillis)};
    EXPECT_EQ(times.Of(time), moment.shown);
    EXPECT_EQ(record::IsoLocalTime(time), moment.shown);
  }
}

// An offset with seconds (historic zones such as Monrovia's before 1972, here as POSIX
// rules) keeps them: the time less its offset is UTC to the second.
TEST(RowTimes, KeepTheSecondsOfAnOffset) {
  const struct {
    const char* zone;
    const char* shown;
  } cases[] = {
      {"XXX-0:20:30", "2026-03-29T01:20:30.250+00:20:30"},
      {"YYY+0:44:30", "2026-03-29T00:15:30.250-00:44:30"},
      {"ZZZ-5:30", "2026-03-29T06:30:00.250+05:30"},
  };
  const record::WallClock::time_point time{std::chrono::milliseconds(1774746000250)};
  for (const auto& [zone, shown] : cases) {
    const ScopedTimeZone scoped(zone);
    EXPECT_EQ(record::IsoLocalTime(time), shown) << zone;
  }
}

// The virtual chip's flood as the console takes it: four seconds of samples a second, and
// about 90 lines a second that come in twenty chunks, the lines of a chunk at one time.
TEST_F(Recording, AFloodOfLinesKeepsEveryAnnotationWithinTheSignal) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  const char* const kinds[] = {"IHR=0", "HR=0", "SD=0", "TP=1", "VL=0", "LF=0", "HF=0", "WL=0"};
  constexpr int kSeconds = 10;
  constexpr int kChunksPerSecond = 20;
  std::vector<std::string> sent;
  for (int chunk = 0; chunk < kSeconds * kChunksPerSecond; ++chunk) {
    ReceiveState::Arrivals arrivals;
    const auto micros = static_cast<std::uint64_t>(chunk) * 1'000'000 / kChunksPerSecond + 1234;
    for (int n = 0; n < (chunk % 2 == 0 ? 4 : 5); ++n) {
      sent.push_back(kinds[sent.size() % 8] + std::to_string(sent.size() % 1000));
      arrivals.lines.push_back({micros, sent.back()});
    }
    arrivals.samples = Samples(1000 / kChunksPerSecond);
    arrivals.samplesMicros = micros;
    recorder->Take(arrivals);
    if (chunk % kChunksPerSecond == 0) {
      ASSERT_TRUE(Succeeded(recorder->Flush()));
    }
  }
  ASSERT_TRUE(Succeeded(recorder->Finish()));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.annotations.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i)
    ASSERT_EQ(read.annotations[i].text, sent[i]) << i;
  // The signal is as long as its samples: the annotations found room on the way.
  EXPECT_EQ(read.samples.size(), static_cast<std::size_t>(kSeconds * 1000));
}

// Lines far beyond what a recording's length has room for, here 20,000 within 12 s and no
// sample: the signal stays as long as the recording, a gap without signal, and its last
// annotation says how many lines only reports.csv holds.
TEST_F(Recording, LinesBeyondTheRoomOfTheRecordingAreCountedAtItsEnd) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  constexpr int kLines = 20'000;
  ReceiveState::Arrivals arrivals;
  for (int n = 0; n < kLines; ++n)
    arrivals.lines.push_back({static_cast<std::uint64_t>(n) * 600, "IHR=" + std::to_string(n)});
  recorder->Take(arrivals);
  ASSERT_TRUE(Succeeded(recorder->Finish()));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.samples.size(), 12u * 250);  // the last line came at 11.9994 s
  ASSERT_GE(read.annotations.size(), 3u);
  EXPECT_EQ(read.reports.size(), static_cast<std::size_t>(kLines + 2));
  EXPECT_EQ(read.reports.back().back().substr(0, 14), "No signal for ");
  std::vector<ReadSession::Annotation> annotations = read.annotations;
  const auto gap = std::find_if(annotations.begin(), annotations.end(),
                                [](const auto& a) { return a.text == "No signal"; });
  ASSERT_NE(gap, annotations.end());
  EXPECT_EQ(gap->onset, 0);
  EXPECT_GE(gap->duration, 11.99);
  annotations.erase(gap);
  const std::size_t kept = annotations.size() - 1;
  for (std::size_t i = 0; i < kept; ++i)
    ASSERT_EQ(annotations[i].text, "IHR=" + std::to_string(i));
  EXPECT_EQ(annotations.back().text,
            std::to_string(kLines - kept) + " lines are in reports.csv only");
  EXPECT_LT(annotations.back().onset, 12.0);
}

// A burst of long lines without a raw block fills all the room the lines may wait for; the
// operator's events, before it, within it and after it, still all reach signal.edf, and
// each is a row of reports.csv as well.
TEST_F(Recording, TheOperatorsEventsAreNeverLeftOutForLines) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  const std::vector<std::string> events = {"Port opened /dev/ttyUSB0", "Sent \u240d", "Sent RS",
                                           "Port closed"};
  recorder->Event(events[0]);
  recorder->Event("Sent \r");  // the start command, shown as the panes show it
  ReceiveState::Arrivals burst;
  for (int n = 0; n < 2000; ++n)
    burst.lines.push_back({static_cast<std::uint64_t>(n) * 100, "HR=" + std::string(170, 'x')});
  recorder->Take(burst);
  recorder->Event(events[2]);
  recorder->Event(events[3]);
  ASSERT_TRUE(Succeeded(recorder->Finish()));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  std::vector<std::string> annotated;
  for (const auto& annotation : read.annotations)
    if (annotation.text.starts_with("Port ") || annotation.text.starts_with("Sent "))
      annotated.push_back(annotation.text);
  EXPECT_EQ(annotated, events);
  // On a slow machine the recording may also have met a second without samples: its "No
  // signal" shares the onset and may come last.
  std::vector<std::string> texts;
  for (const auto& annotation : read.annotations)
    if (!annotation.text.starts_with("No signal")) texts.push_back(annotation.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts.back().ends_with(" lines are in reports.csv only")) << texts.back();
  std::vector<std::string> rows;
  for (const auto& row : read.reports)
    if (row.back().starts_with("Port ") || row.back().starts_with("Sent "))
      rows.push_back(row.back());
  EXPECT_EQ(rows, events);
}

// Lines that came together between two raw blocks share an onset: biosig, which reads only
// the first annotation of a time-stamped list, still reads every one of them, where MNE does.
TEST_F(Recording, BiosigReadsEveryLineOfAnOnset) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  ReceiveState::Arrivals arrivals;
  std::vector<std::string> sent;
  for (std::size_t block = 1; block <= 8; ++block) {
    for (int n = 0; n < 5; ++n) {
      sent.push_back("HR=" + std::to_string(sent.size()));
      arrivals.lines.push_back({0, sent.back(), 32 * block});
    }
  }
  arrivals.samples = Samples(8 * 32);
  recorder->Take(arrivals);
  ASSERT_TRUE(Succeeded(recorder->Finish()));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_TRUE(read.biosigRead) << read.biosigError;
  std::vector<std::string> mne;
  std::vector<std::string> biosig;
  for (const auto& annotation : read.annotations)
    mne.push_back(annotation.text);
  for (const auto& annotation : read.biosig)
    biosig.push_back(annotation.text);
  EXPECT_EQ(mne, sent);
  EXPECT_EQ(biosig, sent);
  // biosig counts onsets from the header's whole second, MNE from the recording's start.
  for (std::size_t i = 1; i < std::min(read.biosig.size(), read.annotations.size()); ++i) {
    EXPECT_NEAR(read.biosig[i].onset - read.biosig[0].onset,
                read.annotations[i].onset - read.annotations[0].onset, 1e-3)
        << sent[i];
  }
}

// A noisy line: control and Latin-1 bytes, each shown as a character of two or three bytes,
// in lines longer than an annotation's 200 bytes. The annotation is the line as shown, cut
// between two characters, and MNE reads it as UTF-8.
TEST_F(Recording, ALongNoisyLineIsCutBetweenCharacters) {
  std::vector<std::string> lines;
  for (const std::size_t lead : {0, 1, 2}) {
    std::string line = "HR=" + std::string(lead, '7');
    for (int n = 0; n < 150; ++n)
      line += n % 3 == 0 ? '\x01' : (n % 3 == 1 ? '\xe9' : 'a');
    lines.push_back(line);
  }
  lines.push_back(std::string(250, 'z'));
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  ReceiveState::Arrivals arrivals;
  for (std::size_t i = 0; i < lines.size(); ++i)
    arrivals.lines.push_back({100'000 * (i + 1), lines[i], 25 * i});
  arrivals.samples = Samples(1000);
  arrivals.samplesMicros = 1'000'000;
  recorder->Take(arrivals);
  ASSERT_TRUE(Succeeded(recorder->Finish()));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.annotations.size(), lines.size());
  const std::string ellipsis = "\u2026";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = read.annotations[i].text;
    const std::string& whole = read.reports[i + 1].back();  // reports.csv keeps the whole line
    SCOPED_TRACE(whole);
    EXPECT_LE(text.size(), 200u);
    EXPECT_GE(text.size(), 197u);
    ASSERT_TRUE(text.ends_with(ellipsis));
    EXPECT_TRUE(whole.starts_with(text.substr(0, text.size() - ellipsis.size())));
  }
}

// A start date from 2085 on, where two digits no longer tell the year: EDF+ writes "yy" in
// the header's date and the year in the recording field, and the readers find it there.
TEST_F(Recording, YearsFrom2085AreWrittenAsEdfPlusSays) {
  for (const int year : {2084, 2085, 2091}) {
    SCOPED_TRACE(year);
    const fs::path folder = Base() / std::to_string(year);
    fs::create_directories(folder);
    // Binary: on Windows a text stream would write the capture's line end as CR LF.
    std::ofstream(folder / "reports.csv", std::ios::binary) << "seconds\r\n";
    for (const char* empty : {"rr.txt", "beats.txt", "rr-signal.txt"})
      std::ofstream(folder / empty, std::ios::binary).close();
    std::ofstream(folder / "line.capture", std::ios::binary) << device::kCaptureHeader;
    Result<record::EdfSignal> signal =
        record::EdfSignal::Create(folder / "signal.edf", {year, 3, 7, 10, 11, 12, 0}, "");
    ASSERT_TRUE(Succeeded(signal));
    signal.Value().AddSamples(Samples(250));
    ASSERT_TRUE(Succeeded(signal.Value().Close()));
    // EDF+: "dd.mm.yy" stands for 1985 to 2084 only; beyond, "yy" itself.
    std::ifstream file(folder / "signal.edf", std::ios::binary);
    std::string header(256, '\0');
    file.read(header.data(), 256);
    EXPECT_EQ(header.substr(168, 8), year < 2085 ? "07.03.84" : "07.03.yy");
    EXPECT_NE(header.find("Startdate 07-MAR-" + std::to_string(year)), std::string::npos);
    // EDFlib 1.23 (Debian 12) refuses the "yy" that EDF+ asks for; MNE reads the year.
    const EdflibSignal edflib = ReadWithEdflib(folder / "signal.edf");
    if (edflib.ok) {
      EXPECT_EQ(edflib.startYear, year);
    } else {
      EXPECT_GE(year, 2085) << edflib.error;
    }
    const ReadSession read = ReadRecording(folder);
    ASSERT_TRUE(read.ok || (!edflib.ok && read.error == edflib.error)) << read.error;
    EXPECT_TRUE(read.start.starts_with(std::to_string(year) + "-03-07T10:11:12")) << read.start;
  }
}

// The patient code in signal.edf's header, as EDF+ takes it.
TEST_F(Recording, TheSubjectIsThePatientCode) {
  const struct {
    std::string subject;
    std::string code;
  } cases[] = {
      // EDFlib shows an unknown code as empty and underscores as spaces.
      {"", ""},
      {"P-017", "P-017"},
      {"anna b", "anna b"},
      {"Jos\xc3\xa9\t1", "Jos   1"},
      {std::string(90, 'c'), std::string(72, 'c')},
  };
  for (const auto& [subject, code] : cases) {
    SCOPED_TRACE(subject);
    Result<std::unique_ptr<Recorder>> started = Recorder::Start(Base(), subject);
    ASSERT_TRUE(Succeeded(started));
    const std::unique_ptr<Recorder> recorder = std::move(started).Value();
    const fs::path folder = recorder->Folder();
    ASSERT_TRUE(Succeeded(recorder->Finish()));
    const EdflibSignal read = ReadWithEdflib(folder / "signal.edf");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.patientCode, code);
    EXPECT_EQ(read.label, "ECG chip");
    fs::remove_all(Base());
  }
}

// A line just before and just after the signal's last whole second, and one that came after
// a gap (the port closed a second after the stream stopped): each reads back at its place
// in a signal that reaches it, the gap filled and annotated.
TEST_F(Recording, AnAnnotationAfterTheLastSampleKeepsItsPlace) {
  const struct {
    std::size_t samplesBefore;
    std::uint64_t micros;
    double onset;
    double gap;  // the "No signal" fill before it, in seconds
  } cases[] = {
      {249, 996'000, 0.996, 0},   {250, 1'000'000, 1.0, 0},       {250, 1'200'000, 1.0, 0},
      {250, 1'400'000, 1.4, 0.4}, {250, 1'999'900, 1.996, 0.996},
  };
  for (const auto& [samplesBefore, micros, onset, gap] : cases) {
    SCOPED_TRACE(micros);
    std::unique_ptr<Recorder> recorder = Start();
    ASSERT_NE(recorder, nullptr);
    const fs::path folder = recorder->Folder();
    ReceiveState::Arrivals arrivals;
    arrivals.samples = Samples(250);  // one whole second, the last block at 1 s
    arrivals.samplesMicros = 1'000'000;
    arrivals.lines.push_back({micros, "Port closed", samplesBefore});
    recorder->Take(arrivals);
    ASSERT_TRUE(Succeeded(recorder->Finish()));
    const ReadSession read = ReadRecording(folder);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.annotations.size(), gap > 0 ? 2u : 1u);
    EXPECT_EQ(read.annotations.back().text, "Port closed");
    EXPECT_NEAR(read.annotations.back().onset, onset, 1e-4);
    EXPECT_GE(static_cast<double>(read.samples.size()) / 250, read.annotations.back().onset);
    if (gap > 0) {
      EXPECT_EQ(read.annotations[0].text, "No signal");
      EXPECT_NEAR(read.annotations[0].onset, 1.0, 1e-4);
      EXPECT_NEAR(read.annotations[0].duration, gap, 1e-4);
      // The fill repeats the last sample.
      EXPECT_TRUE(std::all_of(read.samples.begin() + 250, read.samples.end(),
                              [&](int s) { return s == read.samples[249]; }));
    }
    fs::remove_all(Base());
  }
}

TEST_F(Recording, APauseInTheStreamKeepsTheSignalOnTheClock) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  ReceiveState::Arrivals first;
  first.samples = std::string(100, '\x10');
  first.samplesMicros = recorder->Now();
  recorder->Take(first);
  // The chip stops for a while; then it streams again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ReceiveState::Arrivals again;
  again.samples = std::string(100, '\x20');
  again.samplesMicros = recorder->Now();
  recorder->Take(again);
  ASSERT_TRUE(Succeeded(recorder->Finish()));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  const auto resumed = std::find(read.samples.begin(), read.samples.end(), 0x20);
  ASSERT_NE(resumed, read.samples.end());
  // The second stream sits where the clock says, not right after the first.
  EXPECT_GE(resumed - read.samples.begin(), 1500 * 250 / 1000 - 100);
  EXPECT_TRUE(std::all_of(read.samples.begin(), resumed, [](int s) { return s == 0x10; }));
  // The fill is annotated as a gap of that length.
  ASSERT_EQ(read.annotations.size(), 1u);
  EXPECT_EQ(read.annotations[0].text, "No signal");
  EXPECT_NEAR(read.annotations[0].onset, 100.0 / 250, 1e-4);
  EXPECT_NEAR(read.annotations[0].duration,
              static_cast<double>(resumed - read.samples.begin() - 100) / 250, 1e-4);
}

// A stream of known beats, taken in batches of samples that each came at `micros`: the
// recorder writes each R peak's time in signal.edf, however long after it the beat was found,
// and the interval from the beat before only within one unbroken stretch of signal.
struct BeatBatch {
  std::uint64_t micros = 0;
  std::size_t samples = 0;
  std::vector<ReceiveState::ArrivedBeat> beats;  // where found, how far back, interval
};
struct BeatCase {
  const char* name;
  std::vector<BeatBatch> batches;
  std::string beats;     // beats.txt
  std::string rrSignal;  // rr-signal.txt
};

const std::vector<BeatCase> kBeatCases = {
    // 100 samples each 0.4 s: the second beat's peak came a batch before the one that found it.
    {"found a batch after its peak",
     {{400'000, 100, {{75, 55, 0}}}, {800'000, 100, {}}, {1'200'000, 100, {{30, 50, 640}}}},
     "0.080\n0.720\n",
     "640\n"},
    // INIT, or the end of the test input: the detection starts again, the first beat after
    // has no interval.
    {"detection restarted",
     {{1'000'000, 250, {{60, 50, 0}, {210, 50, 600}}},
      {2'000'000, 250, {{10, 20, 0}, {200, 40, 680}}}},
     "0.040\n0.640\n0.960\n1.640\n",
     "600\n680\n"},
    // A second without samples, padded: a beat found after it with its peak before it stays
    // there; none has an interval across it.
    {"a gap between",
     {{1'000'000, 250, {{200, 50, 0}}},
      {3'000'000, 250, {{10, 40, 280}, {150, 50, 520}, {240, 40, 400}}}},
     "0.600\n0.880\n2.400\n2.800\n",
     "280\n400\n"},
    // The first samples came a second after the recording began: the beat whose peak came
    // before them is not in the recording, nor the interval from it.
    {"a peak before the recording's first sample",
     {{1'400'000, 100, {{5, 30, 0}, {90, 40, 300}}}, {1'800'000, 100, {{60, 50, 240}}}},
     "1.200\n1.440\n",
     "240\n"},
};

TEST_F(Recording, BeatsAreWrittenAtTheirPeaksWithIntervalsWithinAStretch) {
  for (const BeatCase& beatCase : kBeatCases) {
    SCOPED_TRACE(beatCase.name);
    std::unique_ptr<Recorder> recorder = Start();
    ASSERT_NE(recorder, nullptr);
    const fs::path folder = recorder->Folder();
    for (const BeatBatch& batch : beatCase.batches) {
      ReceiveState::Arrivals arrivals;
      arrivals.samples = Samples(batch.samples);
      arrivals.samplesMicros = batch.micros;
      arrivals.beats = batch.beats;
      recorder->Take(arrivals);
    }
    ASSERT_TRUE(Succeeded(recorder->Finish()));
    const auto content = [&](const char* name) {
      std::ifstream file(folder / name, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(content("beats.txt"), beatCase.beats);
    EXPECT_EQ(content("rr-signal.txt"), beatCase.rrSignal);
    // The beats are files of their own, not annotations.
    const ReadSession read = ReadRecording(folder);
    ASSERT_TRUE(read.ok) << read.error;
    for (const auto& annotation : read.annotations)
      EXPECT_EQ(annotation.text, "No signal");
    recorder.reset();
    fs::remove_all(Base());
  }
}

TEST_F(Recording, NothingThereIsEverUsedOrOverwritten) {
  // Folders already named after this second and the next ones: a new one gets a suffix.
  const auto now = record::WallClock::now();
  for (int ahead = 0; ahead < 3; ++ahead) {
    const fs::path taken = Base() / record::FolderName(now + std::chrono::seconds(ahead));
    fs::create_directories(taken);
    std::ofstream(taken / "signal.edf") << "kept";
  }
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  EXPECT_TRUE(recorder->Folder().filename().string().ends_with("_2")) << recorder->Folder();
  for (int ahead = 0; ahead < 3; ++ahead) {
    std::ifstream kept(Base() / record::FolderName(now + std::chrono::seconds(ahead)) /
                       "signal.edf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  }

  // A link planted where a file is to be made is not followed; where no link can be made
  // (Wine), a file planted there is not overwritten.
  const fs::path outside = fs::path(dir_.path().toStdString()) / "outside";
  std::ofstream(outside) << "kept";
  const fs::path planted = recorder->Folder() / "planted";
  std::error_code noLinks;
  fs::create_symlink(outside, planted, noLinks);
  if (noLinks) std::ofstream(planted) << "kept";
  const Result<record::NewFile> made = record::NewFile::Create(planted);
  ASSERT_FALSE(made.Ok());
  EXPECT_FALSE(made.Reason().empty());
  for (const fs::path& file : {outside, planted}) {
    std::ifstream kept(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept") << file;
  }
}

TEST_F(Recording, AFailingWriteIsReportedAndWhatWasWrittenStays) {
  if (!FileSizeLimit::kAvailable) GTEST_SKIP() << "no stand-in for a full disk here";
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  ReceiveState::Arrivals arrivals;
  arrivals.lines = {{0, "IHR=075"}};
  arrivals.samples = Samples(250);
  recorder->Take(arrivals);
  ASSERT_TRUE(Succeeded(recorder->Flush()));
  {
    const FileSizeLimit full(fs::file_size(folder / "signal.edf") + 16);
    arrivals.lines = {{500'000, "IHR=080"}};
    arrivals.samples = Samples(500);
    recorder->Take(arrivals);
    const Result<> flushed = recorder->Flush();
    EXPECT_FALSE(flushed.Ok());
    EXPECT_EQ(flushed.Reason(), std::strerror(EFBIG));
    EXPECT_FALSE(recorder->Finish().Ok());
  }
  recorder.reset();
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_GE(read.samples.size(), 250u);
  const std::string sent = Samples(250);
  for (std::size_t i = 0; i < 250; ++i)
    ASSERT_EQ(read.samples[i], static_cast<unsigned char>(sent[i])) << "sample " << i;
  ASSERT_GE(read.reports.size(), 2u);
  EXPECT_EQ(read.reports[1].back(), "IHR=075");
  EXPECT_EQ(read.rr.front(), "800");
}

// A disk that fills inside a row: every file is cut back to its last whole row or record,
// so that each still reads to its end in its own tools.
TEST_F(Recording, AFullDiskLeavesNoTornRow) {
  if (!FileSizeLimit::kAvailable) GTEST_SKIP() << "no stand-in for a full disk here";
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const fs::path folder = recorder->Folder();
  const auto take = [&](int from, int count) {
    ReceiveState::Arrivals arrivals;
    for (int n = from; n < from + count; ++n) {
      const std::string line = "IHR=" + std::to_string(40 + n % 90) + std::string(n % 7, ' ');
      recorder->Received(line + "\r");
      arrivals.lines.push_back({0, line});
    }
    recorder->Take(arrivals);
  };
  take(0, 3);
  ASSERT_TRUE(Succeeded(recorder->Flush()));
  std::uintmax_t largest = 0;
  for (const char* name : {"reports.csv", "rr.txt", "line.capture"})
    largest = std::max(largest, fs::file_size(folder / name));
  {
    const FileSizeLimit full(largest + 101);
    take(3, 200);
    EXPECT_FALSE(recorder->Flush().Ok());
    EXPECT_FALSE(recorder->Finish().Ok());
  }
  recorder.reset();
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  const auto content = [&](const char* name) {
    std::ifstream file(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  const std::string reports = content("reports.csv");
  EXPECT_TRUE(reports.ends_with("\r\n"));
  ASSERT_GT(read.reports.size(), 4u);
  for (const auto& row : read.reports)
    EXPECT_EQ(row.size(), 6u) << row.back();
  for (std::size_t i = 1; i < read.reports.size(); ++i)
    EXPECT_EQ(read.reports[i].back().substr(0, 4), "IHR=");
  const std::string rr = content("rr.txt");
  EXPECT_TRUE(rr.ends_with("\n"));
  EXPECT_GT(read.rr.size(), 3u);
  for (const std::string& interval : read.rr)
    EXPECT_GE(interval.size(), 3u) << interval;
  // The capture holds whole records only: its size is theirs.
  std::size_t records = device::kCaptureHeader.size();
  for (const auto& chunk : read.capture)
    records += 13 + chunk.bytes.size();
  EXPECT_GT(read.capture.size(), 3u);
  EXPECT_EQ(content("line.capture").size(), records);
}

// A console killed before its first flush: every file is valid already, the CSV with its
// header and the capture with its first line.
TEST_F(Recording, FilesAreValidFromTheirCreation) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  const ReadSession read = ReadRecording(recorder->Folder());
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.reports.size(), 1u);
  EXPECT_EQ(read.reports[0].front(), "seconds");
  EXPECT_TRUE(read.capture.empty());
  std::ifstream capture(recorder->Folder() / "line.capture", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(capture), {}), device::kCaptureHeader);
}

// An event while no sample comes reaches the disk with the first flush after its second
// has passed, not a second later.
TEST_F(Recording, AnIdleEventIsOnDiskAtTheNextFlush) {
  std::unique_ptr<Recorder> recorder = Start();
  ASSERT_NE(recorder, nullptr);
  recorder->Event("Sent INIT");
  while (recorder->Now() < 1'050'000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(Succeeded(recorder->Flush()));
  const EdflibSignal read = ReadWithEdflib(recorder->Folder() / "signal.edf");
  ASSERT_TRUE(read.ok) << read.error;
  std::vector<std::string> texts;
  for (const auto& annotation : read.annotations)
    texts.push_back(annotation.text);
  EXPECT_EQ(texts, std::vector<std::string>{"Sent INIT"});
}

// A file, or the whole folder, removed or moved away while recording: the next flush fails
// and names what went.
TEST_F(Recording, WhatWasRemovedIsNamed) {
  const std::string names[] = {"signal.edf",    "reports.csv",  "rr.txt", "beats.txt",
                               "rr-signal.txt", "line.capture", "",       ">"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::unique_ptr<Recorder> recorder = Start();
    ASSERT_NE(recorder, nullptr);
    const fs::path folder = recorder->Folder();
    if (name.empty()) {
      fs::remove_all(folder);
    } else if (name == ">") {
      fs::rename(folder, Base() / "elsewhere");
    } else {
      fs::remove(folder / name);
    }
    EXPECT_FALSE(recorder->Flush().Ok());
    ASSERT_TRUE(recorder->Removed().has_value());
    EXPECT_EQ(*recorder->Removed(), name.empty() || name == ">" ? folder : folder / name);
    recorder.reset();
    fs::remove_all(Base());
  }
}

// A start that fails on the way, here on a path too long for the files but not for the
// folder and signal.edf, leaves nothing behind.
TEST_F(Recording, AFailedStartLeavesNoFolder) {
  // The longest path the system takes; a folder name is 19 bytes.
  constexpr std::size_t kMostPathBytes = 4095;
  const std::size_t folderBytes = kMostPathBytes - std::string("/signal.edf").size();
  fs::path base = Base();
  while (base.string().size() + 1 + 19 < folderBytes) {
    const std::size_t left = folderBytes - (base.string().size() + 1 + 19) - 1;
    base /= std::string(std::min<std::size_t>(left, 200), 'b');
  }
  std::error_code unmade;
  fs::create_directories(base, unmade);
  const fs::path probe = base / std::string(19, 'p');
  if (unmade || base.string().size() + 1 + 19 != folderBytes || !fs::create_directory(probe) ||
      !std::ofstream(probe / "signal.edf") || std::ofstream(probe / "reports.csv")) {
    GTEST_SKIP() << "this system's longest path is not " << kMostPathBytes << " bytes";
  }
  fs::remove_all(probe);
  const Result<std::unique_ptr<Recorder>> started = Recorder::Start(base, "");
  ASSERT_FALSE(started.Ok());
  EXPECT_EQ(started.Reason(), std::strerror(ENAMETOOLONG));
  EXPECT_TRUE(fs::is_empty(base));
}

// Windows keeps paths in UTF-16: a base folder named outside any code page works there too,
// and the recording reads back.
TEST_F(Recording, ABaseFolderWithANameOutsideTheCodePageWorks) {
  const fs::path base = Base() / record::PathFromText("Aufnahmen \u00c4\u00d6 \u8a18\u9332 \u0416");
  Result<std::unique_ptr<Recorder>> started = Recorder::Start(base, "");
  ASSERT_TRUE(Succeeded(started));
  const std::unique_ptr<Recorder> recorder = std::move(started).Value();
  const fs::path folder = recorder->Folder();
  EXPECT_EQ(folder.parent_path(), base);
  ReceiveState::Arrivals arrivals;
  arrivals.lines = {{0, "IHR=075"}};
  arrivals.samples = Samples(250);
  recorder->Take(arrivals);
  ASSERT_TRUE(Succeeded(recorder->Finish()));
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.samples.size(), 250u);
  ASSERT_EQ(read.reports.size(), 2u);
  EXPECT_EQ(read.reports[1].back(), "IHR=075");
}

TEST_F(Recording, AnUnusableBaseFolderIsRefused) {
  const fs::path file = fs::path(dir_.path().toStdString()) / "a-file";
  std::ofstream(file) << "x";
  const Result<std::unique_ptr<Recorder>> started = Recorder::Start(file / "below", "");
  ASSERT_FALSE(started.Ok());
  EXPECT_EQ(started.Reason(), std::strerror(ENOTDIR));
}

}  // namespace
}  // namespace tamrin::test
