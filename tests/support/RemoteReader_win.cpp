// ReadRecording and ReadWithEdflib for the Windows tests, which run under Wine: MNE and
// EDFlib are Linux programs, so each request goes to tests/windows/reader-service.sh beside
// Wine, through the spool folder that TAMRIN_READER_SPOOL names, and its answer comes back
// as the JSON that recording_reader prints.
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <QUuid>
#include <chrono>

#include "SessionJson.h"

namespace tamrin::test {

namespace {

constexpr auto kAnswerWait = std::chrono::minutes(3);

// Where Wine keeps a Windows path on this machine, by Wine's own mapping.
std::string UnixPath(const std::filesystem::path& path) {
  using Mapping = char*(CDECL*)(LPCWSTR);
  const auto map = reinterpret_cast<Mapping>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (map == nullptr) return {};
  char* unix = map(path.c_str());
  if (unix == nullptr) return {};
  std::string result = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return result;
}

QJsonObject Ask(const char* kind, const std::filesystem::path& path, std::string* error) {
  const QString spool = qEnvironmentVariable("TAMRIN_READER_SPOOL");
  const std::string unixPath = UnixPath(path);
  if (spool.isEmpty() || unixPath.empty()) {
    *error = "no reader service (TAMRIN_READER_SPOOL) or no Unix path under Wine";
    return {};
  }
  const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QDir folder(spool);
  {
    QFile request(folder.filePath(name + ".tmp"));
    if (!request.open(QIODevice::WriteOnly)) {
      *error = "cannot write to the reader service's spool";
      return {};
    }
    request.write(QByteArray(kind) + '\n' + QByteArray::fromStdString(unixPath) + '\n');
  }
  // Whole requests only: the service takes .request files.
  QFile::rename(folder.filePath(name + ".tmp"), folder.filePath(name + ".request"));
  QFile answer(folder.filePath(name + ".json"));
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  while (!answer.exists()) {
    if (std::chrono::steady_clock::now() > deadline) {
      *error = "the reader service did not answer";
      return {};
    }
    QThread::msleep(20);
  }
  answer.open(QIODevice::ReadOnly);
  QJsonObject read = QJsonDocument::fromJson(answer.readAll()).object();
  answer.remove();
  if (read.isEmpty()) *error = "the reader service gave no answer it could read";
  return read;
}

// What the service answered, or a read that failed with the reason.
template <typename Read>
Read Answer(const char* kind, const std::filesystem::path& path,
            Read (*fromJson)(const QJsonObject&)) {
  std::string error;
  const QJsonObject read = Ask(kind, path, &error);
  if (error.empty()) return fromJson(read);
  Read failed;
  failed.error = error;
  return failed;
}

}  // namespace

ReadSession ReadRecording(const std::filesystem::path& folder) {
  return Answer("session", folder, &SessionFromJson);
}

EdflibSignal ReadWithEdflib(const std::filesystem::path& file) {
  return Answer("edflib", file, &EdflibSignalFromJson);
}

}  // namespace tamrin::test
