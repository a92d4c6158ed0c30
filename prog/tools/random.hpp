// The tools program's random generator: a 32-bit linear congruential generator seeded from
// the clock in whole seconds, so that two runs started in the same second draw the same numbers.
#pragma once

#include <cstdint>

#include "field/runtime.hpp"

namespace morvane {

// State of the generator, global to the process.
extern std::uint32_t random_seed;

// seed := the current time in whole seconds since 1970-01-01 00:00 UTC, modulo 2^32.
void Randomize();
// seed := seed * 134775813 + 1 (mod 2^32); returns floor(seed * r / 2^32), in 0..r-1.
// r must be at least 1.
Integer RandomInt(Integer r);

}  // namespace morvane
