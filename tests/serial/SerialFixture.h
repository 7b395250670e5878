#pragma once

#include <memory>
#include <string>
#include <utility>

#include "EventLoop.h"
#include "FormFixture.h"
#include "PseudoTerminal.h"
#include "SerialHostFolder.h"
#include "posix/UniqueFd.h"
#include "serial/Terminal.h"
#include "session/Session.h"

namespace tamrin::test {

// The device at path, opened as the console opens it, by another program; not valid when it
// cannot be opened.
inline posix::UniqueFd OpenElsewhere(const std::string& path) {
  Result<posix::UniqueFd> opened = serial::OpenTerminal(path);
  return opened ? std::move(opened).Value() : posix::UniqueFd();
}

// One pseudo-terminal chip published as the only port, and the console's session to open it
// with, as the window opens it: the port's own tests, which need no window.
class PortOnAChip : public ::testing::Test, public SerialHostFolder {
 protected:
  PortOnAChip() { PublishVirtualPort("chip0", chip_.Path()); }

  std::string ChipPort() const { return VirtualPort("chip0"); }

  PseudoTerminal chip_;
  session::Session session_{Host()};
};

// The console with one pseudo-terminal chip published as its only port.
class SerialFixture : public FormFixture {
 protected:
  SerialFixture() {
    PublishVirtualPort("chip0", chip_.Path());
    MakeForm();
  }

  // Ticks the port box as the operator would and expects the port open; a caller wraps it
  // in ASSERT_NO_FATAL_FAILURE, so that a port that did not open ends the test at once.
  void Connect() {
    Form().CheckBox_Port.click();
    ASSERT_TRUE(Form().Session().Connected())
        << (errors_.messages.empty() ? "no error shown" : errors_.messages.back());
  }
  std::string ChipPort() const { return Host().virtualPortDir + "/chip0"; }
  // The chip's adapter unplugged: its node goes, then its line.
  void UnplugChip() {
    UnpublishVirtualPort("chip0");
    chip_.HangUp();
  }

  PseudoTerminal chip_;
};

}  // namespace tamrin::test
