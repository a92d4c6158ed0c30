// Random bases and record filling for the weight kernel tests, in the matrix form they use;
// the distributions come from the shared brute-force oracle (support/brute_force.hpp), which
// forms every one of the q^k codewords with arithmetic written independently of the library.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "field/tables.hpp"
#include "support/brute_force.hpp"

namespace morvane::test {

using Matrix = std::vector<oracle::Word>;  // k rows of n entries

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
    if (oracle::Rank(q, m) == k) return m;
  }
}

// Shape of a random code in the parametrised kernel tests: a k x n basis over GF(q) with
// zero_columns columns drawn to be 0.
struct CodeShape {
  int q;
  int k;
  int n;
  int zero_columns;
};

// Name of a shape in the test names: q2_k8_n63_z0.
inline std::string ShapeName(const CodeShape& c) {
  std::string name = "q";
  name += std::to_string(c.q);
  name += "_k";
  name += std::to_string(c.k);
  name += "_n";
  name += std::to_string(c.n);
  name += "_z";
  name += std::to_string(c.zero_columns);
  return name;
}

// RandomBasis with zeros columns drawn (repeats allowed) to be 0; the columns are drawn first.
inline Matrix RandomBasisWithZeroColumns(int q, int k, int n, int zeros, std::mt19937_64& rng) {
  std::vector<int> zero_columns;
  for (int z = 0; z < zeros; ++z) zero_columns.push_back(static_cast<int>(rng() % n));
  return RandomBasis(q, k, n, rng, zero_columns);
}

// A[w] = number of codewords of weight w, over all q^k coefficient vectors.
inline std::vector<std::int64_t> BruteForceDistribution(int q, const Matrix& m) {
  return oracle::Distribution(oracle::Code{q, static_cast<int>(m[0].size()), m});
}

inline int BruteForceMinimumDistance(int q, const Matrix& m) {
  return oracle::MinimumDistance(oracle::Code{q, static_cast<int>(m[0].size()), m}).first;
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
