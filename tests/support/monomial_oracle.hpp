// Brute-force equivalence of small codes over GF(q), independent of the library: the columns
// folded as the readers fold them (proportional columns, and the zero columns among
// themselves, into one column whose colour is their number), and every monomial map of the
// folded columns (a colour-preserving permutation times nonzero column scalars; over GF(4)
// also with x -> x^2 on every entry) applied to the row space. Gives a key (equal keys <=>
// equivalent codes) and the order of the monomial group of the folded code. A second key, for
// codes of a few rows and many columns, runs over GL(k, q) on the column multiset instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "support/brute_force.hpp"

namespace morvane::test::monomial {

using Matrix = std::vector<std::vector<int>>;

inline int Frobenius(int q, int x) { return q == 4 ? oracle::Mul(4, x, x) : x; }

// Reduced row echelon form without zero rows: the same matrix for the same row space.
inline Matrix Echelon(int q, Matrix m) {
  const int n = m.empty() ? 0 : static_cast<int>(m[0].size());
  int rank = 0;
  for (int c = 0; c < n && rank < static_cast<int>(m.size()); ++c) {
    int p = rank;
    while (p < static_cast<int>(m.size()) && m[p][c] == 0) ++p;
    if (p == static_cast<int>(m.size())) continue;
    std::swap(m[p], m[rank]);
    const int inv = oracle::Inv(q, m[rank][c]);
    for (int& x : m[rank]) x = oracle::Mul(q, inv, x);
    for (int r = 0; r < static_cast<int>(m.size()); ++r) {
      if (r == rank || m[r][c] == 0) continue;
      const int f = oracle::Neg(q, m[r][c]);
      for (int j = 0; j < n; ++j) m[r][j] = oracle::Add(q, m[r][j], oracle::Mul(q, f, m[rank][j]));
    }
    ++rank;
  }
  m.resize(rank);
  return m;
}

// The columns of a code (rows of k entries each) folded: the first column of every class of
// proportional columns, and the class sizes.
struct Folded {
  Matrix columns;
  std::vector<int> colour;
};

inline std::vector<int> Normalised(int q, std::vector<int> v) {
  int first = 0;
  while (first < static_cast<int>(v.size()) && v[first] == 0) ++first;
  if (first == static_cast<int>(v.size())) return v;
  const int inv = oracle::Inv(q, v[first]);
  for (int& x : v) x = oracle::Mul(q, inv, x);
  return v;
}

inline Folded Fold(int q, const Matrix& rows) {
  Folded f;
  std::map<std::vector<int>, int> index;
  const int n = static_cast<int>(rows[0].size());
  for (int t = 0; t < n; ++t) {
    std::vector<int> column;
    for (const auto& r : rows) column.push_back(r[t]);
    const auto key = Normalised(q, column);
    const auto it = index.find(key);
    if (it != index.end()) {
      ++f.colour[it->second];
      continue;
    }
    index[key] = static_cast<int>(f.columns.size());
    f.columns.push_back(column);
    f.colour.push_back(1);
  }
  return f;
}

struct Result {
  std::vector<int> key;  // least (colours, echelon form) over all images
  long long order = 0;   // maps that keep the folded code with its colours
};

// Every monomial map of the folded code.
inline Result KeyAndOrder(int q, const Matrix& rows) {
  const Folded f = Fold(q, rows);
  const int m = static_cast<int>(f.columns.size()), k = static_cast<int>(rows.size());
  auto image_key = [&](const std::vector<int>& perm, const std::vector<int>& scale, bool conjugate) {
    Matrix g(k, std::vector<int>(m));
    for (int i = 0; i < m; ++i)
      for (int r = 0; r < k; ++r) {
        const int e = f.columns[perm[i]][r];
        g[r][i] = oracle::Mul(q, scale[i], conjugate ? Frobenius(q, e) : e);
      }
    std::vector<int> key;
    for (int i = 0; i < m; ++i) key.push_back(f.colour[perm[i]]);
    for (const auto& r : Echelon(q, g)) key.insert(key.end(), r.begin(), r.end());
    return key;
  };
  std::vector<int> perm(m);
  std::iota(perm.begin(), perm.end(), 0);
  const std::vector<int> own = image_key(perm, std::vector<int>(m, 1), false);
  Result result;
  std::vector<int> scale(m);
  long long scalings = 1;
  for (int i = 0; i < m; ++i) scalings *= q - 1;
  do {
    for (int conjugate = 0; conjugate < (q == 4 ? 2 : 1); ++conjugate)
      for (long long s = 0; s < scalings; ++s) {
        long long x = s;
        for (int i = 0; i < m; ++i) {
          scale[i] = 1 + static_cast<int>(x % (q - 1));
          x /= q - 1;
        }
        const std::vector<int> key = image_key(perm, scale, conjugate == 1);
        if (result.key.empty() || key < result.key) result.key = key;
        if (key == own) ++result.order;
      }
  } while (std::next_permutation(perm.begin(), perm.end()));
  return result;
}

// Key of a code of full rank k through GL(k, q) (over GF(4) with x -> x^2 unless linear): the
// least sorted multiset of its normalised columns over every invertible matrix. Equal keys <=>
// equivalent.
inline std::vector<std::vector<int>> GeneralLinearKey(int q, const Matrix& rows, bool linear = false) {
  const int k = static_cast<int>(rows.size()), n = static_cast<int>(rows[0].size());
  std::vector<std::vector<int>> best;
  std::vector<int> a(k * k, 0);
  std::vector<std::vector<int>> image(n, std::vector<int>(k));
  for (;;) {
    Matrix A(k, std::vector<int>(k));
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < k; ++c) A[r][c] = a[r * k + c];
    if (oracle::Rank(q, A) == k) {
      for (int conjugate = 0; conjugate < (q == 4 && !linear ? 2 : 1); ++conjugate) {
        for (int t = 0; t < n; ++t) {
          for (int r = 0; r < k; ++r) {
            int s = 0;
            for (int c = 0; c < k; ++c) {
              const int e = conjugate ? Frobenius(q, rows[c][t]) : rows[c][t];
              s = oracle::Add(q, s, oracle::Mul(q, A[r][c], e));
            }
            image[t][r] = s;
          }
          image[t] = Normalised(q, image[t]);
        }
        std::sort(image.begin(), image.end());
        if (best.empty() || image < best) best = image;
      }
    }
    int i = 0;
    while (i < k * k && ++a[i] == q) a[i++] = 0;
    if (i == k * k) break;
  }
  return best;
}

// How many of the codes (each of full rank) are equivalent to target: the keys are compared
// only where the weight distributions agree.
inline int CountEquivalent(int q, const std::vector<Matrix>& codes, const Matrix& target) {
  const int n = static_cast<int>(target[0].size());
  const auto distribution = oracle::Distribution(oracle::Code{q, n, target});
  const auto key = GeneralLinearKey(q, target);
  int count = 0;
  for (const Matrix& c : codes)
    if (static_cast<int>(c[0].size()) == n && oracle::Distribution(oracle::Code{q, n, c}) == distribution &&
        GeneralLinearKey(q, c) == key)
      ++count;
  return count;
}

// The components of a code: its coordinates joined whenever a codeword of minimal support
// (no other nonzero codeword's support inside it) covers both; each component with the
// projection of the code onto it (a basis of it). A code is the direct sum of its components.
inline std::vector<Matrix> Components(int q, const Matrix& rows) {
  const int n = static_cast<int>(rows[0].size());
  std::vector<oracle::Word> words = oracle::AllCodewords(oracle::Code{q, n, rows});
  std::vector<std::uint32_t> supports;
  for (const auto& w : words) {
    std::uint32_t s = 0;
    for (int t = 0; t < n; ++t)
      if (w[t] != 0) s |= std::uint32_t{1} << t;
    if (s != 0) supports.push_back(s);
  }
  std::vector<int> part(n);
  std::iota(part.begin(), part.end(), 0);
  auto find = [&](int x) {
    while (part[x] != x) x = part[x] = part[part[x]];
    return x;
  };
  for (const std::uint32_t s : supports) {
    bool minimal = true;
    for (const std::uint32_t o : supports)
      if (o != s && (o & s) == o) minimal = false;
    if (!minimal) continue;
    int first = -1;
    for (int t = 0; t < n; ++t)
      if (s >> t & 1) {
        if (first < 0) first = t;
        part[find(t)] = find(first);
      }
  }
  std::map<int, std::vector<int>> groups;
  for (int t = 0; t < n; ++t) groups[find(t)].push_back(t);
  std::vector<Matrix> components;
  for (const auto& [root, coordinates] : groups) {
    Matrix projected;
    for (const auto& r : rows) {
      std::vector<int> row;
      for (int t : coordinates) row.push_back(r[t]);
      projected.push_back(row);
    }
    components.push_back(Echelon(q, projected));
  }
  return components;
}

// Over GF(4), for a code C not linearly equivalent to its conjugate C^s (x -> x^2 on every
// entry): C + C and C + C^s are inequivalent even with the field automorphism. For a code of
// the full rank, ConjugateSummands gives the number of its components linearly equivalent to
// C^s when it is the direct sum of two components each linearly equivalent to C or C^s, and
// -1 otherwise: the code is equivalent to C + C for 0 or 2 and to C + C^s for 1.
class DirectSums {
 public:
  explicit DirectSums(const Matrix& c) : c_(c) {
    Matrix conjugate = c;
    for (auto& r : conjugate)
      for (auto& e : r) e = Frobenius(4, e);
    key_ = GeneralLinearKey(4, c, true);
    conjugate_key_ = GeneralLinearKey(4, conjugate, true);
    const int k = static_cast<int>(c.size()), n = static_cast<int>(c[0].size());
    Matrix sum(2 * k, std::vector<int>(2 * n, 0));
    for (int r = 0; r < k; ++r)
      for (int t = 0; t < n; ++t) sum[r][t] = sum[r + k][t + n] = c[r][t];
    distribution_ = oracle::Distribution(oracle::Code{4, 2 * n, sum});
  }

  int ConjugateSummands(const Matrix& rows) const {
    const int n = static_cast<int>(rows[0].size());
    if (n != 2 * static_cast<int>(c_[0].size()) || oracle::Distribution(oracle::Code{4, n, rows}) != distribution_)
      return -1;
    const auto parts = Components(4, rows);
    if (parts.size() != 2) return -1;
    int count = 0;
    for (const auto& part : parts) {
      if (part.size() != c_.size() || part[0].size() != c_[0].size()) return -1;
      const auto k = GeneralLinearKey(4, part, true);
      if (k == conjugate_key_)
        ++count;
      else if (k != key_)
        return -1;
    }
    return count;
  }

  bool SelfConjugate() const { return key_ == conjugate_key_; }

 private:
  Matrix c_;
  std::vector<std::vector<int>> key_, conjugate_key_;
  std::vector<std::int64_t> distribution_;
};

}  // namespace morvane::test::monomial
