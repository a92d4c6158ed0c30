// The tools program's random generator: its exact sequence and the seed from the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tools/random.hpp"

namespace morvane::test {
namespace {

TEST(RandomGenerator, FollowsTheLinearCongruentialSequence) {
  random_seed = 0;
  std::vector<Integer> drawn;
  for (int i = 0; i < 6; ++i) drawn.push_back(RandomInt(4));
  EXPECT_EQ(drawn, (std::vector<Integer>{0, 0, 3, 0, 1, 2}));

  // Against the recurrence written out, for ranges up to the largest 32-bit one.
  const std::uint32_t seed = 20261212u;
  SCOPED_TRACE("seed " + std::to_string(seed));
  random_seed = seed;
  std::uint64_t state = seed;
  for (Integer r : {1, 2, 3, 7, 1000, 65536, 123456789, 2147483647}) {
    for (int i = 0; i < 50; ++i) {
      state = (state * 134775813u + 1u) % (std::uint64_t{1} << 32);
      const Integer got = RandomInt(r);
      EXPECT_EQ(static_cast<std::uint64_t>(got), state * static_cast<std::uint64_t>(r) / (std::uint64_t{1} << 32));
      EXPECT_GE(got, 0);
      EXPECT_LT(got, r);
    }
  }
  EXPECT_EQ(random_seed, static_cast<std::uint32_t>(state));
}

TEST(RandomGenerator, RangeTwoTakesTheTopBitAndRandomizeUsesTheClock) {
  random_seed = 12345;
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t next = random_seed * 134775813u + 1u;
    EXPECT_EQ(RandomInt(2), static_cast<Integer>(next >> 31));
  }
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  Randomize();
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_GE(random_seed, before);
  EXPECT_LE(random_seed, after);
}

}  // namespace
}  // namespace morvane::test
