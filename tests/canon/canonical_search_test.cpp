// The canonical search on codes and 0/1 matrices: invariance of the canonical form, hash and
// group order under equivalences, separation of inequivalent structures (brute force), the
// automorphisms found, textbook group orders, colours, the depth limit and exact orders.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>

#include "canon/v111_hp.hpp"
#include "canon_test_util.hpp"
#include "weights/block_enum.hpp"
#include "weights/spanning.hpp"
#include "weights/vector_list.hpp"
#include "programs/console_capture.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

class CanonicalSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultSearchSettings(); }
};

TEST_F(CanonicalSearchTest, TextbookGroupOrders) {
  for (const TextbookCode& t : TextbookCodes()) {
    if (t.q > 7) continue;
    SCOPED_TRACE(t.name);
    const Code c = CodeFromRows(t.q, t.rows);
    const int coordinate_rows = LoadCodeIncidence(c);
    const Matrix rows = CurrentRows();
    const std::vector<int> colours = CurrentColours();
    const Canon r = CanonicalOf(coordinate_rows);
    EXPECT_EQ(OrderText(r.group_order), t.group_order);
    EXPECT_EQ(r.order_mod, static_cast<Integer>(r.group_order % 65535));
    ExpectGeneratorsAreAutomorphisms(rows, static_cast<int>(colours.size()), colours, coordinate_rows);
  }
}

TEST_F(CanonicalSearchTest, CompleteStructuresAndFanoPlane) {
  // All 2-subsets of 6 points: the symmetric group, 720.
  Matrix pairs;
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b) {
      std::vector<int> row(6, 0);
      row[a] = row[b] = 1;
      pairs.push_back(row);
    }
  LoadMatrix(pairs, 6);
  EXPECT_EQ(OrderText(CanonicalOf(0).group_order), "720");
  // The lines of the Fano plane: 168.
  const Matrix fano = {{1, 1, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1, 0},
                       {0, 0, 0, 1, 1, 0, 1}, {1, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 1},
                       {1, 0, 1, 0, 0, 0, 1}};
  LoadMatrix(fano, 7);
  EXPECT_EQ(OrderText(CanonicalOf(0).group_order), "168");
}

TEST_F(CanonicalSearchTest, CodeFormInvariantUnderMonomialMapsAndBasisChange) {
  struct Case { int q, k, n; };
  std::vector<Case> cases = {{2, 4, 10}, {2, 5, 14}, {3, 3, 8}, {3, 4, 9}, {4, 3, 7}, {5, 3, 6}};
  if (lib.program == constants::Program::tools) cases.push_back({7, 2, 6});
  const unsigned seed = 20261212;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (const Case& cs : cases) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(testing::Message() << "q " << cs.q << " [" << cs.n << "," << cs.k << "] trial " << trial);
      const Code c = RandomCode(rng, cs.q, cs.k, cs.n);
      const Canon base = CodeCanon(c);
      for (int e = 0; e < 3; ++e) {
        const Code d = RandomEquivalent(rng, c, cs.q == 4 && e == 2);
        EXPECT_TRUE(CodeCanon(d) == base) << "equivalent code, transformation " << e;
      }
    }
  }
}

TEST_F(CanonicalSearchTest, MatrixFormInvariantUnderRowAndColumnPermutations) {
  const unsigned seed = 77123;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  const int sizes[][2] = {{6, 8}, {12, 10}, {20, 16}, {9, 9}};
  for (const auto& size : sizes) {
    const int m = size[0], n = size[1];
    for (int trial = 0; trial < 5; ++trial) {
      Matrix rows(m, std::vector<int>(n));
      for (auto& r : rows)
        for (auto& e : r) e = static_cast<int>(rng() % 3 == 0);
      std::vector<int> colours(n);
      for (auto& c : colours) c = 1 + static_cast<int>(rng() % 2);
      LoadMatrix(rows, n, colours);
      const Canon base = CanonicalOf(0);
      std::vector<int> cp(n), rp(m);
      std::iota(cp.begin(), cp.end(), 0);
      std::iota(rp.begin(), rp.end(), 0);
      std::shuffle(cp.begin(), cp.end(), rng);
      std::shuffle(rp.begin(), rp.end(), rng);
      Matrix moved(m, std::vector<int>(n));
      std::vector<int> moved_colours(n);
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) moved[rp[i]][cp[j]] = rows[i][j];
      for (int j = 0; j < n; ++j) moved_colours[cp[j]] = colours[j];
      LoadMatrix(moved, n, moved_colours);
      EXPECT_TRUE(CanonicalOf(0) == base) << m << "x" << n << " trial " << trial;
    }
  }
}

TEST_F(CanonicalSearchTest, MatrixGroupOrdersAndGeneratorsAgainstBruteForce) {
  const unsigned seed = 4242;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 3 + static_cast<int>(rng() % 5), m = 1 + static_cast<int>(rng() % 7);
    Matrix rows(m, std::vector<int>(n));
    for (auto& r : rows)
      for (auto& e : r) e = static_cast<int>(rng() % 2);
    if (trial % 3 == 0) rows.push_back(rows[0]);  // a repeated row
    std::vector<int> colours(n, 1);
    if (trial % 4 == 1) colours[rng() % n] = 5;
    LoadMatrix(rows, n, colours);
    const Canon r = CanonicalOf(0);
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    EXPECT_EQ(static_cast<long long>(r.group_order), CountMatrixAutomorphisms(rows, n, colours));
    ExpectGeneratorsAreAutomorphisms(rows, n, colours, 0);
  }
}

TEST_F(CanonicalSearchTest, MatricesSeparatedExactlyAsBruteForceIsomorphism) {
  const unsigned seed = 99;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  const int m = 4, n = 5;
  std::vector<Matrix> mats;
  std::vector<Canon> forms;
  for (int i = 0; i < 40; ++i) {
    Matrix rows(m, std::vector<int>(n));
    for (auto& r : rows)
      for (auto& e : r) e = static_cast<int>(rng() % 2);
    LoadMatrix(rows, n);
    forms.push_back(CanonicalOf(0));
    mats.push_back(rows);
  }
  auto canonical_key = [&](const Matrix& x) {  // least sorted row list over column permutations
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    Matrix best;
    do {
      Matrix y = x;
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) y[i][perm[j]] = x[i][j];
      std::sort(y.begin(), y.end());
      if (best.empty() || y < best) best = y;
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
  };
  std::vector<Matrix> keys;
  for (const auto& x : mats) keys.push_back(canonical_key(x));
  for (std::size_t a = 0; a < mats.size(); ++a)
    for (std::size_t b = a + 1; b < mats.size(); ++b)
      EXPECT_EQ(keys[a] == keys[b], forms[a].form == forms[b].form) << a << " " << b;
}

TEST_F(CanonicalSearchTest, CodesSeparatedExactlyAsBruteForceEquivalence) {
  struct Case { int q, k, n, count; };
  const Case cases[] = {{2, 3, 6, 30}, {3, 2, 5, 30}, {4, 2, 4, 30}, {5, 2, 4, 25}};
  const unsigned seed = 31337;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << "q " << cs.q);
    std::vector<Code> codes;
    std::vector<Canon> forms;
    for (int i = 0; i < cs.count; ++i) {
      codes.push_back(RandomCode(rng, cs.q, cs.k, cs.n));
      forms.push_back(CodeCanon(codes.back()));
    }
    int classes_equal = 0;
    for (int a = 0; a < cs.count; ++a)
      for (int b = a + 1; b < cs.count; ++b) {
        const bool equivalent = CountMonomialMaps(codes[a], codes[b], true) > 0;
        classes_equal += equivalent;
        EXPECT_EQ(equivalent, forms[a].form == forms[b].form) << a << " " << b;
        if (equivalent) {
          EXPECT_EQ(forms[a].group_order, forms[b].group_order);
        }
      }
    EXPECT_GT(classes_equal, 0);  // the sample holds equivalent pairs as well
  }
}

TEST_F(CanonicalSearchTest, CodeGroupOrdersAgainstBruteForceMonomialMaps) {
  // Codes with d = q - 1, whose words of weight q - 1 cover as many columns as a coordinate
  // row: the coordinate rows' own colour keeps them apart (12 and 80, not 72 and 800).
  const std::vector<Code> exact = {CodeFromRows(3, {"101", "011"}), CodeFromRows(5, {"11110", "01231"}),
                                   CodeFromRows(4, {"1100", "0111"}), CodeFromRows(3, {"1120", "0111"}),
                                   CodeFromRows(4, {"11100", "01111"}), CodeFromRows(3, {"1100", "0011"})};
  for (const Code& c : exact) {
    SCOPED_TRACE(testing::Message() << "q " << c.q << " first row " << testing::PrintToString(c.rows[0]));
    EXPECT_EQ(static_cast<long long>(CodeCanon(c).group_order), CountMonomialMaps(c, c));
  }
  EXPECT_EQ(static_cast<long long>(CodeCanon(exact[0]).group_order), 12);
  EXPECT_EQ(static_cast<long long>(CodeCanon(exact[1]).group_order), 80);
  // Random codes. Over GF(2) and GF(3) the structure's group is the monomial group. Over
  // GF(4) and GF(5) every (semi)monomial automorphism is one of the structure, so its order
  // divides the structure's; codes whose spanning words do not tie the coordinates together
  // (such as the GF(5) [4,1,4] code 1111: 576 against 96) have more structure automorphisms.
  const unsigned seed = 5;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  const int random_cases[][3] = {{2, 3, 6}, {2, 4, 7}, {3, 2, 5}, {3, 3, 5}, {4, 2, 4}, {5, 2, 4}};
  for (const auto& rc : random_cases)
    for (int i = 0; i < 8; ++i) {
      const Code c = RandomCode(rng, rc[0], rc[1], rc[2]);
      SCOPED_TRACE(testing::Message() << "q " << c.q << " n " << c.n << " k " << c.k() << " trial " << i);
      const long long order = static_cast<long long>(CodeCanon(c).group_order);
      const long long maps = CountMonomialMaps(c, c);
      if (c.q <= 3)
        EXPECT_EQ(order, maps);
      else
        EXPECT_EQ(order % maps, 0) << order << " " << maps;
    }
}

TEST_F(CanonicalSearchTest, Gf4FrobeniusIsPartOfTheEquivalence) {
  // A GF(4) code and its image under x -> x^2 have one form; the hexacode's group counts it.
  const Code hexacode = CodeFromRows(4, {"100111", "010123", "001132"});
  Code conjugate = hexacode;
  UseField(4);
  for (auto& row : conjugate.rows)
    for (auto& e : row) e = gf_mul[e][e];
  EXPECT_TRUE(CodeCanon(conjugate) == CodeCanon(hexacode));
  EXPECT_EQ(OrderText(CodeCanon(hexacode).group_order), "2160");
}

TEST_F(CanonicalSearchTest, WideColoursKeepMarkAndMultiplicityApart) {
  // The same structure whose first column class is unmarked with multiplicity 91, marked
  // with multiplicity 1, or of multiplicity 1 + 256: three different forms.
  const Matrix rows = {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}};
  std::vector<std::vector<uint32_t>> forms;
  for (Integer first : {91, ClassColour(1, true), 257, 1}) {
    LoadMatrix(rows, 4, {first, 1, 1, 1});
    const Canon r = CanonicalOf(0);
    forms.push_back(r.form);
    EXPECT_EQ(static_cast<long long>(r.group_order), first == 1 ? 8 : 2);
  }
  for (std::size_t a = 0; a < forms.size(); ++a)
    for (std::size_t b = a + 1; b < forms.size(); ++b) EXPECT_NE(forms[a], forms[b]) << a << " " << b;
  // The form carries the wide colour itself.
  LoadMatrix(rows, 4, {ClassColour(1, true), 1, 1, 1});
  CanonicalOf(0);
  bool found = false;
  for (int j = 1; j <= 4; ++j) found = found || canonical_form.colour[j] == ClassColour(1, true);
  EXPECT_TRUE(found);
}

TEST_F(CanonicalSearchTest, InvariantComplexitiesKeepGroupOrdersAndInvariance) {
  const unsigned seed = 8;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (Byte global : {1, 2, 3}) {
    for (Byte local : {1, 2, 3}) {
      SetDefaultSearchSettings();
      for (int l = 1; l <= setting_levels; ++l) {
        global_invariant_complexity[l] = global;
        local_invariant_complexity[l] = local;
        local_invariant_kind[l] = static_cast<Byte>(l % 2);
      }
      SCOPED_TRACE(testing::Message() << "global " << int(global) << " local " << int(local));
      for (const char* name : {"hamming_7_4_3", "ext_hamming_8_4_4", "rm_1_4_16_5_8", "hexacode_6_3_4"}) {
        const TextbookCode& t = TextbookCodeNamed(name);
        const Code c = CodeFromRows(t.q, t.rows);
        const Canon base = CodeCanon(c);
        EXPECT_EQ(OrderText(base.group_order), t.group_order) << name;
        EXPECT_TRUE(CodeCanon(RandomEquivalent(rng, c)) == base) << name;
      }
    }
  }
}

TEST_F(CanonicalSearchTest, SettingDefaultsAndFilterSettingsPerProgram) {
  const bool tools = lib.program == constants::Program::tools;
  EXPECT_EQ(max_search_level, tools ? 1200 : lib.program == constants::Program::dimension ? 239 : 179);
  EXPECT_EQ(max_generators, tools ? 10 : lib.program == constants::Program::dimension ? 15 : 45);
  for (int level : {1, 3, 4, 100}) {
    EXPECT_EQ(global_invariant_complexity[level], 1);
    EXPECT_EQ(local_invariant_complexity[level], tools || level <= 3 ? 1 : 0) << level;
    EXPECT_EQ(local_invariant_kind[level], 0);
  }
  EXPECT_EQ(orbit_length, 1);
  EXPECT_EQ(orbit_count, 0);
  EXPECT_FALSE(real_automorphisms);
  EXPECT_TRUE(type_generators);
  EXPECT_FALSE(type_isomorphism_info);
  EXPECT_EQ(fixed_coordinates.count, 0);
  global_invariant_complexity[7] = 3;
  incidence_matrix.search_orbit_length = 4;
  SetFilterSearchSettings();
  EXPECT_EQ(global_invariant_complexity[7], 1);
  EXPECT_EQ(local_invariant_complexity[3], 1);
  EXPECT_EQ(local_invariant_complexity[4], 0);
  EXPECT_EQ(incidence_matrix.search_orbit_length, 1);
  EXPECT_EQ(incidence_matrix.search_orbit_count, 0);
}

TEST_F(CanonicalSearchTest, SingleLevelLeafNeedsNoSearch) {
  // Distinct colours on every column: level 1 is already a leaf.
  LoadMatrix({{1, 0, 1}, {0, 1, 1}}, 3, {1, 2, 3});
  const Canon r = CanonicalOf(0);
  EXPECT_EQ(static_cast<long long>(r.group_order), 1);
  EXPECT_EQ(incidence_matrix.max_level, 1);
  EXPECT_EQ(generator_count, 0);
}

TEST_F(CanonicalSearchTest, SymmetricGroupAtTheDepthLimitIsExact) {
  // n columns that are all alike need n - 1 individualisations: the leaf is at level n.
  const int n = std::min(max_search_level, 30);
  LoadMatrix({std::vector<int>(n, 1)}, n);
  const Canon r = CanonicalOf(0);
  EXPECT_EQ(OrderText(r.group_order), OrderText(Factorial(n)));
  EXPECT_EQ(incidence_matrix.max_level, n);
  EXPECT_EQ(r.order_mod, static_cast<Integer>(Factorial(n) % 65535));
}

TEST_F(CanonicalSearchTest, FirstPathDeeperThanTheLimitStopsWithMessage) {
  if (max_search_level >= lib_nmax) GTEST_SKIP() << "no structure the tools program takes is deeper than its levels";
  const int n = max_search_level + 1;
  LoadMatrix({std::vector<int>(n, 1)}, n);
  NumberPointColours(0);
  ConsoleCapture console("\n\n");
  bool stopped = false;
  try {
    CanonicalSearch();
  } catch (const RunTimeFailure& f) {
    stopped = true;
    EXPECT_EQ(f.code(), kInputRefused);
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(console.Output(), "ERROR max_leb\n");
}

TEST_F(CanonicalSearchTest, GroupOrdersBeyond128BitsAreExact) {
  // n columns all alike: the symmetric group, of order n!, found n - 1 levels deep (as deep as
  // the program's level limit allows). 34! is the first factorial of 2^127 or more, 178! the
  // last below 2^1079, where the long integers end; 179! is beyond them.
  const mpz_class long_integer_limit = mpz_class(1) << 1079;
  int searched = 0;
  for (const int n : {20, 33, 34, 40, 46, 178, 179}) {
    if (n - 1 > max_search_level) continue;
    SCOPED_TRACE(n);
    ++searched;
    mpz_class order;
    mpz_fac_ui(order.get_mpz_t(), static_cast<unsigned long>(n));
    LoadMatrix({std::vector<int>(n, 1)}, n);
    if (order >= long_integer_limit) {
      // The tools program names such a record as not classified; no code an extension program
      // takes has such a group, and a structure that has ends its search with the report.
      if (lib.program == constants::Program::tools) {
        const Canon r = CanonicalOf(0);
        EXPECT_FALSE(GroupOrderKnown(incidence_matrix));
        EXPECT_EQ(static_cast<long long>(r.group_order), 0);
      } else {
        NumberPointColours(0);
        EXPECT_THROW(CanonicalSearch(), RunTimeFailure);
      }
      continue;
    }
    const Canon r = CanonicalOf(0);
    EXPECT_TRUE(GroupOrderKnown(incidence_matrix));
    EXPECT_EQ(GroupOrderText(incidence_matrix), order.get_str());
    EXPECT_EQ(r.order_mod, static_cast<Integer>(mpz_class(order % 65535).get_si()));
    // Within 128 bits the order stays in group_order, as before.
    if (order < (mpz_class(1) << 127)) EXPECT_EQ(OrderText(r.group_order), order.get_str());
    else EXPECT_EQ(static_cast<long long>(r.group_order), 0);
  }
  EXPECT_GE(searched, 2);
}

TEST_F(CanonicalSearchTest, OversizedStructureIsRefused) {
  incidence_matrix.width = lib_nmax + 1;
  incidence_matrix.count = 1;
  EXPECT_THROW(CanonicalSearch(), RunTimeFailure);
  incidence_matrix.width = 3;
  incidence_matrix.count = lib_rows + 1;
  EXPECT_THROW(NumberPointColours(0), RunTimeFailure);
}

TEST_F(CanonicalSearchTest, GeneratorStoreKeepsAtMostTheProgramsLimit) {
  // A large group with many orbit changes: the store never exceeds its limit and the order
  // stays exact.
  const TextbookCode& t = TextbookCodeNamed("golay_24_12_8");
  const Code c = CodeFromRows(t.q, t.rows);
  const Canon r = CodeCanon(c);
  EXPECT_LE(generator_count, max_generators);
  EXPECT_EQ(OrderText(r.group_order), "244823040");
  std::mt19937 rng(3);
  const Code d = RandomEquivalent(rng, c);
  EXPECT_TRUE(CodeCanon(d) == r);
}

TEST_F(CanonicalSearchTest, BlockModeFindsOnlyAutomorphisms) {
  // Orbit length 2: blocks of two consecutive columns may be individualised together.
  for (const char* name : {"hamming_7_4_3", "ext_hamming_8_4_4", "simplex_15_4_8"}) {
    SCOPED_TRACE(name);
    const TextbookCode& t = TextbookCodeNamed(name);
    const int coordinate_rows = LoadCodeIncidence(CodeFromRows(t.q, t.rows));
    incidence_matrix.search_orbit_length = 2;
    const Matrix rows = CurrentRows();
    const std::vector<int> colours = CurrentColours();
    const Canon r = CanonicalOf(coordinate_rows);
    EXPECT_EQ(r.group_order % 2, 0);
    ExpectGeneratorsAreAutomorphisms(rows, static_cast<int>(colours.size()), colours, coordinate_rows);
  }
  // Orbit blocks beyond the columns are refused.
  LoadMatrix({{1, 1, 1}}, 3);
  incidence_matrix.search_orbit_length = 2;
  incidence_matrix.search_orbit_count = 2;
  NumberPointColours(0);
  EXPECT_THROW(CanonicalSearch(), RunTimeFailure);
}

// The refinement counts splitting cells through the neighbours of their points or point by
// point, whichever is less work; the leaves are compared through the packed rows or entry by
// entry. Both ways must give the same canonical form, hash, leaf invariant, group order and
// labelling on the structures the classification builds for q > 2 (with their auxiliary
// columns and scalar-cycle rows for q >= 4), on 0/1 matrices and with a larger invariant
// complexity.
// incidence_matrix := the structure the classification builds for the code, its columns
// coloured as given; the point colours are not yet numbered.
void LoadCodeStructure(const Code& c, const std::vector<int>& colours, bool minimum_weights = false) {
  UseField(c.q);
  genmat& code = folded_code;
  code.k = c.k();
  code.n = c.n;
  code.q = c.q;
  for (int r = 0; r < c.k(); ++r)
    for (int t = 0; t < c.n; ++t) code.rows[r + 1][t + 1] = static_cast<Byte>(c.rows[r][t]);
  for (int t = 1; t <= c.n; ++t) {
    code.rows[0][t] = static_cast<Byte>(colours[t - 1]);
    column_colour[t] = colours[t - 1];
  }
  if (minimum_weights)
    CollectSpanningMinWeightWords(code, incidence_matrix);
  else
    CollectSpanningWordsExhaustive(code, incidence_matrix);
  SpreadColumnColours(c.n, c.q);
  incidence_matrix.search_orbit_length = 1;
  incidence_matrix.search_orbit_count = 0;
}

Canon CodeStructureCanon(const Code& c, const std::vector<int>& colours, std::vector<Integer>& labels) {
  LoadCodeStructure(c, colours);
  const Canon r = CurrentCanon(CanonicalFormOfCode(c.n, c.q, lib.store_buckets));
  labels.assign(incidence_matrix.canon_pos.at_unchecked(1),
                incidence_matrix.canon_pos.at_unchecked(1) + canonical_form.n);
  return r;
}

// A random [n,k] code over GF(q) for trial i: on odd trials its second column repeats its
// first and its last is zero. False when that lowers its rank.
bool TrialCode(std::mt19937& rng, int q, int k, int n, int i, Code& c) {
  c = RandomCode(rng, q, k, n);
  if (i % 2 == 0) return true;
  for (auto& row : c.rows) {
    row[1] = row[0];
    row[n - 1] = 0;
  }
  return Rank(c.rows, q) == k;
}

TEST_F(CanonicalSearchTest, NeighbourCountsGiveTheSameFormsAsPointByPointCounts) {
  const unsigned seed = 4711;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  struct Case { int q, k, n, count; };
  const Case cases[] = {{3, 3, 9, 6}, {4, 3, 8, 8}, {4, 4, 12, 4}, {5, 3, 8, 8}, {7, 2, 6, 6}, {7, 3, 7, 3},
                        {5, 4, 12, 2}, {7, 3, 10, 2}};
  for (const Case& cs : cases)
    for (int i = 0; i < cs.count; ++i) {
      SCOPED_TRACE(testing::Message() << "q " << cs.q << " k " << cs.k << " n " << cs.n << " trial " << i);
      Code c;
      if (!TrialCode(rng, cs.q, cs.k, cs.n, i, c)) continue;
      std::vector<int> colours(cs.n, 1);
      if (i % 3 == 2) colours[0] = 2;
      for (const Byte complexity : {Byte{1}, Byte{2}}) {
        SetFilterSearchSettings();
        for (int level = 1; level <= setting_levels; ++level) global_invariant_complexity[level] = complexity;
        std::vector<Integer> sparse_labels, dense_labels;
        SetSparseRefinement(true);
        const Canon sparse = CodeStructureCanon(c, colours, sparse_labels);
        SetSparseRefinement(false);
        const Canon dense = CodeStructureCanon(c, colours, dense_labels);
        SetSparseRefinement(true);
        EXPECT_TRUE(sparse == dense);
        EXPECT_EQ(sparse.leaf_invariant, dense.leaf_invariant);
        EXPECT_EQ(sparse_labels, dense_labels);
      }
    }
  // Random 0/1 matrices, some with repeated rows and columns.
  for (int i = 0; i < 20; ++i) {
    const int m = 4 + static_cast<int>(rng() % 30), n = 3 + static_cast<int>(rng() % 25);
    Matrix rows(m, std::vector<int>(n));
    for (auto& r : rows)
      for (auto& e : r) e = rng() % 3 == 0 ? 1 : 0;
    if (i % 2 == 1) rows[1] = rows[0];
    SCOPED_TRACE(testing::Message() << "matrix " << i);
    SetSparseRefinement(true);
    LoadMatrix(rows, n);
    const Canon sparse = CanonicalOf(0);
    SetSparseRefinement(false);
    LoadMatrix(rows, n);
    const Canon dense = CanonicalOf(0);
    SetSparseRefinement(true);
    EXPECT_TRUE(sparse == dense);
    EXPECT_EQ(sparse.leaf_invariant, dense.leaf_invariant);
  }
}

// The point colours of a code's structure, as CanonicalFormOfCode numbers them.
void NumberCodeColours(const Code& c) {
  NumberPointColours(c.n, 0, static_cast<Integer>(constants::ScalarCycleRows(c.n, c.q)), c.q == 4 ? 1 : 2);
}

// The structure of code c with its point colours, packed, and its initial partition.
void LoadCodeRoot(const Code& c, const std::vector<int>& colours, partition_rec& initial) {
  LoadCodeStructure(c, colours);
  NumberCodeColours(c);
  PackIncidenceMatrix();
  PartitionFromColouring(initial, colour_of_point);
}

// The partition of `level` before its refinement and its splitting cells in queue: the
// initial partition with every cell queued at the root (v = 0), else the partition of level - 1
// with column v individualised and queued.
void PrepareNode(Integer level, Integer v, const partition_rec& initial, partition_rec& queue) {
  partition_rec& P = level_partition[level];
  if (v == 0) {
    CopyPartition(P, initial);
    CopyPartition(queue, initial);
    return;
  }
  CopyPartition(P, level_partition[level - 1]);
  Integer cell;
  IndividualisePoint(P, v, cell);
  queue.cell_count = 1;
  queue.cell_start[1] = 1;
  queue.cell_size[1] = 1;
  queue.cell_kind[1] = 0;
  queue.cell_points[1] = v;
}

// The columns of the target cell of a level, in position order.
std::vector<Integer> TargetColumns(Integer level) {
  Integer size, target, first;
  ChooseTargetCell(level_partition[level], colour_of_point, size, target, first);
  const partition_rec& P = level_partition[level];
  return std::vector<Integer>(P.cell_points.at_unchecked(P.cell_start[target]),
                              P.cell_points.at_unchecked(P.cell_start[target]) + size);
}

// The refinement passes over the cells without a one against the splitting cell in one run
// and counts through the neighbours of the splitting points; the point-by-point refinement
// visits every cell. Both must give the same cells in the same order and the same hash at the
// root and at the nodes below it, on the structures of codes over GF(4), GF(5) and GF(7).
TEST_F(CanonicalSearchTest, ShortcutRefinementGivesTheSamePartitionsAndHashesAtEveryNode) {
  const unsigned seed = 1213;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  struct Case { int q, k, n, count; };
  // Small structures and ones of some hundred points, where the refinement chooses cell by
  // cell between counting through the neighbours and point by point: both must be taken.
  const Case cases[] = {{4, 3, 9, 3}, {4, 4, 10, 2}, {5, 3, 8, 3}, {5, 4, 9, 2}, {7, 2, 7, 3}, {7, 3, 6, 2},
                        {4, 4, 16, 1}, {5, 4, 13, 1}, {7, 3, 12, 1}};
  static partition_rec initial, queue, general;
  int nodes = 0;
  for (const Case& cs : cases)
    for (int i = 0; i < cs.count; ++i) {
      SCOPED_TRACE(testing::Message() << "q " << cs.q << " k " << cs.k << " n " << cs.n << " trial " << i);
      RefinementPaths shortcut_paths;
      Code c = RandomCode(rng, cs.q, cs.k, cs.n);
      if (i == 1) {  // a repeated column
        for (auto& row : c.rows) row[1] = row[0];
        if (Rank(c.rows, cs.q) != cs.k) continue;
      }
      SetFilterSearchSettings();
      LoadCodeRoot(c, std::vector<int>(cs.n, 1), initial);
      // The node of `level` below column v of level - 1 (the root for v = 0), refined the
      // general way and then with the shortcuts.
      auto refine_both_ways = [&](Integer level, Integer v) {
        for (const bool shortcuts : {false, true}) {
          SetSparseRefinement(shortcuts);
          partition_rec& P = level_partition[level];
          PrepareNode(level, v, initial, queue);
          Integer h;
          RefinementPathCounts() = RefinementPaths{};
          RefinePartition(P, queue, level, h);
          if (shortcuts) {
            shortcut_paths.through_neighbours += RefinementPathCounts().through_neighbours;
            shortcut_paths.point_by_point += RefinementPathCounts().point_by_point;
          } else {
            EXPECT_EQ(RefinementPathCounts().through_neighbours, 0);
            CopyPartition(general, P);
          }
        }
        EXPECT_EQ(Cells(level_partition[level]), Cells(general)) << "level " << level << " column " << v;
        EXPECT_EQ(level_partition[level].invariant_hash, general.invariant_hash) << "level " << level;
        ++nodes;
      };
      refine_both_ways(1, 0);
      for (const Integer v : TargetColumns(1)) {
        refine_both_ways(2, v);
        const std::vector<Integer> below = TargetColumns(2);
        if (below.size() > 1) refine_both_ways(3, below.back());
      }
      ReleasePackedIncidenceMatrix();
      SetSparseRefinement(true);
      EXPECT_GT(shortcut_paths.through_neighbours, 0);
      EXPECT_GT(shortcut_paths.point_by_point, 0);
    }
  EXPECT_GT(nodes, 100);
}

// Cells of a partition with their points in ascending order (rows offset by 1000): what the
// search reads of a cell.
std::vector<std::vector<int>> CellSets(const partition_rec& p) {
  std::vector<std::vector<int>> cells = Cells(p);
  for (auto& c : cells) std::sort(c.begin(), c.end());
  return cells;
}

// The structures of codes over GF(4), GF(5) and GF(7) refine by position: at the root and at
// the nodes below it the cells must be those of the general refinement, in the same order;
// whole searches must give the same forms, labellings and group orders; and the position hash
// must be an invariant of the code (the same for a monomially equivalent code).
TEST_F(CanonicalSearchTest, PositionRefinementGivesTheSameCellsFormsAndGroups) {
  const unsigned seed = 31337;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  struct Case { int q, k, n, count; };
  const Case cases[] = {{4, 3, 9, 4}, {4, 4, 12, 2}, {5, 3, 8, 4}, {5, 4, 10, 2}, {7, 2, 7, 3},
                        {7, 3, 8, 2}, {4, 2, 10, 2}, {5, 3, 13, 1}};
  static partition_rec initial, queue, general;
  int nodes = 0;
  for (const Case& cs : cases)
    for (int i = 0; i < cs.count; ++i) {
      SCOPED_TRACE(testing::Message() << "q " << cs.q << " k " << cs.k << " n " << cs.n << " trial " << i);
      Code c;
      if (!TrialCode(rng, cs.q, cs.k, cs.n, i, c)) continue;
      std::vector<int> colours(cs.n, 1);
      if (i % 3 == 2) colours[2] = 2;
      SetFilterSearchSettings();

      // Node by node, the general way and by position.
      LoadCodeRoot(c, colours, initial);
      // The root by position refined over the orbits of the scaling of every coordinate: the
      // same cells in the same order and the same hash. A permutation that is no automorphism
      // (the scaling of the first coordinate alone) is not taken and changes nothing.
      {
        static Array<Integer, 1, lib_nmax> scaling, first_only;
        ScalarCycleAutomorphism(cs.n, cs.q, scaling);
        first_only = scaling;
        for (Integer j = cs.q; j <= incidence_matrix.width; ++j) first_only[j] = j;
        partition_rec& P = level_partition[1];
        std::vector<std::vector<int>> cells[3];
        Integer hashes[3];
        long long over_orbits[3];
        const Integer* images[3] = {nullptr, scaling.at_unchecked(1), first_only.at_unchecked(1)};
        SetPositionHash(true);
        for (int way = 0; way < 3; ++way) {
          SetScalingAutomorphism(images[way], incidence_matrix.width);
          RefinementPathCounts() = RefinementPaths{};
          PrepareNode(1, 0, initial, queue);
          Integer h;
          RefinePartition(P, queue, 1, h);
          cells[way] = CellSets(P);
          hashes[way] = P.invariant_hash;
          over_orbits[way] = RefinementPathCounts().over_orbits;
        }
        SetScalingAutomorphism(nullptr, 0);
        SetPositionHash(false);
        EXPECT_EQ(over_orbits[0], 0);
        EXPECT_EQ(over_orbits[1], 1);
        EXPECT_EQ(over_orbits[2], 0);
        for (int way = 1; way < 3; ++way) {
          EXPECT_EQ(cells[way], cells[0]) << "way " << way;
          EXPECT_EQ(hashes[way], hashes[0]) << "way " << way;
        }
      }
      auto refine_both_ways = [&](Integer level, Integer v) {
        for (const bool by_position : {false, true}) {
          SetPositionHash(by_position);
          partition_rec& P = level_partition[level];
          PrepareNode(level, v, initial, queue);
          Integer h;
          RefinePartition(P, queue, level, h);
          if (!by_position) CopyPartition(general, P);
        }
        SetPositionHash(false);
        EXPECT_EQ(CellSets(level_partition[level]), CellSets(general)) << "level " << level << " column " << v;
        ++nodes;
      };
      // The target columns in ascending order: by position their order within a cell differs.
      auto target_columns = [](Integer level) {
        std::vector<Integer> columns = TargetColumns(level);
        std::sort(columns.begin(), columns.end());
        return columns;
      };
      refine_both_ways(1, 0);
      for (const Integer v : target_columns(1)) {
        refine_both_ways(2, v);
        const std::vector<Integer> below = target_columns(2);
        if (below.size() > 1) {
          refine_both_ways(3, below.front());
          refine_both_ways(3, below.back());
        }
      }
      ReleasePackedIncidenceMatrix();

      // Whole searches: the general refinement against the one by position.
      std::vector<Integer> labels[2];
      Canon forms[2];
      for (const bool by_position : {false, true}) {
        LoadCodeStructure(c, colours);
        NumberCodeColours(c);
        SetPositionHash(by_position);
        CanonicalSearch();
        SetPositionHash(false);
        BuildCanonicalMatrix();
        forms[by_position] = CurrentCanon(0);
        labels[by_position].assign(incidence_matrix.canon_pos.at_unchecked(1),
                                   incidence_matrix.canon_pos.at_unchecked(1) + canonical_form.n);
      }
      EXPECT_TRUE(forms[0] == forms[1]);
      EXPECT_EQ(labels[0], labels[1]);

      // The programs' form, and that of an equivalent code.
      std::vector<Integer> unused;
      const Canon base = CodeStructureCanon(c, colours, unused);
      EXPECT_TRUE(base.form == forms[1].form);
      EXPECT_EQ(base.group_order, forms[1].group_order);
      EXPECT_EQ(base.leaf_invariant, forms[1].leaf_invariant);
      for (int e = 0; e < 2; ++e) {
        const Code d = RandomEquivalent(rng, c, cs.q == 4 && e == 1);
        // The colours follow the columns only when every column has the same colour.
        if (i % 3 == 2) break;
        const Canon other = CodeStructureCanon(d, colours, unused);
        EXPECT_TRUE(other == base) << "equivalent code " << e;
        EXPECT_EQ(other.leaf_invariant, base.leaf_invariant) << "equivalent code " << e;
      }

      // The words of the smallest weights found through information sets, as the programs
      // collect them for larger codes: the programs' form and group order are the search's.
      LoadCodeStructure(c, colours, true);
      NumberCodeColours(c);
      CanonicalSearch();
      BuildCanonicalMatrix();
      const Canon searched = CurrentCanon(0);
      LoadCodeStructure(c, colours, true);
      const Canon programs = CurrentCanon(CanonicalFormOfCode(c.n, c.q, lib.store_buckets));
      EXPECT_TRUE(programs.form == searched.form);
      EXPECT_EQ(programs.group_order, searched.group_order);
    }
  EXPECT_GT(nodes, 100);
}

TEST_F(CanonicalSearchTest, PackedLeafComparisonAgreesWithEntryByEntry) {
  const unsigned seed = 99;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  static Array<Integer, 1, lib_points> a, b;
  for (int i = 0; i < 40; ++i) {
    // Sparse rows (the packed comparison pays), or dense ones (it declines).
    const bool sparse = i % 5 != 4;
    const int m = 30 + static_cast<int>(rng() % 40), n = 100 + static_cast<int>(rng() % 200);
    Matrix rows(m, std::vector<int>(n));
    for (auto& r : rows)
      for (auto& e : r) e = rng() % (sparse ? 16 : 2) == 0 ? 1 : 0;
    LoadMatrix(rows, n);
    std::vector<Integer> columns(n), lines(m);
    std::iota(columns.begin(), columns.end(), 1);
    std::iota(lines.begin(), lines.end(), 1);
    std::shuffle(columns.begin(), columns.end(), rng);
    std::shuffle(lines.begin(), lines.end(), rng);
    for (int j = 0; j < n; ++j) a[j + 1] = columns[j];
    for (int r = 0; r < m; ++r) a[n + r + 1] = lines[r];
    for (int k = 1; k <= n + m; ++k) b[k] = a[k];
    // b: a itself, two columns or two rows exchanged, or a new order of the columns.
    const int kind = i % 4;
    if (kind == 1) std::swap(b[1 + static_cast<int>(rng() % n)], b[1 + static_cast<int>(rng() % n)]);
    if (kind == 2) std::swap(b[n + 1 + static_cast<int>(rng() % m)], b[n + 1 + static_cast<int>(rng() % m)]);
    if (kind == 3) {
      std::shuffle(columns.begin(), columns.end(), rng);
      for (int j = 0; j < n; ++j) b[j + 1] = columns[j];
    }
    SCOPED_TRACE(testing::Message() << "m " << m << " n " << n << " kind " << kind << " sparse " << sparse);
    Integer entry_ab = 9, entry_ba = 9, packed_ab = 9, packed_ba = 9;
    CompareLeaves(incidence_matrix, a, b, entry_ab);
    CompareLeaves(incidence_matrix, b, a, entry_ba);
    if (kind == 0) {
      EXPECT_EQ(entry_ab, 0);
    }
    PackIncidenceMatrix();
    EXPECT_EQ(ComparePackedLeaves(a, b, packed_ab), sparse);
    EXPECT_EQ(ComparePackedLeaves(b, a, packed_ba), sparse);
    ReleasePackedIncidenceMatrix();
    if (sparse) {
      EXPECT_EQ(packed_ab, entry_ab);
      EXPECT_EQ(packed_ba, entry_ba);
      // With their rows kept in leaf order (the search's leaves): the same results, also
      // after a labelling changes and is named again.
      PackIncidenceMatrix();
      KeepLeafRows(0, &a);
      KeepLeafRows(1, &b);
      for (int twice = 0; twice < 2; ++twice) {
        Integer kept_ab = 9, kept_ba = 9;
        EXPECT_TRUE(ComparePackedLeaves(a, b, kept_ab));
        EXPECT_TRUE(ComparePackedLeaves(b, a, kept_ba));
        EXPECT_EQ(kept_ab, entry_ab);
        EXPECT_EQ(kept_ba, entry_ba);
      }
      for (int k = 1; k <= n + m; ++k) b[k] = a[k];
      std::swap(b[n + 1], b[n + m]);
      KeepLeafRows(1, &b);
      Integer kept_ab = 9, changed_ab = 9;
      EXPECT_TRUE(ComparePackedLeaves(a, b, kept_ab));
      ReleasePackedIncidenceMatrix();
      CompareLeaves(incidence_matrix, a, b, changed_ab);
      EXPECT_EQ(kept_ab, changed_ab);
    }
  }
  // An entry other than 0 and 1: entry by entry.
  LoadMatrix(Matrix(100, std::vector<int>(100, 0)), 100);
  incidence_matrix.rows[1][1] = 2;
  for (int k = 1; k <= 200; ++k) a[k] = k <= 100 ? k : k - 100;
  Integer r = 9;
  PackIncidenceMatrix();
  EXPECT_FALSE(ComparePackedLeaves(a, a, r));
  ReleasePackedIncidenceMatrix();
}

}  // namespace
}  // namespace morvane::test
