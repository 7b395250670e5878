#include "SessionReader.h"

#include <QJsonDocument>
#include <QProcess>
#include <algorithm>
#include <cmath>

#include "EdflibReader.h"
#include "SessionJson.h"

namespace tamrin::test {

namespace {

// Readers differ in the order they give annotations of the same onset (EDFlib as the file
// has them, MNE its own): within an onset, the texts decide.
std::vector<ReadSession::Annotation> InOnsetOrder(std::vector<ReadSession::Annotation> list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    const long aOnset = std::lround(a.onset * 1e4);
    const long bOnset = std::lround(b.onset * 1e4);
    return aOnset != bOnset ? aOnset < bOnset : a.text < b.text;
  });
  return list;
}

// What EDFlib reads of signal.edf, beside what MNE read: empty when the two agree.
std::string EdflibDisagreement(const std::filesystem::path& file, const ReadSession& mne) {
  const EdflibSignal edflib = ReadWithEdflib(file);
  if (!edflib.ok) return edflib.error;
  if (edflib.samples != mne.samples) return "EDFlib reads other samples than MNE";
  const auto ours = InOnsetOrder(edflib.annotations);
  const auto theirs = InOnsetOrder(mne.annotations);
  if (ours.size() != theirs.size()) {
    return "EDFlib reads " + std::to_string(ours.size()) + " annotations, MNE " +
           std::to_string(theirs.size());
  }
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].text != theirs[i].text || std::abs(ours[i].onset - theirs[i].onset) > 1e-4 ||
        std::abs(ours[i].duration - theirs[i].duration) > 1e-4) {
      return "EDFlib reads annotation " + std::to_string(i) + " as " + ours[i].text + " at " +
             std::to_string(ours[i].onset) + ", MNE as " + theirs[i].text + " at " +
             std::to_string(theirs[i].onset);
    }
  }
  return {};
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
  session = SessionFromJson(QJsonDocument::fromJson(reader.readAllStandardOutput()).object());
  session.error = EdflibDisagreement(folder / "signal.edf", session);
  session.ok = session.error.empty();
  return session;
}

}  // namespace tamrin::test
