#include "serial/CommState_win.h"

namespace tamrin::serial {

namespace {

constexpr DWORD kReadIntervalMs = 20;

BYTE ParityCode(TParity parity) {
  switch (parity) {
    case ptODD:
      return ODDPARITY;
    case ptEVEN:
      return EVENPARITY;
    case ptNONE:
      break;
  }
  return NOPARITY;
}

}  // namespace

DCB LineDcb(DCB current, const TComPort::LineSettings& settings) {
  DCB dcb = current;
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = static_cast<DWORD>(settings.baud);
  dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
  dcb.Parity = ParityCode(settings.parity);
  dcb.StopBits = settings.stopBits == sbTWO ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = settings.parity == ptNONE ? FALSE : TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  return dcb;
}

COMMTIMEOUTS LineTimeouts() {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = kReadIntervalMs;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  return timeouts;
}

}  // namespace tamrin::serial
