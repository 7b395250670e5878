#include "serial/ComPort.h"

namespace tamrin::serial {

bool TComPort::Woken() {
  if (OnReadable) {
    OnReadable();
    return false;
  }
  return ReadWaiting() && connected_;
}

void TComPort::Deliver(std::string_view data) {
  if (connected_ && ReceiveCallBack) ReceiveCallBack(data);
}

void TComPort::DeviceLost() {
  if (OnDeviceLost) OnDeviceLost();
  Close();
}

}  // namespace tamrin::serial
