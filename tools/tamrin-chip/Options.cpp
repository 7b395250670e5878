#include "Options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "app/OptionWords.h"

namespace tamrin::chip {

namespace {

bool ParseNumber(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseWhole(std::string_view text, std::uint32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string HelpText() {
  return R"(usage: tamrin-chip [options]

A virtual Tamrin chip on a pseudo-terminal. It publishes the port as
/tmp/tamrin-<uid>/chip0 (the directory is created with mode 0700), prints that path,
and answers the console as the chip does, paced at 19200 bit/s 8N1 (1920 bytes per
second at most), in the small pieces a UART hands over. It ends on SIGINT, SIGTERM or
the end of its input (when that is a terminal or a pipe), and removes the link.

Idle until the start command (a lone CR), streaming until "RS". While streaming:
  RAW=32 and 32 samples every 128 ms (250 samples per second) of its input signal,
  an IHR line at every beat it detects, and every 5 seconds the HR, SD, TP, VL, LF,
  HF and WL lines of its analysis window. Its input is a synthetic ECG of a resting
  person, or the real one of --ecg; after "D+" it is the console's own test blocks,
  until "D-".
  INIT restarts the analysis and answers INIT; W-/W+, S-/S+ and G-/G+ step the
  window, sensitivity and gain and answer with a BU line.

options:
  --link PATH            publish the port at PATH instead
  --seed N               seed of the synthetic heart (default 1), for repeatable runs
  --drop RATE            lose this share of the bytes sent (0 to 1)
  --noise RATE           put a garbage byte before this share of the bytes sent (0 to 1)
  --hangup-after SECONDS close the line after this long, as an unplugged adapter
  --return-after SECONDS after the hang-up, publish a new line at the same path after
                         this long, as an adapter plugged in again (an idle chip again)
  --flood                while streaming, fill the line: report lines and raw blocks
                         at the full line rate
  --replay FILE          instead of a chip, play back the received side of a console's
                         capture (line.capture of a recording) at its recorded pace,
                         from the first byte the console sends (press Start), and
                         answer nothing
  --speed N              with --replay: play N times as fast (above 0)
  --ecg FILE             play this ECG instead of the synthetic heart, over and over:
                         an EDF, EDF+ or BDF file (its first signal whose label begins
                         with "ECG") or a text file of one sample a line, in any unit
                         (blank lines and one header line before the first number are
                         skipped). It is resampled to 250 samples a second (windowed
                         sinc, no delay), its 0.1st to 99.9th percentiles mapped to
                         64..192 at gain 4, and its loop cut so that the last beat
                         leads into the first. Its beats, found once by a QRS detector,
                         make the IHR lines (sent with the block of their R peak) and
                         the analysis; S-/S+ leave them as they are. A file that cannot
                         be played is refused, exit status 1, before the port is
                         published
  --ecg-signal N         with an EDF file: play its signal N instead (from 1, not
                         counting an EDF+ annotations signal)
  --ecg-rate HZ          with a text file (required): its samples a second
  --beats-out FILE       with --ecg: write the index of each beat's R peak among the
                         samples sent on the line (from 0 on each line published; INIT
                         does not reset it), one a line, as its raw block is sent
  --help                 show this text
  --version              print the version

Options with a value also take the form --seed=N.
)";
}

Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
  const std::vector<std::string> words = app::SplitOptionValues(arguments);
  Options options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& name = words[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= words.size()) return false;
      out = words[++i];
      return true;
    };
    std::string text;
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (!name.starts_with("-")) {
      return Failure{"unexpected argument: " + name};
    } else if (name == "--flood") {
      options.flood = true;
    } else if (name == "--link") {
      if (!value(options.link) || options.link.empty()) return Failure{"--link needs a path"};
    } else if (name == "--seed") {
      if (!value(text) || !ParseWhole(text, options.seed)) {
        return Failure{"--seed needs a whole number from 0 to 4294967295"};
      }
    } else if (name == "--drop" || name == "--noise") {
      double rate = 0;
      if (!value(text) || !ParseNumber(text, rate) || rate < 0 || rate > 1) {
        return Failure{name + " needs a rate from 0 to 1"};
      }
      (name == "--drop" ? options.dropRate : options.noiseRate) = rate;
    } else if (name == "--hangup-after") {
      if (!value(text) || !ParseNumber(text, options.hangupAfter) || options.hangupAfter <= 0) {
        return Failure{"--hangup-after needs a number of seconds above 0"};
      }
    } else if (name == "--return-after") {
      if (!value(text) || !ParseNumber(text, options.returnAfter) || options.returnAfter <= 0) {
        return Failure{"--return-after needs a number of seconds above 0"};
      }
    } else if (name == "--replay") {
      if (!value(options.replay) || options.replay.empty()) return Failure{"--replay needs a file"};
    } else if (name == "--speed") {
      if (!value(text) || !ParseNumber(text, options.speed) || options.speed <= 0) {
        return Failure{"--speed needs a number above 0"};
      }
    } else if (name == "--ecg") {
      if (!value(options.ecg) || options.ecg.empty()) return Failure{"--ecg needs a file"};
    } else if (name == "--ecg-signal") {
      std::uint32_t signal = 0;
      if (!value(text) || !ParseWhole(text, signal) || signal < 1 || signal > 640) {
        return Failure{"--ecg-signal needs a signal number from 1"};
      }
      options.ecgSignal = static_cast<int>(signal);
    } else if (name == "--ecg-rate") {
      if (!value(text) || !ParseNumber(text, options.ecgRate) || options.ecgRate <= 0) {
        return Failure{"--ecg-rate needs a number of samples a second above 0"};
      }
    } else if (name == "--beats-out") {
      if (!value(options.beatsOut) || options.beatsOut.empty()) {
        return Failure{"--beats-out needs a file"};
      }
    } else {
      return Failure{"unknown option: " + name};
    }
  }
  if (options.speed != 1 && options.replay.empty()) return Failure{"--speed needs --replay"};
  if (!options.replay.empty() && (options.flood || options.hangupAfter > 0)) {
    return Failure{"--replay plays a capture as it was: no --flood or --hangup-after"};
  }
  if (options.ecg.empty() &&
      (options.ecgSignal != 0 || options.ecgRate != 0 || !options.beatsOut.empty())) {
    return Failure{"--ecg-signal, --ecg-rate and --beats-out need --ecg"};
  }
  if (options.ecgSignal != 0 && options.ecgRate != 0) {
    return Failure{"--ecg-signal is for an EDF file, --ecg-rate for a text file: not both"};
  }
  if (!options.ecg.empty() && (options.flood || !options.replay.empty())) {
    return Failure{"--ecg plays a heart at its own pace: no --flood or --replay"};
  }
  if (options.returnAfter > 0 && options.hangupAfter <= 0) {
    return Failure{"--return-after needs --hangup-after"};
  }
  return options;
}

}  // namespace tamrin::chip
