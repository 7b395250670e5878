#include "SessionJson.h"

#include <QJsonArray>

namespace tamrin::test {

namespace {

QJsonArray Array(const std::vector<std::string>& strings) {
  QJsonArray array;
  for (const std::string& text : strings)
    array.append(QString::fromStdString(text));
  return array;
}

std::vector<std::string> Strings(const QJsonValue& value) {
  std::vector<std::string> strings;
  for (const auto& text : value.toArray())
    strings.push_back(text.toString().toStdString());
  return strings;
}

QJsonArray Array(const std::vector<int>& numbers) {
  QJsonArray array;
  for (const int number : numbers)
    array.append(number);
  return array;
}

std::vector<int> Numbers(const QJsonValue& value) {
  std::vector<int> numbers;
  for (const auto& number : value.toArray())
    numbers.push_back(number.toInt());
  return numbers;
}

QJsonArray Array(const std::vector<ReadSession::Annotation>& annotations) {
  QJsonArray array;
  for (const auto& annotation : annotations)
    array.append(
        QJsonArray{annotation.onset, QString::fromStdString(annotation.text), annotation.duration});
  return array;
}

std::vector<ReadSession::Annotation> Annotations(const QJsonValue& value) {
  std::vector<ReadSession::Annotation> annotations;
  for (const auto& pair : value.toArray())
    annotations.push_back(
        {pair[0].toDouble(), pair[1].toString().toStdString(), pair[2].toDouble()});
  return annotations;
}

}  // namespace

// The shape that tests/record/read_session.py prints, with the verdict of both readers.
QJsonObject ToJson(const ReadSession& session) {
  QJsonArray reports;
  for (const auto& row : session.reports)
    reports.append(Array(row));
  QJsonArray capture;
  for (const auto& chunk : session.capture) {
    capture.append(QJsonArray{
        chunk.micros, QString(QChar(chunk.direction)),
        QString::fromLatin1(chunk.bytes.data(), static_cast<qsizetype>(chunk.bytes.size()))});
  }
  const QJsonObject signal{{"channels", Array(session.channels)},
                           {"types", Array(session.channelTypes)},
                           {"start", QString::fromStdString(session.start)},
                           {"sfreq", session.sampleRate},
                           {"samples", Array(session.samples)},
                           {"annotations", Array(session.annotations)}};
  return {{"ok", session.ok},
          {"error", QString::fromStdString(session.error)},
          {"signal", signal},
          {"biosig", session.biosigRead ? QJsonValue(Array(session.biosig))
                                        : QJsonValue(QString::fromStdString(session.biosigError))},
          {"reports", reports},
          {"rr", Array(session.rr)},
          {"beats", Array(session.beats)},
          {"rr_signal", Array(session.rrSignal)},
          {"capture", capture}};
}

ReadSession SessionFromJson(const QJsonObject& json) {
  ReadSession session;
  session.ok = json["ok"].toBool();
  session.error = json["error"].toString().toStdString();
  const QJsonObject signal = json["signal"].toObject();
  session.channels = Strings(signal["channels"]);
  session.channelTypes = Strings(signal["types"]);
  session.start = signal["start"].toString().toStdString();
  session.sampleRate = signal["sfreq"].toDouble();
  session.samples = Numbers(signal["samples"]);
  session.annotations = Annotations(signal["annotations"]);
  session.biosigRead = json["biosig"].isArray();
  session.biosigError = json["biosig"].toString().toStdString();
  session.biosig = Annotations(json["biosig"]);
  for (const auto& row : json["reports"].toArray())
    session.reports.push_back(Strings(row));
  session.rr = Strings(json["rr"]);
  session.beats = Strings(json["beats"]);
  session.rrSignal = Strings(json["rr_signal"]);
  for (const auto& chunk : json["capture"].toArray()) {
    const QJsonArray fields = chunk.toArray();
    session.capture.push_back({fields[0].toDouble(), fields[1].toString().toStdString().at(0),
                               fields[2].toString().toLatin1().toStdString()});
  }
  return session;
}

QJsonObject ToJson(const EdflibSignal& signal) {
  return {{"ok", signal.ok},
          {"error", QString::fromStdString(signal.error)},
          {"records", signal.records},
          {"patientCode", QString::fromStdString(signal.patientCode)},
          {"label", QString::fromStdString(signal.label)},
          {"startYear", signal.startYear},
          {"samples", Array(signal.samples)},
          {"annotations", Array(signal.annotations)}};
}

EdflibSignal EdflibSignalFromJson(const QJsonObject& json) {
  EdflibSignal signal;
  signal.ok = json["ok"].toBool();
  signal.error = json["error"].toString().toStdString();
  signal.records = json["records"].toInteger();
  signal.patientCode = json["patientCode"].toString().toStdString();
  signal.label = json["label"].toString().toStdString();
  signal.startYear = json["startYear"].toInt();
  signal.samples = Numbers(json["samples"]);
  signal.annotations = Annotations(json["annotations"]);
  return signal;
}

}  // namespace tamrin::test
