// Brute-force oracle of the dimension-extension tests: on top of the shared oracle's field
// arithmetic and codeword enumeration, dual distances, and equivalence classes and
// automorphism group orders under monomial equivalence by trying every column permutation
// and scaling.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "support/brute_force.hpp"

namespace morvane::test::brute {

using Row = std::vector<int>;
using Matrix = std::vector<Row>;

// Addition and multiplication tables of the shared oracle's GF(q), for the permutation loops.
struct Field {
  int q;
  int add[5][5];
  int mul[5][5];
  explicit Field(int q_) : q(q_) {
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) {
        add[a][b] = oracle::Add(q, a, b);
        mul[a][b] = oracle::Mul(q, a, b);
      }
  }
};

// Every codeword (q^k of them), each as a vector of n entries.
inline std::vector<Row> Codewords(const Field& F, const Matrix& G, int n) {
  return oracle::AllCodewords(oracle::Code{F.q, n, G});
}

using oracle::Weight;

inline std::vector<long long> WeightDistribution(const Field& F, const Matrix& G, int n) {
  const std::vector<std::int64_t> A = oracle::Distribution(oracle::Code{F.q, n, G});
  return std::vector<long long>(A.begin(), A.end());
}

// Least weight of a nonzero word of the dual code (n + 1 when the dual is zero).
inline int DualDistance(const Field& F, const Matrix& G, int n) {
  int best = n + 1;
  long long total = 1;
  for (int i = 0; i < n; ++i) total *= F.q;
  for (long long m = 1; m < total; ++m) {
    Row v(n);
    long long x = m;
    for (int j = 0; j < n; ++j) {
      v[j] = static_cast<int>(x % F.q);
      x /= F.q;
    }
    bool orthogonal = true;
    for (const Row& g : G) {
      int s = 0;
      for (int j = 0; j < n; ++j) s = F.add[s][F.mul[g[j]][v[j]]];
      if (s != 0) {
        orthogonal = false;
        break;
      }
    }
    if (orthogonal) best = std::min(best, Weight(v));
  }
  return best;
}

inline long long Encode(const Row& w, int q) {
  long long v = 0;
  for (int x : w) v = v * q + x;
  return v;
}

// Applies every column permutation and every scaling of the columns, and for GF(4) also the
// field automorphism x -> x^2 (the canonical search of the programs sees semilinear maps:
// its incidence structure does not tell a word from its conjugate), to the set of
// codewords; calls visit with the sorted encoded image.
template <class Visit>
void ForEachImage(const Field& F, const std::vector<Row>& words, int n, Visit visit) {
  std::vector<int> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  long long scalings = 1;
  for (int i = 0; i < n; ++i) scalings *= F.q - 1;
  std::vector<long long> image(words.size());
  Row scale(n);
  const int automorphisms = F.q == 4 ? 2 : 1;
  const int frobenius[4] = {0, 1, 3, 2};
  do {
    for (long long s = 0; s < scalings * automorphisms; ++s) {
      const bool conjugate = s >= scalings;
      long long x = s % scalings;
      for (int j = 0; j < n; ++j) {
        scale[j] = 1 + static_cast<int>(x % (F.q - 1));
        x /= F.q - 1;
      }
      for (std::size_t i = 0; i < words.size(); ++i) {
        long long v = 0;
        for (int j = 0; j < n; ++j) {
          const int e = F.mul[scale[j]][words[i][perm[j]]];
          v = v * F.q + (conjugate ? frobenius[e] : e);
        }
        image[i] = v;
      }
      std::sort(image.begin(), image.end());
      visit(image);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
}

// Canonical form: the least sorted image.
inline std::vector<long long> CanonicalForm(const Field& F, const Matrix& G, int n) {
  std::vector<long long> best;
  ForEachImage(F, Codewords(F, G, n), n, [&](const std::vector<long long>& image) {
    if (best.empty() || image < best) best = image;
  });
  return best;
}

// Number of monomial maps (for GF(4) semilinear ones) that map the code onto itself.
inline long long MonomialGroupOrder(const Field& F, const Matrix& G, int n) {
  const std::vector<Row> words = Codewords(F, G, n);
  std::vector<long long> own;
  for (const Row& w : words) own.push_back(Encode(w, F.q));
  std::sort(own.begin(), own.end());
  long long count = 0;
  ForEachImage(F, words, n, [&](const std::vector<long long>& image) { count += image == own; });
  return count;
}

}  // namespace morvane::test::brute
