// Partition refinement, individualisation, target cells, colour numbering, the canonical
// matrix and the store hash, each against the rule it follows or a naive twin.
#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "canon/byte_bits.hpp"
#include "canon/v111_hp.hpp"
#include "field/popcount.hpp"
#include "canon_test_util.hpp"
#include "programs/console_capture.hpp"

namespace morvane::test {
namespace {

class RefineTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultSearchSettings(); }
};

// Global work records of the tests (too large for the stack).
partition_rec P, Q, T, pieces;

void Colour(const std::vector<int>& colours) {
  for (std::size_t p = 0; p < colours.size(); ++p) colour_of_point[p + 1] = colours[p];
}

// incidence_matrix := the m x n 0/1 matrix `rows` (or a random one), its columns coloured 1
// and its rows 2; P := the partition of that colouring. Returns the rows.
Matrix LoadMatrixIntoP(Matrix rows, int n) {
  const int m = static_cast<int>(rows.size());
  LoadMatrix(rows, n);
  std::vector<int> colours(n + m);
  for (int j = 0; j < n; ++j) colours[j] = 1;
  for (int r = 0; r < m; ++r) colours[n + r] = 2;
  Colour(colours);
  PartitionFromColouring(P, colour_of_point);
  return rows;
}

Matrix LoadRandomMatrixIntoP(std::mt19937& rng, int m, int n) {
  Matrix rows(m, std::vector<int>(n));
  for (auto& r : rows)
    for (auto& e : r) e = static_cast<int>(rng() % 2);
  return LoadMatrixIntoP(rows, n);
}

TEST_F(RefineTest, SortColourValuesIsStableAscending) {
  value_tally_rec& R = colour_tally;
  const int values[] = {3, 1, 3, 2, 1};
  R.value_count = 5;
  for (int i = 1; i <= 5; ++i) {
    R.value[i] = values[i - 1];
    R.multiplicity[i] = 10 * i;
  }
  SortColourValues(R);
  const int order[] = {2, 5, 4, 1, 3};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(R.order[i], order[i - 1]);
    EXPECT_EQ(R.sorted_value[i], values[order[i - 1] - 1]);
    EXPECT_EQ(R.sorted_multiplicity[i], 10 * order[i - 1]);
  }
}

TEST_F(RefineTest, PartitionFromColouringAndItsRefusals) {
  LoadMatrix({{1, 0, 1}, {0, 1, 1}}, 3);
  Colour({2, 1, 2, 3, 3});
  PartitionFromColouring(P, colour_of_point);
  EXPECT_EQ(Cells(P), (std::vector<std::vector<int>>{{2}, {1, 3}, {1001, 1002}}));
  Colour({1, 1, 3, 4, 4});  // gap: colour 2 unused
  EXPECT_THROW(PartitionFromColouring(P, colour_of_point), RunTimeFailure);
  Colour({2, 2, 2, 1, 1});  // rows below columns
  EXPECT_THROW(PartitionFromColouring(P, colour_of_point), RunTimeFailure);
  Colour({1, 1, 2, 2, 0});
  EXPECT_THROW(PartitionFromColouring(P, colour_of_point), RunTimeFailure);
}

TEST_F(RefineTest, SplitByCountsHashTermsAndPieces) {
  // Columns 1..4 in one cell, the row cell {1, 2} as the splitting cell.
  LoadMatrix({{1, 1, 0, 0}, {1, 0, 0, 1}}, 4);
  Colour({1, 1, 1, 1, 2, 2});
  PartitionFromColouring(P, colour_of_point);
  T.cell_count = 1;
  T.cell_start[1] = 5;
  T.cell_size[1] = 2;
  T.cell_kind[1] = 1;
  T.cell_points[5] = 1;
  T.cell_points[6] = 2;
  Integer h = 7, K = 0, largest = 0;
  // Same kind: nothing, hash unchanged.
  SplitByCounts(pieces, P, T, h, K, largest, incidence_matrix, 2);
  EXPECT_EQ(K, 1);
  EXPECT_EQ(h, 7);
  // Counts 2, 1, 0, 1: pieces {3}, {2, 4}, {1}; the largest is piece 2.
  SplitByCounts(pieces, P, T, h, K, largest, incidence_matrix, 1);
  ASSERT_EQ(K, 3);
  EXPECT_EQ(largest, 2);
  EXPECT_EQ(Cells(pieces), (std::vector<std::vector<int>>{{3}, {2, 4}, {1}}));
  const Integer expected_h = (7 + 5 + 1 + 2 + 4 + 1) % 1000000 + (1 + 1 + 0 + 1) + (1 + 2 + 1 + 2) + (1 + 3 + 2 + 1);
  EXPECT_EQ(h, expected_h);
  // Equal counts: not split, but the hash terms are added.
  LoadMatrix({{1, 1, 1, 1}, {0, 0, 0, 0}}, 4);
  h = 0;
  SplitByCounts(pieces, P, T, h, K, largest, incidence_matrix, 1);
  EXPECT_EQ(K, 1);
  EXPECT_EQ(h, (5 + 1 + 2 + 4 + 1) + (1 + 1 + 1 + 4));
}

// Loads rows with the given column colours, numbers the point colours and refines their
// partition at level 1 (Q holds the unrefined one); returns the refinement's hash.
Integer LoadAndRefine(const Matrix& rows, int n, const std::vector<int>& colours) {
  LoadMatrix(rows, n, colours);
  NumberPointColours(0);
  PartitionFromColouring(P, colour_of_point);
  CopyPartition(Q, P);
  CopyPartition(level_partition[1], P);
  Integer h;
  RefinePartition(level_partition[1], Q, 1, h);
  return h;
}

// Cells of P that are not equitable against the matrix rows: for every pair of cells of
// different kinds, the points of the first must count equally many ones into the second.
int UnequalCellPairs(const partition_rec& R, const Matrix& rows) {
  int unequal = 0;
  for (int x = 1; x <= R.cell_count; ++x)
    for (int y = 1; y <= R.cell_count; ++y) {
      if (R.cell_kind[x] == R.cell_kind[y]) continue;
      std::set<int> counts;
      for (int px = R.cell_start[x]; px < R.cell_start[x] + R.cell_size[x]; ++px) {
        int count = 0;
        for (int py = R.cell_start[y]; py < R.cell_start[y] + R.cell_size[y]; ++py) {
          const int a = R.cell_points[px], b = R.cell_points[py];
          count += (R.cell_kind[x] == 0 ? rows[b - 1][a - 1] : rows[a - 1][b - 1]) == 1;
        }
        counts.insert(count);
      }
      unequal += counts.size() != 1;
    }
  return unequal;
}

TEST_F(RefineTest, RefinementIsEquitableAndKeepsCellOrder) {
  const unsigned seed = 1234;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 2 + static_cast<int>(rng() % 12), m = 1 + static_cast<int>(rng() % 12);
    const Matrix rows = LoadRandomMatrixIntoP(rng, m, n);
    CopyPartition(Q, P);
    CopyPartition(level_partition[1], P);
    Integer h;
    RefinePartition(level_partition[1], Q, 1, h);
    const partition_rec& R = level_partition[1];
    EXPECT_EQ(R.invariant_hash, h);
    EXPECT_EQ(R.target_cell, 0);
    // Every point counts the same number of ones into every cell of the other kind.
    EXPECT_EQ(UnequalCellPairs(R, rows), 0) << "trial " << trial;
    // Columns first, points ascending within a cell, all points present once.
    std::set<int> seen;
    for (int i = 1; i <= R.cell_count; ++i) {
      if (i > 1) {
        EXPECT_GE(R.cell_kind[i], R.cell_kind[i - 1]);
      }
      for (int pos = R.cell_start[i]; pos < R.cell_start[i] + R.cell_size[i]; ++pos) {
        if (pos > R.cell_start[i]) {
          EXPECT_LT(R.cell_points[pos - 1], R.cell_points[pos]);
        }
        seen.insert(R.cell_points[pos] + (R.cell_kind[i] ? 1000 : 0));
      }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), n + m);
  }
}

// Naive tuple signatures of every point of cell c against snapshot T: every set of 1..a
// points of the cell, each component the whole sum of its terms reduced modulo 65000 at the
// end. `largest_sum`, when given, receives the largest component before the reduction.
std::vector<std::vector<int>> NaiveSignatures(const partition_rec& p, const partition_rec& t, int a, int c,
                                              long long* largest_sum = nullptr) {
  const int start = p.cell_start[c], size = p.cell_size[c];
  const int ts = t.cell_start[1], tn = t.cell_size[1];
  const bool columns = p.cell_kind[c] == 0;
  a = std::min({a, size - 1, tn});
  std::vector<std::vector<int>> entry(size, std::vector<int>(tn));
  for (int k = 0; k < size; ++k)
    for (int s = 0; s < tn; ++s) {
      const int e = p.cell_points[start + k], x = t.cell_points[ts + s];
      entry[k][s] = columns ? incidence_matrix.rows[x][e] : incidence_matrix.rows[e][x];
    }
  std::vector<long long> total(static_cast<std::size_t>(size) * tn, 0);  // point k, component i at k * tn + i
  std::vector<int> sums(tn, 0);
  int chosen[6], depth = 0;
  // The sets of 1..a positions, each added to before its supersets are visited.
  const auto visit = [&](const auto& self, int from) -> void {
    for (int k = from; k < size; ++k) {
      chosen[depth++] = k;
      int nv[6] = {};
      for (int s = 0; s < tn; ++s) {
        sums[s] += entry[k][s];
        if (sums[s] >= 1 && sums[s] <= a) ++nv[sums[s]];
      }
      for (int v = 1; v <= a; ++v)
        if (nv[v] > 0)
          for (int i = 0; i < depth; ++i) total[static_cast<std::size_t>(chosen[i]) * tn + nv[v] - 1] += columns ? v * v : v;
      if (depth < a) self(self, k + 1);
      for (int s = 0; s < tn; ++s) sums[s] -= entry[k][s];
      --depth;
    }
  };
  if (a >= 1) visit(visit, 0);
  std::vector<std::vector<int>> sig(size, std::vector<int>(tn, 0));
  long long largest = 0;
  for (int k = 0; k < size; ++k)
    for (int s = 0; s < tn; ++s) {
      const long long x = total[static_cast<std::size_t>(k) * tn + s];
      sig[k][s] = static_cast<int>(x % 65000);
      largest = std::max(largest, x);
    }
  if (largest_sum != nullptr) *largest_sum = largest;
  return sig;
}

// Random m x n 0/1 matrices of four shapes for the tuple signatures: dense; sparse, where
// many points of the cell split have no entry against the other cell; at most one entry per
// point of the cell split (columns if `columns`), where points share fibres; and mostly idle,
// where one point in eight of the cell split has entries (dense), the others none.
enum class Shape { dense, sparse, one_entry, mostly_idle };
Matrix ShapedMatrix(std::mt19937& rng, int m, int n, Shape shape, bool columns) {
  Matrix rows(m, std::vector<int>(n, 0));
  if (shape == Shape::mostly_idle) {
    for (int p = 0; p < (columns ? n : m); ++p) {
      if (rng() % 8 != 0) continue;
      for (int x = 0; x < (columns ? m : n); ++x) (columns ? rows[x][p] : rows[p][x]) = static_cast<int>(rng() % 2);
    }
    return rows;
  }
  if (shape == Shape::one_entry) {
    const int others = columns ? m : n, fibres = 1 + static_cast<int>(rng() % others);
    for (int p = 0; p < (columns ? n : m); ++p) {
      if (rng() % 4 == 0) continue;
      const int x = static_cast<int>(rng() % fibres);
      (columns ? rows[x][p] : rows[p][x]) = 1;
    }
    return rows;
  }
  for (auto& r : rows)
    for (auto& e : r) e = shape == Shape::dense ? static_cast<int>(rng() % 2) : rng() % 5 == 0 ? 1 : 0;
  return rows;
}

// P := the m x n matrix `rows`, T := a snapshot of cell `other` of P (its other kind).
void LoadSplitAgainst(const Matrix& rows, int n, int other) {
  LoadMatrixIntoP(rows, n);
  T.cell_count = 1;
  T.cell_start[1] = P.cell_start[other];
  T.cell_size[1] = P.cell_size[other];
  T.cell_kind[1] = P.cell_kind[other];
  for (int pos = P.cell_start[other]; pos < P.cell_start[other] + P.cell_size[other]; ++pos)
    T.cell_points[pos] = P.cell_points[pos];
}

// Splits cell `split` of P against T with complexity a and expects the pieces of the naive
// signatures: groups of equal signatures in ascending order of the signature, the largest the
// first of the greatest size. Returns the largest naive component before its reduction.
long long ExpectPiecesOfNaiveSignatures(int a, int split) {
  Integer h = 5, K = 0, largest = 0;
  SplitByInvariant(pieces, P, T, static_cast<Byte>(a), h, K, largest, incidence_matrix, split);
  EXPECT_EQ(h, 5);
  long long largest_sum = 0;
  const auto sig = NaiveSignatures(P, T, a, split, &largest_sum);
  std::map<std::vector<int>, std::vector<int>> groups;
  for (int k = 0; k < P.cell_size[split]; ++k) groups[sig[k]].push_back(P.cell_points[P.cell_start[split] + k]);
  EXPECT_EQ(K, static_cast<Integer>(groups.size()));
  if (K <= 1 || K != static_cast<Integer>(groups.size())) return largest_sum;
  std::vector<std::vector<int>> expected;
  std::size_t biggest = 0;
  int expected_largest = 0, i = 0;
  for (auto& [s, pts] : groups) {
    ++i;
    for (auto& x : pts) x += split == 2 ? 1000 : 0;
    expected.push_back(pts);
    if (pts.size() > biggest) {
      biggest = pts.size();
      expected_largest = i;
    }
  }
  EXPECT_EQ(Cells(pieces), expected);
  EXPECT_EQ(largest, expected_largest);
  return largest_sum;
}

TEST_F(RefineTest, SplitByInvariantAgainstNaiveSignatures) {
  const unsigned seed = 777;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 240; ++trial) {
    const Shape shape = static_cast<Shape>(trial % 3);
    const int split = trial / 3 % 2 == 0 ? 1 : 2, other = 3 - split;
    const int n = 2 + static_cast<int>(rng() % (shape == Shape::dense ? 8 : 12));
    const int m = 1 + static_cast<int>(rng() % (shape == Shape::dense ? 8 : 12));
    LoadSplitAgainst(ShapedMatrix(rng, m, n, shape, split == 1), n, other);
    const int a = 1 + static_cast<int>(rng() % 5);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " a " << a << " shape " << trial % 3);
    ExpectPiecesOfNaiveSignatures(a, split);
  }
}

// Cells large enough that the components of the signatures pass the modulus 65000: many sets
// per point, many completions by idle points, large fibres. The pieces and their order are
// those of the naive sums reduced modulo 65000.
TEST_F(RefineTest, SplitByInvariantOfLargeCellsReducesAsTheNaiveSignatures) {
  const unsigned seed = 65000;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  const struct {
    Shape shape;
    bool columns;  // the cell split holds columns (else rows)
    int size, others, a;
  } cases[] = {
      {Shape::dense, true, 24, 5, 5},     {Shape::dense, false, 30, 6, 5},   {Shape::dense, true, 40, 4, 4},
      {Shape::sparse, true, 45, 5, 5},    {Shape::sparse, false, 45, 6, 5},  {Shape::one_entry, true, 45, 5, 5},
      {Shape::one_entry, false, 45, 8, 5}, {Shape::one_entry, true, 60, 4, 4}, {Shape::mostly_idle, true, 56, 5, 5},
      {Shape::mostly_idle, false, 56, 6, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(c.shape) << (c.columns ? " columns " : " rows ")
                                    << c.size << " against " << c.others << " a " << c.a);
    const int n = c.columns ? c.size : c.others, m = c.columns ? c.others : c.size;
    const int split = c.columns ? 1 : 2;
    LoadSplitAgainst(ShapedMatrix(rng, m, n, c.shape, c.columns), n, 3 - split);
    // The sums pass the modulus, so the test sees the reduction.
    EXPECT_GE(ExpectPiecesOfNaiveSignatures(c.a, split), 65000);
  }
}

TEST_F(RefineTest, PackedCountsInsideTheSearchGiveTheSameRefinement) {
  // The search counts large splitting cells against a packed copy of the matrix; its level-1
  // partition and hash must be those of the plain refinement.
  const unsigned seed = 2468;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 10; ++trial) {
    const int n = 10 + static_cast<int>(rng() % 60), m = 60 + static_cast<int>(rng() % 150);
    Matrix rows(m, std::vector<int>(n));
    for (auto& r : rows)
      for (auto& e : r) e = rng() % 4 == 0 ? 1 : (rng() % 9 == 0 ? 2 : 0);
    std::vector<int> colours(n);
    for (auto& c : colours) c = 1 + static_cast<int>(rng() % 3);
    const Integer h = LoadAndRefine(rows, n, colours);
    CopyPartition(T, level_partition[1]);
    CanonicalSearch();
    EXPECT_EQ(Cells(level_partition[1]), Cells(T)) << "trial " << trial;
    EXPECT_EQ(level_partition[1].invariant_hash, h) << "trial " << trial;
  }
}

TEST_F(RefineTest, InstructionAndPortableBitCountsGiveTheSameForms) {
  // The refinement and the packed counts of the search run with the population-count
  // instruction and with the portable kernels; widths and heights at word edges. Both must
  // refine to equitable partitions and give the same canonical form, hash and group order.
  const unsigned seed = 8642;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  const int widths[] = {63, 64, 65, 127, 128, 129};
  const int heights[] = {63, 64, 65, 129, 191, 200};
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 12; ++trial) {
    const int n = std::min<int>(widths[trial % 6], lib_nmax);
    const int m = std::min<int>(heights[(trial / 2) % 6], lib_rows);
    Matrix rows(m, std::vector<int>(n));
    for (auto& r : rows)
      for (auto& e : r) e = rng() % 3 == 0 ? 1 : 0;
    std::vector<int> colours(n);
    for (auto& c : colours) c = 1 + static_cast<int>(rng() % 2);
    std::vector<Canon> forms;
    std::vector<std::vector<std::vector<int>>> refined;
    std::vector<Integer> hashes;
    for (const bool hardware : {true, false}) {
      hardware_popcount_allowed = hardware;
      SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n << " m " << m
                                      << " instruction " << hardware);
      if (!hardware) {
        EXPECT_FALSE(HardwarePopcount());
      }
      hashes.push_back(LoadAndRefine(rows, n, colours));
      EXPECT_EQ(UnequalCellPairs(level_partition[1], rows), 0);
      refined.push_back(Cells(level_partition[1]));
      forms.push_back(CanonicalOf(0));
    }
    hardware_popcount_allowed = true;
    EXPECT_EQ(refined[0], refined[1]) << "trial " << trial;
    EXPECT_EQ(hashes[0], hashes[1]) << "trial " << trial;
    EXPECT_TRUE(forms[0] == forms[1]) << "trial " << trial;
    EXPECT_EQ(forms[0].leaf_invariant, forms[1].leaf_invariant) << "trial " << trial;
  }
}

TEST_F(RefineTest, EightAndSixteenEntriesToBitsAgainstOneByOne) {
  const unsigned seed = 1357;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  const Byte values[] = {0, 1, 2, 3, 127, 128, 129, 254, 255};
  Byte entries[16];
  for (int trial = 0; trial < 20000; ++trial) {
    std::uint32_t ones = 0, nonzero = 0;
    for (int i = 0; i < 16; ++i) {
      entries[i] = values[rng() % 9];
      ones |= static_cast<std::uint32_t>(entries[i] == 1) << i;
      nonzero |= static_cast<std::uint32_t>(entries[i] != 0) << i;
    }
    ASSERT_EQ(OneBits8(entries), ones & 0xFF) << "trial " << trial;
    ASSERT_EQ(NonzeroBits8(entries), nonzero & 0xFF) << "trial " << trial;
    std::uint32_t nonzero16 = 0, ones16 = 0;
    EntryBits16(entries, nonzero16, ones16);
    ASSERT_EQ(ones16, ones) << "trial " << trial;
    ASSERT_EQ(nonzero16, nonzero) << "trial " << trial;
  }
}

TEST_F(RefineTest, IndividualiseKeepsOrderAndReportsMissingColumn) {
  LoadMatrix({{1, 1, 1, 1, 1}}, 5);
  Colour({1, 1, 1, 1, 1, 2});
  PartitionFromColouring(P, colour_of_point);
  Integer cell = 0;
  IndividualisePoint(P, 3, cell);
  EXPECT_EQ(cell, 1);
  EXPECT_EQ(Cells(P), (std::vector<std::vector<int>>{{3}, {1, 2, 4, 5}, {1001}}));
  IndividualisePoint(P, 1, cell);  // first of its cell
  EXPECT_EQ(cell, 2);
  EXPECT_EQ(Cells(P), (std::vector<std::vector<int>>{{3}, {1}, {2, 4, 5}, {1001}}));
  EXPECT_EQ(CountColumnCells(P), 3);
  // A column that is in no cell: message, one wait, nothing changed.
  ConsoleCapture console("\n");
  IndividualisePoint(P, 9, cell);
  EXPECT_EQ(cell, 0);
  EXPECT_EQ(console.Output(), "ERROR cel_pos");
  EXPECT_EQ(P.cell_count, 4);
}

TEST_F(RefineTest, IndividualiseBlockPutsTheBlockFirst) {
  LoadMatrix({{1, 1, 1, 1, 1, 1}}, 6);
  incidence_matrix.search_orbit_length = 2;
  Colour({1, 1, 1, 1, 1, 1, 2});
  PartitionFromColouring(P, colour_of_point);
  Integer cell = 0;
  IndividualiseBlock(P, 3, cell);
  EXPECT_EQ(Cells(P), (std::vector<std::vector<int>>{{3, 4}, {1, 2, 5, 6}, {1001}}));
  // A cell that is exactly one block is not cut (no empty cell).
  IndividualiseBlock(P, 3, cell);
  EXPECT_EQ(P.cell_count, 3);
}

TEST_F(RefineTest, ChooseTargetCellTakesTheFirstLargestColumnCell) {
  LoadMatrix({{1, 1, 1, 1, 1, 1}}, 6);
  Colour({1, 2, 2, 3, 3, 3, 4});
  PartitionFromColouring(P, colour_of_point);
  Integer size, target, first;
  ChooseTargetCell(P, colour_of_point, size, target, first);
  EXPECT_EQ(target, 3);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(colour_of_point[7], 4);
  // No column cell of two or more points: cell 1.
  LoadMatrix({{1, 0}, {1, 1}, {0, 1}}, 2);
  Colour({1, 2, 3, 3, 3});
  PartitionFromColouring(P, colour_of_point);
  ChooseTargetCell(P, colour_of_point, size, target, first);
  EXPECT_EQ(target, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(CountColumnCells(P), 2);
}

TEST_F(RefineTest, CopyPartitionReportsBadPointNumbers) {
  LoadMatrix({{1, 1}}, 2);
  Colour({1, 1, 2});
  PartitionFromColouring(P, colour_of_point);
  P.cell_points[2] = 7;
  ConsoleCapture console("\n");
  CopyPartition(Q, P);
  EXPECT_EQ(console.Output(), "ERRORl\n");
  EXPECT_EQ(Q.cell_points[2], 7);
  EXPECT_EQ(Q.cell_count, 2);
}

TEST_F(RefineTest, NumberPointColoursGivesCoordinateRowsTheirOwnColour) {
  LoadMatrix({{1, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}}, 4, {900001, 3, 91, 3});
  NumberPointColours(2);
  const int expected[] = {3, 1, 2, 1, 4, 4, 5, 5};
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(colour_of_point[p], expected[p - 1]) << p;
  NumberPointColours(0);
  EXPECT_EQ(colour_of_point[8], 4);
  NumberPointColours(4);  // only coordinate rows: no gap
  EXPECT_EQ(colour_of_point[5], 4);
  EXPECT_THROW(NumberPointColours(5), RunTimeFailure);
  // Coordinate rows in the middle (rows 2 and 3).
  NumberPointColours(2, 2);
  const int middle[] = {4, 5, 5, 4};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(colour_of_point[4 + r], middle[r - 1]) << r;
  EXPECT_THROW(NumberPointColours(2, 4), RunTimeFailure);
}

TEST_F(RefineTest, CanonicalMatrixPacksSortsAndMovesColumns) {
  // 33 columns: two words per row; column j moves to canon_pos[j] = 34 - j.
  const int n = 33;
  Matrix rows = {std::vector<int>(n, 0), std::vector<int>(n, 0), std::vector<int>(n, 0)};
  rows[0][0] = 1;   // goes to column 33: word 2, bit 0
  rows[1][32] = 1;  // goes to column 1: word 1, bit 0
  rows[2][31] = 1;  // goes to column 2: word 1, bit 1
  LoadMatrix(rows, n);
  for (int j = 1; j <= n; ++j) {
    incidence_matrix.canon_pos[j] = n + 1 - j;
    incidence_colour[j] = j;
  }
  incidence_matrix.group_order = static_cast<GroupOrder>(65535) * 1000000007 + 12;
  BuildCanonicalMatrix();
  const canonical_form_rec& F = canonical_form;
  EXPECT_EQ(F.m, 3);
  EXPECT_EQ(F.words, 2);
  EXPECT_EQ(F.n, 33);
  EXPECT_EQ(F.flag, 1);
  EXPECT_EQ(F.order, 12);
  EXPECT_EQ(F.colour[1], 33);
  EXPECT_EQ(F.colour[33], 1);
  EXPECT_EQ(F.rows[1][1], 2u);
  EXPECT_EQ(F.rows[2][1], 1u);
  EXPECT_EQ(F.rows[3][1], 0u);
  EXPECT_EQ(F.rows[3][2], 1u);
  EXPECT_EQ(F.rows[1][2], 0u);
  EXPECT_EQ(incidence_matrix.rows[1][33], 1);  // the matrix keeps its canonical columns
  // n = 32 also gives two words, the second always 0.
  LoadMatrix({std::vector<int>(32, 1)}, 32);
  for (int j = 1; j <= 32; ++j) incidence_matrix.canon_pos[j] = j;
  BuildCanonicalMatrix();
  EXPECT_EQ(canonical_form.words, 2);
  EXPECT_EQ(canonical_form.rows[1][1], 0xFFFFFFFFu);
  EXPECT_EQ(canonical_form.rows[1][2], 0u);
}

TEST_F(RefineTest, StoreHashBranchesAndBucketZero) {
  canonical_form_rec& F = canonical_buffer;
  F.m = 1;
  const Integer B = 333333;
  F.rows[1][1] = 11838;  // second branch
  EXPECT_EQ(StoreHash(10, F, B), static_cast<Integer>((10 + 4LL * (11838 + 11535)) % B));
  F.rows[1][1] = 11839;  // first branch
  EXPECT_EQ(StoreHash(10, F, B), static_cast<Integer>((10 + 1LL * (11839 - 11383)) % B));
  F.rows[1][1] = 0xFFFFFFFFu;  // unsigned word
  EXPECT_EQ(StoreHash(0, F, B), static_cast<Integer>((0xFFFFFFFFLL - 11383) % B));
  // A hash of 0 becomes bucket 1.
  F.rows[1][1] = 11839;
  EXPECT_EQ(StoreHash(B - 456, F, B), 1);
  // A negative leaf invariant never gives a bucket outside 1..B-1.
  const Integer s = StoreHash(-1000000, F, B);
  EXPECT_GE(s, 1);
  EXPECT_LT(s, B);
}

// The bucket against the same sum reduced after every row, on long forms with large first words
// and leaf invariants of either sign.
TEST_F(RefineTest, StoreHashAgreesWithTheSumReducedRowByRow) {
  const unsigned seed = 8642;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  canonical_form_rec& F = canonical_buffer;
  const Integer buckets[] = {2, 997, 333333, lib.store_buckets};
  const Integer invariants[] = {0, 1, -1, -999999, 999999, std::numeric_limits<Integer>::max(),
                                std::numeric_limits<Integer>::min()};
  for (int trial = 0; trial < 60; ++trial) {
    F.m = 1 + static_cast<Integer>(rng() % (trial % 3 == 0 ? lib_rows : 400));
    for (Integer k = 1; k <= F.m; ++k)
      F.rows[k][1] = trial % 2 == 0 ? static_cast<std::uint32_t>(rng()) : static_cast<std::uint32_t>(rng() % 24000);
    for (const Integer B : buckets)
      for (const Integer invariant : invariants) {
        long long expected = invariant % B;
        for (Integer k = 1; k <= F.m; ++k) {
          const long long w = F.rows[k][1];
          expected = (expected + (w > 11838 ? k * (w - 11383) : (k + 3) * (w + 11535))) % B;
        }
        if (expected < 0) expected += B;
        if (expected == 0) expected = 1;
        ASSERT_EQ(StoreHash(invariant, F, B), expected) << "trial " << trial << " buckets " << B;
      }
  }
}

TEST_F(RefineTest, MergeOrbitsNumbersOrbitsByLowestColumn) {
  incidence_matrix.width = 6;
  orbit_rec& O = search_orbits;
  automorphism_rec& g = last_automorphism;
  leaf_pair pair{};
  O.orbit_total = 0;
  // g1 = (1 2)(5 6)
  const int cycles1[] = {1, 1, 0, 0, 2, 2};
  for (int j = 1; j <= 6; ++j) {
    g.cycle_id[j] = cycles1[j - 1];
    g.cycle_start[j] = (j == 2 || j == 6) ? 0 : 1;
  }
  g.moved_cycle_count = 2;
  EXPECT_TRUE(MergeOrbits(pair, g, O));
  EXPECT_EQ(O.orbit_total, 2);
  // g2 = (2 3): joins {1,2} and 3; {5,6} becomes orbit 2 still.
  const int cycles2[] = {0, 1, 1, 0, 0, 0};
  for (int j = 1; j <= 6; ++j) g.cycle_id[j] = cycles2[j - 1];
  g.moved_cycle_count = 1;
  EXPECT_TRUE(MergeOrbits(pair, g, O));
  const int ids[] = {1, 1, 1, 0, 2, 2}, reps[] = {1, 0, 0, 1, 1, 0};
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(O.orbit_id[j], ids[j - 1]) << j;
    EXPECT_EQ(O.orbit_rep[j], reps[j - 1]) << j;
  }
  // The same again changes nothing.
  EXPECT_FALSE(MergeOrbits(pair, g, O));
}

}  // namespace
}  // namespace morvane::test
