// The codeword table and the walk test of the dimension program's row search, per field
// build, against a direct enumeration of all combinations of the fixed rows; the reader of
// the input code.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "dimext/dim_level.hpp"
#include "dimext/extl.hpp"
#include "field/u111p.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

constexpr Integer q = build.q;

// Every nonzero combination of rows 1..h of backup_matrix over columns 1..n.
std::vector<std::vector<Integer>> Combinations(Integer h, Integer n) {
  std::vector<std::vector<Integer>> words;
  const Integer total = PowerOfQ(q, h);
  for (Integer m = 1; m < total; ++m) {
    std::vector<Integer> w(n + 1, 0);
    Integer x = m;
    for (Integer r = 1; r <= h; ++r) {
      const Integer c = x % q;
      x /= q;
      for (Integer j = 1; j <= n; ++j) w[j] = gf_add[w[j]][gf_mul[c][backup_matrix[r][j]]];
    }
    words.push_back(w);
  }
  return words;
}

void RandomRows(std::mt19937& random, Integer h, Integer n) {
  for (Integer r = 1; r <= h; ++r)
    for (Integer c = 1; c <= n; ++c) backup_matrix[r][c] = static_cast<Integer>(random() % q);
}

TEST(DimensionCodewords, TableHoldsEveryNonzeroCodewordOnce) {
  SetFieldTables(q);
  const unsigned seed = 7101;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  Integer h = 1;
  while (PowerOfQ(q, h + 1) <= build.max_codewords) ++h;  // the largest table the step builds
  for (Integer rows : {1, 2, h}) {
    SCOPED_TRACE(rows);
    const Integer n = 12;
    RandomRows(random, rows, n);
    EnumerateDimensionCodewords(backup_matrix, codeword_table, rows, n + 1);
    ASSERT_EQ(step.codeword_count, PowerOfQ(q, rows) - 1);
    std::map<std::vector<Integer>, int> expected;
    for (const auto& w : Combinations(rows, n)) ++expected[w];
    std::map<std::vector<Integer>, int> table;
    for (Integer i = 1; i <= step.codeword_count; ++i) {
      std::vector<Integer> w(n + 1, 0);
      for (Integer c = 1; c <= n; ++c) w[c] = codeword_table[i][c];
      ++table[w];
    }
    EXPECT_EQ(table, expected);
  }
}

// The walk test accepts exactly the rows whose distance to every nonzero combination is an
// allowed weight (and, with self-orthogonality in GF(2), whose parities fit).
TEST(DimensionCodewords, WalkTestAgreesWithDirectEnumeration) {
  SetFieldTables(q);
  const unsigned seed = 7102;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  Integer h = 1;
  while (PowerOfQ(q, h) <= build.max_codewords) ++h;  // the first walked level
  const Integer n = h + 5;
  int accepted = 0;
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    // Independent rows: an identity block in front.
    RandomRows(random, h, n);
    for (Integer r = 1; r <= h; ++r)
      for (Integer c = 1; c <= h; ++c) backup_matrix[r][c] = r == c;
    self_orthogonal = (q == 2 && trial % 2 == 1) ? 1 : 0;
    for (Integer w = 0; w <= build.nmax; ++w) step.weight_allowed[w] = w >= 1;
    if (trial % 3 == 2)
      for (Integer w = 1; w <= n; ++w) step.weight_allowed[w] = random() % 4 != 0;
    for (Integer c = 1; c <= n; ++c) step.candidate_row[c] = static_cast<Integer>(random() % q);
    if (trial % 4 == 0)  // a row inside the span: distance 0 to a combination
      for (Integer c = 1; c <= n; ++c) step.candidate_row[c] = gf_add[backup_matrix[1][c]][backup_matrix[2][c]];
    bool expect = true;
    Integer ones = 0;
    for (Integer c = 1; c <= n; ++c) ones += step.candidate_row[c] == 1;
    if (self_orthogonal == 1 && ones % 2 != 0) expect = false;
    for (const auto& w : Combinations(h, n)) {
      if (!expect) break;
      Integer d = 0, overlap = 0;
      for (Integer c = 1; c <= n; ++c) {
        d += step.candidate_row[c] != w[c];
        overlap += step.candidate_row[c] == 1 && w[c] == 1;
      }
      if (d == 0 || step.weight_allowed[d] == 0) expect = false;
      if (self_orthogonal == 1 && (d % 2 != 0 || overlap % 2 != 0)) expect = false;
    }
    EXPECT_EQ(CheckDimensionCandidateByGrayWalk(backup_matrix, h, n + 1), expect);
    accepted += expect;
  }
  EXPECT_GT(accepted, 0);
}

// The input code is read from the start of the input file: a read that fails inside a record
// is reported as such ("Disk read error"), a record that ends early as a damaged file.
TEST(DimensionInputCode, AReadErrorInsideARecordIsADiskReadError) {
  test::TempDir dir;
  const std::string text = "?2 2 4 input\n101\n011\n";
  test::WriteFile(dir / "input", text);  // the file that CheckInputFile looks at
  in_code_file_name = (dir / "input").string();
  in_k = 2;
  in_n = 3;
  const auto outcomes = test::OutcomesOfReads(text, {0, 3, 13, 15, 18}, 17, [](std::istream& in) {
    ReadInputRecords(in, 1);
    return std::string("none");
  });
  EXPECT_EQ(outcomes.failing, std::vector<std::string>(5, "Disk read error"));
  EXPECT_EQ(outcomes.cut_short, "Error in input file");
  EXPECT_EQ(outcomes.whole, "none");
  EXPECT_EQ(input_matrix[2][3], 1);
}

}  // namespace
}  // namespace morvane
