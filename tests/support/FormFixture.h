#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "RecordingErrorBox.h"
#include "SerialHostFolder.h"
#include "Tamrin_control.h"

namespace tamrin::test {

// What the screen shows of a control, as its window's last paints left it.
QImage Shown(const QWidget& control);

// A fresh console window per test, on a serial host that holds only what the test puts there.
class FormFixture : public ::testing::Test, public SerialHostFolder {
 protected:
  FormFixture();
  ~FormFixture() override;

  TForm1& Form() { return *form_; }
  // The running position of the waveform ring: how many samples the console has taken.
  std::uint32_t SampleIndex() const { return form_->Session().Counters().SampleIndex; }
  // Shows the window and waits until it is the active one, as keyboard tests need; false if
  // it never became active.
  bool ShowActive();
  void MakeForm();
  void DestroyForm() { form_.reset(); }

  RecordingErrorBox errors_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace tamrin::test
