#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamrin::record {

// One field of reports.csv: quoted as RFC 4180 asks when it holds a quote, comma or line
// break, and with a leading "'" when a spreadsheet would take it for a formula.
std::string CsvField(std::string_view text);

// The header of reports.csv and one row of it for a completed report line, or for one of
// the operator's events (no key, no value), its times given: seconds on the PC's clock,
// signalSeconds its place in the signal.
std::string_view CsvHeader();
std::string CsvRow(std::string_view seconds, std::string_view signalSeconds, std::string_view time,
                   std::string_view line);
std::string CsvEventRow(std::string_view seconds, std::string_view signalSeconds,
                        std::string_view time, std::string_view text);

// Microseconds as seconds with three decimals, "." whatever the locale.
std::string Seconds(std::uint64_t micros);

// The RR interval in milliseconds that an IHR line's rate stands for: 60000 / rate rounded,
// for a whole rate from 20 to 300 beats per minute, otherwise nothing.
std::optional<int> RrMilliseconds(std::string_view line);

}  // namespace tamrin::record
