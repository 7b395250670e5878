#include "record/EdfHeader.h"

#include <array>
#include <cstdio>

namespace tamrin::record {

namespace {

constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::size_t kPatientBytes = 80;
constexpr int kFirstYearBeyondTwoDigits = 2085;
// EDF+ standard texts: the signal's type, a space, what it is; MNE types it ECG by that.
constexpr const char* kSignalLabel = "ECG chip";
// The code's room in the patient field, before " X X X" for sex, birth date and name: EDFlib,
// and with it EDFbrowser, refuses a field whose last subfield ends less than two bytes
// before the field does.
constexpr std::size_t kMostCodeBytes = kPatientBytes - 8;

// A field: text cut to width and padded with spaces, as every header field is.
std::string Field(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

std::string Dotted(int a, int b, int c) {
  return TwoDigits(a) + "." + TwoDigits(b) + "." + TwoDigits(c);
}

struct SignalFields {
  const char* label;
  const char* transducer;
  const char* physicalMinimum;
  const char* physicalMaximum;
  const char* digitalMinimum;
  const char* digitalMaximum;
  std::size_t samples;
};

std::string SignalHeaders(const SignalFields& ecg, const SignalFields& annotations) {
  std::string text;
  const auto each = [&](auto field, std::size_t width) {
    text += Field(field(ecg), width);
    text += Field(field(annotations), width);
  };
  each([](const SignalFields& s) { return std::string(s.label); }, 16);
  each([](const SignalFields& s) { return std::string(s.transducer); }, 80);
  each([](const SignalFields&) { return std::string(); }, 8);  // physical dimension
  each([](const SignalFields& s) { return std::string(s.physicalMinimum); }, 8);
  each([](const SignalFields& s) { return std::string(s.physicalMaximum); }, 8);
  each([](const SignalFields& s) { return std::string(s.digitalMinimum); }, 8);
  each([](const SignalFields& s) { return std::string(s.digitalMaximum); }, 8);
  each([](const SignalFields&) { return std::string(); }, 80);  // prefiltering
  each([](const SignalFields& s) { return std::to_string(s.samples); }, 8);
  each([](const SignalFields&) { return std::string(); }, 32);  // reserved
  return text;
}

}  // namespace

std::string EdfPatientCode(std::string_view subject) {
  std::string code;
  for (const char byte : subject.substr(0, kMostCodeBytes)) {
    const auto value = static_cast<unsigned char>(byte);
    code.push_back(value > ' ' && value < 0x7F ? byte : '_');
  }
  return code.empty() ? "X" : code;
}

std::string EdfHeader(const LocalTime& start, std::string_view subject, std::size_t annotationBytes,
                      std::int64_t records) {
  const std::string date =
      TwoDigits(start.day) + "-" + kMonths[start.month - 1] + "-" + std::to_string(start.year);
  std::string header;
  header += Field("0", 8);
  header += Field(EdfPatientCode(subject) + " X X X", 80);
  header += Field("Startdate " + date + " X X Tamrin_HRV_chip", 80);
  // Two digits stand for 1985 to 2084; from 2085 on EDF+ writes "yy" there, and the year is
  // the recording field's startdate alone.
  header += start.year >= kFirstYearBeyondTwoDigits
                ? TwoDigits(start.day) + "." + TwoDigits(start.month) + ".yy"
                : Dotted(start.day, start.month, start.year);
  header += Dotted(start.hour, start.minute, start.second);
  header += Field(std::to_string(EdfLayout::kHeaderBytes), 8);
  header += Field("EDF+C", 44);
  header += EdfRecordCount(records);
  header += Field("1", 8);  // seconds per data record
  header += Field("2", 4);  // signals
  header += SignalHeaders(
      {kSignalLabel, "Tamrin chip", "0", "255", "0", "255", EdfLayout::kSamplesPerRecord},
      {"EDF Annotations", "", "-1", "1", "-32768", "32767", annotationBytes / 2});
  return header;
}

std::string EdfRecordCount(std::int64_t records) {
  return Field(std::to_string(records), EdfLayout::kRecordCountBytes);
}

}  // namespace tamrin::record
