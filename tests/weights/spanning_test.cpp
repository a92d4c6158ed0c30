// Spanning smallest-weight codewords by the block enumeration and by full enumeration,
// against the brute-force oracle: the same rows as sets, the full enumeration sorted by
// weight, the coordinate rows and column colours; the binary spectrum; the list limits.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <iostream>
#include <random>
#include <sstream>

#include "weights/weights_fixture.hpp"

namespace morvane {
namespace {

using test::oracle::Code;
using test::oracle::Word;
namespace oracle = test::oracle;

class SpanningTest : public test::WeightsTest {};

// Columns of the incidence structure: the list form's n(q - 1), and for q >= 4 an auxiliary
// column per list column, over GF(4) two more.
int StructureWidth(const Code& code) {
  const int listed = code.n * (code.q - 1);
  return code.q >= 4 ? 2 * listed + (code.q == 4 ? 2 : 0) : listed;
}

// The least element of multiplicative order q - 1.
int Primitive(int q) {
  for (int g = 2; g < q; ++g) {
    int order = 1;
    for (int x = g; x != 1; x = oracle::Mul(q, x, g)) ++order;
    if (order == q - 1) return g;
  }
  return 1;
}

// The rows that follow the words for q > 2, in their order: one row per coordinate covering
// its q - 1 columns, then for q >= 4 the scalar cycles: a row {(t, c), a(t, c)} for every
// column (t, c), then a row {a(t, c), (t, g c)} for every one (g primitive), the first ones
// over GF(4) with column T, the second ones with column H.
std::vector<Word> TailRows(const Code& code) {
  const int width = StructureWidth(code), listed = code.n * (code.q - 1), q = code.q;
  std::vector<Word> rows;
  if (code.q != 2) {
    for (int t = 0; t < code.n; ++t) {
      Word row(width, 0);
      for (int c = 0; c < code.q - 1; ++c) row[t * (code.q - 1) + c] = 1;
      rows.push_back(row);
    }
  }
  if (q >= 4) {
    for (int second = 0; second < 2; ++second)
      for (int t = 0; t < code.n; ++t)
        for (int c = 1; c < q; ++c) {
          Word row(width, 0);
          const int column = t * (q - 1) + c - 1;
          row[listed + column] = 1;
          row[second ? t * (q - 1) + oracle::Mul(q, Primitive(q), c) - 1 : column] = 1;
          if (q == 4) row[2 * listed + second] = 1;
          rows.push_back(row);
        }
  }
  return rows;
}

// The word x as a row of the incidence structure.
Word IncidenceRow(const Code& code, const Word& x) {
  Word row = oracle::Incidence(oracle::ListForm(code.q, x));
  row.resize(StructureWidth(code), 0);
  return row;
}

// The incidence rows the oracle expects: the spanning words in incidence list form, then the
// tail rows.
std::multiset<Word> ExpectedRows(const Code& code) {
  std::multiset<Word> rows;
  for (const Word& x : oracle::SpanningWords(code)) rows.insert(IncidenceRow(code, x));
  for (const Word& row : TailRows(code)) rows.insert(row);
  return rows;
}

// Loads code with colours 1..n (times 3) in row 0.
void LoadWithColours(const Code& code, genmat& g) {
  oracle::Load(code, g);
  for (int t = 1; t <= code.n; ++t) g.rows[0][t] = static_cast<Byte>(3 * t % 251);
}

void CheckColours(const Code& code, const genmatl& list) {
  for (int t = 1; t <= code.n; ++t)
    for (int c = 1; c <= code.q - 1; ++c)
      ASSERT_EQ(list.rows[0][(t - 1) * (code.q - 1) + c], 3 * t % 251);
}

void CheckBothRoutes(const Code& code) {
  genmat& g = test::WorkCode();
  const auto expected = ExpectedRows(code);
  const int width = StructureWidth(code);

  LoadWithColours(code, g);
  CollectSpanningMinWeightWords(g, incidence_matrix);
  EXPECT_EQ(incidence_matrix.width, width);
  const auto selective = oracle::ListRows(incidence_matrix, 1, incidence_matrix.count, width);
  EXPECT_EQ(oracle::AsMultiset(selective), expected);
  CheckColours(code, incidence_matrix);

  LoadWithColours(code, g);
  CollectSpanningWordsExhaustive(g, incidence_matrix);
  EXPECT_EQ(incidence_matrix.width, width);
  const auto exhaustive = oracle::ListRows(incidence_matrix, 1, incidence_matrix.count, width);
  EXPECT_EQ(oracle::AsMultiset(exhaustive), expected);
  CheckColours(code, incidence_matrix);
  // Word rows sorted by weight (an incidence row has one 1 per nonzero coordinate), then the
  // coordinate rows and the scalar cycles.
  const int cycles = code.q >= 4 ? 2 * code.n * (code.q - 1) : 0;
  const int words = static_cast<int>(exhaustive.size()) - (code.q == 2 ? 0 : code.n) - cycles;
  for (int i = 1; i < words; ++i)
    EXPECT_LE(oracle::Weight(exhaustive[i - 1]), oracle::Weight(exhaustive[i])) << "row " << i + 1;
  // The full distribution is left behind.
  const auto A = oracle::Distribution(code);
  for (int w = 0; w <= code.n; ++w) EXPECT_EQ(weight_distribution[w], A[w]) << "A_" << w;
}

TEST_F(SpanningTest, RandomCodesOfEveryField) {
  const unsigned seed = 8086;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  struct Size {
    int q, k, n;
  };
  for (const Size s : {Size{2, 1, 6}, Size{2, 5, 9}, Size{2, 9, 21}, Size{2, 6, 6}, Size{3, 1, 5},
                       Size{3, 4, 8}, Size{3, 6, 10}, Size{4, 3, 7}, Size{4, 4, 6}, Size{5, 2, 7},
                       Size{5, 3, 6}, Size{7, 2, 6}, Size{7, 3, 5}}) {
    for (int shape = 0; shape < 3; ++shape) {
      SCOPED_TRACE("q " + std::to_string(s.q) + " k " + std::to_string(s.k) + " n " +
                   std::to_string(s.n) + " shape " + std::to_string(shape));
      CheckBothRoutes(oracle::RandomCode(rng, s.q, s.k, s.n, static_cast<oracle::Shape>(shape)));
    }
  }
}

TEST_F(SpanningTest, TextbookCodes) {
  for (const char* name : {"hamming_7_4_3", "golay_24_12_8", "ternary_golay_12_6_6", "hexacode_6_3_4",
                           "gf5_conic_6_3_4", "gf7_rs_6_3_4", "simplex_15_4_8"}) {
    SCOPED_TRACE(name);
    CheckBothRoutes(oracle::FromTextbook(test::TextbookCodeNamed(name)));
  }
  // The 759 octads span the Golay code; the 264 words of weight 6 the ternary Golay code.
  genmat& g = test::WorkCode();
  oracle::Load(oracle::FromTextbook(test::TextbookCodeNamed("golay_24_12_8")), g);
  CollectSpanningMinWeightWords(g, incidence_matrix);
  EXPECT_EQ(incidence_matrix.count, 759);
  oracle::Load(oracle::FromTextbook(test::TextbookCodeNamed("ternary_golay_12_6_6")), g);
  CollectSpanningWordsExhaustive(g, incidence_matrix);
  EXPECT_EQ(incidence_matrix.count, 264 + 12);
}

// The nonzero codewords once per scalar class in the order of the full enumeration: the rows
// combined in ascending order, the first with coefficient 1 and every later one with
// 1..q-1, each combination followed by its extensions.
void EnumerationOrder(const Code& code, const Word& partial, int start, bool first, std::vector<Word>& out) {
  for (int r = start; r < code.k(); ++r)
    for (int s = 1; s <= (first ? 1 : code.q - 1); ++s) {
      Word v(code.n);
      for (int t = 0; t < code.n; ++t) v[t] = oracle::Add(code.q, partial[t], oracle::Mul(code.q, s, code.rows[r][t]));
      if (oracle::Weight(v) != 0) out.push_back(v);
      EnumerationOrder(code, v, r + 1, false, out);
    }
}

// The structure the full enumeration must hand on, row by row: the words sorted by weight
// (stable, so in enumeration order within a weight) up to the first weight at which they
// span, each followed by its multiples 2x, ..., (q-1)x, then the tail rows. ends[w] receives
// the last row of weight w's words with their multiples among all words (0 for an empty
// weight); *weights the number of distinct weights kept.
std::vector<Word> ReferenceStructure(const Code& code, std::vector<int>& ends, int* weights) {
  std::vector<Word> words;
  EnumerationOrder(code, Word(code.n, 0), 0, true, words);
  std::stable_sort(words.begin(), words.end(),
                   [](const Word& a, const Word& b) { return oracle::Weight(a) < oracle::Weight(b); });
  ends.assign(code.n + 1, 0);
  int row = 0;
  for (const Word& x : words) ends[oracle::Weight(x)] = row += code.q - 1;
  std::vector<Word> kept;
  int last = code.n;
  for (int w = 1; w <= code.n; ++w) {
    for (const Word& x : words)
      if (oracle::Weight(x) == w) kept.push_back(x);
    if (oracle::Rank(code.q, kept) == code.k()) {
      last = w;
      break;
    }
  }
  std::vector<Word> rows;
  std::set<int> distinct;
  for (const Word& x : words) {
    if (oracle::Weight(x) > last) break;
    distinct.insert(oracle::Weight(x));
    for (int s = 1; s < code.q; ++s) {
      Word m(code.n);
      for (int t = 0; t < code.n; ++t) m[t] = oracle::Mul(code.q, s, x[t]);
      rows.push_back(IncidenceRow(code, m));
    }
  }
  *weights = static_cast<int>(distinct.size());
  for (const Word& r : TailRows(code)) rows.push_back(r);
  return rows;
}

// Rows of length n with the words (1,1,0..), (0,0,1,1,1,0..) and (0,..,0,1,..,1) of
// weights 2, 3 and n - 5: the words of weights 2, 3 and n - 5 (among them the sum of the
// first two) are all needed to span.
Code ThreeWeightsToSpan(int q, int n) {
  Code code{q, n, std::vector<Word>(3, Word(n, 0))};
  code.rows[0][0] = code.rows[0][1] = 1;
  for (int t = 2; t < 5; ++t) code.rows[1][t] = 1;
  for (int t = 5; t < n; ++t) code.rows[2][t] = 1;
  return code;
}

// The full enumeration hands on exactly the reference structure, row order included, with
// the bucket ends of every weight, over every field; the table holds codes whose smallest
// words do not span, so that several weights are kept.
TEST_F(SpanningTest, ExhaustiveStructureRowByRowAgainstTheReference) {
  const unsigned seed = 4711;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  std::vector<Code> codes;
  for (int q : {2, 3, 4, 5, 7}) {
    codes.push_back(ThreeWeightsToSpan(q, 8));
    codes.push_back(ThreeWeightsToSpan(q, 10));
  }
  struct Size {
    int q, k, n;
  };
  for (const Size s : {Size{2, 6, 12}, Size{2, 8, 10}, Size{3, 4, 9}, Size{3, 5, 7}, Size{4, 3, 8}, Size{4, 4, 7},
                       Size{5, 3, 8}, Size{5, 4, 10}, Size{7, 3, 7}, Size{7, 4, 10}})
    for (int shape = 0; shape < 3; ++shape)
      for (int i = 0; i < 3; ++i)
        codes.push_back(oracle::RandomCode(rng, s.q, s.k, s.n, static_cast<oracle::Shape>(shape)));
  for (const char* name : {"hamming_7_4_3", "ternary_golay_12_6_6", "hexacode_6_3_4", "gf5_conic_6_3_4",
                           "gf7_rs_6_3_4"})
    codes.push_back(oracle::FromTextbook(test::TextbookCodeNamed(name)));

  std::map<int, int> most_weights;  // per field
  genmat& g = test::WorkCode();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const Code& code = codes[i];
    SCOPED_TRACE("code " + std::to_string(i) + ": q " + std::to_string(code.q) + " k " +
                 std::to_string(code.k()) + " n " + std::to_string(code.n));
    std::vector<int> ends;
    int weights = 0;
    const auto expected = ReferenceStructure(code, ends, &weights);
    most_weights[code.q] = std::max(most_weights[code.q], weights);
    LoadWithColours(code, g);
    CollectSpanningWordsExhaustive(g, incidence_matrix);
    ASSERT_EQ(incidence_matrix.width, StructureWidth(code));
    ASSERT_EQ(incidence_matrix.count, static_cast<Integer>(expected.size()));
    const auto rows = oracle::ListRows(incidence_matrix, 1, incidence_matrix.count, incidence_matrix.width);
    for (std::size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(rows[r], expected[r]) << "row " << r + 1;
    CheckColours(code, incidence_matrix);
    for (int w = 1; w <= code.n; ++w) EXPECT_EQ(weight_counts[w], ends[w]) << "bucket " << w;
  }
  for (const auto& [q, most] : most_weights) EXPECT_GE(most, 3) << "GF(" << q << ")";
}

TEST_F(SpanningTest, HammingCodeKeepsTheWeightThreeBucket) {
  genmat& g = test::WorkCode();
  const Code hamming = oracle::FromTextbook(test::TextbookCodeNamed("hamming_7_4_3"));
  oracle::Load(hamming, g);
  CollectSpanningWordsExhaustive(g, incidence_matrix);
  EXPECT_EQ(incidence_matrix.count, 7);
  EXPECT_EQ(weight_counts[3], 7);
  EXPECT_EQ(weight_counts[4], 14);
  EXPECT_EQ(weight_counts[7], 15);
  EXPECT_EQ(weight_counts[5], 0);
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(oracle::Weight(oracle::ListRows(incidence_matrix, r, r, 7)[0]), 3);
  // The weight-4 words and the all-one word stay behind the cut.
  for (int r = 8; r <= 14; ++r) EXPECT_EQ(oracle::Weight(oracle::ListRows(incidence_matrix, r, r, 7)[0]), 4);
  EXPECT_EQ(oracle::Weight(oracle::ListRows(incidence_matrix, 15, 15, 7)[0]), 7);
}

TEST_F(SpanningTest, TernaryMultiplesStandTogetherAndTheCutCoversThem) {
  test::UseField(3);
  genmatl& list = incidence_matrix;
  // Words x, 2x, y, 2y in list form over GF(3), n = 2: only x and y are offered to the rank
  // test, and the cut covers 2y.
  const Word x{1, 0}, y{1, 2};
  list.count = 0;
  list.width = 4;
  for (const Word& w : {x, y})
    for (int s = 1; s <= 2; ++s) {
      Word m{oracle::Mul(3, s, w[0]), oracle::Mul(3, s, w[1])};
      const Word row = oracle::ListForm(3, m);
      ++list.count;
      for (int c = 0; c < 4; ++c) list.rows[list.count][c + 1] = static_cast<Byte>(row[c]);
    }
  Integer cut = -1;
  SelectIndependentWords(2, 3, list, cut, 2);
  EXPECT_EQ(cut, 4);
  cut = -1;
  SelectIndependentWords(2, 3, list, cut, 3);
  EXPECT_EQ(cut, -1);

  // The stored multiples of a word stand in adjacent rows.
  genmat& g = test::WorkCode();
  oracle::Load(Code{3, 3, {{1, 2, 0}, {0, 1, 1}}}, g);
  for (int w = 0; w <= 3; ++w) weight_distribution[w] = 0;
  EnumerateAllCodewords(2, 3, 2, g, list, 3, 1);
  Integer total = 0;
  for (int w = 1; w <= 3; ++w) {
    weight_counts[w] = total;
    total += weight_distribution[w];
  }
  list.width = 6;
  EnumerateAllCodewords(2, 3, 2, g, list, 3, 2);
  for (int r = 1; r < total; r += 2) {
    const Word a = oracle::ListRows(list, r, r, 6)[0], b = oracle::ListRows(list, r + 1, r + 1, 6)[0];
    for (int c = 0; c < 6; ++c) EXPECT_EQ(b[c], oracle::Mul(3, 2, a[c])) << "rows " << r << ", " << r + 1;
  }
}

TEST_F(SpanningTest, ZeroDimensionalCode) {
  genmat& g = test::WorkCode();
  g.k = 0;
  g.n = 4;
  g.q = 3;
  CollectSpanningWordsExhaustive(g, incidence_matrix);
  EXPECT_EQ(incidence_matrix.count, 4);  // the coordinate rows only
  CollectSpanningMinWeightWords(g, incidence_matrix);
  EXPECT_EQ(incidence_matrix.count, 4);
}

#if MORVANE_PROGRAM_TOOLS
TEST_F(SpanningTest, BinarySpectrum) {
  genmat& g = test::WorkCode();
  oracle::Load(oracle::FromTextbook(test::TextbookCodeNamed("hamming_7_4_3")), g);
  BinarySpectrum(g, incidence_matrix);
  const Integer expected[] = {1, 0, 0, 7, 7, 0, 0, 1};
  for (int w = 0; w <= 7; ++w) EXPECT_EQ(weight_distribution[w], expected[w]);

  const unsigned seed = 1234;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (int n : {1, 15, 16, 17, 40}) {
    for (int shape = 0; shape < 3; ++shape) {
      const int k = std::min(n, 10);
      const Code code = oracle::RandomCode(rng, 2, k, n, static_cast<oracle::Shape>(shape));
      oracle::Load(code, g);
      BinarySpectrum(g, incidence_matrix);
      const auto A = oracle::Distribution(code);
      for (int w = 0; w <= n; ++w) EXPECT_EQ(weight_distribution[w], A[w]) << "n " << n << " A_" << w;
    }
  }
  const auto& golay = test::TextbookCodeNamed("golay_24_12_8");
  oracle::Load(oracle::FromTextbook(golay), g);
  BinarySpectrum(g, incidence_matrix);
  for (const auto& [w, a] : golay.weights) EXPECT_EQ(weight_distribution[w], a);
}

void OverfillBuckets(const std::filesystem::path& out_path) {
  std::ofstream out(out_path);
  std::cout.rdbuf(out.rdbuf());
  std::istringstream in("\n\n");
  std::cin.rdbuf(in.rdbuf());
  // 2^16 - 1 nonzero codewords: more than the 49999 rows of the list.
  Code code{2, 16, {}};
  for (int i = 0; i < 16; ++i) {
    Word row(16, 0);
    row[i] = 1;
    code.rows.push_back(row);
  }
  oracle::Load(code, test::WorkCode());
  CollectSpanningWordsExhaustive(test::WorkCode(), incidence_matrix);
}

TEST_F(SpanningTest, TooManyWordsEndTheToolsProgramWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps this test's directory
  test::TempDir dir;
  const auto out_path = dir / "out.txt";
  EXPECT_EXIT(OverfillBuckets(out_path), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::ReadFile(out_path), "too many vectors\n");
}
#else
TEST_F(SpanningTest, TooManyWordsAreRefused) {
  // 2^15 - 1 nonzero codewords: more rows than the list holds.
  Code code{2, 15, {}};
  for (int i = 0; i < 15; ++i) {
    Word row(15, 0);
    row[i] = 1;
    code.rows.push_back(row);
  }
  oracle::Load(code, test::WorkCode());
  EXPECT_THROW(CollectSpanningWordsExhaustive(test::WorkCode(), incidence_matrix), RunTimeFailure);
}
#endif

// Appends the coordinate rows of a code of length 6 over GF(4) to a list with room for only
// two more rows: refused (status 1), nothing written past the list.
void AppendBeyondTheList() {
  std::istringstream in("\n\n");
  std::cin.rdbuf(in.rdbuf());
  std::cout.rdbuf(nullptr);
  incidence_matrix.count = lib_rows - 2;
  incidence_matrix.width = 18;
  try {
    AppendCoordinateRows(incidence_matrix, 6, 4);
  } catch (const RunTimeFailure&) {
    std::exit(1);
  }
  std::exit(0);
}

TEST_F(SpanningTest, CoordinateRowsBeyondTheListAreRefused) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(AppendBeyondTheList(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace morvane
