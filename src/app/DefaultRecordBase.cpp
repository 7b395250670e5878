#include "app/DefaultRecordBase.h"

#include <QDir>
#include <QStandardPaths>

#include "record/PathText.h"

namespace tamrin::app {

std::filesystem::path DefaultRecordBase() {
  // Qt puts a missing home at the root, and the documents folder below it.
  if (QDir::homePath() == QDir::rootPath()) return {};
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) return {};
  return record::PathFromText(QDir(documents).filePath("Tamrin").toStdString());
}

}  // namespace tamrin::app
