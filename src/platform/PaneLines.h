#pragma once

#include <QStringList>
#include <cstddef>
#include <string_view>

#include "device/LineList.h"
#include "platform/DisplayText.h"
#include "platform/RefreshPacer.h"

namespace tamrin::platform {

// The byte-exact lines of a pane, and which of them changed since the screen last showed
// them. Every change is a few stores and marks the pane for the next refresh.
class PaneLines : protected Refreshable {
 public:
  std::size_t Count() const { return lines_.Count(); }
  std::string_view Line(std::size_t index) const { return lines_.Line(index); }
  std::string_view Last() const { return lines_.Last(); }
  std::size_t LastLength() const { return lines_.LastLength(); }
  const device::LineList& Lines() const { return lines_; }
  // The lines from this index on, as the screen shows them.
  QStringList DisplayLines(std::size_t from) const {
    QStringList shown;
    for (std::size_t i = from; i < Count(); ++i)
      shown << DisplayText(Line(i));
    return shown;
  }

  void AppendToLast(char byte) {
    lines_.AppendToLast(byte);
    Changed(lines_.Count() - 1);
  }
  void Append(std::string_view line) {
    lines_.Append(line);
    Changed(lines_.Count() - 1);
  }
  void Clear() {
    lines_.Clear();
    cleared_ = true;
    Changed(0);
  }

 protected:
  explicit PaneLines(RefreshPacer& pacer) : Refreshable(pacer) {}

  // Lines from this index on differ from the screen; after a clear, all of them.
  std::size_t FirstChanged() const { return firstChanged_; }
  bool WasCleared() const { return cleared_; }
  void Shown() {
    firstChanged_ = lines_.Count();
    cleared_ = false;
  }

 private:
  void Changed(std::size_t index) {
    if (index < firstChanged_) firstChanged_ = index;
    MarkDirty();
  }

  device::LineList lines_;
  std::size_t firstChanged_ = 0;
  bool cleared_ = false;
};

}  // namespace tamrin::platform
