#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "RecordingErrorBox.h"
#include "Tamrin_control.h"
#include "serial/PortListing.h"

namespace tamrin::test {

// What the screen shows of a control, as its window's last paints left it.
QImage Shown(const QWidget& control);

// A fresh console window per test, with the device link's counters back at program start
// and a serial host that holds only what the test puts there.
class FormFixture : public ::testing::Test {
 protected:
  FormFixture();
  ~FormFixture() override;

  // The machine as the console sees it: devices, sysfs, virtual ports and locks, all inside
  // one temporary directory.
  serial::SerialHost Host() const;
  // Publishes a device under the given name in the virtual-port directory.
  void PublishVirtualPort(const std::string& name, const std::string& target) const;
  // Removes it, as an unplugged adapter's device node goes: before its terminal closes, so
  // that nothing retries a link to a number the system may give another program's terminal.
  void UnpublishVirtualPort(const std::string& name) const;
  TForm1& Form() { return *form_; }
  // The running position of the waveform ring: how many samples the console has taken.
  std::uint32_t SampleIndex() const { return form_->Session().Counters().SampleIndex; }
  // Shows the window and waits until it is the active one, as keyboard tests need; false if
  // it never became active.
  bool ShowActive();
  void MakeForm();
  void DestroyForm() { form_.reset(); }

  QTemporaryDir root_;
  RecordingErrorBox errors_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace tamrin::test
