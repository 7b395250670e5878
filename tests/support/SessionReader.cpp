#include "SessionReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace tamrin::test {

namespace {

std::vector<std::string> Strings(const QJsonArray& array) {
  std::vector<std::string> strings;
  for (const QJsonValue& value : array)
    strings.push_back(value.toString().toStdString());
  return strings;
}

}  // namespace

ReadSession ReadRecording(const std::filesystem::path& folder) {
  ReadSession session;
  QProcess reader;
  reader.start(QStringLiteral(TAMRIN_TEST_PYTHON),
               {QStringLiteral(TAMRIN_SESSION_READER), QString::fromStdString(folder.string())});
  if (!reader.waitForFinished(120'000) || reader.exitStatus() != QProcess::NormalExit ||
      reader.exitCode() != 0) {
    session.error = reader.readAllStandardError().toStdString();
    return session;
  }
  const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
  const QJsonObject signal = read["signal"].toObject();
  session.channels = Strings(signal["channels"].toArray());
  session.sampleRate = signal["sfreq"].toDouble();
  for (const QJsonValue& sample : signal["samples"].toArray())
    session.samples.push_back(sample.toInt());
  for (const QJsonValue& annotation : signal["annotations"].toArray()) {
    const QJsonArray pair = annotation.toArray();
    session.annotations.push_back({pair[0].toDouble(), pair[1].toString().toStdString()});
  }
  for (const QJsonValue& row : read["reports"].toArray())
    session.reports.push_back(Strings(row.toArray()));
  session.rr = Strings(read["rr"].toArray());
  for (const QJsonValue& record : read["capture"].toArray()) {
    const QJsonArray fields = record.toArray();
    session.capture.push_back({fields[0].toDouble(), fields[1].toString().toStdString().at(0),
                               fields[2].toString().toLatin1().toStdString()});
  }
  session.ok = true;
  return session;
}

std::filesystem::path OnlyFolderBelow(const std::filesystem::path& base) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error))
    if (entry.is_directory()) folders.push_back(entry.path());
  return folders.size() == 1 ? folders.front() : std::filesystem::path();
}

}  // namespace tamrin::test
