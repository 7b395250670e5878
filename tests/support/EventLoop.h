#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tamrin::test {

// Runs the event loop until the condition holds. The limit only bounds a failing test; a
// passing one returns as soon as the condition holds, however busy the machine is.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs the event loop until the counted value has stayed the same for `quiet` (a chip that
// took the stop command); false if that did not happen within the limit.
bool PumpUntilUnchangedFor(const std::function<std::uint64_t()>& count,
                           std::chrono::milliseconds quiet,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs the event loop for a while, for tests that show that something does not happen.
void PumpFor(std::chrono::milliseconds duration);

}  // namespace tamrin::test
