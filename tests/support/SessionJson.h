#pragma once

#include <QJsonObject>

#include "EdflibReader.h"
#include "SessionReader.h"

namespace tamrin::test {

// What the readers read of a recording as JSON: read_session.py's output (without "ok"
// and "error"), and what recording_reader carries to the Windows tests under Wine, which
// cannot run the readers (tests/windows/reader-service.sh).
QJsonObject ToJson(const ReadSession& session);
ReadSession SessionFromJson(const QJsonObject& json);
QJsonObject ToJson(const EdflibSignal& signal);
EdflibSignal EdflibSignalFromJson(const QJsonObject& json);

}  // namespace tamrin::test
