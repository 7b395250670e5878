#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "SerialHostFolder.h"
#include "session/Session.h"

namespace tamrin::test {

using Lines = std::vector<std::string>;

// Plays the window for one session: keeps what the session tells it, and runs the frame the
// session asks for at the event loop's next turn, as the window's frame clock would. Every
// pump of the event loop (PumpUntil, PumpFor, the chip's reads and writes) runs them.
class WindowStandIn {
 public:
  WindowStandIn(session::Session& session, std::string chosenPort);
  WindowStandIn(const WindowStandIn&) = delete;
  WindowStandIn& operator=(const WindowStandIn&) = delete;
  ~WindowStandIn();

  // The port the operator has chosen now: a lost port comes back only while still chosen.
  std::string chosen;
  int linkChanges = 0;
  Lines failures;

 private:
  void WantFrame();

  session::Session& session_;
  bool frameDue_ = false;
  // Ends with the stand-in, and with it a frame still due.
  QObject frames_;
};

// One session, without a window, on a pseudo-terminal chip published as its only port.
class SessionOnAChip : public ::testing::Test, public SerialHostFolder {
 protected:
  SessionOnAChip();

  std::string ChipPort() const { return VirtualPort("chip0"); }
  std::filesystem::path Scratch() const { return root_.path().toStdString(); }
  std::uint32_t Samples() const { return session_.Counters().SampleIndex; }
  Lines StatusLog() { return session_.StatusLog().Lines(); }
  const std::string& ReadoutOf(device::Readout readout) const {
    return session_.Received().Readout(readout);
  }
  // Opens the chip's port, as the operator's tick does; a caller wraps it in
  // ASSERT_NO_FATAL_FAILURE, so that a port that did not open ends the test at once.
  void Connect();
  // The chip's adapter unplugged: its node goes, then its line.
  void Unplug();
  // Unplugs the chip and waits until the session has lost the port and watches for it;
  // wrapped in ASSERT_NO_FATAL_FAILURE.
  void LoseThePort();

  PseudoTerminal chip_;
  session::Session session_{Host()};
  WindowStandIn window_{session_, ChipPort()};
};

// Long enough for the once-a-second retry of a watched port to have tried.
void WaitPastARetry();

}  // namespace tamrin::test
