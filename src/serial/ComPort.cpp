#include "serial/ComPort.h"

#include <string>
#include <utility>

namespace tamrin::serial {

TComPort::TComPort(SerialHost host) : host_(std::move(host)), line_(NewLine()) {}

TComPort::~TComPort() {
  Close();
}

Result<> TComPort::Open() {
  if (connected_) return {};
  if (Port.empty()) return Failure{"TCOMPORT : cannot open: no port is chosen"};
  if (const Result<> opened = OpenLine(); !opened) {
    return Failure{"TCOMPORT : cannot open " + Port + "\r" + opened.Reason()};
  }
  connected_ = true;
  return {};
}

bool TComPort::Woken() {
  if (OnReadable) {
    OnReadable();
    return false;
  }
  return ReadWaiting() && connected_;
}

void TComPort::Deliver(std::string_view data, Clock::time_point readAt) {
  if (connected_ && ReceiveCallBack) ReceiveCallBack(data, readAt);
}

void TComPort::DeviceLost() {
  if (OnDeviceLost) OnDeviceLost();
  Close();
}

}  // namespace tamrin::serial
