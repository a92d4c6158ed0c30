// Brute-force oracle of the weight, utility and covering-radius tests: field arithmetic
// written here, independent of the library tables; every one of the q^k codewords formed from
// the generator rows; weight distributions, the coset-leader spectrum over all q^n vectors and
// the MacWilliams transform. Also random codes of chosen shapes and the adapters into the
// library's records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "field/tables.hpp"
#include "support/test_support.hpp"

namespace morvane::test::oracle {

using Word = std::vector<int>;

// GF(q) for q in 2, 3, 4, 5, 7: residues for prime q; for q = 4 polynomials over GF(2)
// modulo x^2 + x + 1 (2 is x, 3 is x + 1).
inline int Add(int q, int a, int b) { return q == 4 ? (a ^ b) : (a + b) % q; }
inline int Mul(int q, int a, int b) {
  if (q != 4) return a * b % q;
  int r = 0;
  if (b & 1) r ^= a;
  if (b & 2) r ^= a << 1;
  if (r & 4) r ^= 0b111;
  return r;
}
inline int Neg(int q, int a) { return q == 4 ? a : (q - a) % q; }
inline int Inv(int q, int a) {
  for (int x = 1; x < q; ++x)
    if (Mul(q, a, x) == 1) return x;
  return 0;
}

struct Code {
  int q = 2;
  int n = 0;
  std::vector<Word> rows;
  int k() const { return static_cast<int>(rows.size()); }
};

inline int Weight(const Word& x) {
  return static_cast<int>(std::count_if(x.begin(), x.end(), [](int e) { return e != 0; }));
}

inline int Rank(int q, std::vector<Word> m) {
  int rank = 0;
  const int n = m.empty() ? 0 : static_cast<int>(m[0].size());
  for (int c = 0; c < n && rank < static_cast<int>(m.size()); ++c) {
    int p = rank;
    while (p < static_cast<int>(m.size()) && m[p][c] == 0) ++p;
    if (p == static_cast<int>(m.size())) continue;
    std::swap(m[p], m[rank]);
    const int inv = Inv(q, m[rank][c]);
    for (int& e : m[rank]) e = Mul(q, inv, e);
    for (int r = 0; r < static_cast<int>(m.size()); ++r) {
      if (r == rank || m[r][c] == 0) continue;
      const int f = Neg(q, m[r][c]);
      for (int t = 0; t < n; ++t) m[r][t] = Add(q, m[r][t], Mul(q, f, m[rank][t]));
    }
    ++rank;
  }
  return rank;
}

// Dual distance by columns: the least number of linearly dependent columns of G (the least
// weight of a nonzero dual word), every set of columns tested in increasing size; n + 1 when
// every set is independent (the code is the whole space). With largest_set >= 0 only sets of
// up to that many columns are tested, and largest_set + 1 means none of them is dependent.
inline int DualDistanceByColumns(int q, const std::vector<Word>& G, int largest_set = -1) {
  const int n = G.empty() ? 0 : static_cast<int>(G[0].size());
  const int last = largest_set >= 0 && largest_set < n ? largest_set : n;
  for (int t = 1; t <= last; ++t) {
    std::vector<bool> pick(n, false);
    std::fill(pick.begin(), pick.begin() + t, true);
    do {
      std::vector<Word> columns;
      for (int j = 0; j < n; ++j) {
        if (!pick[j]) continue;
        Word column;
        for (const Word& r : G) column.push_back(r[j]);
        columns.push_back(column);
      }
      if (Rank(q, columns) < t) return t;
    } while (std::prev_permutation(pick.begin(), pick.end()));
  }
  return last + 1;
}

// A cap of PG(r - 1, q), `size` points no three of which are on a line (no three columns
// dependent), grown from the unit vectors by random points: a point joins when it lies on no
// line through two points taken. Each point scaled so that its first nonzero entry is 1.
inline std::vector<Word> GreedyCap(int q, int r, int size, unsigned seed) {
  auto normalised = [q](Word v) {
    const auto first = std::find_if(v.begin(), v.end(), [](int e) { return e != 0; });
    const int inv = Inv(q, *first);
    for (int& e : v) e = Mul(q, inv, e);
    return v;
  };
  std::mt19937 rng(seed);
  std::vector<Word> cap;
  std::set<Word> taken, on_lines;
  auto add = [&](const Word& p) {
    for (const Word& t : cap)
      for (int a = 1; a < q; ++a) {
        Word v(r);
        for (int i = 0; i < r; ++i) v[i] = Add(q, t[i], Mul(q, a, p[i]));
        on_lines.insert(normalised(v));
      }
    cap.push_back(p);
    taken.insert(p);
  };
  for (int i = 0; i < r && static_cast<int>(cap.size()) < size; ++i) {
    Word e(r, 0);
    e[i] = 1;
    add(e);
  }
  while (static_cast<int>(cap.size()) < size) {
    Word v(r);
    for (int& e : v) e = static_cast<int>(rng() % static_cast<unsigned>(q));
    if (Weight(v) == 0) continue;
    v = normalised(v);
    if (!taken.count(v) && !on_lines.count(v)) add(v);
  }
  return cap;
}

// All q^k combinations of the rows (the zero word included).
inline std::vector<Word> AllCodewords(const Code& code) {
  std::vector<Word> words;
  std::vector<int> coeff(code.k(), 0);
  for (;;) {
    Word w(code.n, 0);
    for (int i = 0; i < code.k(); ++i)
      for (int t = 0; t < code.n; ++t) w[t] = Add(code.q, w[t], Mul(code.q, coeff[i], code.rows[i][t]));
    words.push_back(std::move(w));
    int i = 0;
    while (i < code.k() && ++coeff[i] == code.q) coeff[i++] = 0;
    if (i == code.k()) break;
  }
  return words;
}

// A_0..A_n over all q^k combinations of the rows (the code's distribution when the rows are
// independent). Each partial sum is formed once, so nothing is stored per codeword.
inline std::vector<std::int64_t> Distribution(const Code& code) {
  const int k = code.k(), n = code.n;
  std::vector<std::int64_t> a(n + 1, 0);
  // partial[i] = sum of the rows before i with their chosen coefficients
  std::vector<Word> partial(k + 1, Word(n, 0));
  auto recurse = [&](auto&& self, int i) -> void {
    if (i == k) {
      ++a[Weight(partial[k])];
      return;
    }
    for (int c = 0; c < code.q; ++c) {
      for (int t = 0; t < n; ++t) partial[i + 1][t] = Add(code.q, partial[i][t], Mul(code.q, c, code.rows[i][t]));
      self(self, i + 1);
    }
  };
  recurse(recurse, 0);
  return a;
}

// Every distinct codeword spanned by the rows (dependent rows allowed).
inline std::set<Word> DistinctCodewords(const Code& code) {
  std::set<Word> words{Word(code.n, 0)};
  for (const Word& row : code.rows) {
    std::set<Word> next;
    for (const Word& w : words)
      for (int a = 0; a < code.q; ++a) {
        Word s = w;
        for (int t = 0; t < code.n; ++t) s[t] = Add(code.q, s[t], Mul(code.q, a, row[t]));
        next.insert(s);
      }
    words.swap(next);
  }
  return words;
}

// A_0..A_n of the code the rows span, each codeword counted once (dependent rows allowed).
inline std::vector<std::int64_t> SpanDistribution(const Code& code) {
  std::vector<std::int64_t> a(code.n + 1, 0);
  for (const Word& w : DistinctCodewords(code)) ++a[Weight(w)];
  return a;
}

// The number of cosets per leader weight: the distance of every one of the q^n vectors to
// the code, by a breadth-first search from the codewords that changes one coordinate at a
// time, divided by the size of the code.
inline std::vector<std::int64_t> LeaderSpectrum(const Code& code) {
  std::int64_t total = 1;
  for (int i = 0; i < code.n; ++i) total *= code.q;
  auto index = [&](const Word& w) {
    std::int64_t v = 0;
    for (int t = code.n - 1; t >= 0; --t) v = v * code.q + w[t];
    return v;
  };
  std::vector<int> distance(total, -1);
  std::deque<std::int64_t> queue;
  const auto words = DistinctCodewords(code);
  for (const Word& w : words) {
    distance[index(w)] = 0;
    queue.push_back(index(w));
  }
  std::vector<std::int64_t> power(code.n, 1);
  for (int t = 1; t < code.n; ++t) power[t] = power[t - 1] * code.q;
  while (!queue.empty()) {
    const std::int64_t v = queue.front();
    queue.pop_front();
    for (int t = 0; t < code.n; ++t) {
      const int digit = static_cast<int>(v / power[t] % code.q);
      for (int e = 0; e < code.q; ++e) {
        if (e == digit) continue;
        const std::int64_t u = v + (e - digit) * power[t];
        if (distance[u] < 0) {
          distance[u] = distance[v] + 1;
          queue.push_back(u);
        }
      }
    }
  }
  std::vector<std::int64_t> leaders(code.n + 1, 0);
  for (int d : distance) ++leaders[d];
  for (auto& c : leaders) c /= static_cast<std::int64_t>(words.size());
  while (leaders.size() > 1 && leaders.back() == 0) leaders.pop_back();
  return leaders;
}

// MacWilliams: B_j = (1/|C|) sum_i A_i K_j(i), K_j(i) = sum_s (-1)^s (q-1)^(j-s) C(i,s) C(n-i,j-s).
inline std::vector<std::int64_t> MacWilliams(const std::vector<std::int64_t>& a, int n, int q) {
  auto binom = [](int m, int r) -> std::int64_t {
    if (r < 0 || r > m) return 0;
    std::int64_t b = 1;
    for (int i = 1; i <= r; ++i) b = b * (m - r + i) / i;
    return b;
  };
  std::int64_t size = 0;
  for (auto v : a) size += v;
  std::vector<std::int64_t> b(n + 1, 0);
  for (int j = 0; j <= n; ++j) {
    std::int64_t sum = 0;
    for (int i = 0; i <= n; ++i) {
      std::int64_t k = 0;
      for (int s = j; s >= 0; --s) {
        std::int64_t term = binom(i, s) * binom(n - i, j - s);
        for (int e = 0; e < j - s; ++e) term *= q - 1;
        k += (s % 2 == 0 ? term : -term);
      }
      sum += a[i] * k;
    }
    b[j] = sum / size;
  }
  return b;
}

// Least nonzero weight (0 when there is none) and the number of codewords of that weight.
inline std::pair<int, std::int64_t> MinimumDistance(const Code& code) {
  const auto a = Distribution(code);
  for (int w = 1; w <= code.n; ++w)
    if (a[w] != 0) return {w, a[w]};
  return {0, 0};
}

// Entry (t, c) of the list form of x: c * x_t at index t (q - 1) + c - 1.
inline Word ListForm(int q, const Word& x) {
  Word row;
  for (int e : x)
    for (int c = 1; c < q; ++c) row.push_back(Mul(q, c, e));
  return row;
}

// Incidence form: 1 where an entry is 1, else 0.
inline Word Incidence(const Word& row) {
  Word r(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) r[i] = row[i] == 1 ? 1 : 0;
  return r;
}

// Every nonzero codeword of the weights d, d+1, ... up to the first weight at which these
// words span the code; with the weight at which they stopped.
inline std::vector<Word> SpanningWords(const Code& code, int* last_weight = nullptr) {
  const auto all = AllCodewords(code);
  std::vector<Word> kept;
  for (int w = 1; w <= code.n; ++w) {
    for (const Word& x : all)
      if (Weight(x) == w) kept.push_back(x);
    if (Rank(code.q, kept) == code.k()) {
      if (last_weight) *last_weight = w;
      break;
    }
  }
  return kept;
}

enum class Shape { plain, zero_columns, repeated_columns };

// A random k x n code of rank k (k <= n); with zero_columns up to n - k columns are 0, with
// repeated_columns up to n - k columns are multiples of others.
inline Code RandomCode(std::mt19937_64& rng, int q, int k, int n, Shape shape) {
  std::uniform_int_distribution<int> digit(0, q - 1), column(0, n - 1), scalar(1, q - 1);
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100000) throw std::runtime_error("RandomCode: no code of rank k found");
    Code code{q, n, std::vector<Word>(k, Word(n, 0))};
    for (auto& row : code.rows)
      for (int& e : row) e = digit(rng);
    const int changed = std::min(n / 4 + 1, n - k);
    for (int i = 0; i < changed; ++i) {
      const int t = column(rng);
      if (shape == Shape::zero_columns) {
        for (auto& row : code.rows) row[t] = 0;
      } else if (shape == Shape::repeated_columns) {
        const int from = column(rng), s = scalar(rng);
        for (auto& row : code.rows) row[t] = Mul(q, s, row[from]);
      }
    }
    if (Rank(q, code.rows) == k) return code;
  }
}

// rows x n entries drawn uniformly, with no condition on the rank.
inline Code RandomRows(std::mt19937_64& rng, int q, int rows, int n) {
  std::uniform_int_distribution<int> digit(0, q - 1);
  Code code{q, n, std::vector<Word>(rows, Word(n, 0))};
  for (auto& row : code.rows)
    for (int& e : row) e = digit(rng);
  return code;
}

inline Code FromTextbook(const TextbookCode& t) {
  Code code{t.q, t.n, {}};
  for (const std::string& s : t.rows) {
    Word row;
    for (char ch : s) row.push_back(ch - '0');
    code.rows.push_back(row);
  }
  return code;
}

// Rows 1..k, columns 1..n, k, n and q of a library record; the flags set, other fields 0.
inline void Load(const Code& code, genmat& g) {
  g.k = code.k();
  g.n = code.n;
  g.q = code.q;
  g.code_ok = 1;
  g.store_words = 1;
  g.block_count = 0;
  for (int i = 0; i < code.k(); ++i)
    for (int t = 0; t < code.n; ++t) g.rows[i + 1][t + 1] = static_cast<Byte>(code.rows[i][t]);
}

// The rows 1..k, columns 1..n and q of a library record.
inline Code FromRecord(const genmat& g) {
  Code code{g.q, g.n, {}};
  for (Integer i = 1; i <= g.k; ++i) {
    Word row;
    for (Integer t = 1; t <= g.n; ++t) row.push_back(g.rows[i][t]);
    code.rows.push_back(row);
  }
  return code;
}

// Rows first..last, columns 1..width of a list as words.
inline std::vector<Word> ListRows(const genmatl& list, int first, int last, int width) {
  std::vector<Word> rows;
  for (int r = first; r <= last; ++r) {
    Word w(width);
    for (int c = 0; c < width; ++c) w[c] = list.rows[r][c + 1];
    rows.push_back(std::move(w));
  }
  return rows;
}

inline std::multiset<Word> AsMultiset(const std::vector<Word>& rows) {
  return std::multiset<Word>(rows.begin(), rows.end());
}

}  // namespace morvane::test::oracle
