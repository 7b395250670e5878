#include "app/DisplayFailure.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tamrin::app {

namespace {

// A message Qt gave while the guard lived, held back: the console's one line replaces them
// all when Qt gives up, and they are passed on as they came when it does not.
struct HeldMessage {
  QtMsgType type;
  const char* file;  // the context's texts are Qt's static strings
  int line;
  const char* function;
  const char* category;
  QString text;
};

// Qt's message handler is a plain function: what it needs lives here, for the guard's life.
std::string watchedDisplay;
std::vector<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "tamrin: cannot open the display %s\n", watchedDisplay.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  heldMessages.push_back(
      {type, context.file, context.line, context.function, context.category, message});
}

}  // namespace

DisplayFailure::DisplayFailure(std::string displayName) {
  watchedDisplay = std::move(displayName);
  heldMessages.clear();
  previousHandler = qInstallMessageHandler(OnQtMessage);
}

DisplayFailure::~DisplayFailure() {
  qInstallMessageHandler(previousHandler);
  for (const HeldMessage& held : heldMessages) {
    const QMessageLogContext context(held.file, held.line, held.function, held.category);
    if (previousHandler != nullptr) previousHandler(held.type, context, held.text);
  }
  heldMessages.clear();
  watchedDisplay.clear();
}

}  // namespace tamrin::app
