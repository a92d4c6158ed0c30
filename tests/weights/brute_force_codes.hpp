// Random codes and an independent brute-force oracle for the weight routines: every one of
// the q^k codewords is formed from the generator rows with arithmetic written here.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "field/tables.hpp"

namespace morvane::test {

// Arithmetic of GF(q) written independently of the library tables: residues for prime q,
// carry-less products modulo x^2 + x + 1 for q = 4 (2 is x, 3 is x + 1).
inline int OracleAdd(int q, int a, int b) { return q == 4 ? (a ^ b) : (a + b) % q; }
inline int OracleMul(int q, int a, int b) {
  if (q != 4) return a * b % q;
  int r = 0;
  for (int i = 0; i < 2; ++i)
    if (b >> i & 1) r ^= a << i;
  if (r & 4) r ^= 0b111;
  return r;
}

using Matrix = std::vector<std::vector<int>>;  // k rows of n entries

// Rank over GF(q) by elimination (own arithmetic).
inline int OracleRank(int q, Matrix m) {
  const int k = static_cast<int>(m.size());
  const int n = k ? static_cast<int>(m[0].size()) : 0;
  int rank = 0;
  for (int c = 0; c < n && rank < k; ++c) {
    int p = rank;
    while (p < k && m[p][c] == 0) ++p;
    if (p == k) continue;
    std::swap(m[p], m[rank]);
    int inv = 1;
    while (OracleMul(q, inv, m[rank][c]) != 1) ++inv;
    for (int t = 0; t < n; ++t) m[rank][t] = OracleMul(q, inv, m[rank][t]);
    for (int r = 0; r < k; ++r) {
      if (r == rank || m[r][c] == 0) continue;
      const int f = m[r][c];
      for (int t = 0; t < n; ++t) {
        // m[r][t] -= f * m[rank][t]: add the negative
        int neg = 0;
        while (OracleAdd(q, neg, OracleMul(q, f, m[rank][t])) != 0) ++neg;
        m[r][t] = OracleAdd(q, m[r][t], neg);
      }
    }
    ++rank;
  }
  return rank;
}

// A random k x n matrix of rank k whose columns listed in zero_columns are all 0.
inline Matrix RandomBasis(int q, int k, int n, std::mt19937_64& rng,
                          const std::vector<int>& zero_columns = {}) {
  std::uniform_int_distribution<int> digit(0, q - 1);
  for (;;) {
    Matrix m(k, std::vector<int>(n));
    for (auto& row : m)
      for (auto& e : row) e = digit(rng);
    for (int c : zero_columns)
      for (auto& row : m) row[c] = 0;
    if (OracleRank(q, m) == k) return m;
  }
}

// A[w] = number of codewords of weight w, over all q^k coefficient vectors.
inline std::vector<std::int64_t> BruteForceDistribution(int q, const Matrix& m) {
  const int k = static_cast<int>(m.size());
  const int n = static_cast<int>(m[0].size());
  std::vector<std::int64_t> A(n + 1, 0);
  std::vector<std::vector<int>> partial(k + 1, std::vector<int>(n, 0));
  // partial[i] = sum of the rows before i with their chosen coefficients
  std::vector<int> coefficient(k, 0);
  auto recurse = [&](auto&& self, int i) -> void {
    if (i == k) {
      int wt = 0;
      for (int t = 0; t < n; ++t) wt += partial[k][t] != 0;
      ++A[wt];
      return;
    }
    for (int c = 0; c < q; ++c) {
      for (int t = 0; t < n; ++t)
        partial[i + 1][t] = OracleAdd(q, partial[i][t], OracleMul(q, c, m[i][t]));
      self(self, i + 1);
    }
  };
  recurse(recurse, 0);
  return A;
}

inline int BruteForceMinimumDistance(int q, const Matrix& m) {
  const auto A = BruteForceDistribution(q, m);
  for (std::size_t w = 1; w < A.size(); ++w)
    if (A[w] > 0) return static_cast<int>(w);
  return 0;
}

// A zeroed generator-matrix record on the heap (the record is large).
inline std::unique_ptr<genmat> NewCode() { return std::make_unique<genmat>(); }

// Copies m into code rows 1..k, columns 1..n, with k, n, q set.
inline void FillCode(genmat& code, int q, const Matrix& m) {
  code.k = static_cast<Integer>(m.size());
  code.n = static_cast<Integer>(m[0].size());
  code.q = q;
  for (Integer i = 1; i <= code.k; ++i)
    for (Integer t = 1; t <= code.n; ++t) code.rows[i][t] = static_cast<Byte>(m[i - 1][t - 1]);
}

// Rows given as strings of digits.
inline Matrix MatrixFromRows(const std::vector<std::string>& rows) {
  Matrix m;
  for (const auto& s : rows) {
    std::vector<int> row;
    for (char c : s) row.push_back(c - '0');
    m.push_back(row);
  }
  return m;
}

inline std::string SeedTrace(std::uint64_t seed) { return "seed " + std::to_string(seed); }

}  // namespace morvane::test
