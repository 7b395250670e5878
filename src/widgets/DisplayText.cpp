#include "widgets/DisplayText.h"

#include <QTextDocument>

#include <algorithm>

#include "device/ShownText.h"

namespace tamrin::widgets {

QString DisplayText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes)
    *out++ = QChar(device::ShownChar(static_cast<unsigned char>(byte)));
  return text;
}

std::string BytesOf(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar shown : text)
    bytes.push_back(device::ByteOfShown(shown.unicode()));
  return bytes;
}

QStringList DisplayLines(const device::LineList& lines, std::size_t from) {
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(lines.Count() - std::min(from, lines.Count())));
  for (std::size_t i = from; i < lines.Count(); ++i)
    shown << DisplayText(lines.Line(i));
  return shown;
}

QString NoWrapTip(const QString& text) {
  // A tooltip that Qt takes for plain text is shown on one line as it stands; one that looks
  // like markup to it is escaped, so that it still shows literally.
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<nobr>") + text.toHtmlEscaped() + QStringLiteral("</nobr>");
}

}  // namespace tamrin::widgets
