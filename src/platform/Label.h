#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <string>
#include <string_view>

#include "platform/RefreshPacer.h"

namespace tamrin::platform {

// A caption drawn on its parent's surface, beneath the controls made after it. It sizes
// itself to its text, growing right and down from its top-left corner. The text is never
// markup: "&" underlines the next character and "&&" shows one "&", nothing more.
class Label final : public QWidget, private Refreshable {
 public:
  Label(QWidget* parent, RefreshPacer& pacer, QPoint topLeft, std::string_view caption,
        const QFont& font, const QColor& color);

  // Replaces the whole caption; the screen follows at the next refresh.
  void SetCaption(std::string_view caption);
  void SetCaption(std::string_view prefix, std::string_view value);
  const std::string& Caption() const { return caption_; }
  // What the operator sees, once refreshed.
  const QString& ShownText() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Refresh() override;

  std::string caption_;
  std::string shownCaption_;
  QString shown_;
  QColor color_;
  // The caption laid out once per change, drawn as it stands by every paint.
  QTextLayout layout_;
};

}  // namespace tamrin::platform
