#include <gtest/gtest.h>
#include <windows.h>

#include "serial/CommState_win.h"

namespace tamrin::serial {
namespace {

// What the console asks of a COM port, field by field: parity and data bits cannot be seen
// through Wine's pseudo-terminals, so the block itself is checked. The device's block starts
// out as a modem's might be set, so that every field the console must clear is set.
TEST(CommState, TheChipsLineIs19200EightNoneOneBinaryWithoutFlowControlOrModemLines) {
  DCB modem{};
  modem.DCBlength = sizeof modem;
  modem.BaudRate = CBR_9600;
  modem.ByteSize = 7;
  modem.Parity = EVENPARITY;
  modem.StopBits = TWOSTOPBITS;
  modem.fParity = TRUE;
  modem.fOutxCtsFlow = TRUE;
  modem.fOutxDsrFlow = TRUE;
  modem.fDtrControl = DTR_CONTROL_HANDSHAKE;
  modem.fRtsControl = RTS_CONTROL_HANDSHAKE;
  modem.fDsrSensitivity = TRUE;
  modem.fOutX = TRUE;
  modem.fInX = TRUE;
  modem.fErrorChar = TRUE;
  modem.fNull = TRUE;
  modem.fAbortOnError = TRUE;
  modem.XonChar = 0x11;
  modem.XoffChar = 0x13;

  TComPort port;
  port.Baud = 19200;
  const DCB dcb = LineDcb(modem, port.Settings());
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_TRUE(dcb.fBinary);
  EXPECT_FALSE(dcb.fParity);
  EXPECT_FALSE(dcb.fOutxCtsFlow);
  EXPECT_FALSE(dcb.fOutxDsrFlow);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  EXPECT_FALSE(dcb.fDsrSensitivity);
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
  EXPECT_FALSE(dcb.fErrorChar);
  EXPECT_FALSE(dcb.fNull) << "a NUL byte from the chip is a sample";
  EXPECT_FALSE(dcb.fAbortOnError) << "a line error must not stop reads and writes";
  // What the console does not set stays the device's.
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
}

TEST(CommState, OtherSettingsAreTakenAsGiven) {
  const struct {
    TComPort::LineSettings settings;
    BYTE parity;
    BYTE stopBits;
  } cases[] = {
      {{9600, 7, ptEVEN, sbONE}, EVENPARITY, ONESTOPBIT},
      {{115200, 8, ptODD, sbTWO}, ODDPARITY, TWOSTOPBITS},
      {{1200, 5, ptNONE, sbTWO}, NOPARITY, TWOSTOPBITS},
  };
  for (const auto& each : cases) {
    const DCB dcb = LineDcb(DCB{}, each.settings);
    EXPECT_EQ(dcb.BaudRate, static_cast<DWORD>(each.settings.baud));
    EXPECT_EQ(dcb.ByteSize, each.settings.dataBits);
    EXPECT_EQ(dcb.Parity, each.parity);
    EXPECT_EQ(dcb.StopBits, each.stopBits);
    EXPECT_EQ(static_cast<bool>(dcb.fParity), each.settings.parity != ptNONE);
  }
}

// Reads end 20 ms after the last byte, or at once when the buffer is full; a read never
// ends empty, and writes have no limit.
TEST(CommState, ReadsWaitForAFirstByteAndEndTwentyMillisecondsAfterTheLast) {
  const COMMTIMEOUTS timeouts = LineTimeouts();
  EXPECT_EQ(timeouts.ReadIntervalTimeout, 20u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 0u);
}

}  // namespace
}  // namespace tamrin::serial
