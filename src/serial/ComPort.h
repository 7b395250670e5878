#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "result/Result.h"
#include "serial/PortListing.h"

namespace tamrin::serial {

enum TParity : std::uint8_t { ptNONE, ptODD, ptEVEN };
enum TStopBits : std::uint8_t { sbONE, sbTWO };

// A chunk as it left the system, with the moment it was read.
using TReceiveProc =
    std::function<void(std::string_view Data, std::chrono::steady_clock::time_point ReadAt)>;

// A serial port on the system's own calls, watched on the event thread. Its settings are plain
// stored values, applied when the port opens. While open, OnReadable tells when bytes wait;
// ReadWaiting hands everything waiting (up to kMostReadPerTurn) to ReceiveCallBack as one
// chunk stamped with the moment it was read, and while bytes keep
// coming the owner calls it again (once per display frame) instead of being told each time.
// Send writes in order and never blocks; after Close nothing more is delivered. It reports
// nothing else, except the loss of the device.
class TComPort final {
 public:
  using Clock = std::chrono::steady_clock;
  // What one turn reads at most: minutes of the line's rate, so that any backlog goes in one
  // frame, and a bound so that a flood from a faster device still leaves the window its turns.
  static constexpr std::size_t kMostReadPerTurn = std::size_t{1} << 20;

  explicit TComPort(SerialHost host = SerialHost::System());
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;
  ~TComPort();

  std::string Port = "COM1";
  int Baud = 9600;
  int DataBits = 8;
  TParity Parity = ptNONE;
  TStopBits StopBits = sbONE;
  std::size_t WinQSizeIn = 8192;
  std::size_t WinQSizeOut = 8192;
  TReceiveProc ReceiveCallBack;
  // The device went away while open (unplugged, far end closed, read error). Runs once, on
  // the event thread; when it leaves the port open, the component closes it itself.
  std::function<void()> OnDeviceLost;
  // Bytes wait at the port after a quiet spell: time to call ReadWaiting. Without it, each
  // wake-up reads at once.
  std::function<void()> OnReadable;

  // The settings the port asks the device for, as Open applies them.
  struct LineSettings {
    int baud;
    int dataBits;
    TParity parity;
    TStopBits stopBits;
  };
  LineSettings Settings() const { return {Baud, DataBits, Parity, StopBits}; }

  // Fails with "TCOMPORT : cannot open " + Port + CR + the system's reason, or, with no port
  // named, "TCOMPORT : cannot open: no port is chosen"; nothing happens when already open.
  Result<> Open();
  void Close();
  void Send(std::string_view data);
  // Reads all that waits, in reads of at most WinQSizeIn bytes until the system holds no more
  // or kMostReadPerTurn came, and delivers it as one chunk; true when bytes came. When
  // none came, the port goes back to watching for the next ones (OnReadable).
  bool ReadWaiting();
  bool Connected() const { return connected_; }
  const SerialHost& Host() const { return host_; }

 private:
  // The open device and its watch, on the system's own calls (ComPort_posix.cpp,
  // ComPort_win.cpp), which make and end it.
  class Line;
  struct LineEnd {
    void operator()(Line* line) const;
  };
  static std::unique_ptr<Line, LineEnd> NewLine();

  // Opens Port with the settings and starts its watch; the system's reason when it cannot,
  // with nothing left open.
  Result<> OpenLine();
  // The system told that bytes wait after a quiet spell: from here the owner's frames do
  // the reading, or, with no owner that asks, this wake-up reads at once. True when the
  // watch must go on at once, since nobody will call again.
  bool Woken();
  void Deliver(std::string_view data, Clock::time_point readAt);
  void DeviceLost();

  SerialHost host_;
  std::unique_ptr<Line, LineEnd> line_;
  bool connected_ = false;
};

}  // namespace tamrin::serial
