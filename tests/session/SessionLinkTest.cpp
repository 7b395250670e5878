#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "PseudoTerminal.h"
#include "SessionFixture.h"
#include "Succeeded.h"
#include "device/ReportLine.h"
#include "session/Session.h"

namespace tamrin::test {
namespace {

using session::Command;
using std::chrono::milliseconds;

// The port's life: opened and closed by the operator, refused, lost, watched and back.
class SessionLink : public SessionOnAChip {};

// A descriptor of the test's own, closed with it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST_F(SessionLink, OpensStartsStreamsStopsAndCloses) {
  ASSERT_EQ(session_.ListPorts(), Lines{ChipPort()});
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_TRUE(session_.Connected());
  // Start opens the chosen port first: nothing happens when it is open already.
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  session_.Start();
  EXPECT_EQ(chip_.ReadAtLeast(1), "\r");
  EXPECT_TRUE(session_.Started());

  chip_.Write("HR=072\rRAW=32\r" + std::string(32, '\x50'));
  ASSERT_TRUE(PumpUntil([&] { return Samples() == 32; }));
  EXPECT_EQ(ReadoutOf(device::Readout::kHeartRate), "HR= 72");
  EXPECT_EQ(session_.Received().Sample(31), 0x50);

  session_.Stop();
  EXPECT_EQ(chip_.ReadAtLeast(3), "RS\r");
  EXPECT_FALSE(session_.Started());
  EXPECT_TRUE(session_.Connected()) << "Stop leaves the port open";
  session_.Close();
  EXPECT_FALSE(session_.Connected());
  EXPECT_EQ(StatusLog(),
            (Lines{"Open COM port: ", "Start transfer: ", "Stop transfer: ", "COM port closed"}));
  EXPECT_EQ(window_.linkChanges, 0) << "the operator's own acts are not news to the window";
  EXPECT_TRUE(window_.failures.empty());
}

// Opening starts a fresh receive log line after one the chip had begun, and puts no byte on
// the line.
TEST_F(SessionLink, OpeningStartsAFreshLogLineAndSendsNothing) {
  session_.ClearShown();
  session_.Receive("HR=0");  // a partly received line
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(StatusLog(), Lines{"Open COM port: "});
  EXPECT_EQ(session_.Received().receiveLog.Lines(), (Lines{"HR=0", ""}));
  EXPECT_EQ(chip_.ReadAvailable(), "") << "opening puts no byte on the line";

  session_.Close();
  EXPECT_FALSE(session_.Connected());
  EXPECT_EQ(StatusLog(), (Lines{"Open COM port: ", "COM port closed"}));
}

TEST_F(SessionLink, AFailedOpenSaysWhyAndLeavesNothingOpen) {
  const struct {
    std::string port;
    std::string reason;
  } cases[] = {
      {"", "TCOMPORT : cannot open: no port is chosen"},
      {VirtualPort("absent"),
       "TCOMPORT : cannot open " + VirtualPort("absent") + "\rNo such file or directory"},
  };
  for (const auto& [port, reason] : cases) {
    const Result<> opened = session_.Open(port);
    ASSERT_FALSE(opened) << port;
    EXPECT_EQ(opened.Reason(), reason);
    EXPECT_FALSE(session_.Connected());
  }
  session_.Start();
  session_.Send(Command::kInit);
  EXPECT_FALSE(session_.Started()) << "no transfer without a port";
  EXPECT_TRUE(StatusLog().empty()) << "no \"Start transfer: \" after a failed open";
  EXPECT_TRUE(session_.Received().receiveLog.Empty());
  PumpFor(milliseconds(50));
  EXPECT_EQ(chip_.ReadAvailable(), "");
}

TEST_F(SessionLink, APortThatVanishedSinceTheListingFailsAndCanBeRetried) {
  ASSERT_EQ(session_.ListPorts(), Lines{ChipPort()});
  UnpublishVirtualPort("chip0");
  const Result<> opened = session_.Open(ChipPort());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.Reason(),
            "TCOMPORT : cannot open " + ChipPort() + "\rNo such file or directory");
  PublishVirtualPort("chip0", chip_.Path());
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.Start();
  EXPECT_TRUE(session_.Started());
  EXPECT_EQ(chip_.ReadAtLeast(1), "\r");
}

TEST_F(SessionLink, BytesSentBeforeTheOpenAreNeverDelivered) {
  chip_.Write("IHR=999\r");
  PumpFor(milliseconds(20));
  ASSERT_NO_FATAL_FAILURE(Connect());
  chip_.Write("IHR=060\r");
  ASSERT_TRUE(PumpUntil([&] { return session_.Received().beats.Count() >= 1; }));
  PumpFor(milliseconds(20));
  EXPECT_EQ(session_.Received().beats.Lines(), Lines{"IHR=060"});
}

// The loss closes the port and ends the transfer, quietly and without a busy loop; the
// operator who lists the ports again and starts once more has the chip back.
TEST_F(SessionLink, ALostPortClosesAndCanBeStartedAgainByHand) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.Start();
  chip_.Write("RAW=32\rabc");
  ASSERT_TRUE(PumpUntil([&] { return Samples() == 3; }));
  Unplug();
  ASSERT_TRUE(PumpUntil([&] { return !session_.Connected(); }));
  EXPECT_EQ(StatusLog(), (Lines{"Open COM port: ", "Start transfer: ", "COM port closed"}));
  EXPECT_FALSE(session_.Started());
  EXPECT_TRUE(window_.failures.empty());
  PumpFor(milliseconds(50));  // no busy loop, nothing more happens
  EXPECT_EQ(StatusLog().size(), 3u);

  PseudoTerminal again;
  PublishVirtualPort("chip0", again.Path());
  EXPECT_EQ(session_.ListPorts(), Lines{ChipPort()});
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  session_.Start();
  EXPECT_TRUE(session_.Started());
  EXPECT_EQ(again.ReadAtLeast(1), "\r");
}

TEST_F(SessionLink, AnIdlePortOpensAgainWithoutStarting) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(LoseThePort());
  PseudoTerminal returned;
  PublishVirtualPort("chip0", returned.Path());
  ASSERT_TRUE(PumpUntil([&] { return session_.Connected(); }));
  EXPECT_EQ(StatusLog(), (Lines{"Open COM port: ", "COM port closed", "Open COM port: "}));
  EXPECT_FALSE(session_.Started());
  EXPECT_FALSE(session_.WatchingLostPort());
  returned.Write("HR=066\r");
  ASSERT_TRUE(PumpUntil([&] { return ReadoutOf(device::Readout::kHeartRate) == "HR= 66"; }));
  EXPECT_EQ(returned.ReadAvailable(), "") << "nothing is sent to an idle port";
  EXPECT_TRUE(window_.failures.empty());

  session_.Close();  // the operator's own close works as ever
  EXPECT_FALSE(session_.Connected());
}

// The chip's adapter unplugged mid-transfer and plugged in again at the same path: the port
// opens again, and the transfer that ran starts again, once.
TEST_F(SessionLink, ALostPortIsWatchedAndItsTransferStartsAgainOnceOnItsReturn) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  session_.Start();
  chip_.ReadAtLeast(1);
  chip_.Write("RAW=32\r012");
  ASSERT_TRUE(PumpUntil([&] { return Samples() == 3; }));

  ASSERT_NO_FATAL_FAILURE(LoseThePort());
  EXPECT_FALSE(session_.Started());
  EXPECT_EQ(window_.linkChanges, 1);

  PseudoTerminal returned;
  PublishVirtualPort("chip0", returned.Path());
  ASSERT_TRUE(PumpUntil([&] { return session_.Connected(); }));
  EXPECT_TRUE(session_.Started());
  EXPECT_FALSE(session_.WatchingLostPort());
  EXPECT_EQ(window_.linkChanges, 2);
  EXPECT_EQ(returned.ReadAtLeast(1), "\r");
  returned.Write("IHR=075\rRAW=32\r" + std::string(32, 'y'));
  ASSERT_TRUE(PumpUntil([&] { return Samples() == 3 + 32; }))
      << "the block cut by the loss does not continue on the new connection";
  EXPECT_EQ(ReadoutOf(device::Readout::kBeatRate), "HR= 75");
  EXPECT_EQ(session_.Received().beats.Lines().back(), "IHR=075");
  EXPECT_EQ(StatusLog(), (Lines{"Open COM port: ", "Start transfer: ", "COM port closed",
                                "Open COM port: ", "Start transfer: "}));
  WaitPastARetry();
  EXPECT_EQ(returned.ReadAvailable(), "") << "one start command, no more";
  EXPECT_TRUE(window_.failures.empty()) << "the operator did not ask for the reopening";
}

// The events of inotify's descriptor that have come, counted; each is an open of the device.
int OpensCame(int inotify) {
  int count = 0;
  alignas(inotify_event) std::array<char, 4096> events{};
  for (;;) {
    const ssize_t length = ::read(inotify, events.data(), events.size());
    if (length <= 0) return count;
    for (ssize_t at = 0; at < length; ++count) {
      const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

// Back, but held by another program: the open fails, quietly, and is tried again until the
// port opens, with no change in its folder to wake the watch.
TEST_F(SessionLink, FailedOpensOfAReturnedPortAreRetriedQuietlyUntilItOpens) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(LoseThePort());
  PseudoTerminal returned;
  Descriptor other(::open(returned.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(other.Get(), 0);
  ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  // The session's tries are its opens of the device.
  const Descriptor opens(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  ASSERT_GE(opens.Get(), 0);
  ASSERT_GE(::inotify_add_watch(opens.Get(), returned.Path().c_str(), IN_OPEN), 0);
  PublishVirtualPort("chip0", returned.Path());
  ASSERT_TRUE(PumpUntil([&] { return OpensCame(opens.Get()) > 0; })) << "never tried";
  EXPECT_FALSE(session_.Connected());
  EXPECT_TRUE(session_.WatchingLostPort());
  EXPECT_TRUE(window_.failures.empty()) << "nothing to read the operator did not ask for";

  other.Close();  // released: the next retry opens it
  ASSERT_TRUE(PumpUntil([&] { return session_.Connected(); }));
  EXPECT_EQ(StatusLog().back(), "Open COM port: ");
  EXPECT_TRUE(window_.failures.empty());
}

TEST_F(SessionLink, ALostPortThatIsNoLongerChosenIsNotOpenedAgain) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(LoseThePort());
  window_.chosen = VirtualPort("another");
  PseudoTerminal returned;
  PublishVirtualPort("chip0", returned.Path());
  ASSERT_TRUE(PumpUntil([&] { return !session_.WatchingLostPort(); }));
  EXPECT_FALSE(session_.Connected());

  // Listing the ports is the operator choosing anew: it ends a watch too.
  window_.chosen = ChipPort();
  ASSERT_NO_FATAL_FAILURE(Connect());
  UnpublishVirtualPort("chip0");
  returned.HangUp();
  ASSERT_TRUE(PumpUntil([&] { return session_.WatchingLostPort(); }));
  session_.ListPorts();
  EXPECT_FALSE(session_.WatchingLostPort());
}

// Whatever the operator chooses while a lost port is watched ends the watch: the port that
// comes back later stays closed, past a retry.
TEST_F(SessionLink, TheOperatorsOwnChoiceEndsTheWatch) {
  const struct {
    const char* what;
    std::function<void(session::Session&, WindowStandIn&)> act;
  } choices[] = {
      {"ticking the box",
       [](session::Session& session, WindowStandIn& window) {
         // Fails, as the window's tick would: the port is not back yet.
         static_cast<void>(session.Open(window.chosen));
       }},
      {"entering the port list",
       [](session::Session& session, WindowStandIn&) { session.ListPorts(); }},
      {"choosing another port",
       [](session::Session&, WindowStandIn& window) { window.chosen.clear(); }},
  };
  // Each choice in a session of its own, on a chip of its own: one wait serves them all.
  struct Link {
    Link(const SerialHostFolder& host, const std::string& port)
        : session(host.Host()), window(session, port) {}
    PseudoTerminal lost;
    PseudoTerminal back;
    session::Session session;
    WindowStandIn window;
  };
  std::vector<std::unique_ptr<Link>> links;
  const auto name = [](std::size_t n) { return "lost" + std::to_string(n); };
  for (std::size_t n = 0; n < std::size(choices); ++n) {
    links.push_back(std::make_unique<Link>(*this, VirtualPort(name(n))));
    PublishVirtualPort(name(n), links[n]->lost.Path());
    ASSERT_TRUE(Succeeded(links[n]->session.Open(VirtualPort(name(n)))));
    UnpublishVirtualPort(name(n));
    links[n]->lost.HangUp();
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& link : links)
      if (link->session.Connected()) return false;
    return true;
  }));
  for (std::size_t n = 0; n < std::size(choices); ++n) {
    SCOPED_TRACE(choices[n].what);
    choices[n].act(links[n]->session, links[n]->window);
    PublishVirtualPort(name(n), links[n]->back.Path());
  }
  WaitPastARetry();
  for (std::size_t n = 0; n < std::size(choices); ++n) {
    SCOPED_TRACE(choices[n].what);
    EXPECT_FALSE(links[n]->session.Connected());
    EXPECT_FALSE(links[n]->session.WatchingLostPort());
  }
}

}  // namespace
}  // namespace tamrin::test
