#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QVariant>
#include <vector>

namespace tamrin::test {

// An accessibility event the window sent, as Qt hands it to the platform's bridge.
struct Told {
  QAccessible::Event type;
  QObject* object;
  QVariant value;     // of a value change
  int position = -1;  // of inserted text
  QString text;       // inserted
};

// While it lives, the window's accessibility events are kept here instead of reaching the
// bridge: Qt's hook is a plain function, so they go to the one test that listens.
class HeardEvents {
 public:
  HeardEvents() {
    All().clear();
    previous_ = QAccessible::installUpdateHandler(&Keep);
  }
  HeardEvents(const HeardEvents&) = delete;
  HeardEvents& operator=(const HeardEvents&) = delete;
  ~HeardEvents() { QAccessible::installUpdateHandler(previous_); }

  static std::vector<Told>& All() {
    static std::vector<Told> heard;
    return heard;
  }
  static std::vector<Told> Of(const QObject* object, QAccessible::Event type) {
    std::vector<Told> found;
    for (const Told& told : All()) {
      if (told.object == object && told.type == type) found.push_back(told);
    }
    return found;
  }

 private:
  static void Keep(QAccessibleEvent* event) {
    Told told{event->type(), event->object(), {}, -1, {}};
    if (event->type() == QAccessible::ValueChanged)
      told.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    if (event->type() == QAccessible::TextInserted) {
      const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
      told.position = inserted->changePosition();
      told.text = inserted->textInserted();
    }
    All().push_back(told);
  }
  QAccessible::UpdateHandler previous_ = nullptr;
};

}  // namespace tamrin::test
