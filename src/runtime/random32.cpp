#include "runtime/random32.h"

#include <ctime>

namespace fifteen {

std::uint32_t UtcMillisecondsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    constexpr std::time_t SecondsPerDay = 86400;
    const auto seconds = static_cast<std::uint32_t>(now.tv_sec % SecondsPerDay);
    const auto millis = static_cast<std::uint32_t>(now.tv_nsec / 1000000);
    return seconds * 1000U + millis;
}

std::uint32_t Random32::Draw(std::uint32_t n) {
    // A linear congruential step; the draw takes the high bits of
    // state * n, which are the well-mixed ones of such a generator.
    state_ = state_ * 1664525U + 1013904223U;
    return static_cast<std::uint32_t>((std::uint64_t{state_} * n) >> 32);
}

} // namespace fifteen
