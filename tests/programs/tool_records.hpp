// Brute-force oracle of the utility and covering-radius tests: field arithmetic written here,
// independent of the library tables, all codewords of a code, the coset-leader spectrum over
// all q^n vectors, the weight distribution and its MacWilliams transform.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "field/tables.hpp"
#include "support/test_support.hpp"

namespace morvane::test::tool_oracle {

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

inline int Weight(const Word& x) {
  int w = 0;
  for (int e : x) w += e != 0 ? 1 : 0;
  return w;
}

inline int Inv(int q, int a) {
  for (int x = 1; x < q; ++x)
    if (Mul(q, a, x) == 1) return x;
  return 0;
}

// Rank of the rows by Gaussian elimination.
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

struct Code {
  int q = 2;
  int n = 0;
  std::vector<Word> rows;
};

// Every distinct codeword spanned by the rows (dependent rows allowed).
inline std::set<Word> Codewords(const Code& code) {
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

inline std::vector<std::int64_t> Distribution(const Code& code) {
  std::vector<std::int64_t> a(code.n + 1, 0);
  for (const Word& w : Codewords(code)) ++a[Weight(w)];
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
  const auto words = Codewords(code);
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

inline Code RandomCode(std::mt19937_64& rng, int q, int rows, int n) {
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

// Rows 1..k, columns 1..n, k, n and q of a library record.
inline void Load(const Code& code, genmat& g) {
  g.k = static_cast<Integer>(code.rows.size());
  g.n = code.n;
  g.q = code.q;
  g.code_ok = 1;
  g.store_words = 1;
  for (std::size_t i = 0; i < code.rows.size(); ++i)
    for (int t = 0; t < code.n; ++t) g.rows[i + 1][t + 1] = static_cast<Byte>(code.rows[i][t]);
}

inline Code FromRecord(const genmat& g) {
  Code code{g.q, g.n, {}};
  for (Integer i = 1; i <= g.k; ++i) {
    Word row;
    for (Integer t = 1; t <= g.n; ++t) row.push_back(g.rows[i][t]);
    code.rows.push_back(row);
  }
  return code;
}

// The record text of a code: "?k n q comment" and one line of digits per row.
inline std::string RecordText(const Code& code, const std::string& comment) {
  std::string text = "?";
  text.append(std::to_string(code.rows.size())).append(" ").append(std::to_string(code.n)).append(" ");
  text.append(std::to_string(code.q)).append(" ").append(comment).append("\n");
  for (const Word& row : code.rows) {
    for (int e : row) text += static_cast<char>('0' + e);
    text += "\n";
  }
  return text;
}

// A record of a result file: the header "?k n q comment", k rows and the line after them.
struct Record {
  Code code;
  std::string comment;  // the header text after q, its first blank excluded
  std::string result;   // the line after the rows ("" when the file ends there)
};

// Every record of a result file, in order; lines that do not begin with '?' outside a record
// are passed over.
inline std::vector<Record> ParseRecords(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<Record> records;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != '?') continue;
    Record r;
    int k = 0;
    std::size_t used = 0;
    std::istringstream header(lines[i].substr(1));
    header >> k >> r.code.n >> r.code.q;
    used = static_cast<std::size_t>(header.tellg());
    r.comment = used < lines[i].size() - 1 ? lines[i].substr(1 + used + 1) : "";
    for (int row = 0; row < k && i + 1 < lines.size(); ++row) {
      const std::string& digits = lines[++i];
      Word w(r.code.n, 0);
      for (int t = 0; t < r.code.n && t < static_cast<int>(digits.size()); ++t) w[t] = digits[t] - '0';
      r.code.rows.push_back(w);
    }
    if (i + 1 < lines.size()) r.result = lines[++i];
    records.push_back(r);
  }
  return records;
}

// True when the first k columns of the rows are the identity.
inline bool IdentityInFront(const Code& code) {
  for (std::size_t i = 0; i < code.rows.size(); ++i)
    for (std::size_t j = 0; j < code.rows.size(); ++j)
      if (code.rows[i][j] != (i == j ? 1 : 0)) return false;
  return true;
}

}  // namespace morvane::test::tool_oracle
