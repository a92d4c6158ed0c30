// The length-extension program run as a process: classifications against brute force,
// the start modes and options, the menu, dialogs, run header and working files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lengthext/lengthext_oracle.hpp"
#include "lengthext/lengthext_runs.hpp"
#include "support/monomial_oracle.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

using test::CodeClassifier;
using test::CodeMatrix;
using test::CodeName;
using test::CodeRecord;
using test::Exe;
using test::ExitEntry;
using test::FillingRules;
using test::Identity;
using test::NewRowStart;
using test::Params;
using test::SameDimensionStart;
using test::StartAndExit;
using test::StartForm;
using test::WeightRange;

std::set<std::vector<int>> KeysOf(const CodeClassifier& C, const std::vector<test::ResultCode>& codes) {
  std::set<std::vector<int>> keys;
  for (const auto& code : codes) keys.insert(C.Key(code.rows));
  return keys;
}

// The codes of a run: every one new (pairwise inequivalent) and exactly the classes expected.
void ExpectClasses(const CodeClassifier& C, const std::string& result, const std::set<std::vector<int>>& expected) {
  const auto codes = test::ReadResultCodes(result);
  const auto keys = KeysOf(C, codes);
  EXPECT_EQ(keys.size(), codes.size()) << "two equivalent codes in the result";
  EXPECT_EQ(keys, expected);
  EXPECT_NE(result.find("ALL CODES: " + std::to_string(codes.size())), std::string::npos);
}

// ---- All codes [n,k,d] from the trivial [k,k,1] start, against the classification of all
// column multisets.
struct AllCodesCase {
  int q, k, n, d;
};

class AllCodes : public ::testing::TestWithParam<AllCodesCase> {};

TEST_P(AllCodes, EveryClassOnceFromTheTrivialStart) {
  const auto c = GetParam();
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(c.q), dir.path(), Params(c.k, c.k, 1, c.n, c.k, c.d) + StartAndExit(c.q));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = test::ReadFile(dir / CodeName(c.n, c.k, c.d, c.q));
  const CodeClassifier C(c.q, c.k);
  const auto codes = test::ReadResultCodes(result);
  const auto keys = KeysOf(C, codes);
  EXPECT_EQ(keys.size(), codes.size());
  EXPECT_GT(codes.size(), 0u);
  EXPECT_EQ(static_cast<int>(codes.size()), C.CountCodes(c.n, c.d));
  for (const auto& code : codes) {
    // Every code found has minimum distance d exactly and no zero column.
    int least = c.n;
    test::ForEachCodeword(C.field(), code.rows, [&](const std::vector<int>& w) {
      int weight = 0;
      for (int x : w) weight += x != 0;
      if (weight > 0) least = std::min(least, weight);
    });
    EXPECT_EQ(least, c.d);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, AllCodes,
                         ::testing::Values(AllCodesCase{2, 3, 6, 2}, AllCodesCase{2, 3, 7, 3}, AllCodesCase{2, 3, 7, 2},
                                           AllCodesCase{2, 2, 5, 2}, AllCodesCase{2, 4, 8, 4}, AllCodesCase{2, 4, 7, 2},
                                           AllCodesCase{3, 2, 5, 3}, AllCodesCase{3, 3, 6, 3}, AllCodesCase{3, 3, 5, 2},
                                           AllCodesCase{4, 2, 5, 3}, AllCodesCase{4, 2, 4, 2}, AllCodesCase{5, 2, 4, 2},
                                           AllCodesCase{5, 2, 5, 3}, AllCodesCase{2, 4, 9, 4},
                                           AllCodesCase{3, 3, 7, 4}, AllCodesCase{3, 3, 8, 5}, AllCodesCase{4, 3, 6, 4},
                                           AllCodesCase{2, 4, 9, 3}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return "q" + std::to_string(c.q) + "_n" + std::to_string(c.n) + "_k" + std::to_string(c.k) +
                                  "_d" + std::to_string(c.d);
                         });

// ---- Start modes and options against the fillings of their start matrices.

TEST(LengthModes, NewRowOverTheTrivialCode) {
  for (const int q : {2, 3}) {
    SCOPED_TRACE(q);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    // [3,3,1] -> [6,4,2] (GF(2)), [2,2,1] -> [5,3,2] (GF(3)).
    const int k = q == 2 ? 3 : 2;
    const int n2 = q == 2 ? 6 : 5;
    const auto r = test::RunDeliverable(Exe(q), dir.path(), Params(k, k, 1, n2, k + 1, 2) + StartAndExit(q));
    ASSERT_EQ(r.status, 0) << r.err;
    const CodeClassifier C(q, k + 1);
    const StartForm s = NewRowStart(Identity(k), n2 - k);
    FillingRules rules;
    rules.weights = WeightRange(2, n2);
    ExpectClasses(C, test::ReadFile(dir / CodeName(n2, k + 1, 2, q)), test::ClassesOfFillings(C, s.start, s.free_cells, rules));
    // The first level record: row 1 all ones in the added columns, the identity below.
    const std::string first = test::ReadFile(dir / "1b");
    if (q == 2) {
      EXPECT_EQ(first.substr(0, first.find('\n')), "?4 1 7 E");
    }
  }
}

TEST(LengthModes, CodesOfTheInputFile) {
  // Two [5,3,2] binary codes extended to [7,3,3] (k' = k) and to [7,4,2] (k' = k + 1).
  const CodeMatrix a = {{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 1, 0, 1}};
  const CodeMatrix b = {{1, 0, 1, 0, 0}, {0, 1, 1, 0, 0}, {0, 0, 1, 1, 1}};
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    test::WriteFile(dir / "5_3_2.2", "first code\n" + CodeRecord(a, 2, "a") + CodeRecord(b, 2, "b"));
    const int k2 = same ? 3 : 4;
    const int d2 = same ? 3 : 2;
    const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(5, 3, 2, 7, k2, d2) + StartAndExit(2));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(2)  [5,3,2] to [7," + std::to_string(k2) + "," + std::to_string(d2) + "]"), std::string::npos);
    const CodeClassifier C(2, k2);
    FillingRules rules;
    rules.weights = WeightRange(d2, 7);
    std::set<std::vector<int>> expected;
    for (const auto& input : {a, b}) {
      const StartForm s = same ? SameDimensionStart(input, 2, 1) : NewRowStart(input, 2);
      const auto part = test::ClassesOfFillings(C, s.start, s.free_cells, rules);
      expected.insert(part.begin(), part.end());
    }
    const std::string result = test::ReadFile(dir / CodeName(7, k2, d2, 2));
    ExpectClasses(C, result, expected);
    // One start-matrix record per input code, tagged with its ordinal.
    const std::string second_start = same ? "Start matrix\n1 8 2\n10101001\n00011002\n00001113\n"
                                          : "Start matrix\n1 8 2\n11000001\n00101002\n00011003\n00001114\n";
    EXPECT_NE(result.find(second_start), std::string::npos) << result;
    EXPECT_NE(result.find("Start matrix\n1 8 1\n"), std::string::npos);
  }
}

TEST(LengthModes, RecordsCutShortAreRefusedAsShortRows) {
  // The last record cut short at a line end (a row missing; a '?' in text after the last
  // record opens such a record) is refused as a short row line is: the run-time error report
  // naming the damaged record, status 1.
  const CodeMatrix a = {{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 1, 0, 1}};
  const struct {
    std::string tail;
    std::string where;
  } cases[] = {
      {"is this all?\n", "5_3_2.2, record 2 cut short: row 1 missing"},
      {"?3 5 2 b\n11000\n00110\n", "5_3_2.2, record 2 cut short: row 3 missing"},
      {"?3 5 2 b\n11000\n00110\n101\n", "5_3_2.2, record 2, row 3, column 4: the row ends before its 5 entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    test::WriteFile(dir / "5_3_2.2", CodeRecord(a, 2, "a") + c.tail);
    const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(5, 3, 2, 7, 3, 3) + StartAndExit(2));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("(2)  [5,3,2]"), std::string::npos);
    EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at " + c.where + "\n");
    EXPECT_EQ(r.out.find("FINISH"), std::string::npos);
  }
}

TEST(LengthModes, InputEntriesOutsideTheFieldAreRefused) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  test::WriteFile(dir / "5_3_2.2", "?3 5 2 x\n11000\n00120\n10101\n");
  const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(5, 3, 2, 7, 3, 3) + StartAndExit(2));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at 5_3_2.2, record 1, row 2, column 4: character '2' is "
                   "not a digit 0..1\n");
}

// ---- Options.
struct OptionCase {
  const char* name;
  int q, k, n2, d2;
  std::string menu;  // typed before the start entry
  FillingRules rules;
  int dd = 2;
};

class LengthOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(LengthOptions, ClassesMatchTheFilteredFillings) {
  const auto c = GetParam();
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(c.q), dir.path(), Params(c.k, c.k, 1, c.n2, c.k, c.d2) + c.menu);
  ASSERT_EQ(r.status, 0) << r.err;
  const CodeClassifier C(c.q, c.k);
  const StartForm s = SameDimensionStart(Identity(c.k), c.n2 - c.k, c.d2 - 1);
  ExpectClasses(C, test::ReadFile(dir / CodeName(c.n2, c.k, c.d2, c.q)),
                test::ClassesOfFillings(C, s.start, s.free_cells, c.rules));
}

FillingRules Rules(std::set<int> weights, int dd = 2, bool so = false, bool sc = false) {
  FillingRules r;
  r.weights = std::move(weights);
  r.dual_distance = dd;
  r.self_orthogonal = so;
  r.self_complementary = sc;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Options, LengthOptions,
    ::testing::Values(
        OptionCase{"SelfOrthogonalBinary", 2, 4, 8, 4, "7\n" + StartAndExit(2), Rules(WeightRange(4, 8), 2, true)},
        OptionCase{"SelfOrthogonalBinaryShort", 2, 3, 7, 2, "7\n" + StartAndExit(2), Rules(WeightRange(2, 7), 2, true)},
        OptionCase{"SelfOrthogonalTernary", 3, 2, 4, 3, "7\n" + StartAndExit(3), Rules(WeightRange(3, 4), 2, true)},
        OptionCase{"SelfOrthogonalTernaryLonger", 3, 2, 6, 3, "7\n" + StartAndExit(3), Rules(WeightRange(3, 6), 2, true)},
        OptionCase{"SelfComplementary", 2, 3, 6, 2, "13\n" + StartAndExit(2), Rules(WeightRange(2, 6), 2, false, true)},
        OptionCase{"SelfComplementaryLonger", 2, 3, 8, 3, "13\n" + StartAndExit(2), Rules(WeightRange(3, 8), 2, false, true)},
        OptionCase{"AllEvenWeights", 2, 3, 7, 2, "11\ny\ny\n16\n", Rules(WeightRange(2, 7, 2))},
        OptionCase{"EvenWeightsDialog", 2, 3, 8, 2, "12\ny\nn\ny\ny\n" + StartAndExit(2), Rules({2, 6, 8})},
        OptionCase{"DivisibleWeights", 3, 2, 6, 3, "2\n3\ny\ny\n" + StartAndExit(3), Rules({3, 6})},
        OptionCase{"DualDistanceThree", 2, 3, 7, 3, "5\n3\n" + StartAndExit(2), Rules(WeightRange(3, 7), 3)},
        OptionCase{"DualDistanceOne", 4, 2, 4, 2, "5\n1\n" + StartAndExit(4), Rules(WeightRange(2, 4), 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Codes of an input file in every field, with k' = k and k' = k + 1, and caps on the
// added columns of the complete codes, against the filtered fillings of the start matrix.
struct FillingCase {
  const char* name;
  int q;
  CodeMatrix input;  // empty: the trivial [k,k,1] start of the given k
  int k, d, n2, k2, d2;
  std::string menu;  // typed after the parameters, before the start entry
  FillingRules rules;
  int ones = -1;  // ones added to row 1 when k' = k: d' - d unless set by entry 8
};

class LengthFillings : public ::testing::TestWithParam<FillingCase> {};

TEST_P(LengthFillings, ClassesMatchTheFilteredFillings) {
  const auto c = GetParam();
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const CodeMatrix input = c.input.empty() ? Identity(c.k) : c.input;
  const int n = static_cast<int>(input[0].size());
  if (!c.input.empty())
    test::WriteFile(dir / CodeName(n, c.k, c.d, c.q), CodeRecord(input, c.q, "first") + CodeRecord(input, c.q, "again"));
  const auto r =
      test::RunDeliverable(Exe(c.q), dir.path(), Params(n, c.k, c.d, c.n2, c.k2, c.d2) + c.menu + StartAndExit(c.q));
  ASSERT_EQ(r.status, 0) << r.err;
  const CodeClassifier C(c.q, c.k2);
  const StartForm s = c.k2 == c.k ? SameDimensionStart(input, c.n2 - n, c.ones >= 0 ? c.ones : c.d2 - c.d) : NewRowStart(input, c.n2 - n);
  FillingRules rules = c.rules;
  rules.added_columns = c.n2 - n;
  const auto expected = test::ClassesOfFillings(C, s.start, s.free_cells, rules);
  EXPECT_FALSE(expected.empty());
  // An input file holding the same code twice: its classes are found once.
  ExpectClasses(C, test::ReadFile(dir / CodeName(c.n2, c.k2, c.d2, c.q)), expected);
}

FillingRules CappedRules(std::set<int> weights, int cap, bool so = false) {
  FillingRules r = Rules(std::move(weights), 2, so);
  r.added_column_cap = cap;
  return r;
}

// Caps by dimension d = 2, 3, ... as the length search applies them (0: none).
FillingRules CapsBelowRules(std::set<int> weights, std::vector<int> caps_from_two, bool so = false, int dd = 2) {
  FillingRules r = Rules(std::move(weights), dd, so);
  r.caps_by_dimension = {0, 0};
  r.caps_by_dimension.insert(r.caps_by_dimension.end(), caps_from_two.begin(), caps_from_two.end());
  return r;
}

const CodeMatrix kTernary432 = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
const CodeMatrix kTernary422 = {{1, 2, 0, 0}, {0, 0, 1, 1}};
const CodeMatrix kTetracode = {{1, 0, 1, 1}, {0, 1, 1, 2}};
const CodeMatrix kQuaternary322 = {{1, 0, 1}, {0, 1, 2}};
const CodeMatrix kQuaternary313 = {{1, 2, 3}};
const CodeMatrix kQuinary322 = {{1, 0, 1}, {0, 1, 3}};
const CodeMatrix kQuinary313 = {{1, 2, 4}};
const CodeMatrix kBinary532 = {{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 1, 0, 1}};

INSTANTIATE_TEST_SUITE_P(
    Fillings, LengthFillings,
    ::testing::Values(
        FillingCase{"TernarySameDimension", 3, kTernary432, 3, 2, 7, 3, 3, "", Rules(WeightRange(3, 7))},
        FillingCase{"TernaryNewRow", 3, kTernary422, 2, 2, 7, 3, 3, "", Rules(WeightRange(3, 7))},
        FillingCase{"TernaryNewRowSelfOrthogonal", 3, kTetracode, 2, 3, 7, 3, 3, "7\n", Rules(WeightRange(3, 7), 2, true)},
        FillingCase{"QuaternaryNewRow", 4, kQuaternary313, 1, 3, 7, 2, 4, "", Rules(WeightRange(4, 7))},
        FillingCase{"QuaternarySameDimension", 4, kQuaternary322, 2, 2, 7, 2, 4, "", Rules(WeightRange(4, 7))},
        FillingCase{"QuinarySameDimension", 5, kQuinary322, 2, 2, 6, 2, 4, "", Rules(WeightRange(4, 6))},
        FillingCase{"QuaternaryThreeRows", 4, {}, 3, 1, 5, 3, 2, "", Rules(WeightRange(2, 5))},
        FillingCase{"QuinaryNewRow", 5, kQuinary313, 1, 3, 7, 2, 4, "", Rules(WeightRange(4, 7))},
        FillingCase{"QuinaryNewRowWeights", 5, kQuinary313, 1, 3, 8, 2, 3, "2\n1\nn\ny\ny\ny\nn\ny\n",
                    Rules({4, 5, 6, 8})},
        FillingCase{"FirstRowOnesOfEntry8", 2, {}, 3, 1, 7, 3, 2, "8\n3\n", Rules(WeightRange(2, 7)), 3},
        FillingCase{"TernaryFirstRowOnesOfEntry8", 3, kTernary422, 2, 2, 7, 2, 3, "8\n2\n", Rules(WeightRange(3, 7)), 2},
        FillingCase{"QuaternarySelfOrthogonal", 4, {}, 2, 1, 6, 2, 4, "7\n", Rules(WeightRange(4, 6), 2, true)},
        FillingCase{"QuinarySelfOrthogonal", 5, {}, 2, 1, 7, 2, 5, "7\n", Rules(WeightRange(5, 7), 2, true)},
        FillingCase{"BinaryNewRowCapped", 2, kBinary532, 3, 2, 9, 4, 2, "3\n9\n9\n1\n", CappedRules(WeightRange(2, 9), 1)},
        FillingCase{"BinaryCapTwo", 2, {}, 3, 1, 9, 3, 3, "3\n9\n2\n", CappedRules(WeightRange(3, 9), 2)},
        FillingCase{"BinaryCapOne", 2, {}, 3, 1, 8, 3, 3, "3\n8\n1\n", CappedRules(WeightRange(3, 8), 1)},
        FillingCase{"TernaryNewRowCapOne", 3, kTetracode, 2, 3, 8, 3, 3, "3\n8\n1\n",
                    CappedRules(WeightRange(3, 8), 1)},
        // Caps below the last dimension over GF(q > 2): partial codes are joined only by row
        // scalars (one for rows sharing an input column), column and row permutations that
        // keep what the caps count.
        FillingCase{"TernaryNewRowCapsBelow", 3, kTetracode, 2, 3, 8, 3, 3, "3\n2\n8\n",
                    CapsBelowRules(WeightRange(3, 8), {2})},
        FillingCase{"TernaryCapsBelowSelfOrthogonal", 3, {}, 3, 1, 8, 3, 3, "7\n8\n2\n3\n2\n8\n",
                    CapsBelowRules(WeightRange(3, 8), {2}, true), 2},
        FillingCase{"QuaternaryNewRowCapsBelow", 4, kQuaternary322, 2, 2, 6, 3, 2, "3\n1\n6\n",
                    CapsBelowRules(WeightRange(2, 6), {1})},
        FillingCase{"QuaternaryCapsBelowSelfOrthogonal", 4, {}, 3, 1, 6, 3, 2, "7\n3\n1\n6\n",
                    CapsBelowRules(WeightRange(2, 6), {1}, true), 1},
        // Input rows that share an input column take one scalar, and with self-orthogonality
        // a scalar that squares to 1 (over GF(4) only 1): any other would scale the shared
        // column by a factor that changes inner products (a scalar 2 joins away one class).
        FillingCase{"QuaternaryCapsBelowSelfOrthogonalSharedColumn", 4, {{1, 1, 0}, {0, 2, 2}}, 2, 1, 7, 3, 2,
                    "7\n3\n2\n7\n5\n1\n", CapsBelowRules(WeightRange(2, 7), {2}, true, 1)},
        // Input rows sharing input columns: no permutation of them is a map of the input code
        // unless the input columns follow up to scalars (here swapping the rows with any
        // scalars loses two classes).
        FillingCase{"TernaryCapsBelowSharedColumns", 3, {{2, 2, 2}, {0, 2, 2}}, 2, 1, 7, 3, 2, "3\n2\n7\n5\n1\n",
                    CapsBelowRules(WeightRange(2, 7), {2}, false, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// k = k' = 1: the start matrix is the whole code, so no row is searched; every such run
// ends with FINISH and the tally, and writes the one code exactly when its word meets the
// run's restrictions (weights, dual distance, self-orthogonality, self-complementarity).
TEST(LengthOneRow, StartMatrixIsTheCode) {
  struct OneRowCase {
    const char* name;
    int q;
    CodeMatrix input;  // empty: the trivial [1,1,1] start
    int d, n2, d2;
    std::string menu;
    FillingRules rules;
  };
  const std::vector<OneRowCase> cases = {
      {"Repetition", 2, {}, 1, 3, 3, "", Rules(WeightRange(3, 3))},
      {"ZeroColumnsAndDualDistanceTwo", 2, {}, 1, 4, 2, "", Rules(WeightRange(2, 4))},
      {"ZeroColumnsAndDualDistanceOne", 5, {}, 1, 4, 2, "5\n1\n", Rules(WeightRange(2, 4), 1)},
      {"WeightNotListed", 2, {}, 1, 5, 4, "5\n1\n2\n1\nn\ny\n", Rules({5}, 1)},
      {"SelfOrthogonalEven", 2, {}, 1, 4, 4, "7\n", Rules({4}, 2, true)},
      {"SelfOrthogonalOdd", 2, {}, 1, 3, 3, "7\n", Rules({3}, 2, true)},
      {"SelfOrthogonalTernary", 3, {}, 1, 3, 3, "7\n", Rules({3}, 2, true)},
      {"SelfComplementary", 2, {}, 1, 5, 5, "13\n", Rules({5}, 2, false, true)},
      {"NotSelfComplementary", 2, {}, 1, 4, 2, "5\n1\n13\n", Rules(WeightRange(2, 4), 1, false, true)},
      {"TernaryInputFile", 3, {{1, 2}}, 2, 4, 4, "", Rules({4})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    const CodeMatrix input = c.input.empty() ? Identity(1) : c.input;
    const int n = static_cast<int>(input[0].size());
    if (!c.input.empty())
      test::WriteFile(dir / CodeName(n, 1, c.d, c.q), CodeRecord(input, c.q, "first") + CodeRecord(input, c.q, "again"));
    const auto r =
        test::RunDeliverable(Exe(c.q), dir.path(), Params(n, 1, c.d, c.n2, 1, c.d2) + c.menu + StartAndExit(c.q));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
    const CodeClassifier C(c.q, 1);
    const StartForm s = SameDimensionStart(input, c.n2 - n, c.d2 - c.d);
    ExpectClasses(C, test::ReadFile(dir / CodeName(c.n2, 1, c.d2, c.q)),
                  test::ClassesOfFillings(C, s.start, s.free_cells, c.rules));
  }
}

TEST(LengthOptionsMore, SelfComplementaryWithTheAllOnesWordInTheFirstRows) {
  // The input [6,2,2] code holds the all-ones word as row 1; with two ones added, row 1 of
  // every [8,2,4] extension is the all-ones word, which the last row need not complete.
  const CodeMatrix input = {{1, 1, 1, 1, 1, 1}, {1, 1, 0, 0, 0, 0}};
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  test::WriteFile(dir / "6_2_2.2", CodeRecord(input, 2, "with ones"));
  const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(6, 2, 2, 8, 2, 4) + "13\n" + StartAndExit(2));
  ASSERT_EQ(r.status, 0) << r.err;
  const CodeClassifier C(2, 2);
  const StartForm s = SameDimensionStart(input, 2, 2);
  const auto expected = test::ClassesOfFillings(C, s.start, s.free_cells, Rules(WeightRange(4, 8), 2, false, true));
  EXPECT_FALSE(expected.empty());
  ExpectClasses(C, test::ReadFile(dir / CodeName(8, 2, 4, 2)), expected);
}

TEST(LengthOptionsMore, ColumnCapsHoldInEveryCodeFound) {
  // [3,3,1] -> [9,3,3]: at most 2 added columns equal over the first 2 and 3 rows.
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(3, 3, 1, 9, 3, 3) + "3\n2\n2\n" + StartAndExit(2));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  Maximal number for proportional coordinates in the output codes:\nTill dimension 2--Till dimension 3--"),
            std::string::npos);
  const std::string result = test::ReadFile(dir / CodeName(9, 3, 3, 2));
  EXPECT_NE(result.find("Maximal number for proportional coordinates in the output codes:Till dimension 1--9;\n"
                        "Till dimension 2--2;\nTill dimension 3--2;\n"),
            std::string::npos);
  const auto codes = test::ReadResultCodes(result);
  ASSERT_FALSE(codes.empty());
  for (const auto& code : codes) {
    for (int d = 2; d <= 3; ++d) {
      std::map<std::vector<int>, int> seen;
      for (int c = 0; c < 6; ++c) {
        std::vector<int> column;
        for (int row = 0; row < d; ++row) column.push_back(code.rows[row][c]);
        EXPECT_LE(++seen[column], 2);
      }
    }
  }
  // Without the caps there are more codes.
  test::TempDir free_dir;
  test::CopyBitCountTable(free_dir.path());
  const auto f = test::RunDeliverable(Exe(2), free_dir.path(), Params(3, 3, 1, 9, 3, 3) + StartAndExit(2));
  ASSERT_EQ(f.status, 0);
  EXPECT_GT(test::ReadResultCodes(test::ReadFile(free_dir / CodeName(9, 3, 3, 2))).size(), codes.size());
}

// GF(5) [8,3,4] from the trivial start: the 108 inequivalent codes without zero columns.
TEST(LengthExactClasses, EveryGf5Code834) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(5), dir.path(), Params(3, 3, 1, 8, 3, 4) + StartAndExit(5));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = test::ReadFile(dir / CodeName(8, 3, 4, 5));
  EXPECT_EQ(test::ReadResultCodes(result).size(), 108u);
  EXPECT_NE(result.find("ALL CODES: 108\n"), std::string::npos);
}

// Two inequivalent [8,3,3] codes over GF(5) that share their first six columns and whose
// structures without the scalar cycles are isomorphic: both extensions of the common start
// are classes of their own.
TEST(LengthExactClasses, InequivalentCodesWithEqualListFormsAreTwoClasses) {
  const CodeMatrix a = {{1, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 1, 1, 0, 2}, {0, 0, 1, 1, 0, 1, 1, 3}};
  const CodeMatrix b = {{1, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 1, 1, 0, 1}, {0, 0, 1, 1, 0, 1, 3, 1}};
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  test::WriteFile(dir / CodeName(6, 3, 1, 5), "?3 6 5 start 1\n100000\n010011\n001101\n");
  const auto r = test::RunDeliverable(Exe(5), dir.path(), Params(6, 3, 1, 8, 3, 3) + StartAndExit(5));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<CodeMatrix> codes;
  for (const auto& c : test::ReadResultCodes(test::ReadFile(dir / CodeName(8, 3, 3, 5)))) codes.push_back(c.rows);
  EXPECT_EQ(test::monomial::CountEquivalent(5, codes, a), 1);
  EXPECT_EQ(test::monomial::CountEquivalent(5, codes, b), 1);
}

// Over GF(4): C + C and C + C^s (s: x -> x^2) for a [8,3] code C not linearly equivalent to
// C^s, both extensions of their common first 15 columns (the second summand first).
TEST(LengthExactClasses, ADirectSumAndItsHalfConjugateAreTwoClasses) {
  const CodeMatrix c = {{1, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1, 1, 2}, {0, 0, 1, 1, 1, 0, 1, 3}};
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  test::WriteFile(dir / CodeName(15, 6, 1, 4),
                  "?6 15 4 start 1\n000000001000000\n000000000100011\n000000000011101\n"
                  "100000010000000\n010001120000000\n001110130000000\n");
  const auto r = test::RunDeliverable(Exe(4), dir.path(), Params(15, 6, 1, 16, 6, 2) + StartAndExit(4));
  ASSERT_EQ(r.status, 0) << r.err;
  const test::monomial::DirectSums oracle(c);
  ASSERT_FALSE(oracle.SelfConjugate());
  int sums = 0, half_conjugates = 0;
  for (const auto& code : test::ReadResultCodes(test::ReadFile(dir / CodeName(16, 6, 2, 4)))) {
    const int conjugates = oracle.ConjugateSummands(code.rows);
    if (conjugates == 0 || conjugates == 2) ++sums;
    if (conjugates == 1) ++half_conjugates;
  }
  EXPECT_EQ(sums, 1);
  EXPECT_EQ(half_conjugates, 1);
}

// Caps below the last dimension: the step on r completed rows bounds the added columns equal
// over rows 1..r and each later row. Keeping one partial code per equivalence class lost
// classes (the rows of a kept code meet other bounds than those of a code it stood for):
// [4,4,1] -> [8,4,2] with caps 4, 1, 4 wrote 19 of the 20 classes, without 10001000 /
// 00010100 / 00110010 / 11000001; the ternary [3,3,1] -> [8,3,2] with caps 2, 1 wrote 14 of
// 17. Every class of the filtered fillings is found once.
TEST(LengthOptionsMore, CapsBelowTheLastDimensionKeepEveryClass) {
  struct CapsCase {
    const char* name;
    int q, k, n2, d2;
    std::vector<int> caps;  // dimensions max(2, k - 4)..k, as the dialog asks them
  };
  const std::vector<CapsCase> cases = {
      {"BinaryIssueCase", 2, 4, 8, 2, {4, 1, 4}},
      {"BinaryNine", 2, 4, 9, 2, {3, 1, 2}},
      {"Ternary", 3, 3, 8, 2, {2, 1}},
      {"Quaternary", 4, 3, 5, 2, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    std::string menu = "3\n";
    for (int cap : c.caps) menu += std::to_string(cap) + "\n";
    const auto r = test::RunDeliverable(Exe(c.q), dir.path(), Params(c.k, c.k, 1, c.n2, c.k, c.d2) + menu + StartAndExit(c.q));
    ASSERT_EQ(r.status, 0) << r.err;
    const CodeClassifier C(c.q, c.k);
    const StartForm s = SameDimensionStart(Identity(c.k), c.n2 - c.k, c.d2 - 1);
    FillingRules rules = Rules(WeightRange(c.d2, c.n2));
    rules.added_columns = c.n2 - c.k;
    rules.caps_by_dimension.assign(c.k + 1, 0);
    for (std::size_t i = 0; i < c.caps.size(); ++i) rules.caps_by_dimension[c.k + 1 - c.caps.size() + i] = c.caps[i];
    const auto expected = test::ClassesOfFillings(C, s.start, s.free_cells, rules);
    EXPECT_GT(expected.size(), 1u);
    ExpectClasses(C, test::ReadFile(dir / CodeName(c.n2, c.k, c.d2, c.q)), expected);
  }
}

TEST(LengthOptionsMore, CapsBelowTheLastDimensionOfLongCodes) {
  // [k,k,1] -> [n',k+1,d'] with two or three added columns, the last of them the separator,
  // caps on the dimensions k' - 4..k' as the dialog asks them; every nonzero weight permitted.
  // The codes are classified by their duals, of dimension 1 or 2: the runs must find the
  // class of every filling that obeys the caps, each once.
  struct LongCase {
    const char* name;
    int q, k, n2, d2;
    std::vector<int> caps;  // dimensions max(2, k' - 4)..k'
    CodeMatrix input;       // empty: the trivial [k,k,1] start
  };
  // [k + 1, k] codes I_k | c with c free of zeros: input rows tied together by their last
  // column, which the code's own monomial maps permute with fitting scalars (the entries of c
  // differ, so a permutation without them is no map of the input).
  const CodeMatrix kTernaryTied = {{1, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 0, 1, 0, 2}, {0, 0, 0, 1, 2}};
  const CodeMatrix kQuaternaryTied = {{1, 0, 0, 0, 1}, {0, 1, 0, 0, 2}, {0, 0, 1, 0, 3}, {0, 0, 0, 1, 1}};
  const CodeMatrix kQuinaryTied = {{1, 0, 0, 0, 1}, {0, 1, 0, 0, 2}, {0, 0, 1, 0, 4}, {0, 0, 0, 1, 1}};
  CodeMatrix kAllOnes8 = Identity(8);
  for (auto& row : kAllOnes8) row.push_back(1);
  const std::vector<LongCase> cases = {
      {"QuaternaryIssueRun", 4, 7, 9, 1, {1, 1, 1, 1, 1}, {}},
      {"TernaryTwoRuns", 3, 8, 10, 1, {10, 1, 10, 10, 10}, {}},
      {"QuinaryCapsAtThree", 5, 6, 8, 1, {1, 8, 1, 8, 8}, {}},
      {"QuinaryLastCapsOnly", 5, 6, 8, 1, {8, 8, 8, 1, 1}, {}},
      // Rows 2 and 3 are alike for the caps, rows 4..7 are not alike to them.
      {"TernaryRowsAlike", 3, 6, 9, 1, {2, 1, 2, 2, 3}, {}},
      // Rows tied by the input: joined only by the row maps of the input code, within the runs
      // of the caps (runs that the completed rows already settle included).
      {"TernaryTiedRows", 3, 4, 8, 1, {2, 1, 2, 8}, kTernaryTied},
      {"TernaryTiedRowsLastCaps", 3, 4, 8, 1, {8, 1, 1, 8}, kTernaryTied},
      // Rows 2 and 3 are in runs of their own unless row 2 settles the cap of dimension 3:
      // swapping them is a map of the input but not one that keeps the caps.
      {"TernaryTiedRowsTwoRuns", 3, 3, 7, 1, {7, 1, 7}, {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 1}}},
      {"QuaternaryTiedRows", 4, 4, 7, 1, {2, 1, 1, 7}, kQuaternaryTied},
      {"QuinaryTiedRows", 5, 4, 7, 1, {2, 1, 1, 7}, kQuinaryTied},
      // I8 | all-ones: its 8! row maps are too many to list; rows are placed by the classes of
      // their exchanges. (Over GF(4) this classifier, without the field automorphism, would
      // split classes that the programs join.)
      {"TernaryAllRowsExchangeable", 3, 8, 11, 1, {2, 1, 2, 11, 11}, kAllOnes8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int k2 = c.k + 1;
    const CodeMatrix input = c.input.empty() ? Identity(c.k) : c.input;
    const int n = static_cast<int>(input[0].size());
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    if (!c.input.empty()) test::WriteFile(dir / CodeName(n, c.k, 1, c.q), CodeRecord(input, c.q, "tied"));
    std::string menu = "3\n";
    for (int cap : c.caps) menu += std::to_string(cap) + "\n";
    const auto r =
        test::RunDeliverable(Exe(c.q), dir.path(), Params(n, c.k, 1, c.n2, k2, c.d2) + menu + StartAndExit(c.q));
    ASSERT_EQ(r.status, 0) << r.err;
    const StartForm s = NewRowStart(input, c.n2 - n);
    FillingRules rules = Rules({});
    rules.added_columns = c.n2 - n;
    rules.caps_by_dimension.assign(k2 + 1, 0);
    const int first_dimension = std::max(2, k2 - 4);
    for (std::size_t i = 0; i < c.caps.size(); ++i) rules.caps_by_dimension[first_dimension + i] = c.caps[i];
    const CodeClassifier D(c.q, c.n2 - k2);
    const auto expected = test::DualClassesOfFillings(D, s.start, s.free_cells, rules);
    EXPECT_GT(expected.size(), 1u);
    const auto codes = test::ReadResultCodes(test::ReadFile(dir / CodeName(c.n2, k2, c.d2, c.q)));
    std::set<std::vector<int>> found;
    for (const auto& code : codes) found.insert(D.Key(test::DualBasis(D.field(), code.rows)));
    EXPECT_EQ(found.size(), codes.size()) << "two equivalent codes in the result";
    EXPECT_EQ(found, expected);
  }
}

TEST(LengthOptionsMore, WalkTestAboveTheCodewordTable) {
  // GF(5), [8,8,1] -> [9,8,2]: the last step has 7 completed rows (5^7 > max_codewords) and
  // walks the codewords; the one class is the dual of a word without zeros (dual distance 9).
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(5), dir.path(), Params(8, 8, 1, 9, 8, 2) + StartAndExit(5));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto codes = test::ReadResultCodes(test::ReadFile(dir / CodeName(9, 8, 2, 5)));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_NE(codes[0].aut_line.find("dd-9$"), std::string::npos) << codes[0].aut_line;
}

TEST(LengthRuns, SixteenRowsKeepTheMarkerOutOfTheStartMatrix) {
  // Row 15's label character is '?': written as such, the start-matrix record would read as a
  // code record. [16,16,1] -> [17,16,2]: the one class is the even-weight code.
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(16, 16, 1, 17, 16, 2) + "1\ny\ny\n1\nn\n16\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = test::ReadFile(dir / CodeName(17, 16, 2, 2));
  EXPECT_NE(result.find("\n00000000000000010_\n00000000000000001@\n"), std::string::npos);
  EXPECT_EQ(std::count(result.begin(), result.end(), '?'), 1);
  EXPECT_NE(result.find("ALL CODES: 1"), std::string::npos);
  EXPECT_NE(result.find("$1z^{0}+136z^{2}"), std::string::npos);
}

TEST(LengthRuns, DimensionTwentyIsMeasuredAtTheLastLevel) {
  // [20,20,1] -> [21,20,2]: the even-weight code, its enumerator the even binomials, its dual
  // distance 21 = k + 1, its group order 21! beyond 64 bits written exactly.
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(20, 20, 1, 21, 20, 2) + StartAndExit(2));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto codes = test::ReadResultCodes(test::ReadFile(dir / CodeName(21, 20, 2, 2)));
  ASSERT_EQ(codes.size(), 1u);
  std::string expected = "AUT: 51090942171709440000 $1z^{0}";
  long long binomial = 1;
  for (int w = 1; w <= 21; ++w) {
    binomial = binomial * (21 - w + 1) / w;
    if (w % 2 == 0) expected += "+" + std::to_string(binomial) + "z^{" + std::to_string(w) + "}";
  }
  EXPECT_EQ(codes[0].aut_line, expected + "  dd-21$\\\\");
}

// The dual distance written is the code's own (by columns), up to k + 1, whatever bound was
// typed: the tetracode 3, the [4,3,2] even-weight code 4, the hexacode 4, the [10,9] GF(5)
// code 10; with bound 0 the enumerator is the full one, as with bound 1.
TEST(LengthRuns, TheWrittenDualDistanceIsTheCodesOwn) {
  const struct {
    int q, n, k, n2, k2, d2, dd;
    std::size_t codes;
    std::string first_line;  // "" when not checked
  } cases[] = {
      {3, 2, 2, 4, 2, 3, 2, 1, "AUT: 48 $1z^{0}+8z^{3}  dd-3$\\\\"},
      {2, 3, 3, 4, 3, 2, 2, 1, "AUT: 24 $1z^{0}+6z^{2}+1z^{4}  dd-4$\\\\"},
      {4, 3, 3, 6, 3, 4, 2, 1, "AUT: 2160 $1z^{0}+45z^{4}+18z^{6}  dd-4$\\\\"},
      {5, 9, 9, 10, 9, 2, 2, 1, ""},
      {5, 9, 9, 10, 9, 2, 9, 1, ""},
      {5, 9, 9, 10, 9, 2, 10, 1, ""},
      {5, 9, 9, 10, 9, 2, 11, 0, ""},
      {2, 3, 3, 7, 3, 2, 0, 22, "AUT: 8 $1z^{0}+2z^{2}+1z^{4}+4z^{5}  dd-2$\\\\"},
      {2, 3, 3, 7, 3, 2, 1, 22, "AUT: 8 $1z^{0}+2z^{2}+1z^{4}+4z^{5}  dd-2$\\\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("q " + std::to_string(c.q) + " to [" + std::to_string(c.n2) + "," + std::to_string(c.k2) +
                 "] bound " + std::to_string(c.dd));
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    const auto r = test::RunDeliverable(Exe(c.q), dir.path(),
                                        Params(c.n, c.k, 1, c.n2, c.k2, c.d2) + "5\n" + std::to_string(c.dd) + "\n" +
                                            StartAndExit(c.q));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto codes = test::ReadResultCodes(test::ReadFile(dir / CodeName(c.n2, c.k2, c.d2, c.q)));
    ASSERT_EQ(codes.size(), c.codes);
    if (!c.first_line.empty()) {
      EXPECT_EQ(codes[0].aut_line, c.first_line);
    }
    for (const auto& code : codes) {
      const int dual = test::oracle::DualDistanceByColumns(c.q, code.rows);
      EXPECT_GE(dual, c.dd);
      const std::string tail = "  dd-" + std::to_string(dual) + "$\\\\";
      ASSERT_GE(code.aut_line.size(), tail.size());
      EXPECT_EQ(code.aut_line.substr(code.aut_line.size() - tail.size()), tail) << code.aut_line;
    }
  }
}

// Every bound below 1 is the bound 1: the same codes, each with its full enumerator (the term
// of weight 0 and every nonzero multiple counted) and its dual distance, and the same tally;
// only the header's bound differs. [2,2,1] -> [4,2,2] over GF(4): the first code's
// enumerator is 1 + 6z^2 + 9z^4.
TEST(LengthRuns, BoundsBelowOneWriteTheFullEnumerator) {
  const struct {
    int q, n, k, n2, k2, d2;
    std::string first_line;
  } cases[] = {
      {4, 2, 2, 4, 2, 2, "AUT: 36 $1z^{0}+6z^{2}+9z^{4}  dd-2$\\\\"},
      {2, 3, 3, 7, 3, 2, "AUT: 8 $1z^{0}+2z^{2}+1z^{4}+4z^{5}  dd-2$\\\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("q " + std::to_string(c.q));
    test::ExpectSameFilesForEveryBound({1, 0, -5}, " The minimum distance of the dual codes is:", [&](int dd) {
      test::TempDir dir;
      test::CopyBitCountTable(dir.path());
      const auto r = test::RunDeliverable(Exe(c.q), dir.path(),
                                          Params(c.n, c.k, 1, c.n2, c.k2, c.d2) + "5\n" + std::to_string(dd) + "\n" +
                                              StartAndExit(c.q));
      EXPECT_EQ(r.status, 0) << r.err;
      const std::string result = test::ReadFile(dir / CodeName(c.n2, c.k2, c.d2, c.q));
      const auto codes = test::ReadResultCodes(result);
      EXPECT_FALSE(codes.empty());
      if (!codes.empty()) {
        EXPECT_EQ(codes[0].aut_line, c.first_line);
      }
      return std::vector<std::string>{result, test::ReadFile(dir / "ADD_INF.TTT")};
    });
  }
}

// Above the enumerator's bound (5^10 >= 2^23) the line holds neither terms nor a dual
// distance, and the required dual distance is tested on the dual code: the [11,10] code of
// dual distance 11 meets 11 and not 12. Its monomial group is the 11! permutations times the
// 4 scalars.
TEST(LengthRuns, AboveTheEnumeratorBoundEveryCodeMeetsTheDualDistance) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  for (const int dd : {1, 11, 12}) {
    SCOPED_TRACE(dd);
    const auto r = test::RunDeliverable(
        Exe(5), dir.path(), Params(10, 10, 1, 11, 10, 2) + "5\n" + std::to_string(dd) + "\n" + StartAndExit(5));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto codes = test::ReadResultCodes(test::ReadFile(dir / CodeName(11, 10, 2, 5)));
    ASSERT_EQ(codes.size(), dd <= 11 ? 1u : 0u);
    if (!codes.empty()) {
      EXPECT_EQ(test::oracle::DualDistanceByColumns(5, codes[0].rows), 11);
      EXPECT_EQ(codes[0].aut_line, "AUT: 159667200 $  $\\\\");
    }
  }
}

TEST(LengthRuns, SecondRunKeepsEveryCodeOnce) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  // The second run keeps the previous results ("n" to the delete question): they are merged
  // with the new codes and each class is written once.
  const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(3, 3, 1, 7, 3, 2) + "1\ny\ny\n1\nn\n16\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = test::ReadFile(dir / CodeName(7, 3, 2, 2));
  const CodeClassifier C(2, 3);
  const auto codes = test::ReadResultCodes(result);
  EXPECT_EQ(static_cast<int>(codes.size()), C.CountCodes(7, 2));
  EXPECT_EQ(KeysOf(C, codes).size(), codes.size());
  EXPECT_TRUE(std::filesystem::exists(dir / "temp.TTT"));  // the previous results, carried
  // Working files of the partial solutions and the candidates are gone after the run.
  EXPECT_FALSE(std::filesystem::exists(dir / "b.res"));
  EXPECT_FALSE(std::filesystem::exists(dir / "1sol1_2.PAP"));
  EXPECT_TRUE(std::filesystem::exists(dir / "oneff.TTT"));
  EXPECT_TRUE(std::filesystem::exists(dir / "ADD_INF.TTT"));
}

TEST(LengthRuns, PreviousResultsSurviveARunWithoutNewCodes) {
  const CodeClassifier C(2, 3);
  const StartForm s = SameDimensionStart(Identity(3), 4, 2);
  const auto expected = test::ClassesOfFillings(C, s.start, s.free_cells, Rules(WeightRange(3, 7)));
  {
    // The second run allows weight 7 only: no code reaches the last level, and the codes of
    // the first run, kept by "n" to the delete question, stay in the result file.
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    const auto r = test::RunDeliverable(Exe(2), dir.path(),
                                        Params(3, 3, 1, 7, 3, 3) + "1\ny\ny\n2\n1\nn\nn\nn\nn\ny\n1\nn\n16\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectClasses(C, test::ReadFile(dir / CodeName(7, 3, 3, 2)), expected);
  }
  {
    // A result file without code records leaves an empty temporary file: the run goes on.
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    test::WriteFile(dir / CodeName(7, 3, 3, 2), "no codes yet\n");
    const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(3, 3, 1, 7, 3, 3) + "1\nn\n16\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectClasses(C, test::ReadFile(dir / CodeName(7, 3, 3, 2)), expected);
  }
}

// A damaged record of the previous result file is refused with the file and the record named,
// as the dimension program does, before anything is carried: the result file stays as it was.
TEST(LengthRuns, DamagedCarriedRecordsAreRefusedWithTheirPlace) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  ASSERT_EQ(test::RunDeliverable(Exe(2), dir.path(), "1\ny\ny\n16\n").status, 0);
  const std::string result = CodeName(6, 3, 2, 2);
  const std::string previous = test::ReadFile(dir / result);
  // Lines of the second code record: its header and its first two rows.
  const std::size_t header = previous.find("\n?", previous.find("\n?") + 1) + 1;
  const std::size_t row1 = previous.find('\n', header) + 1;
  const std::size_t row2 = previous.find('\n', row1) + 1;
  ASSERT_EQ(previous.substr(header, 7), "?3 6 2 ");
  const struct {
    std::string damaged;
    std::string err;
  } cases[] = {
      {previous.substr(0, row2 + 5) + ":" + previous.substr(row2 + 6),
       "Runtime error 217: Error in input file\n  at 6_3_2.2, record 2, row 2, column 6: character ':' is not a "
       "digit 0..1\n"},
      {previous.substr(0, header + 1) + "x" + previous.substr(header + 2),
       "Runtime error 106: Invalid numeric format\n  at 6_3_2.2, record 2: header\n"},
      {previous.substr(0, row2), "Runtime error 217: Error in input file\n  at 6_3_2.2, record 2 cut short: row 2 missing\n"},
      {previous.substr(0, row2 + 3) + "\n",
       "Runtime error 217: Error in input file\n  at 6_3_2.2, record 2, row 2, column 4: the row ends before its 6 "
       "entries\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    test::WriteFile(dir / result, c.damaged);
    const auto r = test::RunDeliverable(Exe(2), dir.path(), "1\nn\n16\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(test::ReadFile(dir / result), c.damaged);
  }
}

// ---- The default run: first level file, start matrix, header, records.
TEST(LengthRuns, DefaultRunFilesAndHeader) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(2), dir.path(), StartAndExit(2));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(dir / "1b"), "?3 1 7 E\n1001001\n0000102\n0000013\n");
  const std::string result = test::ReadFile(dir / "6_3_2.2");
  EXPECT_EQ(result.substr(0, result.find("?")),
            "\nExtension:\n[3,3,1] to [6,3,2]\nNumber of the matrices for extension:1\n{self-orthogonal  no}\n"
            "Number of ones  to add in the first row in the generator matrix of the codes: 1\n\nWeights:\n2 3 4 5 6 \n"
            "Maximal number for proportional coordinates in the output codes:Till dimension 1--6;\n"
            "Till dimension 2--6;\nTill dimension 3--6;\n\n The minimum distance of the dual codes is:\n2\n"
            "========================\n\nStart matrix\n1 7 E\n1001001\n0000102\n0000013\n");
  // Records: header with the candidate's tag and the ordinal, rows, group order and the
  // enumerator with the dual distance.
  EXPECT_NE(result.find("?3 6 2  _3 1\n"), std::string::npos) << result;
  EXPECT_NE(result.find("AUT: 8 $1z^{0}+2z^{2}+5z^{4}  dd-2$\\\\\n"), std::string::npos) << result;
  EXPECT_NE(result.find("DIFFERENT ENUMERATORS :6   ALL CODES: 7"), std::string::npos);
  EXPECT_NE(r.out.find("\n1- 1   0-s  1 \n1- 1   0-s  0  5 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
  EXPECT_NE(test::ReadFile(dir / "ADD_INF.TTT").find("DIFFERENT STRUCTURES :6   ALL CODES: 7"), std::string::npos);
}

TEST(LengthRuns, HeaderOfAnInputFileRunWithOptions) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  test::WriteFile(dir / "5_3_2.2", CodeRecord({{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 1, 0, 1}}, 2, "a"));
  const auto r =
      test::RunDeliverable(Exe(2), dir.path(), Params(5, 3, 2, 7, 4, 2) + "7\n13\n" + StartAndExit(2));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = test::ReadFile(dir / "7_4_2.2");
  EXPECT_EQ(result.substr(0, result.find("Weights:")),
            "\nExtension:\n[5,3,2] to [7,4,2]\nNumber of the matrices for extension:1\n{self-orthogonal  yes}\n"
            "{Self-complementary}:1\n\n");
}

// ---- Menu and dialogs.
std::string MenuText(int q, const std::string& task, int ones, const std::string& marks = "") {
  (void)marks;
  std::string s = "\n      Morvane  ver 0.1  {Length}   \n\n";
  if (q == 2) s += "Linear [n,k,d] Codes over GF(2);  n<230  k<21\n";
  if (q == 3) s += "Linear [n,k,d] Codes over GF(3);  n<180  k<21\n";
  s += "-------\nExtension:\n" + task +
       "\n   1. Start\n   2. Restrictions on weights\n   3. Column multiplicity  restrictions\n"
       "   4. Change inp --> outp\n 2 5. Dual distance\n"
       " o 6. Form of the output matrices (c-convenient for extension, o-ordinary)\n"
       " n 7. Self orthogonal \n   8. Number of ones to add in the first row (Now :" +
       std::to_string(ones) + ")\n   9. Show input \n   10. Show output \n";
  if (q == 2)
    s += "   11. Start with all even weights: 2  to 6\n   12. Restrictions on even weights\n"
         " n 13. Self-complementary\n   14. Help\n   15. About Morvane\n   16. Exit\n";
  else
    s += "   11. Help\n   12. About Morvane\n   13. Exit\n";
  return s + "\n Choose:";
}

TEST(LengthMenu, LayoutOfTheBinaryAndTernaryBuilds) {
  for (const int q : {2, 3}) {
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    const auto r = test::RunDeliverable(Exe(q), dir.path(), ExitEntry(q) + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, MenuText(q, "(1)  [3,3,1] to [6,3,2]", 1));
  }
}

TEST(LengthMenu, ChoicesOutsideTheMenuShowItAgainAndEntry11DiffersByBuild) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(3), dir.path(), "0\n17\n-1\nabc\n11\n\n13\n");
  EXPECT_EQ(r.status, 0);
  const std::string menu = MenuText(3, "(1)  [3,3,1] to [6,3,2]", 1);
  EXPECT_EQ(r.out, menu + menu + menu + menu + "File table3.TTT not found\n" + menu);
}

TEST(LengthMenu, SwitchesAndMarks) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(2), dir.path(), "6\n7\n13\n3\n5\n5\n16\n");
  EXPECT_EQ(r.status, 0);
  const std::string last = r.out.substr(r.out.rfind("      Morvane"));
  EXPECT_NE(last.find(" c 6. Form"), std::string::npos);
  EXPECT_NE(last.find(" y 7. Self orthogonal "), std::string::npos);
  EXPECT_NE(last.find(" y 13. Self-complementary"), std::string::npos);
  EXPECT_NE(last.find(" * 3. Column multiplicity"), std::string::npos);
}

TEST(LengthMenu, SwitchesAndCapsAfterARun) {
  // Self-orthogonality stays on for the next run; the caps set before a run are reset to n'
  // before the next menu (their mark stays).
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(2), dir.path(), "7\n3\n2\n2\n" + StartAndExit(2).substr(0, 6) + "1\ny\ny\n16\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = test::ReadFile(dir / "6_3_2.2");
  EXPECT_NE(result.find("{self-orthogonal  yes}"), std::string::npos);
  EXPECT_NE(result.find("Till dimension 2--6;\nTill dimension 3--6;"), std::string::npos) << result;
  const std::string last = r.out.substr(r.out.rfind("      Morvane"));
  EXPECT_NE(last.find(" y 7. Self orthogonal "), std::string::npos);
  EXPECT_NE(last.find(" * 3. Column multiplicity"), std::string::npos);
}

TEST(LengthMenu, ParameterDialogRefusalsAndOnes) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(
      Exe(2), dir.path(),
      "4\n3 x\n7 3\n2\n"         // a token that does not parse, then 7 3 / 2 over two lines
      "3 3 1\n"                  // 7_3_2.2 is missing: asked again
      "6 3 7\n230 3 2\n6 5 2\n3 3 1\n6 3 5\n6 3 4\n"  // refusals, then [6,3,4]
      "4\n3 3 1\n6 4 2\n16\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("There is not file with name:7_3_2.2\nInput codes n, k, d: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Output codes n, k, d: n<k  or n<d\n"), std::string::npos);
  EXPECT_NE(r.out.find("n<230or wrong k\n"), std::string::npos);
  EXPECT_NE(r.out.find("The output codes have to be longer: n>3\n"), std::string::npos);
  EXPECT_NE(r.out.find("With the same k, d has to lie in 1..4\n"), std::string::npos);
  EXPECT_NE(r.out.find("(1)  [3,3,1] to [6,3,4]"), std::string::npos);
  EXPECT_NE(r.out.find("(Now :3)"), std::string::npos);
  const std::string last = r.out.substr(r.out.rfind("Extension:"));
  EXPECT_NE(last.find("(1)  [3,3,1] to [6,4,2]"), std::string::npos);
  EXPECT_NE(last.find("(Now :3)"), std::string::npos);
}

TEST(LengthMenu, LengthBoundOfTheGf4Build) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(4), dir.path(), "4\n80 3 1\n79 3 1\n3 3 1\n80 3 2\n3 11 2\n79 3 2\n13\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Linear [n,k,d] Codes over GF(4);  n<80  k<11\n"), std::string::npos);
  // n = 80 is refused, n = 79 passes to the file look-up; the same for the output.
  EXPECT_NE(r.out.find("Input codes n, k, d: n<80or wrong k\n\nInput codes n, k, d: There is not file with name:79_3_1.4\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Output codes n, k, d: n<80or wrong k\n\nOutput codes n, k, d: n<k  or n<d\nn<80or wrong k\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("(1)  [3,3,1] to [79,3,2]"), std::string::npos);
}

TEST(LengthMenu, FirstRowOnesDialog) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  // Values outside 0..n' - n (3 here) are asked again, not cut to their low 8 bits.
  const auto r = test::RunDeliverable(Exe(2), dir.path(), "8\n4\nx\n257\n-255\n259\n2\n16\n");
  EXPECT_EQ(r.status, 0);
  const std::string prompt = "\nEnter the number of ones to add in the first row of the generator matrix of the codes: \n";
  EXPECT_NE(r.out.find(prompt + prompt + prompt + prompt + prompt + prompt + "\n      Morvane"), std::string::npos) << r.out;
  EXPECT_NE(r.out.substr(r.out.rfind("Extension:")).find("(Now :2)"), std::string::npos);
  const auto zero = test::RunDeliverable(Exe(2), dir.path(), "8\n-1\n0\n16\n");
  EXPECT_NE(zero.out.find(prompt + prompt + "\n      Morvane"), std::string::npos) << zero.out;
  EXPECT_NE(zero.out.substr(zero.out.rfind("Extension:")).find("(Now :0)"), std::string::npos);
  const auto r3 = test::RunDeliverable(Exe(2), dir.path(), "8\n3\n16\n");
  EXPECT_NE(r3.out.substr(r3.out.rfind("Extension:")).find("(Now :3)"), std::string::npos);
}

TEST(LengthMenu, DivisorDialogOffersTheMultiples) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  const auto r = test::RunDeliverable(Exe(2), dir.path(), Params(3, 3, 1, 8, 3, 3) + "2\n0\n8\nabc\n2\ny\nn\ny\n" + StartAndExit(2));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Divisible by:{ 1 or 2 or ...} Press \"y\" if the following weights are possible for the output codes:\n"
                       "4 -y\n6 -n\n8 -y\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(test::ReadFile(dir / "8_3_3.2").find("Weights:\n4 8 \n"), std::string::npos);
}

// Weight lists longer than the 100 weight indices of the alive table run as well: weights
// d'..n' of [103,2,2] (102 of them; the codes have the weights 2, 101 and 103) and of the
// ternary [104,2,3] (102), against the classification of all column multisets.
TEST(LengthMenu, WeightListsBeyondOneHundredRun) {
  struct LongCase {
    int q, n2, d2;
  };
  for (const LongCase& c : {LongCase{2, 103, 2}, LongCase{3, 104, 3}}) {
    SCOPED_TRACE(c.q);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    const auto r = test::RunDeliverable(Exe(c.q), dir.path(), Params(2, 2, 1, c.n2, 2, c.d2) + StartAndExit(c.q));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("At most"), std::string::npos);
    EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
    const std::string result = test::ReadFile(dir / CodeName(c.n2, 2, c.d2, c.q));
    EXPECT_NE(result.find("Weights:\n" + std::to_string(c.d2) + " "), std::string::npos);
    const CodeClassifier C(c.q, 2);
    const auto codes = test::ReadResultCodes(result);
    EXPECT_EQ(KeysOf(C, codes).size(), codes.size());
    EXPECT_EQ(static_cast<int>(codes.size()), C.CountCodes(c.n2, c.d2));
    EXPECT_GT(codes.size(), 1u);
  }
}

// End of standard input at every prompt ends the program with the report and status 1.
TEST(LengthMenu, EndOfInputAtEveryPrompt) {
  const std::vector<std::string> inputs = {
      "",                       // menu
      "1\n",                    // delete question
      "1\ny\n",                 // are you sure
      "2\n",                    // divisor
      "2\n2\n",                 // weights
      "3\n",                    // caps
      "4\n",                    // input parameters
      "4\n3 3 1\n",             // output parameters
      "5\n",                    // dual distance
      "8\n",                    // ones
      "9\n",                    // show input: wait for Enter
      "12\n",                   // even weights
      "15\n",                   // about
      "1\ny\ny\n",              // after a run: the menu again
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    const auto r = test::RunDeliverable(Exe(2), dir.path(), input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Runtime error"), std::string::npos);
  }
}

}  // namespace
}  // namespace morvane
