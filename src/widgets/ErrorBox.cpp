#include "widgets/ErrorBox.h"

#include <QMessageBox>
#include <QString>

namespace tamrin::widgets {

std::string ErrorBoxText(std::string_view message) {
  std::string text;
  text.reserve(message.size() + 1);
  for (const char c : message)
    text.push_back(c == '\r' ? '\n' : c);
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text.push_back('.');
  return text;
}

void MessageErrorBox::Show(std::string_view message) {
  const std::string text = ErrorBoxText(message);
  QMessageBox::critical(window_, QStringLiteral("Tamrin"),
                        QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace tamrin::widgets
