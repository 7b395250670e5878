#include <cstdlib>
#include <ctime>

#include "TimeZone.h"

namespace tamrin::test {

void ScopedTimeZone::Set(const std::optional<std::string>& zone) {
  _putenv_s("TZ", zone ? zone->c_str() : "");
  _tzset();
}

}  // namespace tamrin::test
