#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result/Result.h"

namespace tamrin::chip {

struct Options {
  std::string link;  // where the port is published; empty: /tmp/tamrin-<uid>/chip0
  std::uint32_t seed = 1;
  double dropRate = 0;     // share of sent bytes lost on the line
  double noiseRate = 0;    // share of sent bytes preceded by a garbage byte
  double hangupAfter = 0;  // seconds until the line goes dead; 0: never
  double returnAfter = 0;  // seconds after the hang-up until a new line is published; 0: never
  bool flood = false;      // while streaming: mixed lines and raw blocks at the full line rate
  std::string replay;      // a console's capture to play back instead of a chip
  double speed = 1;        // the replay's pace, as a multiple of the recorded one
  std::string ecg;         // an ECG file to play instead of the synthetic heart
  int ecgSignal = 0;       // with an EDF file: its signal to play, from 1; 0: the first ECG
  double ecgRate = 0;      // with a text file: its samples a second
  std::string beatsOut;    // where to write the played ECG's beats as they are sent
  bool help = false;
  bool version = false;
};

// The options, or why the command line was refused.
Result<Options> ParseOptions(const std::vector<std::string>& arguments);
std::string HelpText();

}  // namespace tamrin::chip
