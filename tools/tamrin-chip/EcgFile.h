#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result/Result.h"

namespace tamrin::chip {

// The most samples the chip holds, 400 MB of them: a day at 500 a second, say. A longer
// ECG is refused before anything is allocated for it.
inline constexpr std::size_t kMostEcgSamples = 50'000'000;

// One ECG as its file holds it: samples in the file's own unit at the file's own rate.
struct EcgRecording {
  std::vector<double> samples;
  double rate = 0;   // samples a second
  std::string what;  // which signal it is, for the chip's report: "signal 2 (ECG II)"
};

// What the command line says of the file.
struct EcgFileRequest {
  std::string path;
  int signal = 0;   // an EDF file's signal, from 1; 0: its first whose label begins with ECG
  double rate = 0;  // a text file's samples a second; 0: not given
};

// An EDF, EDF+ or BDF file (told by its first 8 bytes) or a text file of one sample a line,
// checked for what the chip needs: a rate an ECG can have and at least 2 s of signal.
Result<EcgRecording> ReadEcgFile(const EcgFileRequest& request);

// The two kinds, behind ReadEcgFile.
Result<EcgRecording> ReadEdfEcg(const std::string& path, int signal);
Result<std::vector<double>> ParseTextEcg(std::string_view text);

}  // namespace tamrin::chip
