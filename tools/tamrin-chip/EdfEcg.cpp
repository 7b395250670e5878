// The EDF side of ReadEcgFile, through EDFlib: the virtual chip is a Linux test tool and may
// use the field's own reader; the console never does.
#include <edflib.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include "EcgFile.h"
#include "device/ShownText.h"

namespace tamrin::chip {

namespace {

std::string EdflibReason(int code) {
  switch (code) {
    case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
      return "it is not a valid EDF file: its header has format errors";
    case EDFLIB_FILE_IS_DISCONTINUOUS:
      return "it is EDF+D, a recording with gaps: only a continuous one can be played";
    case EDFLIB_FILE_READ_ERROR:
      return "it cannot be read";
    case EDFLIB_FILETYPE_ERROR:
      return "it is not an EDF file";
    case EDFLIB_MALLOC_ERROR:
      return "out of memory";
    default:
      return "EDFlib cannot open it (error " + std::to_string(code) + ")";
  }
}

// A label as it reads: EDF pads its fields with blanks.
// Its bytes shown as the console shows text, so that none reaches a terminal raw.
std::string Label(const edf_param_struct& signal) {
  std::string label = signal.label;
  label.erase(label.find_last_not_of(' ') + 1);
  label.erase(0, label.find_first_not_of(' '));
  return device::ShownUtf8(label);
}

// The file's signals' numbers and labels, for a reason that names them.
std::string SignalList(const edf_hdr_struct& header) {
  std::string list;
  for (int i = 0; i < header.edfsignals; ++i) {
    list +=
        (i == 0 ? "" : ", ") + std::to_string(i + 1) + " \"" + Label(header.signalparam[i]) + "\"";
  }
  return list.empty() ? "none" : list;
}

bool LabelIsEcg(const std::string& label) {
  std::string start = label.substr(0, 3);
  for (char& c : start)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return start == "ECG";
}

// Closes what EDFlib opened, however the reading ends.
class OpenEdf {
 public:
  explicit OpenEdf(int handle) : handle_(handle) {}
  OpenEdf(const OpenEdf&) = delete;
  OpenEdf& operator=(const OpenEdf&) = delete;
  ~OpenEdf() { edfclose_file(handle_); }
  int Handle() const { return handle_; }

 private:
  int handle_;
};

}  // namespace

Result<EcgRecording> ReadEdfEcg(const std::string& path, int signal) {
  // Some 140 KiB with its 640 signals' fields: not for the stack.
  const auto header = std::make_unique<edf_hdr_struct>();
  if (edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
    return Failure{EdflibReason(header->filetype)};
  }
  const OpenEdf file(header->handle);
  int chosen = signal - 1;
  if (signal == 0) {
    for (int i = 0; i < header->edfsignals && chosen < 0; ++i) {
      if (LabelIsEcg(Label(header->signalparam[i]))) chosen = i;
    }
    if (chosen < 0) {
      return Failure{"no signal's label begins with ECG (its signals: " + SignalList(*header) +
                     "); choose one with --ecg-signal N"};
    }
  } else if (signal > header->edfsignals) {
    return Failure{"it has no signal " + std::to_string(signal) +
                   " (its signals: " + SignalList(*header) + ")"};
  }
  const edf_param_struct& parameters = header->signalparam[chosen];
  if (header->datarecord_duration <= 0 || parameters.smp_in_datarecord <= 0) {
    return Failure{"its signal " + std::to_string(chosen + 1) + " has no samples"};
  }
  EcgRecording recording;
  recording.rate = parameters.smp_in_datarecord * static_cast<double>(EDFLIB_TIME_DIMENSION) /
                   static_cast<double>(header->datarecord_duration);
  recording.what = "signal " + std::to_string(chosen + 1) + " (" + Label(parameters) + ")";
  if (parameters.smp_in_file < 0 ||
      static_cast<std::uint64_t>(parameters.smp_in_file) > kMostEcgSamples) {
    return Failure{"its signal " + std::to_string(chosen + 1) + " holds " +
                   std::to_string(parameters.smp_in_file) + " samples, more than the " +
                   std::to_string(kMostEcgSamples) + " the chip holds"};
  }
  recording.samples.resize(static_cast<std::size_t>(parameters.smp_in_file));
  std::size_t done = 0;
  while (done < recording.samples.size()) {
    const int wanted =
        static_cast<int>(std::min<std::size_t>(recording.samples.size() - done, 1 << 20));
    const int read =
        edfread_physical_samples(file.Handle(), chosen, wanted, recording.samples.data() + done);
    if (read <= 0) return Failure{"its samples cannot be read"};
    done += static_cast<std::size_t>(read);
  }
  return recording;
}

}  // namespace tamrin::chip
