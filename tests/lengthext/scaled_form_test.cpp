// The scaled form that joins partial and complete codes of capped length runs over GF(3),
// GF(4) and GF(5): each rule that keeps two codes apart, and a brute-force check that codes
// with one form are carried onto each other by a map that keeps the caps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "canon/canonical_form.hpp"
#include "canon/fold_readers.hpp"
#include "canon/store.hpp"
#include "field/runtime.hpp"
#include "field/u111p.hpp"
#include "lengthext/extl.hpp"
#include "lengthext/scaled_form.hpp"

namespace morvane {
namespace {

constexpr int q = build.q;
using Matrix = std::vector<std::vector<int>>;

// A code of a level: k rows of W added columns followed by the input part; rows 1..r completed
// (the added part of the other rows is 0).
struct LevelCode {
  Matrix rows;
  int W = 0;
  int r = 0;
  bool so = false;
  std::vector<int> caps;  // caps[d] for d = 1..k; 0: the length n'
};

int Mul(int a, int b) { return gf_mul[a][b]; }

// The form of the code into a comparable key; empty when no form is built.
std::vector<long long> FormOf(const LevelCode& c, Integer max_maps = ScaledForm::kMaxMaps,
                              Integer max_choices = ScaledForm::kMaxChoices, bool* by_classes = nullptr) {
  SetFieldTables(q);
  field_q = field_q2 = q;
  const int k = static_cast<int>(c.rows.size());
  const int n = static_cast<int>(c.rows[0].size());
  full_code.k = k;
  full_code.n = n;
  for (int i = 1; i <= k; ++i)
    for (int t = 1; t <= n; ++t) full_code.rows[i][t] = static_cast<Byte>(c.rows[i - 1][t - 1]);
  completed_rows = c.r;
  out_n = n;
  in_n = n - c.W;
  out_k = k;
  self_orthogonal = c.so ? 1 : 0;
  for (int d = 1; d <= k; ++d) max_multiplicity[d] = c.caps.empty() || c.caps[d] == 0 ? n : c.caps[d];
  ScaledForm form(max_maps, max_choices);
  Integer hash = 0;
  if (!form.Build(store_bucket_count, hash, true)) return {};
  if (by_classes != nullptr) *by_classes = form.PlacedByClasses();
  const canonical_form_rec& F = canonical_form;
  std::vector<long long> key = {F.m, F.words, F.n, hash};
  for (Integer w = 1; w <= F.words; ++w) key.push_back(F.reserved[w]);
  for (Integer t = 1; t <= F.n; ++t) key.push_back(F.colour[t]);
  for (Integer row = 1; row <= F.m; ++row)
    for (Integer w = 1; w <= F.words; ++w) key.push_back(F.rows[row][w]);
  return key;
}

// ---- An independent statement of the maps that may join two codes.

// The least of a column's images under the column scalars given.
std::vector<int> LeastImage(const std::vector<int>& col, const std::vector<int>& scalars) {
  std::vector<int> best;
  for (int s : scalars) {
    std::vector<int> v(col.size());
    for (std::size_t i = 0; i < col.size(); ++i) v[i] = Mul(s, col[i]);
    if (best.empty() || v < best) best = v;
  }
  return best;
}

// Columns first..last - 1 over rows 0..rows - 1, each brought to its least image, sorted.
std::vector<std::vector<int>> ColumnSet(const Matrix& M, int first, int last, int rows, const std::vector<int>& scalars) {
  std::vector<std::vector<int>> cols;
  for (int t = first; t < last; ++t) {
    std::vector<int> col(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) col[static_cast<std::size_t>(i)] = M[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)];
    cols.push_back(LeastImage(col, scalars));
  }
  std::sort(cols.begin(), cols.end());
  return cols;
}

// Which caps rows 1..d - 1 of a partial code already settle: no more than cap added columns
// are equal over them.
int SettledMask(const LevelCode& c) {
  const int k = static_cast<int>(c.rows.size());
  int mask = 0, least = static_cast<int>(c.rows[0].size());
  for (int d = 2; d <= k; ++d) {
    const int cap = c.caps.empty() || c.caps[d] == 0 ? static_cast<int>(c.rows[0].size()) : c.caps[d];
    if (c.r < k && cap < c.W && cap < least && d > 2 && d - 1 <= c.r) {
      std::map<std::vector<int>, int> equal;
      int most = 0;
      for (int t = 0; t < c.W; ++t) {
        std::vector<int> col;
        for (int i = 0; i < d - 1; ++i) col.push_back(c.rows[i][t]);
        most = std::max(most, ++equal[col]);
      }
      if (most <= cap) mask |= 1 << d;
    }
    least = std::min(least, cap);
  }
  return mask;
}

// The runs of rows that the caps treat alike in a partial code: a dimension d > 2 whose cap is
// below the added columns and below every cap before it starts a run at row d unless it is
// settled; row 1 alone. A complete code: one run.
std::vector<int> Runs(const LevelCode& c) {
  const int k = static_cast<int>(c.rows.size());
  std::vector<int> run(static_cast<std::size_t>(k) + 1, 2);
  if (c.r == k) return run;
  run[1] = 1;
  const int settled = SettledMask(c);
  int least = static_cast<int>(c.rows[0].size()), current = 2;
  for (int d = 2; d <= k; ++d) {
    const int cap = c.caps.empty() || c.caps[d] == 0 ? static_cast<int>(c.rows[0].size()) : c.caps[d];
    if (cap < c.W && cap < least && d > 2 && !((settled >> d) & 1)) current = d;
    least = std::min(least, cap);
    run[static_cast<std::size_t>(d)] = current;
  }
  return run;
}

struct RowMap {
  std::vector<int> row;     // position p (0-based) takes row row[p]
  std::vector<int> scalar;  // times scalar[p]
};

Matrix Apply(const Matrix& M, const RowMap& f) {
  Matrix out;
  for (std::size_t p = 0; p < M.size(); ++p) {
    std::vector<int> v = M[static_cast<std::size_t>(f.row[p])];
    for (int& x : v) x = Mul(f.scalar[p], x);
    out.push_back(v);
  }
  return out;
}

std::vector<int> NonzeroScalars() {
  std::vector<int> s;
  for (int v = 1; v < q; ++v) s.push_back(v);
  return s;
}

// Scalars a column of the input part may take: those squaring to 1 where a partial code must
// stay self-orthogonal (inner products are then kept), else all.
std::vector<int> InputColumnScalars(const LevelCode& c) {
  std::vector<int> s;
  for (int v = 1; v < q; ++v)
    if (!(c.so && c.r < static_cast<int>(c.rows.size())) || Mul(v, v) == 1) s.push_back(v);
  return s;
}

// Every row permutation with row scalars that keeps the runs and the completed rows and carries
// the input part onto itself up to the column scalars allowed.
std::vector<RowMap> InputMaps(const LevelCode& c) {
  const int k = static_cast<int>(c.rows.size());
  const int n = static_cast<int>(c.rows[0].size());
  const std::vector<int> run = Runs(c), col_scalars = InputColumnScalars(c);
  const auto target = ColumnSet(c.rows, c.W, n, k, col_scalars);
  std::vector<RowMap> maps;
  std::vector<int> perm(static_cast<std::size_t>(k));
  std::iota(perm.begin(), perm.end(), 0);
  do {
    bool ok = true;
    for (int p = 0; p < k && ok; ++p) {
      const int j = perm[static_cast<std::size_t>(p)];
      ok = run[static_cast<std::size_t>(j + 1)] == run[static_cast<std::size_t>(p + 1)] && (j < c.r) == (p < c.r);
    }
    if (!ok) continue;
    std::vector<int> lam(static_cast<std::size_t>(k), 1);
    for (;;) {
      RowMap f{perm, lam};
      if (ColumnSet(Apply(c.rows, f), c.W, n, k, col_scalars) == target) maps.push_back(f);
      int i = 0;
      while (i < k && ++lam[static_cast<std::size_t>(i)] == q) lam[static_cast<std::size_t>(i++)] = 1;
      if (i == k) break;
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  return maps;
}

// b is the image of a under one of the maps: added columns permuted (and, in a complete code,
// scaled), the caps a's rows settle the same.
bool Joinable(const LevelCode& a, const LevelCode& b, const std::vector<RowMap>& maps) {
  if (SettledMask(a) != SettledMask(b)) return false;
  const int rows = a.r;
  const bool complete = a.r == static_cast<int>(a.rows.size());
  const std::vector<int> scalars = complete ? NonzeroScalars() : std::vector<int>{1};
  const auto target = ColumnSet(b.rows, 0, b.W, rows, scalars);
  for (const RowMap& f : maps)
    if (ColumnSet(Apply(a.rows, f), 0, a.W, rows, scalars) == target) return true;
  return false;
}

// ---- Random level codes.

struct Shape {
  Matrix input;  // k rows of the input part
  int W, r;
  bool so;
  std::vector<int> caps;
};

// The completed rows of a self-orthogonal run are orthogonal to each other and to themselves.
bool CompletedRowsSelfOrthogonal(const LevelCode& c) {
  for (int i = 0; i < c.r; ++i)
    for (int j = i; j < c.r; ++j) {
      int sum = 0;
      for (std::size_t t = 0; t < c.rows[0].size(); ++t)
        sum = gf_add[sum][Mul(c.rows[static_cast<std::size_t>(i)][t], c.rows[static_cast<std::size_t>(j)][t])];
      if (sum != 0) return false;
    }
  return true;
}

LevelCode Filled(const Shape& s, std::mt19937& rng) {
  LevelCode c;
  c.W = s.W;
  c.r = s.r;
  c.so = s.so;
  c.caps = s.caps;
  for (std::size_t i = 0; i < s.input.size(); ++i) {
    std::vector<int> row(static_cast<std::size_t>(s.W), 0);
    if (static_cast<int>(i) < s.r)
      for (int& x : row) x = static_cast<int>(rng() % q);
    row.insert(row.end(), s.input[i].begin(), s.input[i].end());
    c.rows.push_back(row);
  }
  return c;
}

// Input parts whose rows share columns, a new first row sometimes, random caps. Half of them
// are I | C with the rows of C drawn from a pool of two, so that the input has row exchanges;
// the others have random entries beside a pivot.
Shape RandomShape(std::mt19937& rng) {
  Shape s;
  const int k = 3 + static_cast<int>(rng() % 3);
  const bool new_row = rng() % 2 == 0;
  const int tied = k - (new_row ? 1 : 0);
  if (rng() % 2 == 0) {
    const int extra = 1 + static_cast<int>(rng() % 2);
    std::vector<std::vector<int>> pool(2, std::vector<int>(static_cast<std::size_t>(extra)));
    for (auto& v : pool)
      for (int& x : v) x = 1 + static_cast<int>(rng() % (q - 1));
    if (new_row) s.input.push_back(std::vector<int>(static_cast<std::size_t>(tied + extra), 0));
    for (int i = 0; i < tied; ++i) {
      std::vector<int> row(static_cast<std::size_t>(tied), 0);
      row[static_cast<std::size_t>(i)] = 1;
      const auto& c = pool[rng() % 2];
      row.insert(row.end(), c.begin(), c.end());
      s.input.push_back(row);
    }
  } else {
    const int m = 2 + static_cast<int>(rng() % 3);
    for (int i = 0; i < k; ++i) {
      std::vector<int> row(static_cast<std::size_t>(m), 0);
      if (!(new_row && i == 0)) {
        const int pivot = (i - (new_row ? 1 : 0)) % m;
        row[static_cast<std::size_t>(pivot)] = 1 + static_cast<int>(rng() % (q - 1));
        for (int t = 0; t < m; ++t)
          if (t != pivot && rng() % 3 == 0) row[static_cast<std::size_t>(t)] = static_cast<int>(rng() % q);
      }
      s.input.push_back(row);
    }
  }
  s.W = 2 + static_cast<int>(rng() % 2);
  s.r = 1 + static_cast<int>(rng() % k);
  s.so = rng() % 4 == 0;
  s.caps.assign(static_cast<std::size_t>(k) + 1, 0);
  if (rng() % 3 != 0)
    for (int d = 2; d <= k; ++d) s.caps[static_cast<std::size_t>(d)] = 1 + static_cast<int>(rng() % (s.W + 1));
  return s;
}

// The input of a run that lost a class: [6,4] over GF(3) with a new first row, caps 2 1 2 1.
Shape LostClassShape(int r) {
  Shape s;
  s.input = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 2, 1}, {0, 1, 0, 0, 2, 1}, {0, 0, 1, 0, 2, 2}, {0, 0, 0, 1, 2, 2}};
  for (auto& row : s.input)
    for (int& x : row) x %= q;
  s.W = 2;
  s.r = r;
  s.so = false;
  s.caps = {0, 0, 2, 1, 2, 1};
  return s;
}

// Codes with one form are carried onto each other by a map that keeps the caps; and the form
// of a partial code is kept by every such map (with the columns permuted).
void CheckShape(const Shape& s, std::mt19937& rng, Integer max_maps, const std::string& trace) {
  std::map<std::vector<long long>, LevelCode> first;
  // The maps of the shape by what the completed rows settle (the runs depend on it).
  std::map<int, std::vector<RowMap>> maps;
  const auto maps_of = [&maps](const LevelCode& c) -> const std::vector<RowMap>& {
    auto [at, fresh] = maps.emplace(SettledMask(c), std::vector<RowMap>{});
    if (fresh) at->second = InputMaps(c);
    return at->second;
  };
  // A self-orthogonal run holds only codes whose completed rows are: all of them, when few.
  std::vector<LevelCode> valid;
  if (s.so) {
    double fillings = 1;
    for (int i = 0; i < s.W * s.r; ++i) fillings *= q;
    if (fillings > 20000) return;
    LevelCode c = Filled(s, rng);
    std::vector<int> digits(static_cast<std::size_t>(s.W * s.r), 0);
    for (;;) {
      for (int i = 0; i < s.r; ++i)
        for (int t = 0; t < s.W; ++t) c.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)] = digits[static_cast<std::size_t>(i * s.W + t)];
      if (CompletedRowsSelfOrthogonal(c)) valid.push_back(c);
      std::size_t i = 0;
      while (i < digits.size() && ++digits[i] == q) digits[i++] = 0;
      if (i == digits.size()) break;
    }
    if (valid.empty()) return;
  }
  for (int sample = 0; sample < 60; ++sample) {
    const LevelCode c = s.so ? valid[rng() % valid.size()] : Filled(s, rng);
    const auto form = FormOf(c, max_maps);
    if (form.empty()) continue;
    auto [at, fresh] = first.emplace(form, c);
    if (!fresh) {
      ASSERT_TRUE(Joinable(at->second, c, maps_of(at->second))) << trace << " sample " << sample;
    }
    if (c.r == static_cast<int>(c.rows.size()) || max_maps < ScaledForm::kMaxMaps) continue;
    // A map of the code followed by a permutation of its added columns leaves its form as it
    // is (the input part is scaled back by the map's column scalars).
    const auto& own = maps_of(c);
    ASSERT_FALSE(own.empty()) << trace;
    const Matrix moved = Apply(c.rows, own[rng() % own.size()]);
    std::vector<int> cols(static_cast<std::size_t>(c.W));
    std::iota(cols.begin(), cols.end(), 0);
    std::shuffle(cols.begin(), cols.end(), rng);
    LevelCode image = c;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      for (int t = 0; t < c.W; ++t)
        image.rows[i][static_cast<std::size_t>(t)] = moved[i][static_cast<std::size_t>(cols[static_cast<std::size_t>(t)])];
    // (An exchange of rows may change what rows 1..d - 1 settle; the form records it.)
    if (SettledMask(image) == SettledMask(c)) {
      EXPECT_EQ(FormOf(image, max_maps), form) << trace << " sample " << sample;
    }
  }
}

TEST(ScaledForm, CodesWithOneFormAreJoinedByAMapThatKeepsTheCaps) {
  if constexpr (q == 2) GTEST_SKIP() << "the binary builds join codes by their canonical forms only";
  std::mt19937 rng(20261213);
  for (int trial = 0; trial < 150; ++trial) {
    const Shape s = RandomShape(rng);
    CheckShape(s, rng, ScaledForm::kMaxMaps, "random shape " + std::to_string(trial));
    // The same shape with its rows placed by the classes of their exchanges.
    CheckShape(s, rng, 0, "random shape by classes " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
  for (int r = 1; r <= 5; ++r) CheckShape(LostClassShape(r), rng, ScaledForm::kMaxMaps, "lost class, r " + std::to_string(r));
}

// A code whose choices tie more often than the bound allows is left without a form (unjoined,
// which costs only time); a code with more rows than a column's number holds is refused.
TEST(ScaledForm, BoundsOfTheSearch) {
  if constexpr (q == 2) GTEST_SKIP() << "the binary builds join codes by their canonical forms only";
  // Rows 2 and 3 share an input column; row 2 adds nothing, so its scalars tie at position 2
  // and each fixes another scalar for row 3, still to place (row 4 is not completed).
  LevelCode c;
  c.rows = {{1, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {1, 1, 0, 1, 0}, {0, 0, 0, 0, 1}};
  c.W = 2;
  c.r = 3;
  EXPECT_FALSE(FormOf(c).empty());
  EXPECT_TRUE(FormOf(c, ScaledForm::kMaxMaps, 1).empty());
  LevelCode tall;
  tall.W = 1;
  tall.r = 1;
  for (int i = 0; i < 22; ++i) {
    std::vector<int> row(23, 0);
    row[static_cast<std::size_t>(i + 1)] = 1;
    tall.rows.push_back(row);
  }
  tall.rows[0][0] = 1;
  try {
    FormOf(tall);
    ADD_FAILURE() << "a code of 22 rows was taken";
  } catch (const RunTimeFailure& e) {
    EXPECT_EQ(e.name(), "Range check error");
  }
}

}  // namespace
}  // namespace morvane
