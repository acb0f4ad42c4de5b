// The game's one pseudo-random generator: a single 32-bit state, re-seeded
// from the UTC time of day at every deal.
#pragma once

#include <cstdint>

namespace fifteen {

// Milliseconds since midnight UTC: 0 to 86,399,999.
std::uint32_t UtcMillisecondsOfDay();

class Random32 {
  public:
    using Clock = std::uint32_t (*)();

    explicit Random32(Clock clock = &UtcMillisecondsOfDay) : clock_(clock) {}

    // Sets the state to the clock's time of day.
    void Randomize() { state_ = clock_(); }
    void Seed(std::uint32_t state) { state_ = state; }
    std::uint32_t State() const { return state_; }

    // Advances the state once and yields 0 to n - 1, n >= 1; every value
    // can come out, with near-equal frequency.
    std::uint32_t Draw(std::uint32_t n);

  private:
    Clock clock_;
    std::uint32_t state_ = 0;
};

} // namespace fifteen
