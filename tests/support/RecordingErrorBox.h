#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "widgets/ErrorBox.h"

namespace tamrin::test {

// Keeps what the error box would have shown, instead of blocking on a modal dialog.
class RecordingErrorBox final : public widgets::ErrorBox {
 public:
  void Show(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

}  // namespace tamrin::test
