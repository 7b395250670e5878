#include "record/LocalClock.h"

namespace tamrin::record {

std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds) {
  std::tm local{};
  localtime_r(&second, &local);
  *utcOffsetSeconds = local.tm_gmtoff;
  return local;
}

}  // namespace tamrin::record
