#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Everything that crosses the serial line between the console and the Tamrin chip.
namespace tamrin::device {

// Line settings: 19200 bit/s, 8 data bits, no parity, one stop bit, no flow control.
inline constexpr int kBaudRate = 19200;
inline constexpr int kDataBits = 8;
inline constexpr int kStopBits = 1;
// Ten bit times per byte (start, eight data, stop) bound what the line can carry.
inline constexpr int kLineBytesPerSecond = kBaudRate / 10;

// Host buffers asked for at open: the receive side absorbs bursts while the window is busy.
inline constexpr std::size_t kReceiveQueueSize = 65536;
inline constexpr std::size_t kTransmitQueueSize = 8192;

// Every text line ends with CR alone, in both directions.
inline constexpr char kLineEnd = '\r';

// Commands, console to chip: each one line, handed to the port in one piece.
inline constexpr std::string_view kStartCommand = "\r";
inline constexpr std::string_view kStopCommand = "RS\r";
inline constexpr std::string_view kInitCommand = "INIT\r";
inline constexpr std::string_view kWindowDownCommand = "W-\r";
inline constexpr std::string_view kWindowUpCommand = "W+\r";
inline constexpr std::string_view kSensitivityDownCommand = "S-\r";
inline constexpr std::string_view kSensitivityUpCommand = "S+\r";
inline constexpr std::string_view kTestInputOnCommand = "D+\r";
inline constexpr std::string_view kTestInputOffCommand = "D-\r";
inline constexpr std::string_view kGainDownCommand = "G-\r";
inline constexpr std::string_view kGainUpCommand = "G+\r";

// A raw sample block is the fixed number of bytes that follows the CR of a "RAW" line,
// whatever number that line announces.
inline constexpr std::uint16_t kRawBlockLength = 32;
// The line that opens a test block sent to the chip, and a raw block from it.
inline constexpr std::string_view kRawBlockHeader = "RAW=32\r";

// Report keys, compared byte for byte.
inline constexpr std::string_view kKeyInit = "INIT";
inline constexpr std::string_view kKeyHeartRate = "HR";
inline constexpr std::string_view kKeySdnn = "SD";
inline constexpr std::string_view kKeyTotalPower = "TP";
inline constexpr std::string_view kKeyLowFrequency = "LF";
inline constexpr std::string_view kKeyHighFrequency = "HF";
inline constexpr std::string_view kKeyVeryLowFrequency = "VL";
inline constexpr std::string_view kKeyWindowLength = "WL";
inline constexpr std::string_view kKeyBeat = "IHR";
inline constexpr std::string_view kKeyParameters = "BU";
inline constexpr std::string_view kKeyRaw = "RAW";

}  // namespace tamrin::device
