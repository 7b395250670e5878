#pragma once

#include <QJsonObject>
#include <span>
#include <string>

#include "analysis/Beat.h"

namespace tamrin::analysis::test {

// What hrv_reference.py, with NumPy and SciPy, computes from inputJson in the given mode
// (measures, spline or welch); an empty object with a test failure when it cannot run.
QJsonObject RunReference(const std::string& mode, const std::string& inputJson);

// Numbers as JSON that Python reads exactly: 17 digits, NaN and Infinity as its json
// module spells them.
std::string JsonArray(std::span<const double> values);
std::string BeatsJson(std::span<const Beat> beats);

}  // namespace tamrin::analysis::test
