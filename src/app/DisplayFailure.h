#pragma once

#include <string>

namespace tamrin::app {

// While it lives, a window system that Qt cannot open ends the console with
// "tamrin: cannot open the display NAME" and status 1, instead of Qt's abort and its advice
// to reinstall the program. Made around the application object's construction only: later
// fatal messages are Qt's own.
class DisplayFailure final {
 public:
  explicit DisplayFailure(std::string displayName);
  DisplayFailure(const DisplayFailure&) = delete;
  DisplayFailure& operator=(const DisplayFailure&) = delete;
  ~DisplayFailure();
};

}  // namespace tamrin::app
