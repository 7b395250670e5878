#pragma once

#include <QObject>
#include <QString>

namespace tamrin::widgets {

// The console's widgets draw themselves, so Qt cannot tell a screen reader what they show:
// this teaches it, through the same interfaces on AT-SPI and UI Automation. Called by each
// such widget as it is made; the first call installs the one factory for the process.
void InstallAccessibility();

// What a screen reader last heard of a pane's text, so that new lines are told as text
// inserted at their place, not as the whole pane again. Only while a reader listens: the
// panes forget it otherwise, at the cost of one flag.
class TextAnnouncer final {
 public:
  void Forget();
  // Tells the reader how `now` differs from what it heard; the first call after Forget
  // only learns the text, which the reader reads for itself when it comes to the pane.
  void Say(QObject* pane, const QString& now);

 private:
  bool known_ = false;
  QString said_;
};

}  // namespace tamrin::widgets
