#include "Tamrin_control.h"

#include <QIcon>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device/Protocol.h"
#include "device/ReceiveDecoder.h"
#include "device/TestSignal.h"
#include "device/Waveform.h"
#include "record/PathText.h"
#include "record/TrendCsv.h"
#include "result/Result.h"
#include "serial/PortListing.h"
#include "widgets/Fonts.h"
#include "widgets/WindowIcon.h"

using tamrin::device::Readout;
using tamrin::widgets::ArialFont;
using tamrin::widgets::SansSerifFont;

tamrin::device::LinkCounters LinkState;
std::uint16_t& RawExpected = LinkState.RawExpected;
std::uint16_t& RawReceived = LinkState.RawReceived;
std::uint32_t& SampleIndex = LinkState.SampleIndex;
std::uint8_t& TestPhase = LinkState.TestPhase;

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
// What the recording holds reaches the disk at least this often.
constexpr int kRecordFlushPeriodMs = 1000;

const char* const kWindowCaption = "Heart Rate Variability Processing Chip";
// Rec's tooltip and error box when no default folder could be had (no home folder).
const char* const kNoRecordBase =
    "There is no default folder for recordings without a home folder: name one with "
    "--record DIR";
constexpr std::string_view kStartCaption = "Start";
constexpr std::string_view kStopCaption = "Stop";
constexpr std::string_view kOpenedStatus = "Open COM port: ";
constexpr std::string_view kClosedStatus = "COM port closed";
constexpr std::string_view kStartStatus = "Start transfer: ";
constexpr std::string_view kStopStatus = "Stop transfer: ";

constexpr std::string_view kRecordCaption = "Rec";
constexpr std::string_view kSentEvent = "Sent ";
constexpr std::string_view kPortOpenedEvent = "Port opened ";
constexpr std::string_view kPortClosedEvent = "Port closed";
constexpr std::string_view kPortLostEvent = "Port lost";

const QColor kWindowText = Qt::black;
// The value labels' colours, which the trends' lines of the same keys take.
const QColor kBeatRateColor = Qt::black;
const QColor kSdnnColor(255, 0, 0);
const QColor kHighFrequencyColor(0, 0, 255);
const QColor kHeartRateColor(0, 128, 0);

tamrin::device::WallMillis WallMillisNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TForm1::TForm1(tamrin::widgets::ErrorBox& errorBox, tamrin::serial::SerialHost host)
    : host_(std::move(host)),
      boundary_(errorBox),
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
      Memo1(this, StatusLog, {16, 112, 153, 73}, SansSerifFont(kWindowFontHeight)),
      Button2(this, boundary_, {24, 360, 49, 33}, "Reset", SansSerifFont(16)),
      Memo2(this, State.receiveLog, {16, 184, 153, 169}, SansSerifFont(kWindowFontHeight)),
      Memo3(this, State.beats, {184, 112, 153, 89}, SansSerifFont(kWindowFontHeight)),
      Memo4(this, State.analysis, {184, 208, 153, 145}, SansSerifFont(kWindowFontHeight)),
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
  // A saved waveform marks where the next sample goes.
  Chart1.SetWritePosition([] { return tamrin::device::RingPoint(LinkState.SampleIndex); });
  Chart1.SetOnError([this](const std::string& file, const std::string& reason) {
    boundary_.Run(
        [&] { throw std::runtime_error("Cannot save the waveform to " + file + "\r" + reason); });
  });
  Chart1.SetSaveFolder(
      [this] { return QString::fromStdString(tamrin::record::PathText(RecordBase)); });
  ButtonRec.setCheckable(true);
  recordFlush_.setInterval(kRecordFlushPeriodMs);
  // A coarse timer may fire early, before an idle second's record is whole: it would then
  // wait a second more.
  recordFlush_.setTimerType(Qt::PreciseTimer);
  ShowRecording();

  BindHandlers();
  boundary_.Run([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  hide();
  // Run catches whatever the handler raises.
  // cppcheck-suppress throwInNoexceptFunction
  boundary_.Run([this] { FormDestroy(this); });
  // The port closes with the window: a recording keeps that as it would an unticked box.
  boundary_.Run([this] {
    if (Recording && ComPort1->Connected()) {
      Recording->Take(State.TakeArrivals());
      RecordEvent(kPortClosedEvent);
    }
    StopRecording();
  });
  // The port goes before the timer: no chunk or tick reaches the window from here on.
  ComPort1.reset();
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
  QObject::connect(&recordFlush_, &QTimer::timeout,
                   [this] { boundary_.Run([this] { FlushRecording(); }); });
  Timer1.SetOnTimer([this] { Timer1Timer(this); });
  PortReturn.SetOnMayBeBack([this] {
    boundary_.Run([this] { PortWatchMayBeBack(); });
    Frames.Request();
  });
  Frames.SetOnFrame([this] { boundary_.Run([this] { Frame(); }); });
  QObject::connect(&trendsKey_, &QShortcut::activated, [this] { ShowTrends(); });
  Chart1.SetOnTrends([this] { ShowTrends(); });
}

void TForm1::FormCreate(QObject*) {
  Started = false;
  SetTestSignal(false);
  ComPort1 = std::make_unique<tamrin::serial::TComPort>(host_);
  ComPort1->ReceiveCallBack = [this](std::string_view data) {
    boundary_.Run([this, data] { ComPort1ReceiveCallBack(data); });
  };
  ComPort1->OnDeviceLost = [this] { boundary_.Run([this] { ComPort1DeviceLost(); }); };
  ComPort1->OnReadable = [this] { Frames.Request(); };
  ComPort1->WinQSizeIn = tamrin::device::kReceiveQueueSize;
  ComPort1->Baud = tamrin::device::kBaudRate;
  PortSelEnter(this);
  if (!PortSel.Items().empty()) PortSel.SetItemIndex(0);
  PrefillWaveform();
}

void TForm1::FormDestroy(QObject*) {
  if (Started) Button1Click(this);
}

void TForm1::LogStatus(std::string_view text) {
  StatusLog.Append(text);
}

void TForm1::PortSelEnter(QObject*) {
  PortReturn.Stop();
  PortSel.ClearItems();
  std::vector<std::string> ports;
  tamrin::serial::EnumComPorts(&ports, host_);
  for (const std::string& port : ports)
    PortSel.AddItem(port);
  // The port the field still shows is the one a tick opens, as long as it is listed.
  PortSel.SelectShownItem();
}

void TForm1::CheckBox_PortClick(QObject*) {
  PortReturn.Stop();
  CheckBox_Port.setEnabled(false);
  if (CheckBox_Port.Checked()) {
    if (PortSel.isEnabled()) {
      PortSel.setEnabled(false);
      try {
        OpenPort(PortSel.SelectedItem());
      } catch (const tamrin::serial::EComError&) {
        // Back to the closed state, so that the box and Start can be used again.
        PortSel.setEnabled(true);
        CheckBox_Port.SetChecked(false);
        CheckBox_Port.setEnabled(true);
        throw;
      }
    }
  } else if (!PortSel.isEnabled()) {
    LogStatus(kClosedStatus);
    ComPort1->Close();
    RecordEvent(kPortClosedEvent);
    PortSel.setEnabled(true);
  }
  CheckBox_Port.setEnabled(true);
}

void TForm1::OpenPort(const std::string& port) {
  ComPort1->Port = port;
  ComPort1->Open();
  // No byte of this connection continues a raw block of an earlier one.
  ResetCounters();
  LogStatus(kOpenedStatus);
  State.receiveLog.Append({});
  RecordEvent(std::string(kPortOpenedEvent) + port);
}

void TForm1::ComPort1DeviceLost() {
  const bool wasStarted = Started;
  if (Started) {
    Started = false;
    ShowStartButton(false);
  }
  // The device that took "D+" is gone; a new one has not asked for test blocks.
  SetTestSignal(false);
  CheckBox_Port.setEnabled(true);
  CheckBox_Port.SetChecked(false);
  restartOnReturn_ = wasStarted;
  PortReturn.Start(ComPort1->Port);
  RecordEvent(kPortLostEvent);
}

// Opens the port again as the operator's tick would, once its device is back; an open that
// fails is tried again later, with no error box, as the operator did not ask for it.
void TForm1::PortWatchMayBeBack() {
  if (PortSel.SelectedItem() != PortReturn.Path() || ComPort1->Connected()) {
    PortReturn.Stop();  // the operator chose another port meanwhile
    return;
  }
  try {
    OpenPort(PortReturn.Path());
  } catch (const tamrin::serial::EComError&) {
    return;
  }
  PortReturn.Stop();
  PortSel.setEnabled(false);
  CheckBox_Port.SetChecked(true);
  if (restartOnReturn_) Button1Click(this);
}

void TForm1::Send(std::string_view line, bool command) {
  ComPort1->Send(line);
  if (!Recording || !ComPort1->Connected()) return;
  Recording->Sent(line);
  if (command) {
    // "INIT\r" is "Sent INIT"; the start command, a lone CR, is "Sent ␍".
    const bool lone = line.size() == 1;
    RecordEvent(std::string(kSentEvent) +
                std::string(line.substr(0, lone ? line.size() : line.size() - 1)));
  }
}

void TForm1::RecordEvent(std::string_view text) {
  if (!Recording) return;
  // The event goes after what was decoded before it, in its place in the signal.
  Recording->Take(State.TakeArrivals());
  Recording->Event(text);
}

void TForm1::ResetCounters() {
  RawExpected = 0;
  RawReceived = 0;
}

void TForm1::StartTransfer() {
  LogStatus(kStartStatus);
  ResetCounters();
  Send(tamrin::device::kStartCommand);
}

void TForm1::StopTransfer() {
  Send(tamrin::device::kStopCommand);
  LogStatus(kStopStatus);
}

void TForm1::Button1Click(QObject*) {
  Button1.setEnabled(false);
  try {
    CheckBox_Port.SetChecked(true);
  } catch (...) {
    Button1.setEnabled(true);
    throw;
  }
  if (!CheckBox_Port.Checked()) {
    Button1.setEnabled(true);
    return;
  }
  if (Started) {
    StopTransfer();
    MarkTrend("Stop");
    ShowStartButton(false);
    CheckBox_Port.setEnabled(true);
    Started = false;
  } else {
    StartTransfer();
    MarkTrend("Start");
    Started = true;
    CheckBox_Port.setEnabled(false);
    ShowStartButton(true);
  }
  Button1.setEnabled(true);
}

// The operator empties the display; what the stream is in the middle of is not the
// display's, so the line being assembled and a raw block in progress go on.
void TForm1::Button2Click(QObject*) {
  tamrin::device::ClearShownLines(State);
  MarkTrend("Reset");
}

void TForm1::Button3Click(QObject*) {
  Send(tamrin::device::kWindowDownCommand);
  MarkTrend("W-");
}
void TForm1::Button4Click(QObject*) {
  Send(tamrin::device::kSensitivityDownCommand);
  MarkTrend("S-");
}
void TForm1::Button5Click(QObject*) {
  Send(tamrin::device::kInitCommand);
  MarkTrend("INIT");
}

void TForm1::Button6Click(QObject*) {
  Send(tamrin::device::kTestInputOnCommand);
  SetTestSignal(true);
  MarkTrend("DI");
}

void TForm1::Button7Click(QObject*) {
  SetTestSignal(false);
  Send(tamrin::device::kTestInputOffCommand);
  MarkTrend("AI");
}

void TForm1::Button8Click(QObject*) {
  Send(tamrin::device::kGainDownCommand);
  MarkTrend("G-");
}
void TForm1::Button9Click(QObject*) {
  Send(tamrin::device::kGainUpCommand);
  MarkTrend("G+");
}
void TForm1::Button10Click(QObject*) {
  Send(tamrin::device::kWindowUpCommand);
  MarkTrend("W+");
}
void TForm1::Button11Click(QObject*) {
  Send(tamrin::device::kSensitivityUpCommand);
  MarkTrend("S+");
}

// Timer1 wakes the console only while the test signal is on: an idle console costs nothing.
void TForm1::SetTestSignal(bool on) {
  TestSignalOn = on;
  Timer1.SetEnabled(on);
  State.SetTestInput(on);
}

void TForm1::Timer1Timer(QObject*) {
  if (!TestSignalOn) return;
  Send(tamrin::device::kRawBlockHeader, false);
  const tamrin::device::TestBlock block = tamrin::device::NextTestBlock(TestPhase);
  Send(std::string_view(block.data(), block.size()), false);
}

void TForm1::ComPort1ReceiveCallBack(std::string_view Data) {
  if (Recording) {
    Recording->Received(Data);
    State.SetArrivalTime(Recording->Now());
  }
  State.trends.SetNow(WallMillisNow());
  tamrin::device::DecodeChunk(Data, State);
  // Bytes came: the next frame reads again, so a stream is read once per frame.
  Frames.Request();
}

void TForm1::Frame() {
  if (ComPort1 && ComPort1->Connected()) ComPort1->ReadWaiting();
  // The recording takes what arrived as the views do, once per frame.
  if (Recording) Recording->Take(State.TakeArrivals());
  ShowChanges();
}

void TForm1::ShowChanges() {
  const bool panesDue = PanesDue();
  const bool acted = actionPending_ || Frames.Flushing();
  actionPending_ = false;
  if (StatusLog.Changed()) Memo1.Show(StatusLog.TakeChange());
  if (State.Changed()) ShowReceived(panesDue ? State.TakeChanges() : State.TakeChangesButLists());
  Chart1.ShowChanges();
  if (panesDue) {
    panesShown_.start();
  } else if (State.ListsChanged()) {
    // Lines wait for the panes' next turn, which a frame then brings, stream or not.
    Frames.Request();
  }
  // The trends, while shown, at their own pace, and what the operator did at once.
  if (Trends && Trends->ShowChanges(acted)) Frames.Request();
}

bool TForm1::PanesDue() const {
  // Frames come a period apart, give or take a millisecond: the panes' turn is the first
  // frame within a quarter period of it, so that it falls on whole frames.
  const qint64 turnDue = kPanePeriodMs - Frames.Period() / 4;
  return Frames.Flushing() || actionPending_ || !panesShown_.isValid() ||
         panesShown_.elapsed() >= turnDue || Memo3.Editing() || Memo4.Editing();
}

void TForm1::ShowReceived(const tamrin::device::ReceiveState::Changes& changes) {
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
    if (changes.ReadoutChanged(readout)) label->SetCaption(State.Readout(readout));
  }
  // The parameters line runs under W-: its tip shows it whole.
  if (changes.ReadoutChanged(Readout::kParameters)) Label1.SetTip(Label1.ShownText());
  for (const auto& run : changes.ring.runs) {
    for (std::size_t point = run.first; point <= run.last && !run.Empty(); ++point)
      Series1.SetY(point, State.Sample(point));
  }
  // After the ring's new samples, which take the marks of the points they overwrite.
  const tamrin::device::BeatList& heartBeats = State.HeartBeats();
  for (std::size_t n = changes.heartBeatsFrom; n < heartBeats.Count(); ++n) {
    const std::size_t point = tamrin::device::RingPoint(heartBeats[n].sampleIndex);
    if (State.PeakInRing(point)) Chart1.MarkBeat(point);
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
  if (Recording) {
    StopRecording();
  } else {
    StartRecording();
  }
}

void TForm1::StartRecording() {
  if (Recording) return;
  if (RecordBase.empty()) {
    ShowRecording();
    throw std::runtime_error(kNoRecordBase);
  }
  tamrin::Result<std::unique_ptr<tamrin::record::Recorder>> started =
      tamrin::record::Recorder::Start(RecordBase, RecordSubject);
  if (!started) {
    ShowRecording();
    throw std::runtime_error("Cannot record below " + tamrin::record::PathText(RecordBase) + "\r" +
                             started.Reason());
  }
  Recording = std::move(started).Value();
  ShowRecording();
  State.Follow(true);
  recordFlush_.start();
}

void TForm1::StopRecording() {
  if (!Recording) return;
  Recording->Take(State.TakeArrivals());
  State.Follow(false);
  recordFlush_.stop();
  const std::filesystem::path folder = Recording->Folder();
  const tamrin::Result<> finished = Recording->Finish();
  const std::optional<std::filesystem::path> removed = Recording->Removed();
  Recording.reset();
  ShowRecording();
  if (removed) {
    throw std::runtime_error("Recording stopped: " + tamrin::record::PathText(*removed) +
                             " was removed");
  }
  if (!finished) {
    throw std::runtime_error("Recording stopped: cannot write into " +
                             tamrin::record::PathText(folder) + "\r" + finished.Reason());
  }
}

void TForm1::FlushRecording() {
  if (!Recording) return;
  Recording->Take(State.TakeArrivals());
  if (!Recording->Flush()) StopRecording();
}

void TForm1::ShowRecording() {
  ButtonRec.setChecked(Recording != nullptr);
  ButtonRec.setIcon(Recording ? tamrin::widgets::RecordingDot() : QIcon());
  const std::string tip =
      Recording ? "Recording into " + tamrin::record::PathText(Recording->Folder())
      : RecordBase.empty()
          ? kNoRecordBase
          : "Record into a new folder below " + tamrin::record::PathText(RecordBase);
  ButtonRec.setToolTip(QString::fromStdString(tip));
}

void TForm1::MarkTrend(std::string_view name) {
  State.trends.SetNow(WallMillisNow());
  State.trends.Mark(name);
}

namespace {

// The trends' strips: the chip's two heart rates together in their labels' colours, with the
// rate of the beats found in the raw signal beside them, then each figure of the analysis on
// its own.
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
          {{line(TrendKey::kWindowLength, QColor(96, 96, 160))}}};
}

}  // namespace

void TForm1::WriteRecordingReport() {
  const QString folder = QString::fromStdString(tamrin::record::PathText(RecordBase));
  if (const tamrin::Result<> done = RecordingReports.Run(Trends.get(), folder); !done) {
    boundary_.Run([&] { throw std::runtime_error(done.Reason()); });
  }
}

void TForm1::ShowTrends() {
  if (!Trends) {
    Trends = std::make_unique<tamrin::widgets::TrendsWindow>(this, State.trends, TrendStrips());
    Trends->setWindowIcon(tamrin::widgets::WindowIcon());
    Trends->setFont(SansSerifFont(kWindowFontHeight));
    Trends->SetValuesText([this] {
      auto csv = std::make_shared<tamrin::record::TrendCsv>(State.trends);
      return [csv] { return csv->Next(); };
    });
    Trends->Prompt().SetFolder(
        [this] { return QString::fromStdString(tamrin::record::PathText(RecordBase)); });
    Trends->SetOnError([this](const std::string& file, const std::string& reason) {
      boundary_.Run(
          [&] { throw std::runtime_error("Cannot save the trends to " + file + "\r" + reason); });
    });
    Trends->Menu().addSeparator();
    Trends->Menu().addAction(QStringLiteral("Report of a recording\u2026"), this,
                             [this] { WriteRecordingReport(); });
    // Beside the main window, as much as the screen allows.
    const QPoint wanted = frameGeometry().topLeft() + QPoint(40, 40);
    Trends->move(tamrin::widgets::PlaceWithin(wanted, Trends->frameGeometry().size(),
                                              tamrin::widgets::AvailableAreaAt(wanted)));
  }
  // Open already: brought to the front.
  if (Trends->isVisible()) Trends->raise();
  Trends->show();
  Trends->activateWindow();
}
