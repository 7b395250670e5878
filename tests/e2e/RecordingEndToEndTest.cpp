#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../form/FormState.h"
#include "ChipProcess.h"
#include "EventLoop.h"
#include "FormFixture.h"
#include "SessionReader.h"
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
    Shown shown{LinesOf(form.Memo2), LinesOf(form.Memo3), LinesOf(form.Memo4), {}, {}, SampleIndex};
    for (const widgets::Label* label :
         {&form.Label1, &form.Label2, &form.Label3, &form.Label4, &form.Label5})
      shown.labels.emplace_back(label->Caption());
    for (std::size_t back = device::kRingPoints; back > 0; --back) {
      shown.ring.push_back(static_cast<int>(
          form.Series1.Y(device::RingPoint(SampleIndex - static_cast<std::uint32_t>(back)))));
    }
    return shown;
  }

  // Records a few seconds of the virtual chip through the window: recording first, then
  // the port, Start, a command, Stop and the port closed again.
  fs::path RecordASession(Shown* shown, std::string* chipReport) {
    ChipProcess chip(Link("chip0"), {"--seed", "11"}, true);
    EXPECT_TRUE(chip.Published());
    MakeForm();
    Form().RecordBase = Base();
    Form().ButtonRec.click();
    EXPECT_TRUE(Form().ButtonRec.isChecked());
    Form().Button1.click();
    EXPECT_TRUE(PumpUntil([&] { return Form().Memo3.Count() >= 4; }, seconds(30)));
    Form().Button10.click();
    EXPECT_TRUE(PumpUntil([&] { return Form().Memo4.Count() >= 2; }, seconds(30)));
    Form().Button1.click();
    // Stopped: a whole second without a sample.
    EXPECT_TRUE(PumpUntilUnchangedFor([] { return SampleIndex; }, seconds(1)));
    Form().CheckBox_Port.click();
    EXPECT_FALSE(Form().ComPort1->Connected());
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
  return text.starts_with("Port ") || text.starts_with("Sent ");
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
  EXPECT_EQ(events, (std::vector<std::string>{"Port opened " + Link("chip0"), "Sent \u240d",
                                              "Sent W+", "Sent RS", "Port closed"}));

  // A row for every line, in time order.
  ASSERT_EQ(read.reports.size(), lines.size() + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(read.reports[i + 1].back(), lines[i]);
    if (i > 0) {
      EXPECT_LE(std::stod(read.reports[i][0]), std::stod(read.reports[i + 1][0]));
    }
  }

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
  // The second console starts as a new program would.
  LinkState = {};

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
  Form().RecordBase = Base();
  Form().ButtonRec.click();
  Form().Button1.click();
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex >= 300; }, seconds(30)));
  DestroyForm();
  const ReadSession read = ReadRecording(OnlyFolderBelow(Base()));
  ASSERT_TRUE(read.ok) << read.error;
  std::vector<std::string> events;
  for (const auto& annotation : read.annotations)
    if (IsEvent(annotation.text)) events.push_back(annotation.text);
  EXPECT_EQ(events, (std::vector<std::string>{"Port opened " + Link("chip0"), "Sent \u240d",
                                              "Sent RS", "Port closed"}));
}

// Run by the test below as a process of its own: records the chip until it is killed,
// streaming, or idle after an INIT when TAMRIN_TEST_IDLE is set.
TEST_F(RecordingTheChip, DISABLED_RecordsUntilKilled) {
  ChipProcess chip(Link("chip0"), {"--seed", "5"});
  ASSERT_TRUE(chip.Published());
  MakeForm();
  Form().RecordBase = qEnvironmentVariable("TAMRIN_TEST_RECORD_BASE").toStdString();
  Form().ButtonRec.click();
  Form().CheckBox_Port.click();
  ASSERT_TRUE(Form().ComPort1->Connected());
  (qEnvironmentVariableIsSet("TAMRIN_TEST_IDLE") ? Form().Button5 : Form().Button1).click();
  std::printf("folder %s\n", Form().Recording->Folder().c_str());
  for (;;) {
    PumpFor(std::chrono::milliseconds(100));
    std::printf("samples %u\n", SampleIndex);
    std::fflush(stdout);
  }
}

// kill -9 of a recording console, streaming and idle: signal.edf opens in EDFlib's reader
// and MNE with every second up to the last flush and the annotations in them.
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
      EXPECT_EQ(row.size(), 5u);
    std::size_t received = 0;
    for (const auto& chunk : read.capture)
      if (chunk.direction == '<') received += chunk.bytes.size();
    EXPECT_GE(received, samples);
    // The command, and every line that came more than a second before the signal's end.
    std::vector<std::string> texts;
    for (const auto& annotation : read.annotations) {
      EXPECT_LE(annotation.onset, length);
      texts.push_back(annotation.text);
    }
    ASSERT_GE(texts.size(), 2u);
    EXPECT_TRUE(texts[0].starts_with("Port opened ")) << texts[0];
    EXPECT_EQ(texts[1], idle ? "Sent INIT" : "Sent \u240d");
    std::size_t due = 0;
    for (std::size_t i = 1; i < read.reports.size(); ++i) {
      if (std::stod(read.reports[i][0]) > length - 1) break;
      EXPECT_NE(std::find(texts.begin(), texts.end(), read.reports[i][4]), texts.end())
          << read.reports[i][4] << " at " << read.reports[i][0];
      ++due;
    }
    EXPECT_GE(due, 1u);
  }
}

}  // namespace
}  // namespace tamrin::test
