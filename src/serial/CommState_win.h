#pragma once

#include <windows.h>

#include "serial/ComPort.h"

namespace tamrin::serial {

// The device control block the port asks for: the settings given, binary, no parity check,
// no hardware or software flow control, DTR and RTS off, no byte replaced or dropped and no
// stop on a line error. What the device's own block holds beyond these stays.
DCB LineDcb(DCB current, const TComPort::LineSettings& settings);

// Reads wait for a first byte and end 20 ms after the last one or when the buffer is full
// (the one setting that Windows and Wine agree on); writes have no time limit.
COMMTIMEOUTS LineTimeouts();

}  // namespace tamrin::serial
