// The covering-radius walk as a unit: leader spectra of textbook codes and of random codes
// (dependent and zero rows included) against a brute force over all q^n vectors, mode 3
// rejections, the covering-radius line and the bound prompt.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "field/u111p.hpp"
#include "programs/console_capture.hpp"
#include "programs/tool_records.hpp"
#include "tools/covering_radius.hpp"
#include "tools/random.hpp"
#include "weights/min_tup.hpp"

namespace morvane::test {
namespace {

// Basis, then the walk, with the console captured. Returns the walk and the console text.
CosetWalk Walk(const oracle::Code& code, Integer mode, Integer bound, std::uint32_t seed, std::string* console = nullptr) {
  oracle::Load(code, full_code);
  ExtractBasis(full_code, folded_code);
  random_seed = seed;
  ConsoleCapture capture("");
  const CosetWalk walk = WalkCosets(folded_code, mode, bound);
  if (console != nullptr) *console = capture.Output();
  return walk;
}

std::vector<std::int64_t> Leaders(Integer radius) {
  std::vector<std::int64_t> leaders;
  for (Integer w = 0; w <= radius; ++w) leaders.push_back(coset_leaders[w]);
  return leaders;
}

struct TextbookCase {
  const char* name;
  Integer radius;
  std::vector<std::int64_t> leaders;
};

class TextbookCoveringRadius : public ::testing::TestWithParam<TextbookCase> {};

TEST_P(TextbookCoveringRadius, GivesTheKnownRadiusAndLeaderSpectrum) {
  const TextbookCase& c = GetParam();
  const TextbookCode& t = TextbookCodeNamed(c.name);
  const CosetWalk walk = Walk(oracle::FromTextbook(t), 1, 0, 77);
  EXPECT_FALSE(walk.rejected);
  EXPECT_EQ(walk.radius, c.radius);
  EXPECT_EQ(walk.radius, t.covering_radius);
  EXPECT_EQ(Leaders(walk.radius), c.leaders);
  // The code is left in systematic form: the identity on the first k columns.
  for (Integer i = 1; i <= folded_code.k; ++i)
    for (Integer j = 1; j <= folded_code.k; ++j) EXPECT_EQ(folded_code.rows[i][j], i == j ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TextbookCoveringRadius,
    ::testing::Values(TextbookCase{"hamming_7_4_3", 1, {1, 7}}, TextbookCase{"ext_hamming_8_4_4", 2, {1, 8, 7}},
                      TextbookCase{"golay_24_12_8", 4, {1, 24, 276, 2024, 1771}},
                      TextbookCase{"golay_23_12_7", 3, {1, 23, 253, 1771}},
                      TextbookCase{"ternary_golay_12_6_6", 3, {1, 24, 264, 440}},
                      TextbookCase{"ternary_golay_11_6_5", 2, {1, 22, 220}},
                      TextbookCase{"hexacode_6_3_4", 2, {1, 18, 45}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoveringRadiusWalk, MatchesTheBruteForceOnRandomCodes) {
  const std::uint64_t seed = 0x5eed0c0de;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  struct Shape {
    int q, n_max;
  };
  for (const Shape shape : {Shape{2, 12}, Shape{3, 7}, Shape{4, 6}, Shape{5, 5}, Shape{7, 4}}) {
    for (int trial = 0; trial < 12; ++trial) {
      const int n = std::uniform_int_distribution<int>(1, shape.n_max)(rng);
      const int rows = std::uniform_int_distribution<int>(0, n + 1)(rng);
      oracle::Code code = oracle::RandomRows(rng, shape.q, rows, n);
      // Make some rows dependent: a zero row, or a sum of two earlier rows.
      if (rows >= 3 && trial % 3 == 0) {
        for (int t = 0; t < n; ++t) code.rows[2][t] = oracle::Add(shape.q, code.rows[0][t], code.rows[1][t]);
      }
      if (rows >= 2 && trial % 4 == 1) code.rows[1].assign(n, 0);
      SCOPED_TRACE("q " + std::to_string(shape.q) + "\n" + oracle::RecordText(code, "trial"));
      const auto expected = oracle::LeaderSpectrum(code);
      const CosetWalk walk = Walk(code, 1, 0, static_cast<std::uint32_t>(rng()));
      EXPECT_FALSE(walk.rejected);
      EXPECT_EQ(walk.radius, static_cast<Integer>(expected.size()) - 1);
      EXPECT_EQ(Leaders(static_cast<Integer>(expected.size()) - 1), expected);
    }
  }
}

TEST(CoveringRadiusWalk, TheSpectrumOfACosetHoldsAllItsWords) {
  // The ternary [4,2] code with rows 1011 and 0112: every coset holds 9 words.
  oracle::Code code{3, 4, {{1, 0, 1, 1}, {0, 1, 1, 2}}};
  const CosetWalk walk = Walk(code, 1, 0, 5);
  EXPECT_EQ(walk.radius, 1);
  EXPECT_EQ(Leaders(1), (std::vector<std::int64_t>{1, 8}));
  Array<Byte, 1, lib_nmax> y{};
  y[3] = 2;
  y[4] = 1;
  for (Integer w = 0; w <= 4; ++w) coset_counts[w] = 0;
  CosetSpectrum(folded_code, y);
  std::int64_t total = 0;
  for (Integer w = 0; w <= 4; ++w) total += coset_counts[w];
  EXPECT_EQ(total, 9);
}

TEST(CoveringRadiusWalk, EdgeCases) {
  std::string console;
  // k = n: one coset, no walk step, radius 0.
  CosetWalk walk = Walk({2, 3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1, 0, 9, &console);
  EXPECT_EQ(walk.radius, 0);
  EXPECT_EQ(Leaders(0), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(console, "");
  EXPECT_EQ(CoveringRadiusLine(0), "The covering radius is:0Spectrum of the liders is:         1<-0");

  // The repetition code of length 3: the first step prints the counter 0, then q per coset.
  walk = Walk({2, 3, {{1, 1, 1}}}, 1, 0, 9, &console);
  EXPECT_EQ(walk.radius, 1);
  EXPECT_EQ(console, "0\n2\n2\n2\n");
  EXPECT_EQ(CoveringRadiusLine(1),
            "The covering radius is:1Spectrum of the liders is:         1<-0         3<-1");

  // No nonzero row: the zero code; every vector is its own coset.
  walk = Walk({2, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}}}, 1, 0, 9);
  EXPECT_EQ(folded_code.k, 0);
  EXPECT_EQ(walk.radius, 4);
  EXPECT_EQ(Leaders(4), (std::vector<std::int64_t>{1, 4, 6, 4, 1}));
}

TEST(CoveringRadiusWalk, Mode3RejectsAtTheFirstHeavierCoset) {
  const oracle::Code hamming = oracle::FromTextbook(TextbookCodeNamed("hamming_7_4_3"));
  const oracle::Code golay = oracle::FromTextbook(TextbookCodeNamed("ternary_golay_12_6_6"));
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string console;
    EXPECT_FALSE(Walk(hamming, 3, 1, seed).rejected);
    EXPECT_EQ(Leaders(1), (std::vector<std::int64_t>{1, 7}));
    EXPECT_FALSE(Walk(golay, 3, 3, seed).rejected);
    EXPECT_TRUE(Walk(golay, 3, 2, seed, &console).rejected);
    EXPECT_EQ(console.find("ZZZ"), console.rfind("ZZZ"));  // one rejection line, at its end
    EXPECT_EQ(console.substr(console.size() - 4), "  3\n");
    EXPECT_TRUE(Walk(hamming, 3, 0, seed, &console).rejected);
    // At r = 0 the start coset rejects unless it is the code itself; then the first step does.
    const bool at_start = console.rfind("ZZZ0  1\n", 0) == 0;
    EXPECT_TRUE(at_start || console == "0\n2\nZZZ 1  1\n") << console;
  }
}

TEST(CoveringRadiusBound, ReadsOneIntegerAndFlagsANonNumericAnswer) {
  Integer bound = -1;
  {
    ConsoleCapture capture("\n  7 rest\nnext\n");
    EXPECT_TRUE(ReadCoveringBound(bound));
    EXPECT_EQ(bound, 7);
    EXPECT_EQ(capture.Output(), "Enter the covering radius :");
    EXPECT_EQ(capture.Rest(), "next\n");
  }
  {
    ConsoleCapture capture("seven\n3\n");
    EXPECT_FALSE(ReadCoveringBound(bound));
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(capture.Rest(), "3\n");
  }
  {
    ConsoleCapture capture("");
    EXPECT_THROW(ReadCoveringBound(bound), RunTimeFailure);
  }
}

}  // namespace
}  // namespace morvane::test
