// Reads a recording with the Linux tools for the Windows tests under Wine:
//   recording_reader session FOLDER   MNE and EDFlib, as ReadRecording
//   recording_reader edflib FILE      EDFlib alone, as ReadWithEdflib
// and prints what they read as one JSON object.
#include <QJsonDocument>
#include <cstdio>
#include <string>

#include "SessionJson.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: recording_reader session FOLDER | edflib FILE\n", stderr);
    return 2;
  }
  const std::string kind = argv[1];
  const std::filesystem::path path = argv[2];
  const QJsonObject read = kind == "edflib"
                               ? tamrin::test::ToJson(tamrin::test::ReadWithEdflib(path))
                               : tamrin::test::ToJson(tamrin::test::ReadRecording(path));
  std::fputs(QJsonDocument(read).toJson(QJsonDocument::Compact).constData(), stdout);
  return 0;
}
