#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tamrin::device {

// A pane's text as a list of byte-exact lines. The count includes a last line that is still
// empty; how a display wraps or scrolls plays no part in it.
class LineList {
 public:
  std::size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  std::string_view Line(std::size_t index) const { return lines_[index]; }
  // Preconditions for the last-line operations: at least one line.
  std::string_view Last() const { return lines_.back(); }
  std::size_t LastLength() const { return lines_.back().size(); }
  void AppendToLast(char byte) { lines_.back().push_back(byte); }

  void Append(std::string_view line) { lines_.emplace_back(line); }
  void Clear() { lines_.clear(); }

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tamrin::device
