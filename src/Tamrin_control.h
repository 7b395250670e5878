#pragma once

#include <QElapsedTimer>
#include <QShortcut>
#include <QWidget>
#include <memory>
#include <string_view>

#include "device/ReceiveState.h"
#include "result/Result.h"
#include "serial/PortListing.h"
#include "session/Session.h"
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

// The console's one window: its layout, the binding of its controls to the session below it,
// and the drawing of what the session says changed. Controls are members in creation order,
// so that later ones lie above earlier ones; they are public, the window's face as the
// operator and the tests see it, while the session holds the state.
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

  // What the window is a view of.
  tamrin::session::Session& Session() { return session_; }
  const tamrin::session::Session& Session() const { return session_; }
  // A line of the status log, such as a recording mended at start.
  void LogStatus(std::string_view text);
  // Opens the trends window (Ctrl+T, or the chart's menu), made the first time.
  void ShowTrends();
  // The trends window, once the operator opened it; hidden when closed.
  tamrin::widgets::TrendsWindow* Trends() const { return trends_.get(); }
  // The trends' "Report of a recording…", with what writes the report, handed in.
  tamrin::widgets::RecordingReport& RecordingReports() { return recordingReports_; }

 private:
  tamrin::widgets::HandlerBoundary boundary_;
  tamrin::session::Session session_;

 public:
  // The window's one display rhythm: each frame reads the port and shows what changed.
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

 private:
  void BindHandlers();
  void BindSession();
  // The operator's act on the session, then what it changed; its failure in the error box.
  void Act(tamrin::session::Command command);
  void ShowFailure(const tamrin::Result<>& result);
  void ShowError(std::string_view message);
  // The port's, the transfer's and the test signal's controls as the session stands.
  void ShowLink();
  void ShowRecording();
  void ToggleRecording();
  // What each command button sends, on its tooltip.
  void SetCommandTips();
  // Start's caption and tip, as Stop while a transfer runs.
  void ShowStartButton(bool started);
  void PrefillWaveform();
  // One frame: reads what waits at the port, decodes it, and shows what changed.
  void Frame();
  void ShowChanges();
  void ShowReceived(const tamrin::device::ReceiveState::Changes& changes);
  // The trends' "Report of a recording…": asks for the folder, writes its report, opens it.
  void WriteRecordingReport();
  // The trends window's title says which report is being written, while one is.
  void ShowReportWriting();
  QString RecordFolderText() const;
  void showEvent(QShowEvent* event) override;
  bool placed_ = false;
  // The panes show new lines at most every pane period, unless the operator acts or types.
  bool PanesDue() const;
  QElapsedTimer panesShown_;
  bool actionPending_ = false;
  std::unique_ptr<tamrin::widgets::TrendsWindow> trends_;
  QString trendsTitle_;
  tamrin::widgets::RecordingReport recordingReports_;
  QShortcut trendsKey_;
};
