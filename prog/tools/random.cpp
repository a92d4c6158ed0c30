#include "tools/random.hpp"

#include <ctime>

namespace morvane {

std::uint32_t random_seed = 0;

void Randomize() { random_seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))); }

Integer RandomInt(Integer r) {
  random_seed = random_seed * 134775813u + 1u;
  // The high 32 bits of the 64-bit product; below r for every r >= 1.
  return static_cast<Integer>((static_cast<std::uint64_t>(random_seed) * static_cast<std::uint32_t>(r)) >> 32);
}

}  // namespace morvane
