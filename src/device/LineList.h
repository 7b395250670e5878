#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamrin::device {

// What a list's view has not shown yet: the lines from `from` on, after removing everything
// first when `cleared`.
struct LineChange {
  std::size_t from = 0;
  bool cleared = false;

  friend bool operator==(const LineChange&, const LineChange&) = default;
};

// A pane's text as a list of byte-exact lines, and which of them changed since its view
// last looked. The count includes a last line that is still empty; how a display wraps or
// scrolls plays no part in it. Every change is a store or two: cheap for every byte.
class LineList {
 public:
  std::size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  std::string_view Line(std::size_t index) const { return lines_[index]; }
  // Preconditions for the last-line operations: at least one line.
  std::string_view Last() const { return lines_.back(); }
  std::size_t LastLength() const { return lines_.back().size(); }
  void AppendToLast(char byte) {
    lines_.back().push_back(byte);
    Touch(lines_.size() - 1);
  }

  void Append(std::string_view line) {
    lines_.emplace_back(line);
    Touch(lines_.size() - 1);
  }
  void Clear() {
    lines_.clear();
    Cleared();
  }
  // Only the last line stays (an empty one when there was none).
  void KeepOnlyLast() {
    std::string last = lines_.empty() ? std::string() : std::move(lines_.back());
    lines_.clear();
    lines_.push_back(std::move(last));
    Cleared();
  }
  // Every line anew, as when the operator's editing becomes the pane's text.
  void Assign(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    Cleared();
  }

  const std::vector<std::string>& Lines() const { return lines_; }

  bool Changed() const { return cleared_ || firstChanged_ < lines_.size(); }
  // What changed since the last call, and from now on nothing.
  LineChange TakeChange() {
    const LineChange change{std::min(firstChanged_, lines_.size()), cleared_};
    firstChanged_ = lines_.size();
    cleared_ = false;
    return change;
  }

 private:
  void Touch(std::size_t index) { firstChanged_ = std::min(firstChanged_, index); }
  void Cleared() {
    cleared_ = true;
    firstChanged_ = 0;
  }

  std::vector<std::string> lines_;
  std::size_t firstChanged_ = 0;
  bool cleared_ = false;
};

}  // namespace tamrin::device
