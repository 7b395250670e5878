#include <cstdlib>
#include <ctime>

#include "TimeZone.h"

namespace tamrin::test {

void ScopedTimeZone::Set(const std::optional<std::string>& zone) {
  if (zone) {
    ::setenv("TZ", zone->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace tamrin::test
