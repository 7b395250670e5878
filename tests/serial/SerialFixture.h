#pragma once

#include <memory>
#include <string>

#include "EventLoop.h"
#include "FormFixture.h"
#include "PseudoTerminal.h"

namespace tamrin::test {

// The console with one pseudo-terminal chip published as its only port.
class SerialFixture : public FormFixture {
 protected:
  SerialFixture() {
    PublishVirtualPort("chip0", chip_.Path());
    MakeForm();
  }

  // Ticks the port box as the operator would and expects the port open.
  void Connect() {
    Form().CheckBox_Port.click();
    ASSERT_TRUE(Form().ComPort1->Connected());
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
