#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Beat.h"
#include "report/EdfFile.h"
#include "report/ReportsCsv.h"
#include "report/SignalBeats.h"
#include "result/Result.h"

namespace tamrin::report {

// A recording's folder as read back: its files' contents, the beats of its IHR lines and of
// its raw signal, and what was missing or damaged in it, for the report to say.
struct Recording {
  std::filesystem::path folder;
  ReportsTable reports;
  EdfContents edf;
  // Each beat at the time its IHR line arrived, its interval 60000 / rate as in rr.txt.
  std::vector<analysis::Beat> beats;
  // The beats the console found in the raw signal: beats.txt's, or else found in signal.edf.
  SignalBeats signal;
  std::vector<EdfAnnotation> events;  // the commands sent and the port's events
  std::string port;                   // the first port opened; empty when none
  double lengthSeconds = 0;
  std::vector<std::string> notes;
};

// The folder's recording, or why it is none or cannot be read: "it holds no reports.csv".
Result<Recording> ReadRecording(const std::filesystem::path& path);

}  // namespace tamrin::report
