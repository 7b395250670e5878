#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tamrin::test {

// The process's time zone set by TZ for a while, and the previous one back afterwards.
// Windows' C library reads only the short form ("CET-1CEST", with the US rules for summer
// time); the C library on Linux reads full POSIX rules too.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    Set(zone);
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() { Set(before_); }

 private:
  // TZ and the C library's zone; none: TZ unset. In TimeZone_posix.cpp and TimeZone_win.cpp.
  static void Set(const std::optional<std::string>& zone);

  std::optional<std::string> before_;
};

}  // namespace tamrin::test
