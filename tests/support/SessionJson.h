#pragma once

#include <QJsonObject>

#include "EdflibReader.h"
#include "SessionReader.h"

namespace tamrin::test {

// What the Linux readers read of a recording, carried to the Windows tests under Wine, which
// cannot run them (tests/windows/reader-service.sh).
QJsonObject ToJson(const ReadSession& session);
ReadSession SessionFromJson(const QJsonObject& json);
QJsonObject ToJson(const EdflibSignal& signal);
EdflibSignal EdflibSignalFromJson(const QJsonObject& json);

}  // namespace tamrin::test
