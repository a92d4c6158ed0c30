// Canonical form (colours, search, canonical matrix, hash) of code incidence structures:
// the [24,12,8] Golay code through its 759 octads, a random binary [30,10] code and a random
// ternary [20,6] code, each through its spanning smallest-weight words; and random codes over
// GF(4), GF(5) and GF(7) of length 10, 20 and 30 through the structure the classification
// builds (the library's spanning words, column colours and canonical form of a code).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "canon/v111_hp.hpp"
#include "field/u111p.hpp"
#include "support/brute_force.hpp"
#include "weights/spanning.hpp"

namespace morvane {
namespace {

using Rows = std::vector<std::vector<int>>;

// The incidence structure of the spanning smallest-weight words (found by the tests'
// brute-force oracle; list form, coordinate rows for q > 2) as rows of width n(q-1); returns
// it with the number of coordinate rows.
struct Structure {
  Rows rows;
  int width = 0;
  int coordinate_rows = 0;
};

Structure Incidence(const Rows& g, int n, int q) {
  SetFieldTables(q);
  field_q = field_q2 = q;
  const Rows chosen = test::oracle::SpanningWords(test::oracle::Code{q, n, g});
  Structure s;
  s.width = n * (q - 1);
  for (const auto& x : chosen) {
    std::vector<int> row(s.width, 0);
    for (int t = 0; t < n; ++t)
      for (int c = 1; c < q; ++c) row[t * (q - 1) + c - 1] = gf_mul[c][x[t]] == 1;
    s.rows.push_back(row);
  }
  if (q > 2) {
    for (int t = 0; t < n; ++t) {
      std::vector<int> row(s.width, 0);
      for (int c = 0; c < q - 1; ++c) row[t * (q - 1) + c] = 1;
      s.rows.push_back(row);
    }
    s.coordinate_rows = n;
  }
  return s;
}

Rows RandomGenerator(std::mt19937& rng, int k, int n, int q) {
  for (;;) {
    Rows g(k, std::vector<int>(n));
    for (auto& r : g)
      for (auto& e : r) e = static_cast<int>(rng() % q);
    if (test::oracle::Rank(q, g) == k) return g;
  }
}

// incidence_matrix := rows of the given width; column colours from colours, 1 where empty.
void Load(const Rows& rows, int width, const std::vector<Integer>& colours = {}) {
  incidence_matrix.width = width;
  incidence_matrix.count = static_cast<Integer>(rows.size());
  incidence_matrix.search_orbit_length = 1;
  incidence_matrix.search_orbit_count = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int j = 0; j < width; ++j) incidence_matrix.rows[i + 1][j + 1] = static_cast<Byte>(rows[i][j]);
  for (int j = 1; j <= width; ++j) incidence_colour[j] = colours.empty() ? 1 : colours[j - 1];
}

void RunCanonicalForm(benchmark::State& state, const Structure& s) {
  SetFilterSearchSettings();
  for (auto _ : state) {
    Load(s.rows, s.width);  // the canonical matrix moves the columns of incidence_matrix
    NumberPointColours(s.coordinate_rows);
    CanonicalSearch();
    BuildCanonicalMatrix();
    benchmark::DoNotOptimize(StoreHash(incidence_matrix.leaf_invariant, canonical_form, lib.store_buckets));
  }
  state.counters["rows"] = static_cast<double>(s.rows.size());
  state.counters["group_order"] = static_cast<double>(incidence_matrix.group_order);
}

void BM_CanonicalGolay24(benchmark::State& state) {
  Rows g;
  for (const std::string& r : bench::kGolay24) {
    std::vector<int> v;
    for (char c : r) v.push_back(c - '0');
    g.push_back(v);
  }
  static const Structure s = Incidence(g, 24, 2);
  RunCanonicalForm(state, s);
}
BENCHMARK(BM_CanonicalGolay24)->Unit(benchmark::kMicrosecond);

void BM_CanonicalRandomBinary30_10(benchmark::State& state) {
  std::mt19937 rng(30);
  SetFieldTables(2);
  static const Structure s = Incidence(RandomGenerator(rng, 10, 30, 2), 30, 2);
  RunCanonicalForm(state, s);
}
BENCHMARK(BM_CanonicalRandomBinary30_10)->Unit(benchmark::kMicrosecond);

void BM_CanonicalRandomTernary20_6(benchmark::State& state) {
  std::mt19937 rng(20);
  SetFieldTables(3);
  static const Structure s = Incidence(RandomGenerator(rng, 6, 20, 3), 20, 3);
  RunCanonicalForm(state, s);
}
BENCHMARK(BM_CanonicalRandomTernary20_6)->Unit(benchmark::kMicrosecond);

// The classification's structure of a random [n,k] code over GF(q) (k = 4: at most 2401
// codewords, enumerated in full), its rows and column colours kept for every iteration.
struct CodeStructure {
  Rows rows;
  std::vector<Integer> colours;
  int width = 0, n = 0, q = 0;
};

CodeStructure LibraryIncidence(int n, int q, unsigned seed) {
  std::mt19937 rng(seed);
  SetFieldTables(q);
  field_q = field_q2 = q;
  const Rows g = RandomGenerator(rng, 4, n, q);
  static genmat code;
  code.k = 4;
  code.n = n;
  code.q = q;
  for (int r = 0; r < 4; ++r)
    for (int t = 0; t < n; ++t) code.rows[r + 1][t + 1] = static_cast<Byte>(g[r][t]);
  for (int t = 1; t <= n; ++t) {
    code.rows[0][t] = 1;
    column_colour[t] = 1;
  }
  CollectSpanningWordsExhaustive(code, incidence_matrix);
  SpreadColumnColours(n, q);
  CodeStructure s;
  s.width = incidence_matrix.width;
  s.n = n;
  s.q = q;
  for (Integer r = 1; r <= incidence_matrix.count; ++r)
    s.rows.emplace_back(incidence_matrix.rows[r].data(), incidence_matrix.rows[r].data() + s.width);
  for (int j = 1; j <= s.width; ++j) s.colours.push_back(incidence_colour[j]);
  return s;
}

void BM_CanonicalRandomCode(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const CodeStructure s = LibraryIncidence(n, q, static_cast<unsigned>(100 * q + n));
  SetFilterSearchSettings();
  for (auto _ : state) {
    Load(s.rows, s.width, s.colours);  // the canonical matrix moves the columns of incidence_matrix
    benchmark::DoNotOptimize(CanonicalFormOfCode(s.n, s.q, lib.store_buckets));
  }
  state.counters["rows"] = static_cast<double>(s.rows.size());
  state.counters["columns"] = static_cast<double>(s.width);
  state.counters["group_order"] = static_cast<double>(incidence_matrix.group_order);
}
BENCHMARK(BM_CanonicalRandomCode)
    ->ArgsProduct({{4, 5, 7}, {10, 20, 30}})
    ->ArgNames({"q", "n"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvane
