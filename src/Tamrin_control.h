#pragma once

#include <QElapsedTimer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "device/LineList.h"
#include "device/LinkCounters.h"
#include "device/ReceiveState.h"
#include "record/Recorder.h"
#include "serial/ComPort.h"
#include "serial/PortListing.h"
#include "serial/PortWatch.h"
#include "widgets/Button.h"
#include "widgets/Chart.h"
#include "widgets/CheckBox.h"
#include "widgets/ComboBox.h"
#include "widgets/ErrorBox.h"
#include "widgets/FrameClock.h"
#include "widgets/HandlerBoundary.h"
#include "widgets/Label.h"
#include "widgets/LinePane.h"
#include "widgets/Memo.h"
#include "widgets/Placement.h"
#include "widgets/RecordingReport.h"
#include "widgets/Timer.h"
#include "widgets/TrendsWindow.h"

// The device link's counters, process-wide and touched by the event thread only.
extern tamrin::device::LinkCounters LinkState;
extern std::uint16_t& RawExpected;
extern std::uint16_t& RawReceived;
extern std::uint32_t& SampleIndex;
extern std::uint8_t& TestPhase;

// The console's one window: its layout, its handlers and the state it owns. Controls are
// members in creation order, so that later ones lie above earlier ones.
class TForm1 final : public QWidget {
 public:
  explicit TForm1(tamrin::widgets::ErrorBox& errorBox,
                  tamrin::serial::SerialHost host = tamrin::serial::SerialHost::System());
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;
  ~TForm1() override;

  // Handlers; each takes the sending object and ignores it.
  void FormCreate(QObject* Sender);
  void FormDestroy(QObject* Sender);
  void PortSelEnter(QObject* Sender);
  void CheckBox_PortClick(QObject* Sender);
  void Button1Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void Button5Click(QObject* Sender);
  void Button6Click(QObject* Sender);
  void Button7Click(QObject* Sender);
  void Button8Click(QObject* Sender);
  void Button9Click(QObject* Sender);
  void Button10Click(QObject* Sender);
  void Button11Click(QObject* Sender);
  void ButtonRecClick(QObject* Sender);
  void Timer1Timer(QObject* Sender);
  void SetTestSignal(bool on);
  // Start's caption and tip, as Stop while a transfer runs.
  void ShowStartButton(bool started);
  void ComPort1ReceiveCallBack(std::string_view Data);
  void ComPort1DeviceLost();
  void PortWatchMayBeBack();

  void LogStatus(std::string_view text);
  void ResetCounters();
  void StartTransfer();
  void StopTransfer();
  void PrefillWaveform();
  void StartRecording();
  void StopRecording();
  // Hands the recording what arrived and writes it out; a failed write ends the recording.
  void FlushRecording();
  // One frame: reads what waits at the port, decodes it, and shows what changed.
  void Frame();
  void ShowChanges();
  // Opens the trends window (Ctrl+T, or the chart's menu), made the first time.
  void ShowTrends();
  // The trends' "Report of a recording…": asks for the folder, writes its report, opens it.
  void WriteRecordingReport();

  bool Started = false;
  bool TestSignalOn = false;

 private:
  tamrin::serial::SerialHost host_;
  tamrin::widgets::HandlerBoundary boundary_;

 public:
  // What the chip sent, as the decoder leaves it; the panes, labels and ring below show it.
  tamrin::device::ReceiveState State{LinkState};
  tamrin::device::LineList StatusLog;
  tamrin::widgets::FrameClock Frames;
  tamrin::widgets::Label Label7;
  tamrin::widgets::Label Label8;
  tamrin::widgets::Label Label1;
  tamrin::widgets::Label Label2;
  tamrin::widgets::Label Label3;
  tamrin::widgets::Label Label4;
  tamrin::widgets::Label Label5;
  tamrin::widgets::Button Button1;
  tamrin::widgets::CheckBox CheckBox_Port;
  tamrin::widgets::Memo Memo1;
  tamrin::widgets::Button Button2;
  tamrin::widgets::LinePane Memo2;
  tamrin::widgets::Memo Memo3;
  tamrin::widgets::Memo Memo4;
  tamrin::widgets::Chart Chart1;
  tamrin::widgets::LineSeries Series1;
  tamrin::widgets::Button Button3;
  tamrin::widgets::Button Button4;
  tamrin::widgets::ComboBox PortSel;
  tamrin::widgets::Button Button5;
  tamrin::widgets::Button Button6;
  tamrin::widgets::Button Button7;
  tamrin::widgets::Button Button8;
  tamrin::widgets::Button Button9;
  tamrin::widgets::Button Button10;
  tamrin::widgets::Button Button11;
  tamrin::widgets::Button ButtonRec;
  tamrin::widgets::Timer Timer1;
  std::unique_ptr<tamrin::serial::TComPort> ComPort1;
  // After a device loss: the port to open again when its device comes back.
  tamrin::serial::PortWatch PortReturn;
  // Where new recordings go, and the one under way, if any.
  std::filesystem::path RecordBase;
  std::string RecordSubject;  // the patient code for signal.edf, if given
  std::unique_ptr<tamrin::record::Recorder> Recording;
  // The trends of State.trends, once the operator opened them; hidden when closed.
  std::unique_ptr<tamrin::widgets::TrendsWindow> Trends;
  // The trends' "Report of a recording…", with what writes the report, handed in.
  tamrin::widgets::RecordingReport RecordingReports;

 private:
  void BindHandlers();
  // Sends to the chip; a recording keeps the bytes, and a command as an event too.
  void Send(std::string_view line, bool command = true);
  void RecordEvent(std::string_view text);
  void ShowRecording();
  // What each command button sends, on its tooltip.
  void SetCommandTips();
  void ShowReceived(const tamrin::device::ReceiveState::Changes& changes);
  void OpenPort(const std::string& port);
  void showEvent(QShowEvent* event) override;
  bool placed_ = false;
  // The panes show new lines at most every pane period, unless the operator acts or types.
  bool PanesDue() const;
  QElapsedTimer panesShown_;
  bool actionPending_ = false;
  // A transfer ran when the watched port's device went away; its return starts it again.
  bool restartOnReturn_ = false;
  // Writes a recording out once a second while one is under way.
  QTimer recordFlush_;
  // What the operator did, at the wall clock's time, among the trends.
  void MarkTrend(std::string_view name);
  QShortcut trendsKey_;
};
