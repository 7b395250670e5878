#include <time.h>

#include "record/LocalClock.h"

namespace tamrin::record {

// Windows' calendar has no offset field: the offset is the local calendar read as UTC, less
// the moment itself.
std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds) {
  std::tm local{};
  localtime_s(&local, &second);
  std::tm asUtc = local;
  *utcOffsetSeconds = static_cast<long>(_mkgmtime(&asUtc) - second);
  return local;
}

}  // namespace tamrin::record
