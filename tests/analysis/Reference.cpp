#include "Reference.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tamrin::analysis::test {

namespace {

std::string JsonNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string JsonArray(std::span<const double> values) {
  std::string json = "[";
  for (std::size_t i = 0; i < values.size(); ++i)
    json += (i == 0 ? "" : ",") + JsonNumber(values[i]);
  return json + "]";
}

std::string BeatsJson(std::span<const Beat> beats) {
  std::vector<double> intervals, times;
  for (const Beat& beat : beats) {
    intervals.push_back(beat.rrMs);
    times.push_back(beat.timeSeconds);
  }
  return R"({"rr_ms":)" + JsonArray(intervals) + R"(,"time_s":)" + JsonArray(times) + "}";
}

QJsonObject RunReference(const std::string& mode, const std::string& inputJson) {
  QProcess reference;
  reference.start(QStringLiteral(TAMRIN_TEST_PYTHON),
                  {QStringLiteral(TAMRIN_HRV_REFERENCE), QString::fromStdString(mode)});
  reference.write(inputJson.data(), static_cast<qint64>(inputJson.size()));
  reference.closeWriteChannel();
  if (!reference.waitForFinished(120'000) || reference.exitStatus() != QProcess::NormalExit ||
      reference.exitCode() != 0) {
    ADD_FAILURE() << "hrv_reference.py " << mode
                  << " failed: " << reference.readAllStandardError().toStdString();
    return {};
  }
  QJsonParseError error;
  const QJsonDocument said = QJsonDocument::fromJson(reference.readAllStandardOutput(), &error);
  if (error.error != QJsonParseError::NoError || !said.isObject()) {
    ADD_FAILURE() << "hrv_reference.py " << mode
                  << " wrote no JSON object: " << error.errorString().toStdString();
    return {};
  }
  return said.object();
}

}  // namespace tamrin::analysis::test
