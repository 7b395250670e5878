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
  if (!connected_ || !ReceiveCallBack) return;
  if (ReceiveMode == rmRAW) {
    ReceiveCallBack(data);
    return;
  }
  partialLine_.append(data);
  const auto lastEnd = partialLine_.rfind('\r');
  if (lastEnd == std::string::npos) return;
  const std::string lines = partialLine_.substr(0, lastEnd + 1);
  partialLine_.erase(0, lastEnd + 1);
  ReceiveCallBack(lines);
}

void TComPort::DeviceLost() {
  if (OnDeviceLost) OnDeviceLost();
  Close();
}

}  // namespace tamrin::serial
