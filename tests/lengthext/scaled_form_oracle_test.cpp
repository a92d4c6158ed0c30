// The scaled form that joins partial and complete codes of capped length runs over GF(3),
// GF(4) and GF(5), against a brute force: two partial codes with one form reach the same
// classes of complete codes (every filling of their remaining rows that keeps the caps and
// self-orthogonality, classified by the oracle), and two complete codes with one form are
// equivalent. One form object serves codes of several levels, shapes and kinds, as in a run
// (its cache of row maps is met again), and the forms are hashed into one bucket, so that
// the whole form tells them apart.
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
#include "field/u111p.hpp"
#include "lengthext/extl.hpp"
#include "lengthext/lengthext_oracle.hpp"
#include "lengthext/lengthext_runs.hpp"
#include "lengthext/scaled_form.hpp"

namespace morvane {
namespace {

constexpr int q = build.q;
using Matrix = std::vector<std::vector<int>>;
using Key = std::vector<long long>;
using Classes = std::set<std::vector<int>>;

// A code of a level: k rows of W added columns followed by the input part; rows 1..r completed
// (the added part of the other rows is 0).
struct LevelCode {
  Matrix rows;
  int W = 0;
  int r = 0;
  bool so = false;
  std::vector<int> caps;  // caps[d] for d = 1..k; 0 or missing: the length n'
  int k() const { return static_cast<int>(rows.size()); }
  int n() const { return static_cast<int>(rows[0].size()); }
  int Cap(int d) const { return d < static_cast<int>(caps.size()) && caps[d] > 0 ? caps[d] : n(); }
};

std::string Text(const LevelCode& c) {
  std::string s = "r ";
  s.append(std::to_string(c.r)).append(c.so ? " so" : "").append(" caps");
  for (int d = 2; d <= c.k(); ++d) s.append(" ").append(std::to_string(c.Cap(d)));
  s.append(":");
  for (const auto& row : c.rows) {
    s.append(" ");
    for (int t = 0; t < c.n(); ++t) {
      if (t == c.W) s.append("|");
      s.push_back(static_cast<char>('0' + row[static_cast<std::size_t>(t)]));
    }
  }
  return s;
}

const test::SmallField& Field() {
  static const test::SmallField F = test::MakeSmallField(q);
  return F;
}

// The form of the code into the record that the store compares (with its hash); empty when
// no form is built.
Key FormKey(ScaledForm& form, const LevelCode& c, Integer buckets = 1) {
  SetFieldTables(q);
  field_q = field_q2 = q;
  full_code.k = c.k();
  full_code.n = c.n();
  for (int i = 1; i <= c.k(); ++i)
    for (int t = 1; t <= c.n(); ++t) full_code.rows[i][t] = static_cast<Byte>(c.rows[i - 1][t - 1]);
  completed_rows = c.r;
  out_n = c.n();
  in_n = c.n() - c.W;
  out_k = c.k();
  self_orthogonal = c.so ? 1 : 0;
  for (int d = 1; d <= c.k(); ++d) max_multiplicity[d] = c.Cap(d);
  Integer hash = 0;
  if (!form.Build(buckets, hash, true)) return {};
  const canonical_form_rec& F = canonical_form;
  Key key = {hash, F.m, F.words, F.n, F.flag};
  for (Integer w = 1; w <= F.words; ++w) key.push_back(F.reserved[w]);
  for (Integer t = 1; t <= F.n; ++t) key.push_back(F.colour[t]);
  for (Integer row = 1; row <= F.m; ++row)
    for (Integer w = 1; w <= F.words; ++w) key.push_back(F.rows[row][w]);
  return key;
}

// ---- The brute force.

bool ObeysCapsSoFar(const LevelCode& c) {
  test::FillingRules rules;
  rules.added_columns = c.W;
  rules.caps_by_dimension.assign(static_cast<std::size_t>(c.k()) + 1, 0);
  for (int d = 2; d <= c.k(); ++d) rules.caps_by_dimension[static_cast<std::size_t>(d)] = c.Cap(d);
  const Matrix completed(c.rows.begin(), c.rows.begin() + c.r);
  return test::ObeysColumnCaps(completed, rules);
}

bool CompletedRowsSelfOrthogonal(const LevelCode& c) {
  for (int i = 0; i < c.r; ++i)
    for (int j = i; j < c.r; ++j)
      if (test::InnerProduct(Field(), c.rows[static_cast<std::size_t>(i)], c.rows[static_cast<std::size_t>(j)]) != 0)
        return false;
  return true;
}

// What the search finds from the code: a complete code, its class; a partial one, the classes
// of every filling of the added part of its remaining rows with rank k that keeps the caps of
// every dimension (over rows 1..d - 1 and each later row) and, in a self-orthogonal run,
// self-orthogonality.
Classes Reached(const LevelCode& c) {
  const test::SmallField& F = Field();
  if (c.r == c.k()) return {test::CodeKey(F, c.rows)};
  std::vector<std::pair<int, int>> free_cells;
  for (int i = c.r; i < c.k(); ++i)
    for (int t = 0; t < c.W; ++t) free_cells.push_back({i, t});
  test::FillingRules rules;
  rules.added_columns = c.W;
  rules.caps_by_dimension.assign(static_cast<std::size_t>(c.k()) + 1, 0);
  for (int d = 2; d <= c.k(); ++d) rules.caps_by_dimension[static_cast<std::size_t>(d)] = c.Cap(d);
  // Keys by the multiset of normalised columns (fillings with one multiset are one code up to
  // monomial maps), kept over the calls.
  static std::map<std::vector<int>, std::vector<int>> keys;
  Classes out;
  test::ForEachFilling(q, c.rows, free_cells, [&](const Matrix& G) {
    if (!test::ObeysColumnCaps(G, rules) || test::Rank(F, G) != c.k()) return;
    if (c.so)
      for (int i = 0; i < c.k(); ++i)
        for (int j = i; j < c.k(); ++j)
          if (test::InnerProduct(F, G[static_cast<std::size_t>(i)], G[static_cast<std::size_t>(j)]) != 0) return;
    std::vector<int> columns = {c.k()};
    for (int t = 0; t < c.n(); ++t) {
      int first = 0;
      while (first < c.k() && G[static_cast<std::size_t>(first)][static_cast<std::size_t>(t)] == 0) ++first;
      int code = 0;
      if (first < c.k())
        for (int i = c.k() - 1; i >= 0; --i)
          code = code * q + F.mul[F.inv[G[static_cast<std::size_t>(first)][static_cast<std::size_t>(t)]]][G[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)]];
      columns.push_back(code);
    }
    std::sort(columns.begin() + 1, columns.end());
    auto [at, fresh] = keys.emplace(columns, std::vector<int>{});
    if (fresh) at->second = test::CodeKey(F, G);
    out.insert(at->second);
  });
  return out;
}

double Fillings(const LevelCode& c) {
  double f = 1;
  for (int i = 0; i < c.W * (c.k() - c.r); ++i) f *= q;
  return f;
}

// Codes with one form must reach the same classes: the first code of each form is kept, and
// the next ones with that form are compared with it (a few per form). Forms meet as in the
// stores of a run: those of one run's parameters, partial codes only with those of the same
// input part (the inner store is emptied for every input code).
class JoinCheck {
 public:
  explicit JoinCheck(ScaledForm& form) : form_(form) {}
  // False when the code is left without a form.
  bool Add(const LevelCode& c, const std::string& trace) {
    Key key = FormKey(form_, c);
    if (key.empty()) return false;
    key.insert(key.end(), {-1, c.W, c.n(), c.k(), c.so});
    for (int d = 2; d <= c.k(); ++d) key.push_back(c.Cap(d));
    if (c.r < c.k())
      for (const auto& row : c.rows) key.insert(key.end(), row.begin() + c.W, row.end());
    auto [at, fresh] = first_.emplace(key, Entry{c, {}, false, 0});
    if (fresh) return true;
    Entry& e = at->second;
    // (The oracle classifies in dimension 1 to 3, the code's or its dual's.)
    if (e.compared >= 1 || std::min(c.k(), c.n() - c.k()) > 3 || c.n() == c.k() || Fillings(c) > kMaxFillings ||
        Fillings(e.code) > kMaxFillings)
      return true;
    ++e.compared;
    ++joins_;
    if (!e.known) {
      e.classes = Reached(e.code);
      e.known = true;
    }
    const Classes mine = Reached(c);
    EXPECT_EQ(e.classes, mine) << trace << "\n  joined: " << Text(e.code) << "\n  and:    " << Text(c) << "\n  classes "
                               << e.classes.size() << " and " << mine.size();
    return true;
  }
  int joins() const { return joins_; }
  static constexpr double kMaxFillings = 700;

 private:
  struct Entry {
    LevelCode code;
    Classes classes;
    bool known;
    int compared;
  };
  ScaledForm& form_;
  std::map<Key, Entry> first_;
  int joins_ = 0;
};

// ---- Shapes of level codes.

struct Shape {
  Matrix input;  // k rows of the input part
  int W = 2;
  bool so = false;
  std::vector<int> caps;  // by dimension; 0: none
};

Matrix Reduced(Matrix m) {
  for (auto& row : m)
    for (int& x : row) x %= q;
  return m;
}

LevelCode Blank(const Shape& s, int r) {
  LevelCode c;
  c.W = s.W;
  c.r = r;
  c.so = s.so;
  c.caps = s.caps;
  for (const auto& in : s.input) {
    std::vector<int> row(static_cast<std::size_t>(s.W), 0);
    row.insert(row.end(), in.begin(), in.end());
    c.rows.push_back(row);
  }
  return c;
}

// Level codes of the shape at level r that a run can meet (completed rows within the caps and,
// when self-orthogonal, orthogonal): all of them when few, else a random draw.
std::vector<LevelCode> CodesOfLevel(const Shape& s, int r, std::mt19937& rng, int draws) {
  std::vector<LevelCode> out;
  LevelCode c = Blank(s, r);
  const int cells = s.W * r;
  double all = 1;
  for (int i = 0; i < cells; ++i) all *= q;
  const auto keep = [&] {
    if (ObeysCapsSoFar(c) && (!s.so || CompletedRowsSelfOrthogonal(c)) && (r < c.k() || test::Rank(Field(), c.rows) == c.k()))
      out.push_back(c);
  };
  if (all <= 2 * draws || (s.so && all <= 20000)) {
    std::vector<int> digits(static_cast<std::size_t>(cells), 0);
    for (;;) {
      for (int i = 0; i < cells; ++i) c.rows[static_cast<std::size_t>(i / s.W)][static_cast<std::size_t>(i % s.W)] = digits[static_cast<std::size_t>(i)];
      keep();
      std::size_t i = 0;
      while (i < digits.size() && ++digits[i] == q) digits[i++] = 0;
      if (i == digits.size()) break;
    }
    std::shuffle(out.begin(), out.end(), rng);
    if (static_cast<int>(out.size()) > draws) out.resize(static_cast<std::size_t>(draws));
    return out;
  }
  for (int d = 0; d < draws * 4 && static_cast<int>(out.size()) < draws; ++d) {
    for (int i = 0; i < cells; ++i) c.rows[static_cast<std::size_t>(i / s.W)][static_cast<std::size_t>(i % s.W)] = static_cast<int>(rng() % q);
    keep();
  }
  return out;
}

// The code with its rows 1..r exchanged, scaled and its added columns permuted at random (a
// code of the same input part when the exchanged rows have equal input parts).
LevelCode Shuffled(LevelCode c, std::mt19937& rng) {
  std::vector<int> cols(static_cast<std::size_t>(c.W));
  std::iota(cols.begin(), cols.end(), 0);
  std::shuffle(cols.begin(), cols.end(), rng);
  const Matrix old = c.rows;
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    for (int t = 0; t < c.W; ++t) c.rows[i][static_cast<std::size_t>(t)] = old[i][static_cast<std::size_t>(cols[static_cast<std::size_t>(t)])];
  return c;
}

// Every level of the shape, the levels interleaved and each code followed by its child whose
// next row adds nothing (the parent's matrix one level deeper) and by a column-permuted copy.
void CheckShape(JoinCheck& check, const Shape& s, std::mt19937& rng, int draws, const std::string& trace) {
  const int k = static_cast<int>(s.input.size());
  std::vector<std::vector<LevelCode>> levels(static_cast<std::size_t>(k) + 1);
  for (int r = 1; r <= k; ++r) levels[static_cast<std::size_t>(r)] = CodesOfLevel(s, r, rng, draws);
  for (int at = 0; at < draws; ++at)
    for (int step = 0; step < k; ++step) {
      const int r = at % 2 == 0 ? k - step : step + 1;
      const auto& codes = levels[static_cast<std::size_t>(r)];
      if (at >= static_cast<int>(codes.size())) continue;
      const LevelCode& c = codes[static_cast<std::size_t>(at)];
      const std::string where = trace + ", level " + std::to_string(r) + " code " + std::to_string(at);
      check.Add(c, where);
      check.Add(Shuffled(c, rng), where + " (columns permuted)");
      // Its neighbours that a faulty form would join with it: the added parts of two completed
      // rows exchanged, or one scaled (the input part as it is); the oracle tells whether they
      // reach the same classes.
      for (int i = 0; i < r; ++i)
        for (int j = i; j < r; ++j)
          for (int v = i == j ? 2 : 1; v < (i == j ? q : 2); ++v) {
            LevelCode near = c;
            for (int t = 0; t < c.W; ++t) {
              auto& a = near.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(t)];
              auto& b = near.rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(t)];
              std::swap(a, b);
              a = Field().mul[v][a];
            }
            if (near.rows != c.rows && ObeysCapsSoFar(near) && (!s.so || CompletedRowsSelfOrthogonal(near)) &&
                (r < k || test::Rank(Field(), near.rows) == k))
              check.Add(near, where + " (neighbour)");
          }
      if (r + 1 < k) {
        LevelCode child = c;
        child.r = r + 1;
        if (ObeysCapsSoFar(child) && (!s.so || CompletedRowsSelfOrthogonal(child))) check.Add(child, where + " (child)");
      }
      if (::testing::Test::HasFailure()) return;
    }
}

// Fixed shapes, each one keeping apart codes that one rule of the form must keep apart.
std::vector<std::pair<std::string, Shape>> FixedShapes() {
  std::vector<std::pair<std::string, Shape>> shapes;
  const auto add = [&shapes](const std::string& name, Matrix input, int W, bool so, std::vector<int> caps) {
    shapes.push_back({name, Shape{Reduced(std::move(input)), W, so, std::move(caps)}});
  };
  // A new first row over [6,4] whose rows share their last two columns in pairs (a class was
  // once lost here), caps 2 1 2 1.
  add("shared pairs", {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 2, 1}, {0, 1, 0, 0, 2, 1}, {0, 0, 1, 0, 2, 2}, {0, 0, 0, 1, 2, 2}},
      2, false, {0, 0, 2, 1, 2, 1});
  // Rows sharing one input column with different entries, exchangeable with their scalars.
  add("shared column", {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 1}}, 2, false, {0, 0, 1, 1});
  add("shared column, self-orthogonal", {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 1}}, 2, true, {});
  add("shared column, self-orthogonal, caps", {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 1}}, 2, true, {0, 0, 1, 1});
  add("shared pairs, self-orthogonal", {{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 2, 3}, {0, 1, 2, 3}}, 2, true, {});
  // The trivial start: every input row its own column; caps that start runs and settle.
  add("trivial", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 2, false, {0, 0, 2, 1, 1});
  add("trivial, caps settle", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 3, false, {0, 0, 3, 1, 1});
  add("trivial, new row", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 2, false, {0, 0, 1, 1});
  add("trivial, new row, caps from 3", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 2, false, {0, 0, 3, 1});
  add("trivial, self-orthogonal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 2, true, {});
  add("trivial, new row, self-orthogonal", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 2, true, {0, 0, 2, 1});
  // No caps: the levels are told apart by the form's level word alone.
  add("no caps", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, 2, false, {});
  add("no caps, new row", {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}, 2, false, {});
  // Self-orthogonal runs whose input rows are self-orthogonal themselves, so that a row and its
  // added part may be scaled alone and stay so: a scalar that does not square to 1 then changes
  // the products with the rows to come. Rows in blocks of their own, and two rows sharing one.
  const std::vector<int> u = q == 3 ? std::vector<int>{1, 1, 1} : q == 4 ? std::vector<int>{1, 1} : std::vector<int>{1, 2};
  const int L = static_cast<int>(u.size());
  Matrix blocks(3, std::vector<int>(static_cast<std::size_t>(3 * L), 0)), shared(3, std::vector<int>(static_cast<std::size_t>(2 * L), 0));
  for (int i = 0; i < 3; ++i)
    for (int t = 0; t < L; ++t) {
      blocks[static_cast<std::size_t>(i)][static_cast<std::size_t>(i * L + t)] = u[static_cast<std::size_t>(t)];
      shared[static_cast<std::size_t>(i)][static_cast<std::size_t>((i == 2 ? L : 0) + t)] = u[static_cast<std::size_t>(t)];
    }
  add("self-orthogonal input rows", blocks, 2, true, {});
  add("self-orthogonal input rows sharing columns", shared, 2, true, {});
  add("self-orthogonal input rows, caps", blocks, 2, true, {0, 0, 1, 1});
  // The same input part in a self-orthogonal run and in one without.
  add("shared column again", {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 1}}, 2, false, {});
  return shapes;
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
  s.so = rng() % 4 == 0;
  s.caps.assign(static_cast<std::size_t>(k) + 1, 0);
  if (rng() % 3 != 0)
    for (int d = 2; d <= k; ++d) s.caps[static_cast<std::size_t>(d)] = 1 + static_cast<int>(rng() % (s.W + 1));
  return s;
}

// One form object for the fixed shapes and one for random shapes, with the rows placed by their
// maps and (bound 0) by the classes of their exchanges.
TEST(ScaledFormOracle, FixedShapesJoinOnlyCodesThatReachTheSameClasses) {
  if constexpr (q == 2) GTEST_SKIP() << "the binary builds join codes by their canonical forms only";
  std::mt19937 rng(20261213);
  for (const Integer max_maps : {ScaledForm::kMaxMaps, Integer{0}}) {
    ScaledForm form(max_maps);
    JoinCheck check(form);
    for (const auto& [name, shape] : FixedShapes()) {
      CheckShape(check, shape, rng, 10, name + (max_maps == 0 ? ", by classes" : ""));
      if (HasFailure()) return;
    }
    EXPECT_GT(check.joins(), 100);
  }
}

TEST(ScaledFormOracle, RandomShapesJoinOnlyCodesThatReachTheSameClasses) {
  if constexpr (q == 2) GTEST_SKIP() << "the binary builds join codes by their canonical forms only";
  std::mt19937 rng(20261214);
  ScaledForm form, by_classes(0);
  JoinCheck check(form), check_by_classes(by_classes);
  for (int trial = 0; trial < 20; ++trial) {
    const Shape s = RandomShape(rng);
    CheckShape(check, s, rng, 8, "random shape " + std::to_string(trial));
    CheckShape(check_by_classes, s, rng, 8, "random shape by classes " + std::to_string(trial));
    if (HasFailure()) return;
  }
  EXPECT_GT(check.joins(), 50);
}

}  // namespace
}  // namespace morvane
