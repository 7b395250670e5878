#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../form/FormState.h"
#include "ChipProcess.h"
#include "EventLoop.h"
#include "FormFixture.h"
#include "SessionReader.h"
#include "device/Capture.h"
#include "device/Protocol.h"
#include "device/ReportLine.h"
#include "device/ShownText.h"
#include "device/Waveform.h"

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using chip::ChipProcess;
using std::chrono::seconds;

// What a console showed at the end of a session.
struct Shown {
  std::vector<std::string> receiveLog, beats, analysis;
  std::vector<std::string> labels;
  std::vector<int> ring;
  std::uint32_t samples = 0;

  friend bool operator==(const Shown&, const Shown&) = default;
};

class RecordingTheChip : public FormFixture {
 protected:
  std::string Link(const std::string& name) const { return Host().virtualPortDir + "/" + name; }
  fs::path Base() const { return fs::path(root_.path().toStdString()) / "recordings"; }

  Shown WhatTheWindowShows() {
    TForm1& form = Form();
    Shown shown{LinesOf(form.Memo2), LinesOf(form.Memo3), LinesOf(form.Memo4), {}, {},
                SampleIndex()};
    for (const widgets::Label* label :
         {&form.Label1, &form.Label2, &form.Label3, &form.Label4, &form.Label5})
      shown.labels.emplace_back(label->Caption());
    for (std::size_t back = device::kRingPoints; back > 0; --back) {
      shown.ring.push_back(static_cast<int>(
          form.Series1.Y(device::RingPoint(SampleIndex() - static_cast<std::uint32_t>(back)))));
    }
    return shown;
  }

  // Records a few seconds of the virtual chip through the window: recording first, then
  // the port, Start, a command, Stop and the port closed again.
  fs::path RecordASession(Shown* shown, std::string* chipReport) {
    ChipProcess chip(Link("chip0"), {"--seed", "11"}, true);
    EXPECT_TRUE(chip.Published());
    MakeForm();
    Form().Session().SetRecordPlace(Base(), {});
    Form().ButtonRec.click();
    EXPECT_TRUE(Form().ButtonRec.isChecked());
    Form().Button1.click();
    EXPECT_TRUE(PumpUntil([&] { return Form().Memo3.Count() >= 4; }, seconds(30)));
    Form().Button10.click();
    EXPECT_TRUE(PumpUntil([&] { return Form().Memo4.Count() >= 2; }, seconds(30)));
    EXPECT_TRUE(PumpUntil(
        [&] {
          return Form()
              .Session()
              .Received()
              .Readout(device::Readout::kParameters)
              .starts_with("BU=");
        },
        seconds(30)));
    const std::string parameters =
        Form().Session().Received().Readout(device::Readout::kParameters);
    Form().Button1.click();
    // Stopped: the chip answers W- after the stop, and its answer comes after every sample it
    // sent before, however late a busy machine lets it run.
    Form().Button3.click();
    EXPECT_TRUE(PumpUntil(
        [&] {
          return Form().Session().Received().Readout(device::Readout::kParameters) != parameters;
        },
        seconds(30)));
    Form().CheckBox_Port.click();
    EXPECT_FALSE(Form().Session().Connected());
    Form().ButtonRec.click();
    EXPECT_FALSE(Form().ButtonRec.isChecked());
    EXPECT_TRUE(errors_.messages.empty());
    *shown = WhatTheWindowShows();
    chip.Stop();
    *chipReport = chip.Report();
    return OnlyFolderBelow(Base());
  }
};

bool IsEvent(const std::string& text) {
  return text.starts_with("Port ") || text.starts_with("Sent ") || text.starts_with("No signal");
}

TEST_F(RecordingTheChip, SessionReadsBackInMneAndCsvAsTheWindowShowedIt) {
  Shown shown;
  std::string chipReport;
  const fs::path folder = RecordASession(&shown, &chipReport);
  ASSERT_FALSE(folder.empty());
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;

  // Every sample the chip sent, in order; the rest of the last second repeats the last one.
  ASSERT_NE(chipReport.find(" " + std::to_string(shown.samples) + " samples"), std::string::npos)
      << chipReport << " against " << shown.samples;
  ASSERT_GE(read.samples.size(), shown.samples);
  const std::vector<int> tail(read.samples.begin() + (shown.samples - device::kRingPoints),
                              read.samples.begin() + shown.samples);
  EXPECT_EQ(tail, shown.ring);
  EXPECT_TRUE(std::all_of(read.samples.begin() + shown.samples, read.samples.end(),
                          [&](int s) { return s == shown.ring.back(); }));

  // An annotation for every completed line as the panes show it, RAW and empty ones aside,
  // and one for each command and port event.
  std::vector<std::string> lines;
  std::vector<std::string> beats;
  std::vector<std::string> analysis;
  std::vector<std::string> events;
  std::vector<std::string> rr;
  for (const auto& annotation : read.annotations) {
    EXPECT_LE(annotation.onset, static_cast<double>(read.samples.size()) / 250) << annotation.text;
    const std::string& text = annotation.text;
    if (IsEvent(text)) {
      events.push_back(text);
      continue;
    }
    lines.push_back(text);
    const device::ReportPane pane = device::RouteForKey(device::LineKey(text)).pane;
    if (pane == device::ReportPane::kBeats) beats.push_back(text);
    if (pane == device::ReportPane::kAnalysis) analysis.push_back(text);
    if (text.starts_with("IHR=")) {
      const int rate = std::stoi(text.substr(4));
      rr.push_back(std::to_string((60000 + rate / 2) / rate));
    }
  }
  EXPECT_EQ(beats, shown.beats);
  EXPECT_EQ(analysis, shown.analysis);
  EXPECT_FALSE(rr.empty());
  EXPECT_EQ(read.rr, rr);
  // The receive log keeps only its newest lines: they end the annotations.
  std::vector<std::string> newest;
  for (std::size_t i = 0; i + 1 < shown.receiveLog.size(); ++i)
    if (!shown.receiveLog[i].starts_with("RAW")) newest.push_back(shown.receiveLog[i]);
  ASSERT_GE(lines.size(), newest.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(newest.size()),
                                     lines.end()),
            newest);
  // The gap before the stream (Start after the port opened) and after it (Stop), filled.
  std::erase_if(events, [](const std::string& e) { return e == "No signal"; });
  EXPECT_EQ(events, (std::vector<std::string>{"Port opened " + Link("chip0"), "Sent \u240d",
                                              "Sent W+", "Sent RS", "Sent W-", "Port closed"}));

  // A row for every line and event, the lines in time order.
  std::vector<std::string> rowLines;
  for (std::size_t i = 1; i < read.reports.size(); ++i) {
    if (read.reports[i][3].empty() && IsEvent(read.reports[i].back())) continue;
    rowLines.push_back(read.reports[i].back());
    if (rowLines.size() > 1) {
      EXPECT_LE(std::stod(read.reports[i - 1][0]), std::stod(read.reports[i][0]));
    }
  }
  EXPECT_EQ(rowLines, lines);

  // The capture holds the line both ways: what was received is what the log shows.
  std::string received;
  for (const auto& chunk : read.capture)
    if (chunk.direction == '<') received += chunk.bytes;
  EXPECT_NE(received.find(shown.receiveLog[shown.receiveLog.size() - 2]), std::string::npos);
}

TEST_F(RecordingTheChip, ReplayedCaptureShowsTheSameSessionInASecondConsole) {
  Shown first;
  std::string chipReport;
  const fs::path folder = RecordASession(&first, &chipReport);
  ASSERT_FALSE(folder.empty());
  DestroyForm();

  ChipProcess replay(Link("chip1"),
                     {"--replay", (folder / "line.capture").string(), "--speed", "8"}, true);
  ASSERT_TRUE(replay.Published());
  MakeForm();
  ASSERT_EQ(Form().PortSel.SelectedItem(), Link("chip1"));
  Form().Button1.click();
  ASSERT_TRUE(
      PumpUntil([&] { return WhatTheWindowShows().receiveLog == first.receiveLog; }, seconds(60)));
  const Shown second = WhatTheWindowShows();
  EXPECT_EQ(second.beats, first.beats);
  EXPECT_EQ(second.analysis, first.analysis);
  EXPECT_EQ(second.labels, first.labels);
  EXPECT_EQ(second.samples, first.samples);
  EXPECT_EQ(second.ring, first.ring);
}

// Closing the window while recording and streaming: the recording ends with what closing
// does, Stop and the port closed.
TEST_F(RecordingTheChip, ClosingTheWindowEndsTheRecordingWithThePortClosed) {
  ChipProcess chip(Link("chip0"), {"--seed", "3"}, true);
  ASSERT_TRUE(chip.Published());
  MakeForm();
  Form().Session().SetRecordPlace(Base(), {});
  Form().ButtonRec.click();
  Form().Button1.click();
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex() >= 300; }, seconds(30)));
  DestroyForm();
  const ReadSession read = ReadRecording(OnlyFolderBelow(Base()));
  ASSERT_TRUE(read.ok) << read.error;
  std::vector<std::string> events;
  for (const auto& annotation : read.annotations)
    if (IsEvent(annotation.text)) events.push_back(annotation.text);
  EXPECT_EQ(events, (std::vector<std::string>{"Port opened " + Link("chip0"), "Sent \u240d",
                                              "Sent RS", "Port closed"}));
}

// A capture of a chip whose samples count up, one raw block every 128 ms with a line after
// each, and three short gaps: every repeat of a value in the recorded signal is fill.
struct CountingCapture {
  std::string file;
  std::uint32_t samples = 0;
  std::vector<std::uint64_t> gapsAfterBlock;  // the blocks that a gap follows
};

CountingCapture MakeCountingCapture() {
  CountingCapture capture;
  capture.file = std::string(device::kCaptureHeader);
  const auto add = [&](std::uint64_t micros, const std::string& bytes) {
    capture.file += device::CaptureRecordHead(micros, device::Direction::kReceived, bytes.size());
    capture.file += bytes;
  };
  constexpr int kBlocks = 48;
  const std::uint64_t gaps[] = {12, 25, 36};  // 0.5, 0.7 and 0.9 s without a block
  std::uint64_t micros = 0;
  for (int block = 0; block < kBlocks; ++block) {
    std::string bytes(device::kRawBlockHeader);
    for (std::uint16_t n = 0; n < device::kRawBlockLength; ++n)
      bytes.push_back(static_cast<char>(++capture.samples % 256));
    add(micros, bytes);
    add(micros + 20'000, "HR=" + std::to_string(block) + "\r");
    micros += 128'000;
    for (std::size_t g = 0; g < std::size(gaps); ++g) {
      if (static_cast<std::uint64_t>(block) != gaps[g]) continue;
      micros += 500'000 + 200'000 * g;
      capture.gapsAfterBlock.push_back(gaps[g]);
    }
  }
  return capture;
}

// Where each of a counting signal's samples stands in the recorded signal: a run of one value
// is one sample and its fill, before the first sample or after any other.
std::vector<std::size_t> PlacesOfCountedSamples(const std::vector<int>& signal) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < signal.size(); ++i)
    if (i == 0 || signal[i] != signal[i - 1]) places.push_back(i);
  // The first sample ends the fill before it.
  if (!places.empty()) places[0] = (places.size() > 1 ? places[1] : signal.size()) - 1;
  return places;
}

// A chip 2 % slow, Start pressed at once after Rec, three short gaps: every line is
// annotated right after the raw block that came before it, and every gap is filled and
// annotated there, within 10 ms, as the chip's own blocks in the capture say.
TEST_F(RecordingTheChip, LinesAndGapsSitOnTheirSamplesWhateverTheChipsClock) {
  const CountingCapture capture = MakeCountingCapture();
  const fs::path fixture = fs::path(root_.path().toStdString()) / "counting.capture";
  {
    std::ofstream out(fixture, std::ios::binary);
    out << capture.file;
  }
  ChipProcess replay(Link("chip0"), {"--replay", fixture.string(), "--speed", "0.98"}, true);
  ASSERT_TRUE(replay.Published());
  MakeForm();
  Form().Session().SetRecordPlace(Base(), {});
  Form().CheckBox_Port.click();
  ASSERT_TRUE(Form().Session().Connected());
  Form().ButtonRec.click();
  Form().Button1.click();
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex() >= capture.samples; }, seconds(60)));
  PumpFor(std::chrono::milliseconds(600));
  Form().ButtonRec.click();
  ASSERT_TRUE(errors_.messages.empty());
  const fs::path folder = OnlyFolderBelow(Base());
  const ReadSession read = ReadRecording(folder);
  ASSERT_TRUE(read.ok) << read.error;

  // The console's own capture: how many samples came before each line.
  std::string received;
  for (const auto& chunk : read.capture)
    if (chunk.direction == '<') received += chunk.bytes;
  std::vector<std::pair<std::string, std::uint32_t>> linesAfter;
  std::uint32_t counted = 0;
  for (std::size_t at = 0; at < received.size();) {
    const std::size_t end = received.find('\r', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = received.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("RAW")) {
      at += device::kRawBlockLength;
      counted += device::kRawBlockLength;
    } else {
      linesAfter.emplace_back(line, counted);
    }
  }
  ASSERT_EQ(counted, capture.samples);
  const std::vector<std::size_t> places = PlacesOfCountedSamples(read.samples);
  ASSERT_EQ(places.size(), capture.samples);

  std::map<std::string, double> onsets;
  std::vector<ReadSession::Annotation> gaps;
  for (const auto& annotation : read.annotations) {
    onsets[annotation.text] = annotation.onset;
    if (annotation.text == "No signal") gaps.push_back(annotation);
  }
  // Right after the last sample before it; where a late line found the signal filled, at
  // most up to the next sample.
  for (const auto& [line, before] : linesAfter) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(onsets.contains(line));
    const double after = static_cast<double>(places[before - 1] + 1) / 250;
    const double next = before < places.size() ? static_cast<double>(places[before]) / 250 : after;
    EXPECT_GE(onsets[line], after - 0.010);
    EXPECT_LE(onsets[line], std::max(after, next) + 0.010);
  }
  for (const std::uint64_t block : capture.gapsAfterBlock) {
    const std::size_t last = places[(block + 1) * device::kRawBlockLength - 1];
    const std::size_t next = places[(block + 1) * device::kRawBlockLength];
    SCOPED_TRACE(block);
    const auto gap = std::find_if(gaps.begin(), gaps.end(), [&](const auto& g) {
      return std::abs(g.onset - static_cast<double>(last + 1) / 250) < 0.010;
    });
    ASSERT_NE(gap, gaps.end());
    EXPECT_NEAR(gap->duration, static_cast<double>(next - last - 1) / 250, 0.010);
  }
}

// Run by the test below as a process of its own: records the chip until it is killed,
// streaming, or idle after an INIT when TAMRIN_TEST_IDLE is set.
TEST_F(RecordingTheChip, DISABLED_RecordsUntilKilled) {
  ChipProcess chip(Link("chip0"), {"--seed", "5"});
  ASSERT_TRUE(chip.Published());
  MakeForm();
  Form().Session().SetRecordPlace(qEnvironmentVariable("TAMRIN_TEST_RECORD_BASE").toStdString(),
                                  {});
  Form().ButtonRec.click();
  Form().CheckBox_Port.click();
  ASSERT_TRUE(Form().Session().Connected());
  (qEnvironmentVariableIsSet("TAMRIN_TEST_IDLE") ? Form().Button5 : Form().Button1).click();
  std::printf("folder %s\n", Form().Session().Recording().Folder().c_str());
  for (;;) {
    PumpFor(std::chrono::milliseconds(100));
    std::printf("samples %u\n", SampleIndex());
    std::fflush(stdout);
  }
}

// kill -9 of a recording console, streaming and idle: signal.edf opens in EDFlib's reader
// and MNE with every second up to the last flush and the annotations in them, and the text
// files end with a whole line.
TEST_F(RecordingTheChip, KilledConsoleLeavesFilesThatOpenWithTheirData) {
  const struct {
    const char* name;
    bool idle;
  } cases[] = {{"streaming", false}, {"idle", true}};
  for (const auto& [name, idle] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(Base());
    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TAMRIN_TEST_RECORD_BASE", QString::fromStdString(Base().string()));
    if (idle) environment.insert("TAMRIN_TEST_IDLE", "1");
    console.setProcessEnvironment(environment);
    console.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_also_run_disabled_tests",
                   "--gtest_filter=RecordingTheChip.DISABLED_RecordsUntilKilled"});
    ASSERT_TRUE(console.waitForStarted());
    std::string folder;
    std::uint32_t samples = 0;
    // Streaming for a while, or idle as long: what it had two seconds before the kill is in
    // the files.
    constexpr std::uint32_t kSamplesBeforeTheKill = 1000;
    int reports = 0;
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while ((idle ? reports < 40 : samples < kSamplesBeforeTheKill) &&
           console.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline) {
      console.waitForReadyRead(1000);
      while (console.canReadLine()) {
        const std::string line = console.readLine().trimmed().toStdString();
        if (line.starts_with("folder ")) folder = line.substr(7);
        if (line.starts_with("samples ")) {
          samples = std::stoul(line.substr(8));
          ++reports;
        }
      }
    }
    ASSERT_FALSE(folder.empty()) << console.readAllStandardError().toStdString();
    if (!idle) {
      ASSERT_GE(samples, kSamplesBeforeTheKill);
    }
    PumpFor(std::chrono::milliseconds(2500));
    ::kill(static_cast<pid_t>(console.processId()), SIGKILL);
    console.waitForFinished();

    const ReadSession read = ReadRecording(folder);
    ASSERT_TRUE(read.ok) << read.error;
    const double length = static_cast<double>(read.samples.size()) / 250;
    EXPECT_GE(read.samples.size(), idle ? 4 * 250 : samples / 250 * 250);
    ASSERT_GE(read.reports.size(), 2u);
    for (const auto& row : read.reports)
      EXPECT_EQ(row.size(), 6u);
    std::size_t received = 0;
    for (const auto& chunk : read.capture)
      if (chunk.direction == '<') received += chunk.bytes.size();
    EXPECT_GE(received, samples);
    // The command, and every line that came more than a second before the signal's end.
    std::vector<std::string> texts;
    for (const auto& annotation : read.annotations) {
      EXPECT_LE(annotation.onset, length);
      if (annotation.text != "No signal") texts.push_back(annotation.text);
    }
    ASSERT_GE(texts.size(), 2u);
    EXPECT_TRUE(texts[0].starts_with("Port opened ")) << texts[0];
    EXPECT_EQ(texts[1], idle ? "Sent INIT" : "Sent \u240d");
    std::size_t due = 0;
    for (std::size_t i = 1; i < read.reports.size(); ++i) {
      if (std::stod(read.reports[i][1]) > length - 1) break;
      if (read.reports[i].back().starts_with("No signal for ")) continue;
      EXPECT_NE(std::find(texts.begin(), texts.end(), read.reports[i].back()), texts.end())
          << read.reports[i].back() << " at " << read.reports[i][0];
      ++due;
    }
    EXPECT_GE(due, 1u);
    // The beats found in the signal, each a whole line (the reader refuses a torn one), in
    // time within the signal; an interval for at most all but the first.
    if (!idle) {
      EXPECT_FALSE(read.beats.empty());
    }
    double before = -1;
    for (const std::string& beat : read.beats) {
      ASSERT_TRUE(std::regex_match(beat, std::regex("[0-9]+\\.[0-9]{3}"))) << beat;
      EXPECT_GT(std::stod(beat), before);
      EXPECT_LE(std::stod(beat), length);
      before = std::stod(beat);
    }
    EXPECT_LT(read.rrSignal.size(), std::max<std::size_t>(read.beats.size(), 1));
    for (const std::string& interval : read.rrSignal)
      EXPECT_TRUE(std::regex_match(interval, std::regex("[1-9][0-9]*"))) << interval;
  }
}

}  // namespace
}  // namespace tamrin::test
