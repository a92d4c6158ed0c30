// Randomised differential test of the length-extension programs: small capped and uncapped
// runs drawn from a fixed list of seeds (input codes whose rows share input columns, the
// trivial start, GF(2..5), both dimension modes, caps per dimension, dual distance,
// self-orthogonality, both output forms, minimum distances) run as processes, and their
// classes compared with the classes of the brute-force fillings of the start matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lengthext/lengthext_oracle.hpp"
#include "lengthext/lengthext_runs.hpp"
#include "support/monomial_oracle.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

using test::CodeMatrix;
using test::FillingRules;
using test::SmallField;

using Classes = std::map<std::vector<int>, CodeMatrix>;

std::string MatrixText(const CodeMatrix& G) {
  std::string s;
  for (std::size_t r = 0; r < G.size(); ++r) {
    if (r > 0) s += " / ";
    for (int x : G[r]) s += static_cast<char>('0' + x);
  }
  return s;
}

int MinimumWeight(const SmallField& F, const CodeMatrix& G) {
  int least = static_cast<int>(G[0].size());
  test::ForEachCodeword(F, G, [&](const std::vector<int>& w) {
    int weight = 0;
    for (int x : w) weight += x != 0;
    if (weight > 0) least = std::min(least, weight);
  });
  return least;
}

// One run: the input codes (none: the trivial [k,k,1] start), the parameters and the menu
// entries typed before the start.
struct RunCase {
  unsigned seed = 0;
  int q = 3;
  std::vector<CodeMatrix> inputs;
  int n = 0, k = 0, d = 1, n2 = 0, k2 = 0, d2 = 1;
  int ones = -1;          // entry 8 when >= 0 (k' = k only)
  std::vector<int> caps;  // entry 3 when not empty: dimensions max(2, k' - 4)..k'
  int dual_distance = 0;  // entry 5 when > 0
  bool self_orthogonal = false;  // entry 7
  bool toggle_form = false;      // entry 6

  int added() const { return n2 - n; }
  std::string InputFile() const {
    std::string s;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::string comment = "c";
      comment += std::to_string(i + 1);
      s += test::CodeRecord(inputs[i], q, comment);
    }
    return s;
  }
  std::string Keys() const {
    std::string s = test::Params(n, k, d, n2, k2, d2);
    if (ones >= 0) s += "8\n" + std::to_string(ones) + "\n";
    if (!caps.empty()) {
      s += "3\n";
      for (int c : caps) s += std::to_string(c) + "\n";
    }
    if (dual_distance > 0) s += "5\n" + std::to_string(dual_distance) + "\n";
    if (toggle_form) s += "6\n";
    if (self_orthogonal) s += "7\n";
    return s + test::StartAndExit(q);
  }
  std::string Describe() const {
    std::string keys = Keys();
    std::replace(keys.begin(), keys.end(), '\n', ' ');
    std::string s = "seed " + std::to_string(seed) + ": lengthext" + std::to_string(q) + " [" + std::to_string(n) +
                    "," + std::to_string(k) + "," + std::to_string(d) + "] -> [" + std::to_string(n2) + "," +
                    std::to_string(k2) + "," + std::to_string(d2) + "], keys \"" + keys + "\"";
    if (inputs.empty()) return s + ", trivial start";
    s += ", input " + test::CodeName(n, k, d, q) + ":";
    for (const auto& G : inputs) s += " {" + MatrixText(G) + "}";
    return s;
  }

  FillingRules Rules() const {
    FillingRules rules;
    rules.weights = test::WeightRange(d2, n2);
    rules.dual_distance = dual_distance > 0 ? dual_distance : 2;
    rules.self_orthogonal = self_orthogonal;
    rules.added_columns = added();
    rules.caps_by_dimension.assign(k2 + 1, 0);
    const int first = std::max(2, k2 - 4);
    for (std::size_t i = 0; i < caps.size(); ++i) rules.caps_by_dimension[first + i] = caps[i];
    return rules;
  }

  // The classes of the fillings of the start matrices of every input code.
  Classes Expected() const {
    const SmallField F = test::MakeSmallField(q);
    const FillingRules rules = Rules();
    const std::vector<CodeMatrix> starts = inputs.empty() ? std::vector<CodeMatrix>{test::Identity(k)} : inputs;
    Classes classes;
    for (const auto& input : starts) {
      const test::StartForm s = k2 == k ? test::SameDimensionStart(input, added(), ones >= 0 ? ones : d2 - d)
                                        : test::NewRowStart(input, added());
      const auto part = test::FillingClasses(F, s.start, s.free_cells, rules);
      classes.insert(part.begin(), part.end());
    }
    return classes;
  }
};

std::string WriteInputAndRun(const RunCase& c, const test::TempDir& dir, test::ProcessResult& r) {
  test::CopyBitCountTable(dir.path());
  if (!c.inputs.empty()) test::WriteFile(dir / test::CodeName(c.n, c.k, c.d, c.q), c.InputFile());
  r = test::RunDeliverable(test::Exe(c.q), dir.path(), c.Keys());
  return test::ReadFile(dir / test::CodeName(c.n2, c.k2, c.d2, c.q));
}

// What differs between a run and the oracle: empty when nothing does; otherwise the fields
// that differ (status, duplicates, count, classes, tally) and the classes missing or extra.
struct Comparison {
  std::vector<std::string> fields;
  std::string detail;
  std::size_t expected = 0, found = 0;
};

Comparison Compare(const RunCase& c, const Classes& expected) {
  Comparison out;
  out.expected = expected.size();
  test::TempDir dir;
  test::ProcessResult r;
  const std::string result = WriteInputAndRun(c, dir, r);
  if (r.status != 0) {
    out.fields.push_back("status");
    out.detail += "status " + std::to_string(r.status) + ", stderr: " + r.err + "\n";
    return out;
  }
  const SmallField F = test::MakeSmallField(c.q);
  const auto codes = test::ReadResultCodes(result);
  out.found = codes.size();
  Classes found;
  for (const auto& code : codes) found.emplace(test::CodeKey(F, code.rows), code.rows);
  if (found.size() != codes.size()) out.fields.push_back("duplicates");
  if (codes.size() != expected.size()) out.fields.push_back("count");
  bool same = found.size() == expected.size();
  for (const auto& [key, G] : expected)
    if (found.count(key) == 0) {
      same = false;
      out.detail += "missing class of " + MatrixText(G) + "\n";
    }
  for (const auto& [key, G] : found)
    if (expected.count(key) == 0) {
      same = false;
      out.detail += "extra class of " + MatrixText(G) + "\n";
    }
  if (!same) out.fields.push_back("classes");
  if (result.find("ALL CODES: " + std::to_string(codes.size()) + "\n") == std::string::npos)
    out.fields.push_back("tally");
  return out;
}

// ---- The draw.

struct Rng {
  std::mt19937_64 engine;
  explicit Rng(unsigned seed) : engine(seed) {}
  int Below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Chance(int percent) { return Below(100) < percent; }
};

int Power(int q, int e) {
  int p = 1;
  for (int i = 0; i < e; ++i) p *= q;
  return p;
}

// An [n, k] input code whose rows share input columns: I_k | R with every column of R
// holding at least two nonzeros (one when k = 1); half of them turned into a non-systematic
// generator matrix of the same code by a random invertible row map and column permutation.
CodeMatrix RandomInput(Rng& rng, const SmallField& F, int k, int extra) {
  CodeMatrix G = test::Identity(k);
  for (int c = 0; c < extra; ++c) {
    std::vector<int> column(k);
    int nonzeros = 0;
    do {
      nonzeros = 0;
      for (int r = 0; r < k; ++r) {
        column[r] = rng.Chance(70) ? rng.Between(1, F.q - 1) : 0;
        nonzeros += column[r] != 0;
      }
    } while (nonzeros < std::min(k, 2));
    for (int r = 0; r < k; ++r) G[r].push_back(column[r]);
  }
  if (rng.Chance(50)) {
    CodeMatrix M;
    do {
      M.assign(k, std::vector<int>(k));
      for (auto& row : M)
        for (int& x : row) x = rng.Below(F.q);
    } while (test::Rank(F, M) < k);
    const int n = k + extra;
    CodeMatrix H(k, std::vector<int>(n, 0));
    for (int r = 0; r < k; ++r)
      for (int j = 0; j < k; ++j)
        for (int c = 0; c < n; ++c) H[r][c] = F.add[H[r][c]][F.mul[M[r][j]][G[j][c]]];
    std::vector<int> order(n);
    for (int c = 0; c < n; ++c) order[c] = c;
    for (int c = n - 1; c > 0; --c) std::swap(order[c], order[rng.Below(c + 1)]);
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < n; ++c) G[r][c] = H[r][order[c]];
  }
  return G;
}

// A case of the seed: shapes small enough that the fillings are few (the classes are keyed
// in dimension at most 3), parameters redrawn until the run has classes (mostly several).
RunCase DrawCase(unsigned seed, Classes& expected) {
  Rng rng(seed);
  for (int attempt = 0;; ++attempt) {
    RunCase c;
    c.seed = seed;
    const int field_draw = rng.Below(20);
    c.q = field_draw < 2 ? 2 : field_draw < 9 ? 3 : field_draw < 15 ? 4 : 5;
    const SmallField F = test::MakeSmallField(c.q);
    const bool same = rng.Chance(50);
    c.k2 = rng.Between(3, c.q == 2 ? 6 : 5);
    c.k = same ? c.k2 : c.k2 - 1;
    const bool trivial = rng.Chance(15);
    const int extra = trivial ? 0 : rng.Between(1, 3);
    c.n = c.k + extra;
    const int a = rng.Between(same ? 1 : 2, 4);
    c.n2 = c.n + a;
    const int free_cells = same ? (c.k - 1) * a : c.k * (a - 1);
    if (free_cells > 12 || Power(c.q, free_cells) > 5000 || c.n2 - c.k2 < 1 ||
        std::min(c.k2, c.n2 - c.k2) > 3)
      continue;
    if (trivial) {
      c.d = 1;
    } else {
      c.inputs.push_back(RandomInput(rng, F, c.k, extra));
      c.d = MinimumWeight(F, c.inputs[0]);
      if (rng.Chance(15)) c.inputs.push_back(RandomInput(rng, F, c.k, extra));
    }
    if (same) {
      c.d2 = rng.Between(c.d, c.d + a);
      if (rng.Chance(20)) c.ones = rng.Between(0, a);
    } else {
      c.d2 = rng.Between(std::min(2, c.n2 - c.k2 + 1), c.n2 - c.k2 + 1);
    }
    if (rng.Chance(80)) {
      for (int j = std::max(2, c.k2 - 4); j <= c.k2; ++j)
        c.caps.push_back(rng.Chance(25) ? c.n2 : rng.Between(1, std::max(1, a - 1)));
    }
    if (rng.Chance(60)) c.dual_distance = rng.Between(1, 4);
    c.self_orthogonal = rng.Chance(15);
    c.toggle_form = rng.Chance(50);
    expected = c.Expected();
    if (attempt < 12 && (expected.empty() || (expected.size() == 1 && rng.Chance(70)))) continue;
    return c;
  }
}

// ---- The oracle itself.

// The frame key against the key over the whole of GL(k, q): the same partition of random
// codes and of their random monomial images.
TEST(LengthRandomOracle, FrameKeysPartitionAsTheGroupKeys) {
  struct Shape {
    int q, k, n;
  };
  for (const Shape& s : {Shape{3, 3, 6}, Shape{2, 3, 7}, Shape{4, 2, 5}, Shape{5, 2, 5}, Shape{3, 2, 6}}) {
    SCOPED_TRACE("q " + std::to_string(s.q) + " k " + std::to_string(s.k));
    const test::CodeClassifier C(s.q, s.k);
    const SmallField& F = C.field();
    Rng rng(s.q * 100 + s.k);
    std::vector<CodeMatrix> codes;
    while (codes.size() < 60) {
      CodeMatrix G(s.k, std::vector<int>(s.n));
      for (auto& row : G)
        for (int& x : row) x = rng.Chance(80) ? rng.Below(s.q) : 0;
      if (test::Rank(F, G) < s.k) continue;
      codes.push_back(G);
      // A monomial image: row map, column permutation, column scalars.
      CodeMatrix M;
      do {
        M.assign(s.k, std::vector<int>(s.k));
        for (auto& row : M)
          for (int& x : row) x = rng.Below(s.q);
      } while (test::Rank(F, M) < s.k);
      CodeMatrix H(s.k, std::vector<int>(s.n, 0));
      std::vector<int> order(s.n), scale(s.n);
      for (int c = 0; c < s.n; ++c) order[c] = c, scale[c] = rng.Between(1, s.q - 1);
      for (int c = s.n - 1; c > 0; --c) std::swap(order[c], order[rng.Below(c + 1)]);
      for (int r = 0; r < s.k; ++r)
        for (int j = 0; j < s.k; ++j)
          for (int c = 0; c < s.n; ++c)
            H[r][c] = F.add[H[r][c]][F.mul[F.mul[M[r][j]][G[j][order[c]]]][scale[c]]];
      codes.push_back(H);
    }
    int classes = 0;
    for (std::size_t a = 0; a < codes.size(); ++a) {
      const auto frame_a = test::FrameKey(F, codes[a]);
      const auto group_a = C.Key(codes[a]);
      if (a % 2 == 1) {
        EXPECT_EQ(frame_a, test::FrameKey(F, codes[a - 1])) << MatrixText(codes[a]);
      }
      for (std::size_t b = 0; b < a; ++b) {
        const bool frame_equal = frame_a == test::FrameKey(F, codes[b]);
        EXPECT_EQ(frame_equal, group_a == C.Key(codes[b])) << MatrixText(codes[a]) << " and " << MatrixText(codes[b]);
        classes += b + 1 == a && !frame_equal;
        if (s.q == 4) {
          // With x -> x^2: against the brute-force key of the suite's equivalence.
          EXPECT_EQ(test::CodeKey(F, codes[a]) == test::CodeKey(F, codes[b]),
                    test::monomial::GeneralLinearKey(4, codes[a]) == test::monomial::GeneralLinearKey(4, codes[b]))
              << MatrixText(codes[a]) << " and " << MatrixText(codes[b]);
        }
      }
    }
    EXPECT_GT(classes, 10);
  }
}

// The classes of drawn cases counted three ways: by the frame keys, by the group keys of the
// codes and by the group keys of their duals (every weight permitted, no self-orthogonality:
// the rules the dual count knows).
TEST(LengthRandomOracle, ClassCountsAgreeWithTheGroupClassifiers) {
  int checked = 0;
  for (unsigned seed = 1; checked < 6 && seed < 2000; ++seed) {
    Classes ignored;
    const RunCase c = DrawCase(seed, ignored);
    if (c.q > 3 || c.k2 > 3 || c.n2 - c.k2 > 3) continue;
    const CodeMatrix input = c.inputs.empty() ? test::Identity(c.k) : c.inputs[0];
    const test::StartForm s = c.k2 == c.k ? test::SameDimensionStart(input, c.added(), c.ones >= 0 ? c.ones : c.d2 - c.d)
                                          : test::NewRowStart(input, c.added());
    if (Power(c.q, static_cast<int>(s.free_cells.size())) > 729) continue;
    SCOPED_TRACE(c.Describe());
    FillingRules rules = c.Rules();
    rules.weights = test::WeightRange(1, c.n2);
    rules.self_orthogonal = false;
    rules.dual_distance = std::min(rules.dual_distance, 2);
    const test::CodeClassifier C(c.q, c.k2);
    const test::CodeClassifier D(c.q, c.n2 - c.k2);
    const auto frame = test::FillingClasses(C.field(), s.start, s.free_cells, rules);
    const auto direct = test::ClassesOfFillings(C, s.start, s.free_cells, rules);
    const auto dual = test::DualClassesOfFillings(D, s.start, s.free_cells, rules);
    EXPECT_EQ(frame.size(), direct.size());
    EXPECT_EQ(frame.size(), dual.size());
    ++checked;
  }
  EXPECT_EQ(checked, 6);
}

// The dual distance beyond 3, by hand: the ternary [4,3] even-like code I_3 | 1 has the
// repetition code as its dual (dual distance 4); the hexacode over GF(4) has 4, the
// tetracode 3.
TEST(LengthRandomOracle, DualDistanceRuleByHand) {
  struct Hand {
    int q;
    CodeMatrix G;
    int dual_distance;
  };
  const Hand cases[] = {
      {3, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, 4},
      {4, {{1, 0, 0, 1, 1, 1}, {0, 1, 0, 1, 2, 3}, {0, 0, 1, 1, 3, 2}}, 4},
      {3, {{1, 0, 1, 1}, {0, 1, 1, 2}}, 3},
  };
  for (const auto& h : cases) {
    SCOPED_TRACE(MatrixText(h.G));
    const SmallField F = test::MakeSmallField(h.q);
    for (int dd = 1; dd <= 6; ++dd) {
      FillingRules rules;
      rules.weights = test::WeightRange(1, static_cast<int>(h.G[0].size()));
      rules.dual_distance = dd;
      EXPECT_EQ(test::ObeysFillingRules(F, h.G, rules), dd <= h.dual_distance) << dd;
    }
  }
}

// ---- The programs against the oracle.

// Capped runs from an input whose rows share input columns: [6,4,2] -> [8,5,2] over GF(3)
// with caps 2, 1, 2, 1 on the dimensions 2..5 and dual distance 1 has 9 classes, among them
// the one of 11000000 / 20100021 / 20010021 / 00001022 / 00000122 (a join of partial codes
// once lost it).
TEST(LengthRandomRuns, SharedColumnsWithCapsKeepEveryClass) {
  RunCase c;
  c.q = 3;
  c.inputs = {{{1, 0, 0, 0, 2, 1}, {0, 1, 0, 0, 2, 1}, {0, 0, 1, 0, 2, 2}, {0, 0, 0, 1, 2, 2}}};
  c.n = 6, c.k = 4, c.d = 2, c.n2 = 8, c.k2 = 5, c.d2 = 2;
  c.caps = {2, 1, 2, 1};
  c.dual_distance = 1;
  ASSERT_EQ(c.Keys(), "4\n6 4 2\n8 5 2\n3\n2\n1\n2\n1\n5\n1\n1\ny\ny\n13\n");
  const Classes expected = c.Expected();
  ASSERT_EQ(expected.size(), 9u);
  const SmallField F = test::MakeSmallField(3);
  const CodeMatrix lost = {{1, 1, 0, 0, 0, 0, 0, 0}, {2, 0, 1, 0, 0, 0, 2, 1}, {2, 0, 0, 1, 0, 0, 2, 1},
                           {0, 0, 0, 0, 1, 0, 2, 2}, {0, 0, 0, 0, 0, 1, 2, 2}};
  EXPECT_EQ(expected.count(test::CodeKey(F, lost)), 1u);
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  test::WriteFile(dir / "6_4_2.3", "?4 6 3 t\n100021\n010021\n001022\n000122\n");
  const auto r = test::RunDeliverable("lengthext3", dir.path(), c.Keys());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto codes = test::ReadResultCodes(test::ReadFile(dir / "8_5_2.3"));
  Classes found;
  for (const auto& code : codes) found.emplace(test::CodeKey(F, code.rows), code.rows);
  EXPECT_EQ(codes.size(), 9u);
  EXPECT_EQ(found.size(), codes.size()) << "two equivalent codes in the result";
  EXPECT_EQ(found.count(test::CodeKey(F, lost)), 1u) << "the class of " << MatrixText(lost) << " is missing";
  for (const auto& [key, G] : expected) EXPECT_EQ(found.count(key), 1u) << "missing class of " << MatrixText(G);
}

// Binary capped runs whose rows may add no nonzero entry: a partial code whose new row is zero
// in the added columns is its parent's matrix, and must not be joined to the parent. The
// trivial start [6,6,1] -> [8,6,1] with no ones in the first row and caps 8 1 1 1 1 has 16
// classes (once 11 written); the [6,5] input below -> [8,6,2] with caps 8 1 1 1 8 has 2 (once
// none).
TEST(LengthRandomRuns, BinaryCappedRunsKeepRowsThatAddNothing) {
  struct Fixed {
    RunCase run;
    std::string keys;
    std::size_t classes;
  };
  std::vector<Fixed> cases(2);
  RunCase& trivial = cases[0].run;
  trivial.q = 2;
  trivial.n = 6, trivial.k = 6, trivial.d = 1, trivial.n2 = 8, trivial.k2 = 6, trivial.d2 = 1;
  trivial.caps = {8, 1, 1, 1, 1};
  trivial.toggle_form = true;
  cases[0].keys = "4\n6 6 1\n8 6 1\n3\n8\n1\n1\n1\n1\n6\n1\ny\ny\n16\n";
  cases[0].classes = 16;
  RunCase& input = cases[1].run;
  input.q = 2;
  input.inputs = {{{1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1}, {1, 1, 0, 1, 1, 1}, {0, 1, 0, 0, 1, 0}}};
  input.n = 6, input.k = 5, input.d = 1, input.n2 = 8, input.k2 = 6, input.d2 = 2;
  input.caps = {8, 1, 1, 1, 8};
  input.toggle_form = true;
  cases[1].keys = "4\n6 5 1\n8 6 2\n3\n8\n1\n1\n1\n8\n6\n1\ny\ny\n16\n";
  cases[1].classes = 2;
  for (const Fixed& f : cases) {
    SCOPED_TRACE(f.run.Describe());
    ASSERT_EQ(f.run.Keys(), f.keys);
    const Classes expected = f.run.Expected();
    ASSERT_EQ(expected.size(), f.classes);
    const Comparison result = Compare(f.run, expected);
    std::string fields;
    for (const auto& field : result.fields) fields += field + " ";
    EXPECT_TRUE(result.fields.empty()) << "differs in: " << fields << "; codes written " << result.found << "\n"
                                       << result.detail;
  }
}

// Fixed capped runs of every field q > 2 whose joins of partial codes one rule of the scaled
// form keeps sound: rows that share input columns (in pairs, or one column with different
// entries), the trivial start with caps that start runs and caps that the first rows settle,
// and two input codes in one run. Each against the fillings oracle.
class CappedJoinRuns : public ::testing::TestWithParam<int> {};

std::vector<RunCase> CappedJoinCases(int q) {
  std::vector<RunCase> cases;
  const auto add = [&](std::vector<CodeMatrix> inputs, int k, int n, int n2, int k2, int d2, std::vector<int> caps,
                       bool so, int dual_distance) {
    RunCase c;
    c.q = q;
    for (auto& G : inputs)
      for (auto& row : G)
        for (int& x : row) x %= q;
    c.inputs = std::move(inputs);
    const SmallField F = test::MakeSmallField(q);
    c.d = c.inputs.empty() ? 1 : MinimumWeight(F, c.inputs[0]);
    c.k = k, c.n = n, c.k2 = k2, c.n2 = n2, c.d2 = k2 == k ? std::max(d2, c.d) : d2;
    c.caps = std::move(caps);
    c.self_orthogonal = so;
    c.dual_distance = dual_distance;
    cases.push_back(c);
  };
  const CodeMatrix pairs = {{1, 0, 0, 0, 2, 1}, {0, 1, 0, 0, 2, 1}, {0, 0, 1, 0, 2, 2}, {0, 0, 0, 1, 2, 2}};
  const CodeMatrix column = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 1}};
  const CodeMatrix other = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  add({pairs}, 4, 6, 8, 5, 2, {2, 1, 2, 1}, false, 1);
  add({column}, 3, 4, 7, 3, 1, {1, 1}, false, 1);
  add({column}, 3, 4, 7, 3, 1, {2, 1}, false, 1);
  add({column, other}, 3, 4, 7, 3, 1, {1, 1}, false, 1);
  add({column}, 3, 4, 7, 4, 2, {1, 1, 1}, false, 1);
  add({}, 4, 4, 6, 4, 1, {2, 1, 1}, false, 1);
  add({}, 3, 3, 6, 4, 1, {2, 1, 1}, false, 1);
  add({}, 3, 3, 6, 4, 1, {3, 1, 1}, false, 1);
  return cases;
}

TEST_P(CappedJoinRuns, KeepEveryClass) {
  for (const RunCase& c : CappedJoinCases(GetParam())) {
    SCOPED_TRACE(c.Describe());
    const Classes expected = c.Expected();
    const Comparison result = Compare(c, expected);
    std::string fields;
    for (const auto& field : result.fields) fields += field + " ";
    EXPECT_TRUE(result.fields.empty()) << "differs in: " << fields << "; classes expected " << result.expected
                                       << ", codes written " << result.found << "\n"
                                       << result.detail;
  }
}

INSTANTIATE_TEST_SUITE_P(LengthRandomRuns, CappedJoinRuns, ::testing::Values(3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return "GF" + std::to_string(info.param); });

// Several hundred drawn runs, in ranges of seeds that ctest runs side by side: each one's codes
// are pairwise inequivalent, are exactly the classes of the fillings of its start matrices,
// and the tally counts them.
constexpr unsigned kSeeds = 300;
constexpr unsigned kSeedsPerRange = 25;

class LengthRandomSeeds : public ::testing::TestWithParam<unsigned> {};

TEST_P(LengthRandomSeeds, ClassesMatchTheFillingsOracle) {
  const unsigned first = GetParam(), last = std::min(kSeeds, first + kSeedsPerRange - 1);
  const auto begin = std::chrono::steady_clock::now();
  std::map<std::string, int> failed_fields;
  int failed = 0;
  std::size_t classes = 0, capped = 0;
  double oracle_seconds = 0, run_seconds = 0;
  for (unsigned seed = first; seed <= last; ++seed) {
    Classes expected;
    const auto draw_begin = std::chrono::steady_clock::now();
    const RunCase c = DrawCase(seed, expected);
    const auto run_begin = std::chrono::steady_clock::now();
    oracle_seconds += std::chrono::duration<double>(run_begin - draw_begin).count();
    classes += expected.size();
    capped += !c.caps.empty();
    const Comparison result = Compare(c, expected);
    run_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - run_begin).count();
    if (result.fields.empty()) continue;
    ++failed;
    std::string fields;
    for (const auto& f : result.fields) {
      ++failed_fields[f];
      fields += (fields.empty() ? "" : ", ") + f;
    }
    ADD_FAILURE() << c.Describe() << "\n  differs in: " << fields << "; classes expected " << result.expected
                  << ", codes written " << result.found << "\n"
                  << result.detail;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::ostringstream summary;
  summary << "seeds " << first << ".." << last << ": " << last - first + 1 << " runs (" << capped << " capped, "
          << classes << " classes expected in all) in " << seconds << " s (oracle " << oracle_seconds << " s, runs "
          << run_seconds << " s); " << failed << " differ";
  for (const auto& [field, count] : failed_fields) summary << "; " << field << ": " << count;
  std::cout << summary.str() << "\n";
  EXPECT_EQ(failed, 0) << summary.str();
}

INSTANTIATE_TEST_SUITE_P(LengthRandomRuns, LengthRandomSeeds, ::testing::Range(1u, kSeeds + 1, kSeedsPerRange),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return "Seeds" + std::to_string(info.param) + "To" +
                                  std::to_string(std::min(kSeeds, info.param + kSeedsPerRange - 1));
                         });

}  // namespace
}  // namespace morvane
