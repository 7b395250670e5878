#include "Tamrin_control.h"

#include <QAbstractItemView>
#include <QDir>
#include <QIcon>
#include <QLineEdit>

#include <string>
#include <utility>
#include <vector>

#include "device/Waveform.h"
#include "record/PathText.h"
#include "record/TrendCsv.h"
#include "widgets/Fonts.h"
#include "widgets/WindowIcon.h"

using tamrin::device::Readout;
using tamrin::session::Command;
using tamrin::widgets::ArialFont;
using tamrin::widgets::SansSerifFont;

namespace {

// The original frame was 664 x 436 with a 4-pixel border and a 26-pixel caption bar; the
// layout below is in client pixels at 96 dpi.
constexpr int kClientWidth = 656;
constexpr int kClientHeight = 402;
constexpr QPoint kWindowPosition{284, 274};
// 32 samples every 128 ms: 250 samples per second, the chip's own rate.
constexpr int kTestBlockPeriodMs = 128;
// 20 frames a second: the chip's raw blocks come 7.8 times a second and its lines about
// once a second, so a faster pace shows nothing sooner to the eye, and under X every frame
// costs the console and the X server alike.
constexpr int kFramePeriodMs = 50;
// The text panes at a reading pace, every fourth frame: nobody reads text that changes 20
// times a second, and a pane's turn costs most of all (a flood redraws every row).
constexpr int kPanePeriodMs = 200;
constexpr int kWindowFontHeight = 11;

const char* const kWindowCaption = "Heart Rate Variability Processing Chip";
constexpr std::string_view kStartCaption = "Start";
constexpr std::string_view kStopCaption = "Stop";
constexpr std::string_view kRecordCaption = "Rec";

const QColor kWindowText = Qt::black;
// The value labels' colours, which the trends' lines of the same keys take.
const QColor kBeatRateColor = Qt::black;
const QColor kSdnnColor(255, 0, 0);
const QColor kHighFrequencyColor(0, 0, 255);
const QColor kHeartRateColor(0, 128, 0);

}  // namespace

TForm1::TForm1(tamrin::widgets::ErrorBox& errorBox, tamrin::serial::SerialHost host)
    : boundary_(errorBox),
      session_(std::move(host)),
      Frames(kFramePeriodMs),
      Label7(this, {16, 8}, "Brenlow", ArialFont(32, true), kWindowText),
      Label8(this, {16, 48}, "Tamrin", ArialFont(16, true), kWindowText),
      Label1(this, {304, 360}, "", SansSerifFont(kWindowFontHeight), kWindowText),
      Label2(this, {168, 8}, "HR=", ArialFont(48), kBeatRateColor),
      Label3(this, {424, 8}, "SD=", ArialFont(48), kSdnnColor),
      Label4(this, {424, 56}, "HF=", ArialFont(48), kHighFrequencyColor),
      Label5(this, {168, 56}, "HR=", ArialFont(48), kHeartRateColor),
      Button1(this, boundary_, {80, 360, 81, 33}, kStartCaption, SansSerifFont(19)),
      CheckBox_Port(this, boundary_, {16, 80, 49, 25}),
      Memo1(this, session_.StatusLog(), {16, 112, 153, 73}, SansSerifFont(kWindowFontHeight)),
      Button2(this, boundary_, {24, 360, 49, 33}, "Reset", SansSerifFont(16)),
      Memo2(this, session_.Received().receiveLog, {16, 184, 153, 169},
            SansSerifFont(kWindowFontHeight)),
      Memo3(this, session_.Received().beats, {184, 112, 153, 89}, SansSerifFont(kWindowFontHeight)),
      Memo4(this, session_.Received().analysis, {184, 208, 153, 145},
            SansSerifFont(kWindowFontHeight)),
      Chart1(this, {344, 112, 305, 241},
             {tamrin::device::kSampleMinimum, tamrin::device::kSampleMaximum}),
      Series1(Chart1, QColor(255, 0, 0)),
      Button3(this, boundary_, {368, 360, 33, 33}, "W-", SansSerifFont(kWindowFontHeight)),
      Button4(this, boundary_, {440, 360, 33, 33}, "S-", SansSerifFont(kWindowFontHeight)),
      PortSel(this, boundary_, {40, 80, 97, 21}, "PortSel"),
      Button5(this, boundary_, {168, 360, 49, 33}, "INIT", SansSerifFont(16)),
      Button6(this, boundary_, {512, 360, 33, 33}, "DI", SansSerifFont(kWindowFontHeight)),
      Button7(this, boundary_, {544, 360, 33, 33}, "AI", SansSerifFont(kWindowFontHeight)),
      Button8(this, boundary_, {584, 360, 33, 33}, "-", SansSerifFont(16)),
      Button9(this, boundary_, {616, 360, 33, 33}, "+", SansSerifFont(16)),
      Button10(this, boundary_, {400, 360, 33, 33}, "W+", SansSerifFont(kWindowFontHeight)),
      Button11(this, boundary_, {472, 360, 33, 33}, "S+", SansSerifFont(kWindowFontHeight)),
      ButtonRec(this, boundary_, {224, 360, 73, 33}, kRecordCaption, SansSerifFont(16)),
      Timer1(boundary_, kTestBlockPeriodMs),
      trendsKey_(QKeySequence(Qt::CTRL | Qt::Key_T), this) {
  setWindowTitle(QString::fromLatin1(kWindowCaption));
  setWindowIcon(tamrin::widgets::WindowIcon());
  setFont(SansSerifFont(kWindowFontHeight));
  QPalette surface = palette();
  surface.setColor(QPalette::Window, surface.color(QPalette::Button));
  setPalette(surface);
  setAutoFillBackground(true);
  resize(kClientWidth, kClientHeight);
  move(kWindowPosition);
  // A value never runs past its column: the left pair ends where the right pair begins, the
  // right pair at the window's edge.
  for (tamrin::widgets::Label* label : {&Label2, &Label5})
    label->SetMostWidth(Label3.x() - label->x());
  for (tamrin::widgets::Label* label : {&Label3, &Label4})
    label->SetMostWidth(kClientWidth - label->x());

  // The receive log's last line is the decoder's state, so it is the one pane that takes no
  // typing; it changes with every refresh and draws itself.
  const std::vector<QWidget*> tabOrder = {&Button1,  &PortSel,  &CheckBox_Port, &Memo1,   &Button2,
                                          &Memo2,    &Memo3,    &Memo4,         &Button3, &Button4,
                                          &Button5,  &Button6,  &Button7,       &Button8, &Button9,
                                          &Button10, &Button11, &ButtonRec};
  for (std::size_t i = 1; i < tabOrder.size(); ++i)
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  Button1.setFocus();

  SetCommandTips();
  ShowStartButton(false);
  // What a screen reader says of the controls that draw themselves or show no caption.
  using Spoken = tamrin::widgets::Label::Spoken;
  CheckBox_Port.setAccessibleName(QStringLiteral("Connect"));
  CheckBox_Port.setAccessibleDescription(
      QStringLiteral("Opens the chosen port; unticked, closes it"));
  PortSel.setAccessibleDescription(QStringLiteral("The serial port the chip is on"));
  PortSel.lineEdit()->setAccessibleName(QStringLiteral("Port"));
  PortSel.view()->setAccessibleName(QStringLiteral("Ports"));
  Label1.SetSpokenName(QStringLiteral("Parameters"), Spoken::kCaption);
  Label2.SetSpokenName(QStringLiteral("Beat-to-beat heart rate"), Spoken::kValue);
  Label5.SetSpokenName(QStringLiteral("Mean heart rate"), Spoken::kValue);
  Label3.SetSpokenName(QStringLiteral("SD"), Spoken::kValue);
  Label3.setAccessibleDescription(QStringLiteral("The beat intervals' standard deviation, ms"));
  Label4.SetSpokenName(QStringLiteral("HF"), Spoken::kValue);
  Label4.setAccessibleDescription(QStringLiteral("The high-frequency power of the intervals"));
  const std::pair<QWidget*, const char*> panes[] = {
      {&Memo1, "Status"}, {&Memo2, "Received"}, {&Memo3, "Beats"}, {&Memo4, "Analysis"}};
  for (const auto& [pane, name] : panes)
    pane->setAccessibleName(QString::fromLatin1(name));
  Chart1.setAccessibleName(QStringLiteral("Raw signal"));
  // A saved waveform marks where the next sample goes.
  Chart1.SetWritePosition(
      [this] { return tamrin::device::RingPoint(session_.Counters().SampleIndex); });
  Chart1.SetOnError([this](const std::string& file, const std::string& reason) {
    ShowError("Cannot save the waveform to " + file + "\r" + reason);
  });
  Chart1.SetSaveFolder([this] { return RecordFolderText(); });
  ButtonRec.setCheckable(true);
  ShowRecording();

  BindSession();
  BindHandlers();
  boundary_.Run([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  hide();
  // Run catches whatever the handler raises.
  // cppcheck-suppress throwInNoexceptFunction
  boundary_.Run([this] { FormDestroy(this); });
  // The port closes with the window: a recording keeps that as it would an unticked box.
  // From here on no chunk or tick reaches the window.
  ShowFailure(session_.End());
}

void TForm1::BindSession() {
  session_.SetListener({
      .wantFrame = [this] { Frames.Request(); },
      .linkChanged =
          [this] {
            ShowLink();
            ShowRecording();
          },
      .failed = [this](const std::string& message) { ShowError(message); },
      .chosenPort = [this] { return PortSel.SelectedItem(); },
  });
}

void TForm1::BindHandlers() {
  // What an operator's action changes is shown with the next frame.
  const auto bind = [this](auto& control, void (TForm1::*handler)(QObject*)) {
    return [this, handler, &control] {
      (this->*handler)(&control);
      // What the operator did shows in every view at once.
      actionPending_ = true;
      Frames.Request();
    };
  };
  Button1.SetOnClick(bind(Button1, &TForm1::Button1Click));
  CheckBox_Port.SetOnClick(bind(CheckBox_Port, &TForm1::CheckBox_PortClick));
  PortSel.SetOnEnter(bind(PortSel, &TForm1::PortSelEnter));
  Button2.SetOnClick(bind(Button2, &TForm1::Button2Click));
  Button3.SetOnClick(bind(Button3, &TForm1::Button3Click));
  Button4.SetOnClick(bind(Button4, &TForm1::Button4Click));
  Button5.SetOnClick(bind(Button5, &TForm1::Button5Click));
  Button6.SetOnClick(bind(Button6, &TForm1::Button6Click));
  Button7.SetOnClick(bind(Button7, &TForm1::Button7Click));
  Button8.SetOnClick(bind(Button8, &TForm1::Button8Click));
  Button9.SetOnClick(bind(Button9, &TForm1::Button9Click));
  Button10.SetOnClick(bind(Button10, &TForm1::Button10Click));
  Button11.SetOnClick(bind(Button11, &TForm1::Button11Click));
  ButtonRec.SetOnClick(bind(ButtonRec, &TForm1::ButtonRecClick));
  Timer1.SetOnTimer([this] { Timer1Timer(this); });
  Frames.SetOnFrame([this] { boundary_.Run([this] { Frame(); }); });
  const auto showTrends = [this] { boundary_.Run([this] { ShowTrends(); }); };
  QObject::connect(&trendsKey_, &QShortcut::activated, showTrends);
  Chart1.SetOnTrends(showTrends);
}

void TForm1::FormCreate(QObject*) {
  PortSelEnter(this);
  if (!PortSel.Items().empty()) PortSel.SetItemIndex(0);
  PrefillWaveform();
  ShowLink();
}

void TForm1::FormDestroy(QObject*) {
  if (session_.Started()) Button1Click(this);
}

void TForm1::LogStatus(std::string_view text) {
  session_.StatusLog().Append(text);
}

void TForm1::PortSelEnter(QObject*) {
  PortSel.ClearItems();
  for (const std::string& port : session_.ListPorts())
    PortSel.AddItem(port);
  // The port the field still shows is the one a tick opens, as long as it is listed.
  PortSel.SelectShownItem();
}

// Disabled while its handler runs, as the operator's toolkit did: a control that had the focus
// leaves none focused.
void TForm1::CheckBox_PortClick(QObject*) {
  CheckBox_Port.setEnabled(false);
  tamrin::Result<> done;
  if (CheckBox_Port.Checked()) {
    done = session_.Open(PortSel.SelectedItem());
  } else {
    session_.Close();
  }
  ShowLink();
  ShowFailure(done);
}

void TForm1::Button1Click(QObject*) {
  Button1.setEnabled(false);
  // Start ticks the box first, which opens the chosen port.
  const tamrin::Result<> opened = session_.Open(PortSel.SelectedItem());
  if (opened && session_.Started()) {
    session_.Stop();
  } else if (opened) {
    session_.Start();
  }
  ShowLink();
  Button1.setEnabled(true);
  ShowFailure(opened);
}

// The operator empties the display; what the stream is in the middle of is not the
// display's, so the line being assembled and a raw block in progress go on.
void TForm1::Button2Click(QObject*) {
  session_.ClearShown();
}

void TForm1::Button3Click(QObject*) {
  Act(Command::kWindowDown);
}
void TForm1::Button4Click(QObject*) {
  Act(Command::kSensitivityDown);
}
void TForm1::Button5Click(QObject*) {
  Act(Command::kInit);
}
void TForm1::Button6Click(QObject*) {
  Act(Command::kTestInputOn);
}
void TForm1::Button7Click(QObject*) {
  Act(Command::kTestInputOff);
}
void TForm1::Button8Click(QObject*) {
  Act(Command::kGainDown);
}
void TForm1::Button9Click(QObject*) {
  Act(Command::kGainUp);
}
void TForm1::Button10Click(QObject*) {
  Act(Command::kWindowUp);
}
void TForm1::Button11Click(QObject*) {
  Act(Command::kSensitivityUp);
}

void TForm1::Act(Command command) {
  session_.Send(command);
  ShowLink();
}

void TForm1::Timer1Timer(QObject*) {
  session_.SendTestBlock();
}

void TForm1::ShowLink() {
  const bool connected = session_.Connected();
  const bool started = session_.Started();
  PortSel.setEnabled(!connected);
  CheckBox_Port.ShowChecked(connected);
  CheckBox_Port.setEnabled(!started);
  ShowStartButton(started);
  // Timer1 wakes the console only while the test signal is on: an idle console costs nothing.
  Timer1.SetEnabled(session_.TestSignalOn());
}

void TForm1::ShowFailure(const tamrin::Result<>& result) {
  if (!result) ShowError(result.Reason());
}

void TForm1::ShowError(std::string_view message) {
  boundary_.Show(message);
}

void TForm1::Frame() {
  session_.Frame();
  ShowChanges();
}

void TForm1::ShowChanges() {
  const bool panesDue = PanesDue();
  const bool acted = actionPending_ || Frames.Flushing();
  actionPending_ = false;
  tamrin::device::LineList& statusLog = session_.StatusLog();
  if (statusLog.Changed()) Memo1.Show(statusLog.TakeChange());
  tamrin::device::ReceiveState& state = session_.Received();
  if (state.Changed()) ShowReceived(panesDue ? state.TakeChanges() : state.TakeChangesButLists());
  Chart1.ShowChanges();
  if (panesDue) {
    panesShown_.start();
  } else if (state.ListsChanged()) {
    // Lines wait for the panes' next turn, which a frame then brings, stream or not.
    Frames.Request();
  }
  // The trends, while shown, at their own pace, and what the operator did at once.
  if (trends_ && trends_->ShowChanges(acted)) Frames.Request();
}

bool TForm1::PanesDue() const {
  // Frames come a period apart, give or take a millisecond: the panes' turn is the first
  // frame within a quarter period of it, so that it falls on whole frames.
  const qint64 turnDue = kPanePeriodMs - Frames.Period() / 4;
  return Frames.Flushing() || actionPending_ || !panesShown_.isValid() ||
         panesShown_.elapsed() >= turnDue || Memo3.Editing() || Memo4.Editing();
}

void TForm1::ShowReceived(const tamrin::device::ReceiveState::Changes& changes) {
  const tamrin::device::ReceiveState& state = session_.Received();
  Memo2.Show(changes.receiveLog);
  Memo3.Show(changes.beats);
  Memo4.Show(changes.analysis);
  const std::pair<Readout, tamrin::widgets::Label*> readouts[] = {
      {Readout::kParameters, &Label1},
      {Readout::kBeatRate, &Label2},
      {Readout::kSdnn, &Label3},
      {Readout::kHighFrequency, &Label4},
      {Readout::kHeartRate, &Label5}};
  for (const auto& [readout, label] : readouts) {
    if (changes.ReadoutChanged(readout)) label->SetCaption(state.Readout(readout));
  }
  // The parameters line runs under W-: its tip shows it whole.
  if (changes.ReadoutChanged(Readout::kParameters)) Label1.SetTip(Label1.ShownText());
  for (const auto& run : changes.ring.runs) {
    for (std::size_t point = run.first; point <= run.last && !run.Empty(); ++point)
      Series1.SetY(point, state.Sample(point));
  }
  // After the ring's new samples, which take the marks of the points they overwrite.
  const tamrin::device::BeatList& heartBeats = state.HeartBeats();
  for (std::size_t n = changes.heartBeatsFrom; n < heartBeats.Count(); ++n) {
    const std::size_t point = tamrin::device::RingPoint(heartBeats[n].sampleIndex);
    if (state.PeakInRing(point)) Chart1.MarkBeat(point);
  }
}

void TForm1::PrefillWaveform() {
  for (std::size_t n = 0; n < tamrin::device::kRingPoints; ++n) {
    Series1.AddXY(static_cast<double>(Series1.Count()), 0);
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // The base folder may have been set since the window was made.
  ShowRecording();
  // Where it always opened, unless that would leave part of it, frame included, off a small
  // or scaled screen.
  const QRect available = tamrin::widgets::AvailableAreaAt(pos());
  if (available.isEmpty()) return;
  const QPoint place = tamrin::widgets::PlaceWithin(pos(), frameGeometry().size(), available);
  if (place != pos()) move(place);
}

void TForm1::ShowStartButton(bool started) {
  Button1.SetCaption(started ? kStopCaption : kStartCaption);
  Button1.setToolTip(started ? QStringLiteral("Sends RS to the chip: stops its transfer")
                             : QStringLiteral("Sends a CR to the chip: starts its transfer"));
}

void TForm1::SetCommandTips() {
  const std::vector<std::pair<tamrin::widgets::Button*, const char*>> sends = {
      {&Button3, "W-"}, {&Button10, "W+"}, {&Button4, "S-"},  {&Button11, "S+"},
      {&Button8, "G-"}, {&Button9, "G+"},  {&Button5, "INIT"}};
  for (const auto& [button, command] : sends)
    button->setToolTip(QStringLiteral("Sends %1 to the chip").arg(QLatin1String(command)));
  Button6.setToolTip(QStringLiteral("Sends D+ to the chip and feeds it the test sawtooth"));
  Button7.setToolTip(QStringLiteral("Stops the test sawtooth and sends D- to the chip"));
  Button2.setToolTip(
      QStringLiteral("Empties the receive log and both report panes; sends nothing"));
}

void TForm1::ButtonRecClick(QObject*) {
  ToggleRecording();
}

void TForm1::ToggleRecording() {
  const tamrin::Result<> done =
      session_.Recording().On() ? session_.StopRecording() : session_.StartRecording();
  ShowRecording();
  ShowFailure(done);
}

void TForm1::ShowRecording() {
  const tamrin::session::SessionRecording& recording = session_.Recording();
  ButtonRec.setChecked(recording.On());
  ButtonRec.setIcon(recording.On() ? tamrin::widgets::RecordingDot() : QIcon());
  std::string tip =
      recording.On() ? "Recording into " + tamrin::record::PathText(recording.Folder())
      : recording.Base().empty()
          ? std::string(tamrin::session::kNoRecordBase)
          : "Record into a new folder below " + tamrin::record::PathText(recording.Base());
  if (recording.On() && recording.Behind().count() > 0) {
    tip += "\nThe disk is " + std::to_string(recording.Behind().count()) + " s behind";
  }
  ButtonRec.setToolTip(QString::fromStdString(tip));
}

QString TForm1::RecordFolderText() const {
  return QString::fromStdString(tamrin::record::PathText(session_.Recording().Base()));
}

namespace {

// The trends' strips: the chip's two heart rates together in their labels' colours, with the
// rate of the beats found in the raw signal beside them, then each figure of the analysis on
// its own; below them the console's own measures of the signal's last five minutes, in ms
// and as a ratio, to read beside the chip's unitless figures.
std::vector<tamrin::widgets::TrendStrip> TrendStrips() {
  using tamrin::device::TrendKey;
  const auto line = [](TrendKey key, const QColor& color) {
    const std::string_view name = tamrin::device::TrendKeyName(key);
    return tamrin::widgets::TrendLine{
        key, QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), color};
  };
  return {{{line(TrendKey::kBeatRate, kBeatRateColor), line(TrendKey::kHeartRate, kHeartRateColor),
            line(TrendKey::kSignalRate, QColor(224, 112, 0))}},
          {{line(TrendKey::kSdnn, kSdnnColor)}},
          {{line(TrendKey::kHighFrequency, kHighFrequencyColor)}},
          {{line(TrendKey::kLowFrequency, QColor(176, 0, 176))}},
          {{line(TrendKey::kTotalPower, QColor(0, 128, 128))}},
          {{line(TrendKey::kVeryLowFrequency, QColor(150, 80, 0))}},
          {{line(TrendKey::kWindowLength, QColor(96, 96, 160))}},
          {{line(TrendKey::kSignalRmssd, QColor(0, 112, 192)),
            line(TrendKey::kSignalSdnn, QColor(192, 0, 96))}},
          {{line(TrendKey::kSignalLfHf, QColor(96, 112, 0))}}};
}

}  // namespace

void TForm1::WriteRecordingReport() {
  // The report is written on a worker: the window goes on meanwhile, and the trends window
  // says which report is being written until its page opens.
  ShowFailure(recordingReports_.Start(trends_.get(), RecordFolderText(),
                                      [this](const tamrin::Result<>& outcome) {
                                        boundary_.Run([this, &outcome] {
                                          ShowReportWriting();
                                          ShowFailure(outcome);
                                        });
                                      }));
  ShowReportWriting();
}

void TForm1::ShowReportWriting() {
  if (!trends_) return;
  const QString& writing = recordingReports_.Writing();
  trends_->setWindowTitle(writing.isEmpty()
                              ? trendsTitle_
                              : trendsTitle_ + QStringLiteral(": writing the report of %1\u2026")
                                                   .arg(QDir::toNativeSeparators(writing)));
}

void TForm1::ShowTrends() {
  if (!trends_) {
    trends_ = std::make_unique<tamrin::widgets::TrendsWindow>(this, session_.Received().trends,
                                                              TrendStrips());
    tamrin::widgets::TrendsWindow* const window = trends_.get();
    window->setWindowIcon(tamrin::widgets::WindowIcon());
    trendsTitle_ = window->windowTitle();
    window->setFont(SansSerifFont(kWindowFontHeight));
    window->SetValuesText([this] {
      auto csv = std::make_shared<tamrin::record::TrendCsv>(session_.Received().trends);
      return [csv] { return csv->Next(); };
    });
    window->Prompt().SetFolder([this] { return RecordFolderText(); });
    window->SetOnError([this](const std::string& file, const std::string& reason) {
      ShowError("Cannot save the trends to " + file + "\r" + reason);
    });
    window->Menu().addSeparator();
    window->Menu().addAction(QStringLiteral("Report of a recording\u2026"), this,
                             [this] { boundary_.Run([this] { WriteRecordingReport(); }); });
    // Beside the main window, as much as the screen allows.
    const QPoint wanted = frameGeometry().topLeft() + QPoint(40, 40);
    window->move(tamrin::widgets::PlaceWithin(wanted, window->frameGeometry().size(),
                                              tamrin::widgets::AvailableAreaAt(wanted)));
  }
  // Open already: brought to the front.
  if (trends_->isVisible()) trends_->raise();
  trends_->show();
  trends_->activateWindow();
}
