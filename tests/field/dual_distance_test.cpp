// The dual-distance test against the dual code built in the test, Krawtchouk values against
// the formula in GMP, the longest codes the program accepts, and the refused arguments.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <new>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "field/tables.hpp"
#include "field/u111p.hpp"
#include "support/brute_force.hpp"
#include "support/test_support.hpp"
#include "weights/dual_code.hpp"

// Allocation counter: the test counts heap allocations made while it is switched on.
namespace {
long allocation_count = 0;
bool counting_allocations = false;
}  // namespace

// Out of line, so that the compiler does not pair malloc and free across the replacement.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (counting_allocations) ++allocation_count;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace morvane {
namespace {

constexpr int kBound = lib.macwilliams_bound;
constexpr std::uint64_t kSeed = 1105;

mpz_class ToGmp(const long_num& a) {
  mpz_class m;
  mpz_import(m.get_mpz_t(), kLongNumBytes, -1, 1, 0, 0, a.b);
  if (a.b[kLongNumBytes - 1] & 0x80) m -= mpz_class(1) << (8 * kLongNumBytes);
  return m;
}

mpz_class Binomial(long n, long k) {
  if (k < 0 || n < 0 || k > n) return 0;
  mpz_class r;
  mpz_bin_uiui(r.get_mpz_t(), n, k);
  return r;
}

// K_u(w) = sum over j of (-1)^j C(w, j) C(n - w, u - j) (q - 1)^(u - j), term by term.
mpz_class KrawtchoukFormula(long u, long w, long n, long q) {
  mpz_class sum = 0;
  for (long j = 0; j <= u; ++j) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), q - 1, u - j);
    mpz_class term = Binomial(w, j) * Binomial(n - w, u - j) * power;
    sum += (j % 2 == 0) ? term : mpz_class(-term);
  }
  return sum;
}

// Standard input empty and standard output captured: a long-integer message would end in
// RunTimeFailure at its wait, and no routine here may write anything.
class DualDistanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_in_ = std::cin.rdbuf(in_.rdbuf());
    old_out_ = std::cout.rdbuf(out_.rdbuf());
  }
  void TearDown() override {
    std::cin.rdbuf(old_in_);
    std::cout.rdbuf(old_out_);
    std::cin.clear();
    std::cout.clear();
    EXPECT_EQ(out_.str(), "");
  }
  // Replaces the empty standard input.
  void SetInput(const std::string& text) { in_.str(text); }
  std::string RestOfInput() { return std::string(std::istreambuf_iterator<char>(in_.rdbuf()), {}); }
  static void UseField(Integer q) {
    SetFieldTables(q);
    field_q = q;
    field_q2 = q;
  }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  std::streambuf* old_in_ = nullptr;
  std::streambuf* old_out_ = nullptr;
};

// A linear code given by generator rows over GF(q) (field tables in force).
struct Code {
  int q = 2;
  int n = 0;
  std::vector<std::vector<int>> rows;
};

// Full weight distribution counted over all q^k coefficient vectors (with dependent rows
// every word is counted q^(k - rank) times, which the identities divide out by q^k).
std::vector<Integer> WeightDistribution(const Code& c) {
  std::vector<Integer> A(c.n + 1, 0);
  const int k = static_cast<int>(c.rows.size());
  std::vector<int> coeff(k, 0), word(c.n);
  while (true) {
    std::fill(word.begin(), word.end(), 0);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < c.n; ++j) word[j] = gf_add[word[j]][gf_mul[coeff[i]][c.rows[i][j]]];
    int w = 0;
    for (int x : word) w += x != 0;
    ++A[w];
    int i = 0;
    while (i < k && ++coeff[i] == c.q) coeff[i++] = 0;
    if (i == k) break;
  }
  return A;
}

// Basis of the dual code by linear algebra: reduced row echelon form of the rows, then one
// dual vector per non-pivot column.
std::vector<std::vector<int>> DualBasis(const Code& c) {
  std::vector<std::vector<int>> m = c.rows;
  std::vector<int> pivots;
  int r = 0;
  for (int col = 0; col < c.n && r < static_cast<int>(m.size()); ++col) {
    int p = r;
    while (p < static_cast<int>(m.size()) && m[p][col] == 0) ++p;
    if (p == static_cast<int>(m.size())) continue;
    std::swap(m[p], m[r]);
    const int inv = gf_inv[m[r][col]];
    for (int& x : m[r]) x = gf_mul[x][inv];
    for (int s = 0; s < static_cast<int>(m.size()); ++s) {
      if (s == r || m[s][col] == 0) continue;
      const int f = gf_neg[m[s][col]];
      for (int j = 0; j < c.n; ++j) m[s][j] = gf_add[m[s][j]][gf_mul[f][m[r][j]]];
    }
    pivots.push_back(col);
    ++r;
  }
  std::vector<std::vector<int>> dual;
  std::vector<bool> is_pivot(c.n, false);
  for (int p : pivots) is_pivot[p] = true;
  for (int j = 0; j < c.n; ++j) {
    if (is_pivot[j]) continue;
    std::vector<int> h(c.n, 0);
    h[j] = 1;
    for (int i = 0; i < r; ++i) h[pivots[i]] = gf_neg[m[i][j]];
    dual.push_back(h);
  }
  return dual;
}

int Dot(const std::vector<int>& a, const std::vector<int>& b) {
  int s = 0;
  for (std::size_t j = 0; j < a.size(); ++j) s = gf_add[s][gf_mul[a[j]][b[j]]];
  return s;
}

// Least weight of a nonzero dual word, INT_MAX when the dual is {0}: all q^(n-r) dual words.
int DualDistanceByLinearAlgebra(const Code& c) {
  const std::vector<std::vector<int>> basis = DualBasis(c);
  for (const auto& h : basis)
    for (const auto& g : c.rows) EXPECT_EQ(Dot(g, h), 0);
  int best = INT_MAX;
  const int m = static_cast<int>(basis.size());
  std::vector<int> coeff(m, 0), word(c.n);
  while (m > 0) {
    int i = 0;
    while (i < m && ++coeff[i] == c.q) coeff[i++] = 0;
    if (i == m) break;
    std::fill(word.begin(), word.end(), 0);
    for (int b = 0; b < m; ++b)
      for (int j = 0; j < c.n; ++j) word[j] = gf_add[word[j]][gf_mul[coeff[b]][basis[b][j]]];
    int w = 0;
    for (int x : word) w += x != 0;
    best = std::min(best, w);
  }
  return best;
}

// The same by brute force over all q^n vectors (small n only).
int DualDistanceByAllVectors(const Code& c) {
  int best = INT_MAX;
  std::vector<int> v(c.n, 0);
  while (true) {
    int i = 0;
    while (i < c.n && ++v[i] == c.q) v[i++] = 0;
    if (i == c.n) break;
    bool orthogonal = true;
    for (const auto& g : c.rows) orthogonal = orthogonal && Dot(g, v) == 0;
    if (!orthogonal) continue;
    int w = 0;
    for (int x : v) w += x != 0;
    best = std::min(best, w);
  }
  return best;
}

// The code's rows as a generator matrix record.
void LoadCode(const Code& c, genmat& M) {
  M.k = static_cast<Integer>(c.rows.size());
  M.n = c.n;
  M.q = c.q;
  for (Integer r = 1; r <= M.k; ++r)
    for (Integer j = 1; j <= M.n; ++j) M.rows[r][j] = static_cast<Byte>(c.rows[r - 1][j - 1]);
}

// The exact test and the column test with every kept size, checked for dd = 0..up_to against
// the dual distance (n + 1 when the dual is zero).
void ExpectBothPathsAgree(const Code& c, int dual_distance, int up_to) {
  static genmat M;
  LoadCode(c, M);
  for (Integer dd = 0; dd <= up_to; ++dd) {
    SCOPED_TRACE("dd " + std::to_string(dd));
    const bool met = dual_distance >= dd;
    ASSERT_EQ(DualDistanceAtLeast(M, dd), met);
    // Every combination kept, a few kept (larger combinations looked up), none kept.
    for (const Integer kept : {kColumnCombinationsKept, 40, 0}) ASSERT_EQ(NoDependentColumns(M, dd - 1, kept), met);
  }
}

// DualDistanceExceeds(t) must hold exactly for t below the dual distance, for t = -1..n+2,
// and DualDistance must give the dual distance itself (n + 1 when the dual is zero).
void ExpectAgreesForEveryT(const std::vector<Integer>& A, int n, int k, int dual_distance) {
  for (int t = -1; t <= n + 2; ++t) {
    SCOPED_TRACE("t = " + std::to_string(t));
    EXPECT_EQ(DualDistanceExceeds(A, n, k, t), t < dual_distance);
  }
  EXPECT_EQ(DualDistance(A, n, k), dual_distance == INT_MAX ? n + 1 : dual_distance);
}

TEST_F(DualDistanceTest, KrawtchoukTextbookValues) {
  long_num K;
  for (Integer n : {1, 5, 7, 20}) {
    for (Integer w = 0; w <= n; ++w) {
      KrawtchoukNum(1, w, n, 2, K);
      EXPECT_EQ(ToGmp(K), n - 2 * w);
      for (Integer q : {2, 3, 16}) {
        KrawtchoukNum(0, w, n, q, K);
        EXPECT_EQ(ToGmp(K), 1);
      }
    }
  }
  KrawtchoukNum(2, 2, 3, 3, K);
  EXPECT_EQ(ToGmp(K), -3);
  KrawtchoukNum(1, 1, 3, 3, K);
  EXPECT_EQ(ToGmp(K), 3);
}

TEST_F(DualDistanceTest, KrawtchoukAgainstTheFormula) {
  long_num K;
  for (Integer q : {2, 3, 4, 5, 7, 9, 16}) {
    for (Integer n : {0, 1, 2, 3, 6, 13, 24}) {
      for (Integer u = 0; u <= n; ++u) {
        for (Integer w = 0; w <= n; ++w) {
          KrawtchoukNum(u, w, n, q, K);
          ASSERT_EQ(ToGmp(K), KrawtchoukFormula(u, w, n, q))
              << "q " << q << " n " << n << " u " << u << " w " << w;
        }
      }
    }
  }
  // Long codes: the largest length of the program, sampled.
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937 rng(kSeed);
  for (int i = 0; i < 60; ++i) {
    const Integer q = std::vector<Integer>{2, 3, 4, 16}[rng() % 4];
    const Integer n = kBound - static_cast<Integer>(rng() % 3);
    const Integer u = static_cast<Integer>(rng() % 60);
    const Integer w = static_cast<Integer>(rng() % (n + 1));
    KrawtchoukNum(u, w, n, q, K);
    ASSERT_EQ(ToGmp(K), KrawtchoukFormula(u, w, n, q))
        << "q " << q << " n " << n << " u " << u << " w " << w;
  }
}

TEST_F(DualDistanceTest, RandomSmallCodesAgainstTheirDual) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937 rng(kSeed + 1);
  struct FieldCase {
    int q, max_n, max_k, max_redundancy;  // keeps q^k and q^(n-k) enumerable
  };
  const FieldCase fields[] = {{2, 14, 7, 10}, {3, 10, 5, 7}, {4, 8, 4, 6}, {5, 7, 4, 5},
                              {7, 6, 3, 4}};
  int with_zero_coordinate = 0, checked_by_all_vectors = 0, trivial_duals = 0;
  for (const FieldCase& f : fields) {
    UseField(f.q);
    for (int trial = 0; trial < 40; ++trial) {
      Code c;
      c.q = f.q;
      c.n = 1 + static_cast<int>(rng() % f.max_n);
      const int k_low = std::max(1, c.n - f.max_redundancy);
      const int k_high = std::min(c.n, f.max_k);
      if (k_low > k_high) continue;
      const int k = k_low + static_cast<int>(rng() % (k_high - k_low + 1));
      c.rows.assign(k, std::vector<int>(c.n));
      for (auto& row : c.rows)
        for (int& x : row) x = static_cast<int>(rng() % f.q);
      if (trial % 5 == 0) {
        const int zero_column = static_cast<int>(rng() % c.n);
        for (auto& row : c.rows) row[zero_column] = 0;
        ++with_zero_coordinate;
      }
      SCOPED_TRACE("q " + std::to_string(f.q) + " n " + std::to_string(c.n) + " k " +
                   std::to_string(k) + " trial " + std::to_string(trial));
      const int dual_distance = DualDistanceByLinearAlgebra(c);
      if (dual_distance == INT_MAX) ++trivial_duals;
      if (IntPower(f.q, c.n) <= 20000) {
        EXPECT_EQ(DualDistanceByAllVectors(c), dual_distance);
        ++checked_by_all_vectors;
      }
      if (trial % 5 == 0) {
        EXPECT_EQ(dual_distance, 1);
      }
      ExpectAgreesForEveryT(WeightDistribution(c), c.n, k, dual_distance);
    }
  }
  EXPECT_GT(with_zero_coordinate, 20);
  EXPECT_GT(checked_by_all_vectors, 30);
  EXPECT_GT(trivial_duals, 0);
}

TEST_F(DualDistanceTest, TextbookCodes) {
  // Dual distances known from the textbook: Hamming/simplex pairs, Golay codes, MDS codes.
  const std::vector<std::pair<std::string, int>> known = {
      {"hamming_7_4_3", 4},        {"ext_hamming_8_4_4", 4},  {"golay_23_12_7", 8},
      {"golay_24_12_8", 8},        {"rm_1_4_16_5_8", 4},      {"simplex_7_3_4", 3},
      {"simplex_15_4_8", 3},       {"ternary_golay_11_6_5", 6}, {"ternary_golay_12_6_6", 6},
      {"ternary_hamming_13_10_3", 9}, {"hexacode_6_3_4", 4},  {"gf5_conic_6_3_4", 4},
      {"gf7_rs_6_3_4", 4}};
  for (const auto& [name, expected] : known) {
    SCOPED_TRACE(name);
    const test::TextbookCode& t = test::TextbookCodeNamed(name);
    UseField(t.q);
    Code c;
    c.q = t.q;
    c.n = t.n;
    for (const std::string& row : t.rows) {
      std::vector<int> r;
      for (char ch : row) r.push_back(ch - '0');
      c.rows.push_back(r);
    }
    ASSERT_EQ(DualDistanceByLinearAlgebra(c), expected);
    ExpectBothPathsAgree(c, expected, expected + 2);
    UseField(t.q);
    std::vector<Integer> A(t.n + 1, 0);
    for (const auto& [w, count] : t.weights) A[w] = static_cast<Integer>(count);
    ExpectAgreesForEveryT(A, t.n, t.k, expected);
  }
}

TEST_F(DualDistanceTest, HammingCodeEdgeCases) {
  UseField(2);
  const std::vector<Integer> hamming = {1, 0, 0, 7, 7, 0, 0, 1};
  EXPECT_TRUE(DualDistanceExceeds(hamming, 7, 4, 1));
  EXPECT_TRUE(DualDistanceExceeds(hamming, 7, 4, 2));
  EXPECT_TRUE(DualDistanceExceeds(hamming, 7, 4, 3));
  EXPECT_FALSE(DualDistanceExceeds(hamming, 7, 4, 4));
  // t above n asks the same as t = n: dual words heavier than n do not exist.
  EXPECT_FALSE(DualDistanceExceeds(hamming, 7, 4, 8));
  EXPECT_FALSE(DualDistanceExceeds(hamming, 7, 4, INT32_MAX));
  // Entries that are 0 or negative are passed over.
  std::vector<Integer> with_negative = hamming;
  with_negative[5] = -5;
  with_negative[6] = INT32_MIN;
  EXPECT_TRUE(DualDistanceExceeds(with_negative, 7, 4, 3));
  EXPECT_FALSE(DualDistanceExceeds(with_negative, 7, 4, 4));
  // The same code with a zero coordinate appended: [8,4,3], the dual holds a word of weight 1.
  const std::vector<Integer> zero_coordinate = {1, 0, 0, 7, 7, 0, 0, 1, 0};
  EXPECT_FALSE(DualDistanceExceeds(zero_coordinate, 8, 4, 1));
  // The whole space GF(2)^3 has the dual {0}: true for every t.
  const std::vector<Integer> whole_space = {1, 3, 3, 1};
  for (Integer t : {1, 2, 3, 4, 100}) EXPECT_TRUE(DualDistanceExceeds(whole_space, 3, 3, t));
  // The dual distance itself: at most k + 1, and n + 1 for the whole space.
  EXPECT_EQ(DualDistance(hamming, 7, 4), 4);
  EXPECT_EQ(DualDistance(zero_coordinate, 8, 4), 1);
  EXPECT_EQ(DualDistance(whole_space, 3, 3), 4);
  const std::vector<Integer> even_weight = {1, 0, 3, 0};
  EXPECT_EQ(DualDistance(even_weight, 3, 2), 3);  // the [3,2,2] even-weight code: k + 1
}

// The exact test without a weight distribution (zero and proportional columns, then the dual
// code's words over its information sets) and the column test against the dual code built
// here, for every required distance, on random codes with zero columns, proportional columns
// and dependent rows, and on codes of full length rank.
TEST_F(DualDistanceTest, ExactTestWithoutTheDistribution) {
  SCOPED_TRACE("seed " + std::to_string(kSeed + 2));
  std::mt19937 rng(kSeed + 2);
  int refused = 0, met = 0;
  for (const int q : {2, 3, 4, 5, 7}) {
    UseField(q);
    for (int trial = 0; trial < 40; ++trial) {
      Code c;
      c.q = q;
      c.n = 1 + static_cast<int>(rng() % 9);
      const int k = 1 + static_cast<int>(rng() % c.n);
      c.rows.assign(k, std::vector<int>(c.n));
      for (auto& row : c.rows)
        for (int& x : row) x = static_cast<int>(rng() % q);
      if (trial % 4 == 1 && c.n > 1) {  // a column proportional to another
        const int from = static_cast<int>(rng() % c.n), to = (from + 1) % c.n;
        const int factor = 1 + static_cast<int>(rng() % (q - 1));
        for (auto& row : c.rows) row[to] = gf_mul[factor][row[from]];
      }
      if (trial % 4 == 2 && k > 1) c.rows[k - 1] = c.rows[0];  // dependent rows
      if (trial % 8 == 3) {  // the identity: rank n, no nonzero dual word
        c.rows.assign(c.n, std::vector<int>(c.n, 0));
        for (int i = 0; i < c.n; ++i) c.rows[i][i] = 1;
      }
      const int dual = DualDistanceByLinearAlgebra(c);
      const int expected = dual == INT_MAX ? c.n + 1 : dual;
      SCOPED_TRACE("q " + std::to_string(q) + " n " + std::to_string(c.n) + " trial " + std::to_string(trial) +
                   " dual distance " + std::to_string(expected));
      ExpectBothPathsAgree(c, expected, c.n + 2);
      met += std::min(expected, c.n + 2) + 1;
      refused += c.n + 2 - std::min(expected, c.n + 2);
      UseField(q);
    }
  }
  EXPECT_GT(met, 100);
  EXPECT_GT(refused, 100);
}

// A code over GF(q) whose columns are the given vectors of r entries.
Code CodeOfColumns(int q, int r, const std::vector<std::vector<int>>& columns) {
  Code c;
  c.q = q;
  c.n = static_cast<int>(columns.size());
  c.rows.assign(r, std::vector<int>(c.n));
  for (int j = 0; j < c.n; ++j)
    for (int i = 0; i < r; ++i) c.rows[i][j] = columns[j][i];
  return c;
}

// Every vector of GF(q)^m, as the digits of 0..q^m - 1.
std::vector<std::vector<int>> AllVectors(int q, int m) {
  std::vector<std::vector<int>> all;
  int total = 1;
  for (int i = 0; i < m; ++i) total *= q;
  for (int x = 0; x < total; ++x) {
    std::vector<int> v;
    for (int i = 0, y = x; i < m; ++i, y /= q) v.push_back(y % q);
    all.push_back(v);
  }
  return all;
}

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
int Gf256Product(int a, int b) {
  int p = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) p ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x11D;
  }
  return p;
}

// Codes longer than the dual code search takes (n - r above the rows of its blocks): the
// dual distance is decided on the columns. Textbook values: the first-order Reed-Muller code
// of length 256 (dual distance 4), the code with columns (1, x, x^3) over GF(2^8) (its dual
// the extended double-error-correcting BCH code, 6), the ternary first-order generalised
// Reed-Muller code of length 243 (3), the GF(4) simplex code of length 341 (3); and a
// ternary cap of 178 points, checked by the rank of every set of up to three columns, with and
// without a planted dependency of four columns.
TEST_F(DualDistanceTest, LongCodesAreDecidedOnTheirColumns) {
  struct Case {
    std::string name;
    Code code;
    int dual_distance;  // 0: at least 4, decided only up to 4
    bool by_ranks = false;  // checked here by the rank of every three columns
  };
  std::vector<Case> cases;
  {
    std::vector<std::vector<int>> columns;
    for (auto x : AllVectors(2, 8)) {
      x.insert(x.begin(), 1);
      columns.push_back(x);
    }
    cases.push_back({"Reed-Muller [256,9]", CodeOfColumns(2, 9, columns), 4});
  }
  {
    std::vector<std::vector<int>> columns;
    for (int x = 0; x < 256; ++x) {
      const int cube = Gf256Product(x, Gf256Product(x, x));
      std::vector<int> v = {1};
      for (int i = 0; i < 8; ++i) v.push_back((x >> i) & 1);
      for (int i = 0; i < 8; ++i) v.push_back((cube >> i) & 1);
      columns.push_back(v);
    }
    cases.push_back({"dual of the extended BCH [256,239,6]", CodeOfColumns(2, 17, columns), 6});
  }
  {
    std::vector<std::vector<int>> columns;
    for (auto x : AllVectors(3, 5)) {
      x.insert(x.begin(), 1);
      columns.push_back(x);
    }
    cases.push_back({"ternary Reed-Muller [243,6]", CodeOfColumns(3, 6, columns), 3, true});
  }
  {
    std::vector<std::vector<int>> columns;
    for (const auto& x : AllVectors(4, 5)) {
      const auto first = std::find_if(x.begin(), x.end(), [](int e) { return e != 0; });
      if (first != x.end() && *first == 1) columns.push_back(x);
    }
    cases.push_back({"GF(4) simplex [341,5]", CodeOfColumns(4, 5, columns), 3, true});
  }
  {
    // A cap of PG(9,3): no three columns dependent.
    const int r = 10;
    std::vector<std::vector<int>> columns = test::oracle::GreedyCap(3, r, 178, kSeed + 3);
    cases.push_back({"ternary cap of 178 points", CodeOfColumns(3, r, columns), 0, true});
    // The last point replaced by e1 + e2 + e3: four dependent columns.
    std::vector<int> planted(r, 0);
    planted[0] = planted[1] = planted[2] = 1;
    columns.back() = planted;
    cases.push_back({"ternary cap with four dependent columns", CodeOfColumns(3, r, columns), 4, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseField(c.code.q);
    ASSERT_GT(c.code.n - static_cast<int>(c.code.rows.size()), maxdim);  // beyond the dual code search
    if (c.by_ranks) {
      EXPECT_EQ(test::oracle::DualDistanceByColumns(c.code.q, c.code.rows, 3),
                std::min(c.dual_distance == 0 ? 4 : c.dual_distance, 4));
    }
    UseField(c.code.q);
    static genmat M;
    LoadCode(c.code, M);
    const int known = c.dual_distance == 0 ? 4 : c.dual_distance;
    for (Integer dd = 0; dd <= known + (c.dual_distance == 0 ? 0 : 2); ++dd) {
      SCOPED_TRACE("dd " + std::to_string(dd));
      EXPECT_EQ(DualDistanceAtLeast(M, dd), known >= dd);
    }
  }
}

TEST_F(DualDistanceTest, NoTestForTBelowOne) {
  // t <= 0 is true before anything is looked at: not the field, the length or the array.
  field_q2 = 0;
  const std::vector<Integer> none;
  for (Integer t : {0, -1, INT32_MIN}) {
    EXPECT_TRUE(DualDistanceExceeds(none, kBound + 5, 3, t));
    EXPECT_TRUE(DualDistanceExceeds(none, 7, 4, t));
  }
}

TEST_F(DualDistanceTest, LongestCodesOfTheProgram) {
  // Binary repetition codes up to the largest length (229 is the longest code of the length
  // program's GF(2) build): dual distance 2.
  UseField(2);
  for (Integer n : {kBound - 1, kBound, 229}) {
    if (n > kBound) continue;
    SCOPED_TRACE("n " + std::to_string(n));
    std::vector<Integer> A(n + 1, 0);
    A[0] = 1;
    A[n] = 1;
    EXPECT_TRUE(DualDistanceExceeds(A, n, 1, 1));
    EXPECT_FALSE(DualDistanceExceeds(A, n, 1, 2));
    EXPECT_FALSE(DualDistanceExceeds(A, n, 1, n));
    EXPECT_FALSE(DualDistanceExceeds(A, n, 1, n + 50));
  }
  // Ternary repetition code of the largest length: dual distance 2 as well.
  UseField(3);
  {
    std::vector<Integer> A(kBound + 1, 0);
    A[0] = 1;
    A[kBound] = 2;
    EXPECT_TRUE(DualDistanceExceeds(A, kBound, 1, 1));
    EXPECT_FALSE(DualDistanceExceeds(A, kBound, 1, 2));
  }
  // A binary code of the largest length with distinct nonzero columns (k = 11): its dual
  // distance is 3 exactly when three columns add up to zero, else at least 4.
  UseField(2);
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937 rng(kSeed + 2);
  const int k = 11;
  std::vector<int> all;
  for (int v = 1; v < (1 << k); ++v) all.push_back(v);
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<int> columns(all.begin(), all.begin() + kBound);
  const std::set<int> column_set(columns.begin(), columns.end());
  bool three_dependent = false;
  for (std::size_t a = 0; a < columns.size() && !three_dependent; ++a)
    for (std::size_t b = a + 1; b < columns.size() && !three_dependent; ++b)
      three_dependent = column_set.count(columns[a] ^ columns[b]) > 0;
  Code c;
  c.q = 2;
  c.n = kBound;
  c.rows.assign(k, std::vector<int>(kBound));
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < kBound; ++j) c.rows[i][j] = (columns[j] >> i) & 1;
  const std::vector<Integer> A = WeightDistribution(c);
  EXPECT_TRUE(DualDistanceExceeds(A, kBound, k, 1));
  EXPECT_TRUE(DualDistanceExceeds(A, kBound, k, 2));
  EXPECT_EQ(DualDistanceExceeds(A, kBound, k, 3), !three_dependent);
}

TEST_F(DualDistanceTest, NoHeapAllocationPerCall) {
  UseField(2);
  const std::vector<Integer> hamming = {1, 0, 0, 7, 7, 0, 0, 1};
  std::vector<Integer> repetition(kBound + 1, 0);
  repetition[0] = 1;
  repetition[kBound] = 1;
  allocation_count = 0;
  counting_allocations = true;
  const bool h3 = DualDistanceExceeds(hamming, 7, 4, 3);
  const bool h4 = DualDistanceExceeds(hamming, 7, 4, 4);
  const bool r2 = DualDistanceExceeds(repetition, kBound, 1, 2);
  counting_allocations = false;
  EXPECT_TRUE(h3);
  EXPECT_FALSE(h4);
  EXPECT_FALSE(r2);
  EXPECT_EQ(allocation_count, 0);
}

// A long-integer message on a failed console: the extension programs end with the report,
// the tools program does not check the write and still waits for its line.
TEST_F(DualDistanceTest, LongIntegerMessageOnAFailedConsole) {
  SetInput("first\nsecond\n");
  std::cout.setstate(std::ios::badbit);
  long_num q = {}, r = {};
  long_num zero = {};
  if constexpr (lib.program == constants::Program::tools) {
    DivModNum(q, zero, q, r);
    EXPECT_EQ(RestOfInput(), "second\n");
  } else {
    EXPECT_THROW(DivModNum(q, zero, q, r), RunTimeFailure);
    EXPECT_EQ(RestOfInput(), "first\nsecond\n");
  }
  std::cout.clear();
}

TEST_F(DualDistanceTest, ArgumentsOutsideTheTablesAreRefused) {
  UseField(2);
  // A length above the test's tables.
  std::vector<Integer> A(kBound + 2, 0);
  A[0] = 1;
  A[kBound + 1] = 1;
  EXPECT_THROW(DualDistanceExceeds(A, kBound + 1, 1, 1), RunTimeFailure);
  EXPECT_THROW(DualDistanceExceeds(A, INT32_MAX, 1, 1), RunTimeFailure);
  // A distribution shorter than n + 1 entries.
  const std::vector<Integer> short_list = {1, 0, 0, 7};
  EXPECT_THROW(DualDistanceExceeds(short_list, 7, 4, 1), RunTimeFailure);
  // No field set.
  const std::vector<Integer> hamming = {1, 0, 0, 7, 7, 0, 0, 1};
  field_q2 = 0;
  EXPECT_THROW(DualDistanceExceeds(hamming, 7, 4, 1), RunTimeFailure);
  // Krawtchouk values outside the formula's domain or the tables.
  long_num K;
  EXPECT_THROW(KrawtchoukNum(1, 0, kBound + 1, 2, K), RunTimeFailure);
  EXPECT_THROW(KrawtchoukNum(8, 0, 7, 2, K), RunTimeFailure);
  EXPECT_THROW(KrawtchoukNum(-1, 0, 7, 2, K), RunTimeFailure);
  EXPECT_THROW(KrawtchoukNum(1, 8, 7, 2, K), RunTimeFailure);
  EXPECT_THROW(KrawtchoukNum(1, -1, 7, 2, K), RunTimeFailure);
  EXPECT_THROW(KrawtchoukNum(1, 1, 7, 1, K), RunTimeFailure);
  try {
    DualDistanceExceeds(A, kBound + 1, 1, 1);
  } catch (const RunTimeFailure& failure) {
    EXPECT_NE(failure.where().find("DualDistanceExceeds"), std::string::npos);
    EXPECT_NE(failure.where().find(std::to_string(kBound + 1)), std::string::npos);
  }
}

}  // namespace
}  // namespace morvane
