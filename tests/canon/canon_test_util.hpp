// Helpers of the canonical-search tests: codes over small fields with brute-force codewords
// (the shared oracle, support/brute_force.hpp), the incidence structure of their spanning smallest-weight words, 0/1 matrices, and the
// canonical form of whatever stands in incidence_matrix.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "canon/v111_hp.hpp"
#include "field/u111p.hpp"
#include "support/brute_force.hpp"

namespace morvane::test {

using Matrix = std::vector<std::vector<int>>;

struct Code {
  int q = 2;
  int n = 0;
  Matrix rows;  // k rows of n entries
  int k() const { return static_cast<int>(rows.size()); }
};

inline void UseField(int q) {
  SetFieldTables(q);
  field_q = q;
  field_q2 = q;
}

// The same code in the shared oracle's record.
inline oracle::Code OracleCode(const Code& c) { return oracle::Code{c.q, c.n, c.rows}; }

// All q^k codewords, by brute force; leaves the library's field tables set for q.
inline Matrix AllCodewords(const Code& c) {
  UseField(c.q);
  return oracle::AllCodewords(OracleCode(c));
}

// Rank over GF(q) by elimination, by brute force; leaves the library's field tables set for q.
inline int Rank(Matrix m, int q) {
  UseField(q);
  return oracle::Rank(q, std::move(m));
}

using oracle::Weight;

// Codewords of the smallest weights d, d+1, ... up to the first weight at which they span
// the code (every multiple its own word), by brute force; leaves the field tables set for q.
inline Matrix SpanningWords(const Code& c) {
  UseField(c.q);
  return oracle::SpanningWords(OracleCode(c));
}

// incidence_matrix := the incidence structure of the code's spanning words in list form
// (column (t-1)(q-1)+c is 1 where c*x_t = 1), then for q > 2 one row per coordinate; the
// columns of coordinate t get colour coordinate_colour[t] (1 when empty). Returns the
// number of coordinate rows.
inline int LoadCodeIncidence(const Code& c, const std::vector<int>& coordinate_colour = {}) {
  const Matrix words = SpanningWords(c);
  UseField(c.q);
  const int q = c.q, n = c.n, width = n * (q - 1);
  genmatl& M = incidence_matrix;
  M.width = width;
  M.count = 0;
  M.search_orbit_length = 1;
  M.search_orbit_count = 0;
  for (const auto& x : words) {
    MatrixRow& row = M.rows[++M.count];
    for (int t = 0; t < n; ++t)
      for (int cc = 1; cc < q; ++cc) row[t * (q - 1) + cc] = gf_mul[cc][x[t]] == 1 ? 1 : 0;
  }
  const int coordinate_rows = q > 2 ? n : 0;
  for (int t = 0; t < coordinate_rows; ++t) {
    MatrixRow& row = M.rows[++M.count];
    for (int j = 1; j <= width; ++j) row[j] = (j - 1) / (q - 1) == t ? 1 : 0;
  }
  for (int t = 0; t < n; ++t)
    for (int cc = 1; cc < q; ++cc)
      incidence_colour[t * (q - 1) + cc] = coordinate_colour.empty() ? 1 : coordinate_colour[t];
  return coordinate_rows;
}

// incidence_matrix := a 0/1 matrix with the given column colours (1 when empty).
inline void LoadMatrix(const Matrix& rows, int n, const std::vector<int>& colours = {}) {
  genmatl& M = incidence_matrix;
  M.width = n;
  M.count = static_cast<Integer>(rows.size());
  M.search_orbit_length = 1;
  M.search_orbit_count = 0;
  for (int i = 0; i < M.count; ++i)
    for (int j = 0; j < n; ++j) M.rows[i + 1][j + 1] = static_cast<Byte>(rows[i][j]);
  for (int j = 1; j <= n; ++j) incidence_colour[j] = colours.empty() ? 1 : colours[j - 1];
}

// What a classification keeps of one structure.
// Cells of a partition as lists of points in position order (rows offset by 1000).
inline std::vector<std::vector<int>> Cells(const partition_rec& p) {
  std::vector<std::vector<int>> cells;
  for (int i = 1; i <= p.cell_count; ++i) {
    std::vector<int> c;
    for (int pos = p.cell_start[i]; pos < p.cell_start[i] + p.cell_size[i]; ++pos)
      c.push_back(p.cell_points[pos] + (p.cell_kind[i] == 1 ? 1000 : 0));
    cells.push_back(c);
  }
  return cells;
}

struct Canon {
  std::vector<std::uint32_t> form;  // m, words, n, flag, colours, packed sorted rows
  Integer order_mod = 0;
  GroupOrder group_order = 0;
  Integer hash = 0;
  Integer leaf_invariant = 0;
  bool operator==(const Canon& o) const {
    return form == o.form && order_mod == o.order_mod && group_order == o.group_order && hash == o.hash;
  }
};

inline GroupOrder Factorial(int n) {
  GroupOrder f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

inline std::string OrderText(GroupOrder g) {
  if (g == 0) return "0";
  std::string s;
  bool negative = g < 0;
  while (g != 0) {
    int d = static_cast<int>(g % 10);
    s += static_cast<char>('0' + (d < 0 ? -d : d));
    g /= 10;
  }
  if (negative) s += '-';
  return std::string(s.rbegin(), s.rend());
}

// The canonical form just built, with its group order, leaf invariant and hash.
inline Canon CurrentCanon(Integer hash) {
  Canon r;
  const canonical_form_rec& F = canonical_form;
  r.form = {static_cast<std::uint32_t>(F.m), static_cast<std::uint32_t>(F.words),
            static_cast<std::uint32_t>(F.n), static_cast<std::uint32_t>(F.flag)};
  for (int j = 1; j <= F.n; ++j) r.form.push_back(static_cast<std::uint32_t>(F.colour[j]));
  for (int j = 1; j <= F.words; ++j) r.form.push_back(static_cast<std::uint32_t>(F.reserved[j]));
  for (int i = 1; i <= F.m; ++i)
    for (int w = 1; w <= F.words; ++w) r.form.push_back(F.rows[i][w]);
  r.order_mod = F.order;
  r.group_order = incidence_matrix.group_order;
  r.leaf_invariant = incidence_matrix.leaf_invariant;
  r.hash = hash;
  return r;
}

// Numbers the colours, searches, builds the canonical matrix and the hash.
inline Canon CanonicalOf(int coordinate_rows) {
  const Integer hash = CanonicalFormOfIncidence(coordinate_rows, lib.store_buckets);
  EXPECT_EQ(hash, StoreHash(incidence_matrix.leaf_invariant, canonical_form, lib.store_buckets));
  return CurrentCanon(hash);
}

inline Canon CodeCanon(const Code& c, const std::vector<int>& colours = {}) {
  return CanonicalOf(LoadCodeIncidence(c, colours));
}

inline Code RandomCode(std::mt19937& rng, int q, int k, int n) {
  for (;;) {
    Code c{q, n, Matrix(k, std::vector<int>(n))};
    for (auto& row : c.rows)
      for (auto& e : row) e = static_cast<int>(rng() % q);
    if (Rank(c.rows, q) == k) return c;
  }
}

// A random monomial transformation (column permutation and nonzero scalings), a random
// change of basis and, when frobenius is set (GF(4)), x -> x^2 on every entry.
inline Code RandomEquivalent(std::mt19937& rng, const Code& c, bool frobenius = false) {
  UseField(c.q);
  const int k = c.k(), n = c.n, q = c.q;
  Matrix A;
  do {
    A.assign(k, std::vector<int>(k));
    for (auto& row : A)
      for (auto& e : row) e = static_cast<int>(rng() % q);
  } while (Rank(A, q) != k);
  UseField(q);
  std::vector<int> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  std::shuffle(perm.begin(), perm.end(), rng);
  Code out{q, n, Matrix(k, std::vector<int>(n, 0))};
  for (int j = 0; j < n; ++j) {
    const int scale = 1 + static_cast<int>(rng() % (q - 1));
    for (int i = 0; i < k; ++i) {
      int v = 0;
      for (int l = 0; l < k; ++l) v = gf_add[v][gf_mul[A[i][l]][c.rows[l][j]]];
      v = gf_mul[scale][v];
      if (frobenius) v = gf_mul[v][v];
      out.rows[i][perm[j]] = v;
    }
  }
  return out;
}

// Maps (pi, lambda, sigma) applied to code a that land in code b, counted by brute force:
// x -> y with y[pi(t)] = lambda[t] * sigma(x[t]); sigma the identity, and over GF(4) also
// x -> x^2. With stop_at_first, returns 1 as soon as one map is found.
inline long long CountMonomialMaps(const Code& a, const Code& b, bool stop_at_first = false) {
  UseField(a.q);
  const int q = a.q, n = a.n;
  long long size = 1;
  for (int i = 0; i < n; ++i) size *= q;
  std::vector<char> in_b(size, 0);
  auto code_of = [&](const std::vector<int>& w) {
    long long v = 0;
    for (int x : w) v = v * q + x;
    return v;
  };
  for (const auto& w : AllCodewords(b)) in_b[code_of(w)] = 1;
  UseField(q);
  std::vector<int> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  const int sigmas = q == 4 ? 2 : 1;
  long long count = 0;
  std::vector<int> lambda(n), y(n);
  do {
    for (int s = 0; s < sigmas; ++s) {
      std::fill(lambda.begin(), lambda.end(), 1);
      for (;;) {
        bool all = true;
        for (const auto& row : a.rows) {
          for (int t = 0; t < n; ++t) {
            int v = row[t];
            if (s == 1) v = gf_mul[v][v];
            y[perm[t]] = gf_mul[lambda[t]][v];
          }
          if (!in_b[code_of(y)]) { all = false; break; }
        }
        if (all) {
          ++count;
          if (stop_at_first) return 1;
        }
        int t = 0;
        while (t < n && ++lambda[t] == q) lambda[t++] = 1;
        if (t == n) break;
      }
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  return count;
}

// Column permutations of a 0/1 matrix (with column colours) that keep its multiset of rows.
inline long long CountMatrixAutomorphisms(const Matrix& rows, int n, const std::vector<int>& colours) {
  Matrix sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  long long count = 0;
  do {
    bool ok = true;
    for (int j = 0; j < n && ok; ++j) ok = colours[perm[j]] == colours[j];
    if (!ok) continue;
    Matrix image = rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (int j = 0; j < n; ++j) image[i][perm[j]] = rows[i][j];
    std::sort(image.begin(), image.end());
    if (image == sorted) ++count;
  } while (std::next_permutation(perm.begin(), perm.end()));
  return count;
}

// Every stored generator maps incidence_matrix (as loaded, before BuildCanonicalMatrix moved
// its columns: pass a copy) onto itself with colours kept, word rows onto word rows.
inline void ExpectGeneratorsAreAutomorphisms(const Matrix& rows, int n, const std::vector<int>& colours,
                                             int coordinate_rows) {
  const int m = static_cast<int>(rows.size());
  auto split = [&](const Matrix& x) {
    Matrix words(x.begin(), x.end() - coordinate_rows), coords(x.end() - coordinate_rows, x.end());
    std::sort(words.begin(), words.end());
    std::sort(coords.begin(), coords.end());
    return std::make_pair(words, coords);
  };
  const auto original = split(rows);
  for (int s = 1; s <= generator_count; ++s) {
    const automorphism_rec& g = generator_store[s];
    Matrix image(m, std::vector<int>(n));
    for (int j = 1; j <= n; ++j) {
      ASSERT_GE(g.image[j], 1);
      ASSERT_LE(g.image[j], n);
      EXPECT_EQ(colours[g.image[j] - 1], colours[j - 1]) << "generator " << s << " column " << j;
      for (int i = 0; i < m; ++i) image[i][g.image[j] - 1] = rows[i][j - 1];
    }
    EXPECT_TRUE(split(image) == original) << "generator " << s << " is no automorphism";
  }
}

// The rows 1..count and colours of incidence_matrix as they stand.
inline Matrix CurrentRows() {
  Matrix r(incidence_matrix.count, std::vector<int>(incidence_matrix.width));
  for (int i = 0; i < incidence_matrix.count; ++i)
    for (int j = 0; j < incidence_matrix.width; ++j) r[i][j] = incidence_matrix.rows[i + 1][j + 1];
  return r;
}
inline std::vector<int> CurrentColours() {
  std::vector<int> c(incidence_matrix.width);
  for (int j = 0; j < incidence_matrix.width; ++j) c[j] = incidence_colour[j + 1];
  return c;
}

inline Code CodeFromRows(int q, const std::vector<std::string>& rows) {
  Code c{q, static_cast<int>(rows[0].size()), {}};
  for (const auto& r : rows) {
    std::vector<int> v;
    for (char ch : r) v.push_back(ch - '0');
    c.rows.push_back(v);
  }
  return c;
}

}  // namespace morvane::test
