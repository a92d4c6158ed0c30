// Brute-force oracle of the length-extension tests: small linear codes over GF(2), GF(3),
// GF(4) and GF(5) enumerated outright and classified by the orbits of their column
// multisets under GL(k, q), independently of the library (field arithmetic and rank from the
// shared oracle).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/brute_force.hpp"

namespace morvane::test {

using CodeMatrix = std::vector<std::vector<int>>;

struct SmallField {
  int q = 2;
  int add[5][5] = {};
  int mul[5][5] = {};
  int inv[5] = {};
};

// Tables of the shared oracle's GF(q), for the classifier's loops.
inline SmallField MakeSmallField(int q) {
  SmallField F;
  F.q = q;
  for (int a = 0; a < q; ++a) {
    for (int b = 0; b < q; ++b) {
      F.add[a][b] = oracle::Add(q, a, b);
      F.mul[a][b] = oracle::Mul(q, a, b);
    }
    F.inv[a] = oracle::Inv(q, a);
  }
  return F;
}

inline int Rank(const SmallField& F, const CodeMatrix& rows) { return oracle::Rank(F.q, rows); }

// Every codeword of the row space (q^k combinations, repeated words included when the rows
// are dependent).
inline void ForEachCodeword(const SmallField& F, const CodeMatrix& G, const std::function<void(const std::vector<int>&)>& f) {
  const int k = static_cast<int>(G.size());
  const int n = k == 0 ? 0 : static_cast<int>(G[0].size());
  std::vector<int> coef(k, 0), word(n);
  for (;;) {
    std::fill(word.begin(), word.end(), 0);
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < n; ++c) word[c] = F.add[word[c]][F.mul[coef[r]][G[r][c]]];
    f(word);
    int i = 0;
    while (i < k && ++coef[i] == F.q) coef[i++] = 0;
    if (i == k) break;
  }
}

inline int InnerProduct(const SmallField& F, const std::vector<int>& a, const std::vector<int>& b) {
  int s = 0;
  for (std::size_t c = 0; c < a.size(); ++c) s = F.add[s][F.mul[a[c]][b[c]]];
  return s;
}

// Projective points of GF(q)^k (first nonzero entry 1) and the action of GL(k, q) on them.
class CodeClassifier {
 public:
  CodeClassifier(int q, int k) : F_(MakeSmallField(q)), k_(k) {
    std::vector<int> v(k, 0);
    for (;;) {
      int i = 0;
      while (i < k && ++v[i] == q) v[i++] = 0;
      if (i == k) break;
      int first = 0;
      while (v[first] == 0) ++first;
      if (v[first] == 1) {
        index_[v] = static_cast<int>(points_.size());
        points_.push_back(v);
      }
    }
    // Every invertible k x k matrix, as a permutation of the points.
    std::vector<int> entries(k * k, 0);
    for (;;) {
      CodeMatrix M(k, std::vector<int>(k));
      for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) M[r][c] = entries[r * k + c];
      if (Rank(F_, M) == k) {
        std::vector<int> perm(points_.size());
        for (std::size_t p = 0; p < points_.size(); ++p) {
          std::vector<int> image(k, 0);
          for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c) image[r] = F_.add[image[r]][F_.mul[M[r][c]][points_[p][c]]];
          perm[p] = PointIndex(image);
        }
        group_.push_back(perm);
      }
      int i = 0;
      while (i < k * k && ++entries[i] == q) entries[i++] = 0;
      if (i == k * k) break;
    }
  }

  const SmallField& field() const { return F_; }
  const std::vector<std::vector<int>>& points() const { return points_; }

  // Index of the point of a nonzero vector.
  int PointIndex(std::vector<int> v) const {
    int first = 0;
    while (v[first] == 0) ++first;
    const int s = F_.inv[v[first]];
    for (auto& x : v) x = F_.mul[s][x];
    return index_.at(v);
  }

  // Canonical key of a code of rank k: the number of zero columns, then the least sorted
  // multiset of column points over GL(k, q). Equal keys <=> monomially equivalent codes.
  std::vector<int> Key(const CodeMatrix& G) const {
    const int n = static_cast<int>(G[0].size());
    int zeros = 0;
    std::vector<int> cols;
    for (int c = 0; c < n; ++c) {
      std::vector<int> v(k_);
      bool zero = true;
      for (int r = 0; r < k_; ++r) {
        v[r] = G[r][c];
        zero = zero && v[r] == 0;
      }
      if (zero)
        ++zeros;
      else
        cols.push_back(PointIndex(v));
    }
    return KeyOfMultiset(cols, zeros);
  }

  std::vector<int> KeyOfMultiset(const std::vector<int>& cols, int zeros) const {
    std::vector<int> best;
    for (const auto& perm : group_) {
      std::vector<int> image;
      image.reserve(cols.size() + 1);
      for (int p : cols) image.push_back(perm[p]);
      std::sort(image.begin(), image.end());
      if (best.empty() || image < std::vector<int>(best.begin() + 1, best.end())) {
        best = image;
        best.insert(best.begin(), zeros);
      }
    }
    return best;
  }

  // Number of classes of [n, k] codes without zero columns whose least nonzero weight is d.
  int CountCodes(int n, int d) const {
    std::set<std::vector<int>> seen;
    int classes = 0;
    const int P = static_cast<int>(points_.size());
    std::vector<int> ms(n, 0);
    for (;;) {
      if (seen.count(ms) == 0 && Spans(ms) && MinWeight(ms) == d) {
        ++classes;
        for (const auto& perm : group_) {
          std::vector<int> image;
          for (int p : ms) image.push_back(perm[p]);
          std::sort(image.begin(), image.end());
          seen.insert(image);
        }
      }
      int i = n - 1;
      while (i >= 0 && ms[i] == P - 1) --i;
      if (i < 0) break;
      const int v = ms[i] + 1;
      for (int j = i; j < n; ++j) ms[j] = v;
    }
    return classes;
  }

 private:
  bool Spans(const std::vector<int>& ms) const {
    CodeMatrix cols;
    for (int p : ms) cols.push_back(points_[p]);
    return Rank(F_, cols) == k_;
  }
  int MinWeight(const std::vector<int>& ms) const {
    int best = static_cast<int>(ms.size());
    for (const auto& f : points_) {
      int w = 0;
      for (int p : ms) w += InnerProduct(F_, f, points_[p]) != 0;
      best = std::min(best, w);
    }
    return best;
  }

  SmallField F_;
  int k_;
  std::vector<std::vector<int>> points_;
  std::map<std::vector<int>, int> index_;
  std::vector<std::vector<int>> group_;
};

// Restrictions of a brute-force search over the fillings of a start matrix.
struct FillingRules {
  std::set<int> weights;        // permitted nonzero weights
  int dual_distance = 2;        // least weight of a nonzero dual word; 1 or less: no bound
  bool self_orthogonal = false;
  bool self_complementary = false;
  // When positive: no column of the first added_columns columns occurs more than
  // added_column_cap times (columns compared over all rows).
  int added_columns = 0;
  int added_column_cap = 0;
  // Column caps by dimension as the length search applies them (index d = 2..k; entries
  // below 1 or missing: none): for every row i >= d, no column of the first added_columns
  // columns occurs more than caps_by_dimension[d] times over rows 1..d - 1 and row i.
  std::vector<int> caps_by_dimension;
};

// The caps of the rules on the added columns of G.
inline bool ObeysColumnCaps(const CodeMatrix& G, const FillingRules& rules) {
  const int k = static_cast<int>(G.size());
  if (rules.added_column_cap > 0) {
    std::map<std::vector<int>, int> seen;
    for (int c = 0; c < rules.added_columns; ++c) {
      std::vector<int> column(k);
      for (int r = 0; r < k; ++r) column[r] = G[r][c];
      if (++seen[column] > rules.added_column_cap) return false;
    }
  }
  for (int d = 2; d < static_cast<int>(rules.caps_by_dimension.size()) && d <= k; ++d) {
    if (rules.caps_by_dimension[d] < 1) continue;
    for (int i = d; i <= k; ++i) {
      std::map<std::vector<int>, int> seen;
      for (int c = 0; c < rules.added_columns; ++c) {
        std::vector<int> column;
        for (int r = 0; r < d - 1; ++r) column.push_back(G[r][c]);
        column.push_back(G[i - 1][c]);
        if (++seen[column] > rules.caps_by_dimension[d]) return false;
      }
    }
  }
  return true;
}

// f(G) for every filling G of the free cells (row, column) of start with values 0..q-1.
inline void ForEachFilling(int q, const CodeMatrix& start, const std::vector<std::pair<int, int>>& free_cells,
                           const std::function<void(const CodeMatrix&)>& f) {
  CodeMatrix G = start;
  std::vector<int> values(free_cells.size(), 0);
  for (;;) {
    for (std::size_t i = 0; i < free_cells.size(); ++i) G[free_cells[i].first][free_cells[i].second] = values[i];
    f(G);
    std::size_t i = 0;
    while (i < values.size() && ++values[i] == q) values[i++] = 0;
    if (i == values.size()) break;
  }
}

// Whether the code of the generator matrix G obeys the rules and has full rank: the column
// caps, the dual distance (by the sets of columns that are dependent), self-orthogonality,
// the all-ones word and the permitted weights of every nonzero codeword.
inline bool ObeysFillingRules(const SmallField& F, const CodeMatrix& G, const FillingRules& rules) {
  const int k = static_cast<int>(G.size());
  const int n = static_cast<int>(G[0].size());
  if (!ObeysColumnCaps(G, rules)) return false;
  if (rules.dual_distance >= 2)
    for (int c = 0; c < n; ++c) {
      bool zero = true;
      for (int r = 0; r < k; ++r) zero = zero && G[r][c] == 0;
      if (zero) return false;
    }
  if (rules.self_orthogonal)
    for (int a = 0; a < k; ++a)
      for (int b = a; b < k; ++b)
        if (InnerProduct(F, G[a], G[b]) != 0) return false;
  if (Rank(F, G) != k) return false;
  if (rules.dual_distance >= 3 && oracle::DualDistanceByColumns(F.q, G, rules.dual_distance - 1) < rules.dual_distance)
    return false;
  bool ok = true, all_ones = false;
  ForEachCodeword(F, G, [&](const std::vector<int>& word) {
    int w = 0;
    for (int x : word) w += x != 0;
    if (w != 0 && rules.weights.count(w) == 0) ok = false;
    if (w == n && std::all_of(word.begin(), word.end(), [](int x) { return x == 1; })) all_ones = true;
  });
  return ok && (all_ones || !rules.self_complementary);
}

// Every filling of the free cells (row, column) of start whose code has rank k and obeys the
// rules; the set of their keys.
inline std::set<std::vector<int>> ClassesOfFillings(const CodeClassifier& C, const CodeMatrix& start,
                                                    const std::vector<std::pair<int, int>>& free_cells,
                                                    const FillingRules& rules) {
  std::set<std::vector<int>> keys;
  ForEachFilling(C.field().q, start, free_cells, [&](const CodeMatrix& G) {
    if (ObeysFillingRules(C.field(), G, rules)) keys.insert(C.Key(G));
  });
  return keys;
}

// A basis of the dual code of G (a generator matrix of rank k, n columns): n - k rows.
inline CodeMatrix DualBasis(const SmallField& F, CodeMatrix G) {
  const int k = static_cast<int>(G.size());
  const int n = static_cast<int>(G[0].size());
  std::vector<int> pivot_of_row;
  std::vector<bool> pivot_column(n, false);
  int row = 0;
  for (int c = 0; c < n && row < k; ++c) {
    int p = row;
    while (p < k && G[p][c] == 0) ++p;
    if (p == k) continue;
    std::swap(G[p], G[row]);
    const int s = F.inv[G[row][c]];
    for (int& x : G[row]) x = F.mul[s][x];
    for (int r = 0; r < k; ++r) {
      if (r == row || G[r][c] == 0) continue;
      const int f = G[r][c];
      const int minus_f = oracle::Neg(F.q, f);
      for (int j = 0; j < n; ++j) G[r][j] = F.add[G[r][j]][F.mul[minus_f][G[row][j]]];
    }
    pivot_of_row.push_back(c);
    pivot_column[c] = true;
    ++row;
  }
  CodeMatrix dual;
  for (int free = 0; free < n; ++free) {
    if (pivot_column[free]) continue;
    std::vector<int> word(n, 0);
    word[free] = 1;
    for (int r = 0; r < row; ++r) word[pivot_of_row[r]] = oracle::Neg(F.q, G[r][free]);
    dual.push_back(word);
  }
  return dual;
}

// Canonical key of a code under monomial equivalence without listing GL(m, q), for a
// generator matrix G of full rank m (its number of rows): the least sorted image of the
// column points over the maps D * B^-1, B an ordered basis of column points (normalised, as
// the columns of a matrix) and D diagonal with first entry 1. A map g of the class sends the
// bases of one code to those of the other, and (gB)^-1 g differs from B^-1 by a diagonal,
// so the set of images, and its least member, is the same for every code of the class; equal
// images are codes of one class. First entry of the key: the number of zero columns.
inline std::vector<int> FrameKey(const SmallField& F, const CodeMatrix& G) {
  const int q = F.q;
  const int m = static_cast<int>(G.size());
  const int n = static_cast<int>(G[0].size());
  int zeros = 0;
  std::vector<std::vector<int>> points;
  for (int c = 0; c < n; ++c) {
    std::vector<int> v(m);
    int first = -1;
    for (int r = 0; r < m; ++r) {
      v[r] = G[r][c];
      if (first < 0 && v[r] != 0) first = r;
    }
    if (first < 0) {
      ++zeros;
      continue;
    }
    const int s = F.inv[v[first]];
    for (int& x : v) x = F.mul[s][x];
    points.push_back(v);
  }
  std::vector<std::vector<int>> distinct = points;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const int diagonals = [&] {
    int d = 1;
    for (int i = 1; i < m; ++i) d *= q - 1;
    return d;
  }();
  std::vector<int> best, image(points.size());
  std::vector<int> chosen;
  std::vector<std::vector<int>> coords(points.size(), std::vector<int>(m));
  // Inverse of the matrix whose columns are the chosen points, then the images.
  auto try_basis = [&] {
    std::vector<std::vector<int>> a(m, std::vector<int>(2 * m, 0));
    for (int r = 0; r < m; ++r) {
      for (int i = 0; i < m; ++i) a[r][i] = distinct[chosen[i]][r];
      a[r][m + r] = 1;
    }
    for (int c = 0; c < m; ++c) {
      int p = c;
      while (a[p][c] == 0) ++p;
      std::swap(a[p], a[c]);
      const int s = F.inv[a[c][c]];
      for (int& x : a[c]) x = F.mul[s][x];
      for (int r = 0; r < m; ++r) {
        if (r == c || a[r][c] == 0) continue;
        const int f = oracle::Neg(q, a[r][c]);
        for (int j = 0; j < 2 * m; ++j) a[r][j] = F.add[a[r][j]][F.mul[f][a[c][j]]];
      }
    }
    for (std::size_t p = 0; p < points.size(); ++p)
      for (int r = 0; r < m; ++r) {
        int x = 0;
        for (int j = 0; j < m; ++j) x = F.add[x][F.mul[a[r][m + j]][points[p][j]]];
        coords[p][r] = x;
      }
    std::vector<int> d(m, 1);
    for (int t = 0; t < diagonals; ++t) {
      for (std::size_t p = 0; p < points.size(); ++p) {
        int first = 0;
        while (coords[p][first] == 0) ++first;
        const int s = F.inv[F.mul[d[first]][coords[p][first]]];
        int code = 0;
        for (int r = m - 1; r >= 0; --r) code = code * q + F.mul[s][F.mul[d[r]][coords[p][r]]];
        image[p] = code;
      }
      std::sort(image.begin(), image.end());
      if (best.empty() || image < best) best = image;
      int i = 1;
      while (i < m && ++d[i] == q) d[i++] = 1;
    }
  };
  // Only the bases whose multiplicities (points counted in the code) are the greatest in
  // lexicographic order: maps keep multiplicities, so the rule keeps the key a key.
  std::vector<int> multiplicity(distinct.size(), 0);
  for (const auto& p : points)
    ++multiplicity[std::lower_bound(distinct.begin(), distinct.end(), p) - distinct.begin()];
  std::vector<int> signature, best_signature;
  bool imaging = false;
  std::function<void()> extend = [&] {
    if (static_cast<int>(chosen.size()) == m) {
      if (imaging)
        try_basis();
      else
        best_signature = std::max(best_signature, signature);
      return;
    }
    for (int u = 0; u < static_cast<int>(distinct.size()); ++u) {
      if (std::find(chosen.begin(), chosen.end(), u) != chosen.end()) continue;
      if (imaging && multiplicity[u] != best_signature[chosen.size()]) continue;
      CodeMatrix span;
      for (int c : chosen) span.push_back(distinct[c]);
      span.push_back(distinct[u]);
      if (Rank(F, span) < static_cast<int>(span.size())) continue;
      chosen.push_back(u);
      signature.push_back(multiplicity[u]);
      extend();
      signature.pop_back();
      chosen.pop_back();
    }
  };
  extend();
  imaging = true;
  extend();
  best.insert(best.begin(), zeros);
  return best;
}

// The key of a code of rank k by FrameKey, computed on the dual code when that has the
// smaller dimension (monomial maps of a code and of its dual go together). Over GF(4) the
// equivalence of the suite includes x -> x^2 on every entry: the lesser key of the code and
// of its image.
inline std::vector<int> CodeKey(const SmallField& F, const CodeMatrix& G) {
  const int k = static_cast<int>(G.size());
  const int n = static_cast<int>(G[0].size());
  const CodeMatrix H = k <= n - k ? G : DualBasis(F, G);
  std::vector<int> key = FrameKey(F, H);
  if (F.q == 4) {
    CodeMatrix conjugate = H;
    for (auto& row : conjugate)
      for (int& x : row) x = F.mul[x][x];
    key = std::min(key, FrameKey(F, conjugate));
  }
  return key;
}

// The classes of the fillings of start that have rank k and obey the rules, by CodeKey, each
// with one filling of its class. Fillings with equal multisets of column points (and equal
// numbers of zero columns) are one code up to monomial maps: those are keyed once.
inline std::map<std::vector<int>, CodeMatrix> FillingClasses(const SmallField& F, const CodeMatrix& start,
                                                             const std::vector<std::pair<int, int>>& free_cells,
                                                             const FillingRules& rules) {
  std::map<std::vector<int>, CodeMatrix> classes;
  std::set<std::vector<int>> multisets;
  const int k = static_cast<int>(start.size());
  const int n = static_cast<int>(start[0].size());
  ForEachFilling(F.q, start, free_cells, [&](const CodeMatrix& G) {
    if (!ObeysFillingRules(F, G, rules)) return;
    std::vector<int> columns(n);
    for (int c = 0; c < n; ++c) {
      int first = 0;
      while (first < k && G[first][c] == 0) ++first;
      int code = 0;
      if (first < k) {
        const int s = F.inv[G[first][c]];
        for (int r = k - 1; r >= 0; --r) code = code * F.q + F.mul[s][G[r][c]];
      }
      columns[c] = code;
    }
    std::sort(columns.begin(), columns.end());
    if (!multisets.insert(columns).second) return;
    classes.emplace(CodeKey(F, G), G);
  });
  return classes;
}

// The classes, as keys of their dual codes (classified by D, of dimension n - k), of the
// fillings of start that have rank k and obey the caps of the rules, every nonzero weight
// permitted; with dual distance 2 no column may be zero.
inline std::set<std::vector<int>> DualClassesOfFillings(const CodeClassifier& D, const CodeMatrix& start,
                                                        const std::vector<std::pair<int, int>>& free_cells,
                                                        const FillingRules& rules) {
  const SmallField& F = D.field();
  std::set<std::vector<int>> keys;
  const int k = static_cast<int>(start.size());
  const int n = static_cast<int>(start[0].size());
  ForEachFilling(F.q, start, free_cells, [&](const CodeMatrix& G) {
    if (!ObeysColumnCaps(G, rules) || Rank(F, G) != k) return;
    if (rules.dual_distance >= 2)
      for (int c = 0; c < n; ++c) {
        bool zero = true;
        for (int r = 0; r < k; ++r) zero = zero && G[r][c] == 0;
        if (zero) return;
      }
    keys.insert(D.Key(DualBasis(F, G)));
  });
  return keys;
}

// The code records of a result file: '?' k n q comment ordinal, k rows of digits, the
// "AUT: " line.
struct ResultCode {
  CodeMatrix rows;
  std::string aut_line;
};

inline std::vector<ResultCode> ReadResultCodes(const std::string& text) {
  std::vector<ResultCode> codes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '?') continue;
    std::istringstream header(line.substr(1));
    int k = 0, n = 0;
    header >> k >> n;
    ResultCode code;
    for (int r = 0; r < k; ++r) {
      std::getline(in, line);
      std::vector<int> row;
      for (int c = 0; c < n; ++c) row.push_back(line[c] - '0');
      code.rows.push_back(row);
    }
    std::getline(in, code.aut_line);
    codes.push_back(code);
  }
  return codes;
}

}  // namespace morvane::test
