#pragma once

#include <QJsonObject>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tamrin::test {

// A recording as the field's tools read it (MNE for signal.edf, Python's csv for
// reports.csv, the text files line by line, refused when one ends inside a line), by
// tests/record/read_session.py.
struct ReadSession {
  bool ok = false;
  std::string error;  // what the reader said when it failed
  std::vector<std::string> channels;
  std::vector<std::string> channelTypes;  // as MNE infers them from the labels
  std::string start;                      // MNE's measurement date, ISO 8601
  double sampleRate = 0;
  std::vector<int> samples;
  struct Annotation {
    double onset = 0;
    std::string text;
    double duration = 0;  // seconds; 0 when it has none
  };
  std::vector<Annotation> annotations;
  // The annotations as biosig reads them, or why it did not (not installed, or a file it
  // refuses: more than 256 different texts).
  bool biosigRead = false;
  std::string biosigError;
  std::vector<Annotation> biosig;
  std::vector<std::vector<std::string>> reports;  // the header row first
  std::vector<std::string> rr;
  std::vector<std::string> beats;     // beats.txt: each R peak's time in seconds
  std::vector<std::string> rrSignal;  // rr-signal.txt
  struct Chunk {
    double micros = 0;
    char direction = 0;
    std::string bytes;  // as they crossed the line
  };
  std::vector<Chunk> capture;
};

ReadSession ReadRecording(const std::filesystem::path& folder);

// The one folder below base, or an empty path when there is not exactly one.
inline std::filesystem::path OnlyFolderBelow(const std::filesystem::path& base) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error))
    if (entry.is_directory()) folders.push_back(entry.path());
  return folders.size() == 1 ? folders.front() : std::filesystem::path();
}

}  // namespace tamrin::test
