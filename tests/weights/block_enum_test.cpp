// Block enumeration against the brute-force oracle (all q^k codewords): minimum distance and
// its count, the target modes, the tools program's weight tests, the byte and packed forms
// of q = 2 side by side, textbook codes, and the list limits.
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "weights/weights_fixture.hpp"

namespace morvane {
namespace {

using test::oracle::Code;
using test::oracle::Word;
namespace oracle = test::oracle;

// Adds nothing to test::WeightsTest; the non-parametrised tests below use it so they share that
// fixture's setup.
class BlockEnumTest : public test::WeightsTest {};

// Chooses the kernel under test: bytes calls the general routines, packed the Binary ones, which
// the tests only call when q = 2.
enum class Form { bytes, packed };

// Every enumeration below runs after this, so each test calls it again whenever the shared record
// has been reloaded.
void Prepare(const Code& code, genmat& g) {
  oracle::Load(code, g);
  PrepareInformationSets(g, g.block_count);
}

// Resets the shared list before the search so no rows from an earlier call remain; each row is
// n*(q - 1) entries wide, e.g. 7 for the Hamming code and 8 for the ternary code of length 4.
void Minimum(Form form, genmat& g, Integer& d, Integer& count) {
  incidence_matrix.count = 0;
  incidence_matrix.width = g.n * (g.q - 1);
  if (form == Form::packed)
    MinimumDistanceBinary(g, d, count, incidence_matrix);
  else
    MinimumDistance(g, d, count, incidence_matrix);
}

void ToTarget(Form form, genmat& g, Integer& cur, Integer& count, Integer mode) {
  if (form == Form::packed)
    EnumerateToTargetBinary(g, cur, count, incidence_matrix, mode);
  else
    EnumerateToTarget(g, cur, count, incidence_matrix, mode);
}

// The list-form rows of every codeword of weight w (each nonzero multiple its own row).
std::multiset<Word> OracleWordsOfWeight(const std::vector<Word>& all, int q, int w) {
  // A multiset, because the order of the kernel's rows is not compared here while repeated rows
  // must still be counted.
  std::multiset<Word> rows;
  for (const Word& x : all)
    if (oracle::Weight(x) == w) rows.insert(oracle::ListForm(q, x));
  return rows;
}
std::multiset<Word> OracleWordsOfWeight(const Code& code, int w) {
  return OracleWordsOfWeight(oracle::AllCodewords(code), code.q, w);
}

// Takes rows 1 to count, since the list is indexed from 1.
std::multiset<Word> ListedRows(const genmatl& list) {
  return oracle::AsMultiset(oracle::ListRows(list, 1, list.count, list.width));
}

// Every check of this file on one code, in one form.
void CheckAgainstOracle(const Code& code, Form form) {
  // The same work record serves every call, so each check starts by reloading the code into it.
  genmat& g = test::WorkCode();
  const auto A = oracle::Distribution(code);
  const auto [d_oracle, count_oracle] = oracle::MinimumDistance(code);
  const auto all = oracle::AllCodewords(code);
  const int n = code.n;

  // Minimum distance with and without the stored words.
  Prepare(code, g);
  g.code_ok = 1;
  g.store_words = 1;
  Integer d = -1, count = -1;
  Minimum(form, g, d, count);
  // ASSERT rather than EXPECT: the list checks that follow mean nothing if d or its count is
  // already wrong.
  ASSERT_EQ(d, d_oracle);
  ASSERT_EQ(count, count_oracle);
  EXPECT_EQ(incidence_matrix.count, count_oracle);
  EXPECT_EQ(ListedRows(incidence_matrix), OracleWordsOfWeight(all, code.q, d_oracle));
  // Same search without storing: Minimum has just reset the list, so it must stay empty while d
  // and the count stay the same.
  g.store_words = 0;
  Minimum(form, g, d, count);
  EXPECT_EQ(d, d_oracle);
  EXPECT_EQ(count, count_oracle);
  EXPECT_EQ(incidence_matrix.count, 0);

  for (int w = 1; w <= n; ++w) {
    SCOPED_TRACE("target weight " + std::to_string(w));
    // Mode 4: the number of codewords of weight w.
    g.code_ok = 1;
    g.store_words = 0;
    Integer cur = w;
    ToTarget(form, g, cur, count, kModeCount);
    EXPECT_EQ(count, A[w]);
    EXPECT_EQ(cur, w);
    // Mode 2: the words of weight w appended to the list.
    g.store_words = 1;
    // Needed because ToTarget does not clear the list that the previous mode may have filled.
    incidence_matrix.count = 0;
    incidence_matrix.width = n * (code.q - 1);
    ToTarget(form, g, cur, count, kModeRecord);
    EXPECT_EQ(count, A[w]);
    EXPECT_EQ(ListedRows(incidence_matrix), OracleWordsOfWeight(all, code.q, w));
    // Mode 3: no word lighter than w.
    g.store_words = 0;
    g.code_ok = 1;
    // code_ok stays 1 exactly when w <= d, since then no codeword is lighter than w; for the
    // Hamming code with d = 3, w = 3 keeps 1 and w = 4 gives 0.
    ToTarget(form, g, cur, count, kModeNoLighter);
    EXPECT_EQ(g.code_ok, w <= d_oracle ? 1 : 0);
    // Mode 6: A_1..A_w added to the distribution.
    g.code_ok = 1;
    for (int t = 0; t <= n; ++t) weight_distribution[t] = 0;
    ToTarget(form, g, cur, count, kModeDistribution);
    for (int t = 1; t <= n; ++t) EXPECT_EQ(weight_distribution[t], t <= w ? A[t] : 0) << "A_" << t;
  }
}

struct Shape {
  int q, k, n;
  oracle::Shape shape;
};

class BlockEnumRandom : public test::WeightsTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(BlockEnumRandom, MatchesBruteForce) {
  const Shape s = GetParam();
  // The seed follows from the parameters, so a failure can be rerun alone; for q = 3, k = 3, n =
  // 11 it is 3000 + 111 + 11 = 3122 plus the shape's value.
  const unsigned seed = 1000u * s.q + 37u * s.k + s.n + static_cast<unsigned>(s.shape);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Code code = oracle::RandomCode(rng, s.q, s.k, s.n, s.shape);
    CheckAgainstOracle(code, Form::bytes);
    // The packed form only exists for q = 2, so it is checked on the same three codes just there.
    if (s.q == 2) CheckAgainstOracle(code, Form::packed);
  }
}

// Few rows against many columns and the other way round, k = 1, k = n, zero and repeated
// columns, rows across a 16-bit word edge.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BlockEnumRandom,
    ::testing::Values(Shape{2, 1, 9, oracle::Shape::plain}, Shape{2, 4, 4, oracle::Shape::plain},
                      Shape{2, 3, 17, oracle::Shape::zero_columns},
                      Shape{2, 8, 20, oracle::Shape::repeated_columns},
                      Shape{2, 12, 33, oracle::Shape::plain}, Shape{2, 10, 14, oracle::Shape::plain},
                      Shape{3, 1, 7, oracle::Shape::repeated_columns}, Shape{3, 3, 11, oracle::Shape::plain},
                      Shape{3, 6, 9, oracle::Shape::zero_columns}, Shape{3, 5, 5, oracle::Shape::plain},
                      Shape{4, 2, 10, oracle::Shape::repeated_columns}, Shape{4, 4, 9, oracle::Shape::plain},
                      Shape{4, 3, 8, oracle::Shape::zero_columns}, Shape{5, 1, 6, oracle::Shape::plain},
                      Shape{5, 3, 8, oracle::Shape::repeated_columns}, Shape{5, 4, 7, oracle::Shape::zero_columns},
                      Shape{7, 2, 9, oracle::Shape::plain}, Shape{7, 3, 6, oracle::Shape::repeated_columns},
                      Shape{7, 1, 3, oracle::Shape::zero_columns}),
    [](const ::testing::TestParamInfo<Shape>& info) {
      // Builds names such as q2_k1_n9_s followed by the shape's number.
      return "q" + std::to_string(info.param.q) + "_k" + std::to_string(info.param.k) + "_n" +
             std::to_string(info.param.n) + "_s" + std::to_string(static_cast<int>(info.param.shape));
    });

// Identity in the first four columns; the tests below expect seven codewords of weight 3.
Code Hamming() {
  return Code{2, 7, {{1, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 1, 0, 1}, {0, 0, 1, 0, 0, 1, 1},
                     {0, 0, 0, 1, 1, 1, 1}}};
}

TEST_F(BlockEnumTest, HammingCodeEndsInTheSecondPass) {
  for (Form form : {Form::bytes, Form::packed}) {
    genmat& g = test::WorkCode();
    Prepare(Hamming(), g);
    // The test name ties these bounds to d = 3: after one pass the bound 2 is still below 3, while
    // after two passes the bound 4 exceeds it.
    EXPECT_EQ(BlockLowerBound(1), 2);
    EXPECT_EQ(BlockLowerBound(2), 4);
    g.store_words = 1;
    // The pass with w = 1 finds no word of weight at most 2.
    Integer count = 0, cur = BlockLowerBound(1);
    incidence_matrix.count = 0;
    for (Integer j = 1; j <= block_ranks.useful_blocks; ++j) {
      if (form == Form::packed)
        EnumerateBlockBinary(g, 4, 7, 1, j, info_blocks[j], packed_blocks[j], count, cur, 2,
                             incidence_matrix, kModeMinimum);
      else
        EnumerateBlock(g, 4, 7, 1, j, info_blocks[j], count, cur, 2, incidence_matrix, kModeMinimum);
    }
    // No codeword of weight 1 or 2 exists, so nothing may be counted in this pass.
    EXPECT_EQ(count, 0);
    Integer d = 0;
    // The full search then resets the list and must still find all seven weight-3 words.
    Minimum(form, g, d, count);
    EXPECT_EQ(d, 3);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(ListedRows(incidence_matrix), OracleWordsOfWeight(Hamming(), 3));
  }
}

// On q = 2 the byte and packed forms enumerate the same combinations in the same order: the
// same rows in the same order, the same counts and the same statistics counters.
TEST_F(BlockEnumTest, ByteAndPackedFormsAreIdentical) {
  const unsigned seed = 6502;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  genmat& g = test::WorkCode();
  for (int trial = 0; trial < 12; ++trial) {
    // k cycles from 2 to 10 while n grows with the trial: trial 0 gives k = 2, n = 7, trial 11
    // gives k = 4, n = 42.
    const int k = 2 + trial % 9, n = k + 5 + 3 * trial;
    const Code code = oracle::RandomCode(rng, 2, k, n, static_cast<oracle::Shape>(trial % 3));
    std::vector<Word> rows[2];
    Integer results[2][4];
    for (int f = 0; f < 2; ++f) {
      const Form form = f == 0 ? Form::bytes : Form::packed;
      Prepare(code, g);
      g.store_words = 1;
      // The statistics counters are cleared per form so the two runs report comparable values.
      gl_k_count = 0;
      gl_lk_count = 0;
      Integer d = 0, count = 0;
      Minimum(form, g, d, count);
      // With cur = d + 1 the words of the next weight are appended after the minimum-weight rows,
      // so both weights are compared; their counts are summed into results[f][1].
      Integer cur = d + 1, more = 0;
      ToTarget(form, g, cur, more, kModeRecord);
      rows[f] = oracle::ListRows(incidence_matrix, 1, incidence_matrix.count, n);
      results[f][0] = d;
      results[f][1] = count + more;
      results[f][2] = gl_k_count;
      results[f][3] = gl_lk_count;
    }
    // A plain vector comparison, so here the order of the rows must match as well.
    EXPECT_EQ(rows[0], rows[1]) << "trial " << trial;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[0][i], results[1][i]) << "trial " << trial << " value " << i;
  }
}

TEST_F(BlockEnumTest, TernaryScalarClassesCountTwice) {
  genmat& g = test::WorkCode();
  // Every nonzero codeword a*r1 + b*r2 = (a, b, a+b, a+2b) has weight 3, e.g. (1,1,2,0) and
  // (1,2,0,2), so all 8 count, each of the 4 scalar classes twice.
  const Code code{3, 4, {{1, 0, 1, 1}, {0, 1, 1, 2}}};
  Prepare(code, g);
  g.store_words = 1;
  Integer d = 0, count = 0;
  Minimum(Form::bytes, g, d, count);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(incidence_matrix.count, 8);
}

TEST_F(BlockEnumTest, LighterWordEmptiesTheList) {
  // The first row has weight 5; the word of weight 2 found later drops it from the list.
  genmat& g = test::WorkCode();
  // r1 + r3 = 100001 and r1 + r2 + r3 = 011000 both have weight 2, so d = 2 with two words, and
  // the list must end with just those two.
  const Code code{2, 6, {{1, 1, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 1}, {0, 1, 1, 1, 1, 1}}};
  Prepare(code, g);
  g.store_words = 1;
  Integer d = 0, count = 0;
  Minimum(Form::bytes, g, d, count);
  const auto [d_oracle, count_oracle] = oracle::MinimumDistance(code);
  EXPECT_EQ(d, d_oracle);
  EXPECT_EQ(incidence_matrix.count, count_oracle);
  EXPECT_EQ(ListedRows(incidence_matrix), OracleWordsOfWeight(code, d_oracle));
}

struct Textbook {
  const char* name;
  int weight;          // a weight of the code
  std::int64_t count;  // its number of codewords
};

class BlockEnumTextbook : public test::WeightsTest, public ::testing::WithParamInterface<Textbook> {};

TEST_P(BlockEnumTextbook, KnownCounts) {
  const auto& t = test::TextbookCodeNamed(GetParam().name);
  const Code code = oracle::FromTextbook(t);
  genmat& g = test::WorkCode();
  for (Form form : {Form::bytes, Form::packed}) {
    // Non-binary codes get only the byte form.
    if (form == Form::packed && code.q != 2) continue;
    Prepare(code, g);
    g.store_words = 0;
    g.code_ok = 1;
    Integer d = 0, count = 0;
    Minimum(form, g, d, count);
    EXPECT_EQ(d, t.d);
    EXPECT_EQ(count, t.weights[1].second);
    Integer cur = GetParam().weight;
    ToTarget(form, g, cur, count, kModeCount);
    EXPECT_EQ(count, GetParam().count);
    // Mode 6 up to n: the whole distribution.
    for (int w = 0; w <= code.n; ++w) weight_distribution[w] = 0;
    // A target of n covers every weight, so mode 6 yields the whole distribution.
    cur = code.n;
    g.code_ok = 1;
    ToTarget(form, g, cur, count, kModeDistribution);
    for (const auto& [w, a] : t.weights) {
      // Weight 0 is skipped because the mode fills weights from 1 upwards only.
      if (w > 0) {
        EXPECT_EQ(weight_distribution[w], a) << "A_" << w;
      }
    }
  }
}

// Each entry adds a weight beside d with its count, e.g. 759 words of weight 8 in the extended
// Golay code.
INSTANTIATE_TEST_SUITE_P(Codes, BlockEnumTextbook,
                         ::testing::Values(Textbook{"hamming_7_4_3", 4, 7}, Textbook{"golay_24_12_8", 8, 759},
                                           Textbook{"golay_23_12_7", 11, 1288},
                                           Textbook{"ternary_golay_12_6_6", 6, 264},
                                           Textbook{"ternary_hamming_13_10_3", 3, 104},
                                           Textbook{"hexacode_6_3_4", 6, 18},
                                           Textbook{"gf5_conic_6_3_4", 4, 60},
                                           Textbook{"gf7_rs_6_3_4", 5, 108}),
                         [](const ::testing::TestParamInfo<Textbook>& info) { return std::string(info.param.name); });

#if MORVANE_PROGRAM_TOOLS
TEST_F(BlockEnumTest, TestCodeOnTheHammingCode) {
  genmat& g = test::WorkCode();
  struct Case {
    Integer w, A, mode, kind, ok;
  };
  // Fields are weight, expected count, mode, kind and expected code_ok: mode 3 passes for w = 1
  // and w = 3 but fails for 4 and 5 since d = 3, and mode 4 accepts 7 weight-3 words but not 6.
  for (const Case c : {Case{3, 0, 3, 1, 1}, Case{4, 0, 3, 1, 0}, Case{3, 7, 4, 4, 1}, Case{3, 6, 4, 4, 0},
                       Case{5, 0, 3, 1, 0}, Case{1, 0, 3, 1, 1}}) {
    // TestCode changes the record, so each case reloads it.
    oracle::Load(Hamming(), g);
    TestCode(g, c.w, c.A, c.mode, c.kind);
    EXPECT_EQ(g.code_ok, c.ok) << "w " << c.w << " A " << c.A << " mode " << c.mode;
    // After each call min_weight holds the weight that was passed and store_words is 0.
    EXPECT_EQ(g.min_weight, c.w);
    EXPECT_EQ(g.store_words, 0);
  }
  oracle::Load(Hamming(), g);
  TestCode(g, 3, 0, 4, 4);
  EXPECT_EQ(g.found_count, 7);
  // Filling with 99 shows that mode 6 overwrites every entry, A_0 and weights above w included.
  for (int w = 0; w <= 7; ++w) weight_distribution[w] = 99;
  oracle::Load(Hamming(), g);
  TestCode(g, 4, 0, 6, 6);
  // A_0 = 1 and A_3 = A_4 = 7; above w = 4 everything is 0, A_7 included.
  const Integer expected[] = {1, 0, 0, 7, 7, 0, 0, 0};
  for (int w = 0; w <= 7; ++w) EXPECT_EQ(weight_distribution[w], expected[w]) << "A_" << w;
}

TEST_F(BlockEnumTest, TestCodeAgainstBruteForce) {
  const unsigned seed = 5150;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  genmat& g = test::WorkCode();
  for (int q : {2, 3, 4, 5, 7}) {
    for (int trial = 0; trial < 4; ++trial) {
      // k runs from 1 to 4 and n = k + 3 + 2*trial, e.g. k = 4, n = 13 in the last trial.
      const int k = 1 + trial, n = k + 3 + 2 * trial;
      const Code code = oracle::RandomCode(rng, q, k, n, static_cast<oracle::Shape>(trial % 3));
      const auto A = oracle::Distribution(code);
      const int d = oracle::MinimumDistance(code).first;
      for (int w = 1; w <= n; ++w) {
        oracle::Load(code, g);
        TestCode(g, w, 0, 3, 1);
        EXPECT_EQ(g.code_ok, w <= d ? 1 : 0) << "q " << q << " w " << w;
        oracle::Load(code, g);
        TestCode(g, w, static_cast<Integer>(A[w]), 4, 4);
        EXPECT_EQ(g.code_ok, 1) << "q " << q << " w " << w;
        EXPECT_EQ(g.found_count, A[w]);
        oracle::Load(code, g);
        // A claimed count one above the true A_w must fail.
        TestCode(g, w, static_cast<Integer>(A[w]) + 1, 4, 4);
        EXPECT_EQ(g.code_ok, 0);
        for (int t = 0; t <= n; ++t) weight_distribution[t] = 0;
        oracle::Load(code, g);
        TestCode(g, w, 0, 6, 6);
        EXPECT_EQ(weight_distribution[0], 1);
        for (int t = 1; t <= n; ++t) EXPECT_EQ(weight_distribution[t], t <= w ? A[t] : 0);
      }
    }
  }
}

// Fills the list to three rows below its capacity, then records the seven weight-3 words of
// the Hamming code, with the console redirected: output to out_path, two empty input lines.
void OverfillList(const std::filesystem::path& out_path) {
  std::ofstream out(out_path);
  std::cout.rdbuf(out.rdbuf());
  // The two empty lines answer the program's two waits.
  std::istringstream in("\n\n");
  std::cin.rdbuf(in.rdbuf());
  genmat& g = test::WorkCode();
  Prepare(Hamming(), g);
  g.store_words = 1;
  // Leaves room for three of the seven weight-3 rows, so the list fills while they are being
  // recorded.
  incidence_matrix.count = vector_list_capacity - 3;
  Integer cur = 3;
  Integer count = 0;
  EnumerateToTarget(g, cur, count, incidence_matrix, kModeRecord);
}

// The tools program stops at the 50000th row: message, two waits, exit status 1.
TEST_F(BlockEnumTest, FullListEndsTheToolsProgramWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps this test's directory
  test::TempDir dir;
  const auto out_path = dir / "out.txt";
  EXPECT_EXIT(OverfillList(out_path), ::testing::ExitedWithCode(1), "");
  // The file holds only the message, so no other output precedes the exit.
  EXPECT_EQ(test::ReadFile(out_path), "too many vectors\n");
}
#else
TEST_F(BlockEnumTest, FullListIsRefused) {
  for (Form form : {Form::bytes, Form::packed}) {
    genmat& g = test::WorkCode();
    Prepare(Hamming(), g);
    g.store_words = 1;
    incidence_matrix.count = vector_list_capacity - 3;
    Integer cur = 3, count = 0;
    EXPECT_THROW(ToTarget(form, g, cur, count, kModeRecord), RunTimeFailure);
    // Three rows were added before the refusal, so the list stands exactly at capacity.
    EXPECT_EQ(incidence_matrix.count, vector_list_capacity);
  }
}
#endif

TEST_F(BlockEnumTest, ListWiderThanTheRowIsRefused) {
  genmat& g = test::WorkCode();
  // With q = 7 a row is 6n entries wide, and 6*(lib_nmax/6 + 1) always exceeds lib_nmax.
  const int n = lib_nmax / 6 + 1;
  Code code{7, n, {Word(n, 1)}};
  oracle::Load(code, g);
  // Refused both by this routine on the bare loaded code and by MinimumDistance after Prepare.
  EXPECT_THROW(CollectSpanningMinWeightWords(g, incidence_matrix), RunTimeFailure);
  Prepare(code, g);
  g.store_words = 1;
  Integer d = 0, count = 0;
  EXPECT_THROW(MinimumDistance(g, d, count, incidence_matrix), RunTimeFailure);
}

TEST_F(BlockEnumTest, ZeroDimensionalCodeEndsAtOnce) {
  genmat& g = test::WorkCode();
  // A code of dimension 0 holds only the zero word, so d and count are both reported as 0 and the
  // target count is 0 too.
  g.k = 0;
  g.n = 6;
  g.q = 3;
  g.store_words = 1;
  g.code_ok = 1;
  PrepareInformationSets(g, g.block_count);
  Integer d = -1, count = -1;
  MinimumDistance(g, d, count, incidence_matrix);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(count, 0);
  Integer cur = 3;
  EnumerateToTarget(g, cur, count, incidence_matrix, kModeCount);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace morvane
