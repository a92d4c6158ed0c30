#include "weights/dual_code.hpp"

#include <cstdint>
#include <string>

#include "field/runtime.hpp"
#include "field/u111p.hpp"
#include "weights/basis.hpp"
#include "weights/block_enum.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

namespace {

// The code's basis, brought to [I_r | P] in permuted column order, and the dual generator
// matrix [-P^T | I_(n-r)] in the code's own column order. Allocated once.
genmat dual_basis;
genmat dual_generator;

// ---- Column combinations kept by their projective point.

// Rows of the column space whose vectors fit the 64-bit keys (q^r < 2^63 for q >= 2).
constexpr Integer kKeyRows = 63;
// Open addressing with linear probing, at most half full: key + 1 of every kept point, 0 for
// a free slot. The slots taken are listed so that clearing costs what filling did. The tables
// are taken from the heap when the test first keeps points, for the points it keeps, and grow
// (to a power of two of slots, at least twice as many) when a later test keeps more.
constexpr int kMaxSlotBits = 23;
constexpr int kMinSlotBits = 10;
static_assert(2 * static_cast<std::uint64_t>(kColumnCombinationsKept) <= (std::uint64_t{1} << kMaxSlotBits));
HeapBuffer<std::uint64_t> point_slot_buffer;
HeapBuffer<std::uint32_t> slots_taken_buffer;
std::uint64_t* point_slots = nullptr;
std::uint32_t* slots_taken = nullptr;
int slot_bits = 0;
std::uint64_t slot_mask = 0;
std::uint32_t slots_kept = 0;  // capacity of slots_taken
std::uint32_t taken_count = 0;

// Tables for up to `points` kept points (at most kColumnCombinationsKept), empty.
void PrepareSlots(std::uint64_t points) {
  int bits = kMinSlotBits;
  while (bits < kMaxSlotBits && (std::uint64_t{1} << bits) < 2 * points) ++bits;
  if (bits > slot_bits) {
    point_slots = point_slot_buffer.Ensure(std::size_t{1} << bits);
    slot_bits = bits;
    slot_mask = (std::uint64_t{1} << bits) - 1;
  }
  const std::uint32_t kept = static_cast<std::uint32_t>(std::uint64_t{1} << (slot_bits - 1));
  if (kept > slots_kept) {
    slots_taken = slots_taken_buffer.Ensure(kept);
    slots_kept = kept;
  }
}

// Every column times every nonzero scalar, and the partial sums of a combination.
Byte scaled_columns[lib_nmax + 1][16][kKeyRows + 1];
Byte partial_sums[kKeyRows + 2][kKeyRows + 1];
Integer column_rows = 0, column_count = 0, column_q = 2;

std::uint64_t SlotOf(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> (64 - slot_bits); }

// False when the point is kept already (or no room is left, which the caller's bound rules out).
bool KeepPoint(std::uint64_t key) {
  for (std::uint64_t s = SlotOf(key);; s = (s + 1) & slot_mask) {
    if (point_slots[s] == key + 1) return false;
    if (point_slots[s] == 0) {
      if (taken_count >= slots_kept) return false;
      point_slots[s] = key + 1;
      slots_taken[taken_count++] = static_cast<std::uint32_t>(s);
      return true;
    }
  }
}

bool PointKept(std::uint64_t key) {
  for (std::uint64_t s = SlotOf(key);; s = (s + 1) & slot_mask) {
    if (point_slots[s] == key + 1) return true;
    if (point_slots[s] == 0) return false;
  }
}

void ForgetPoints() {
  for (std::uint32_t i = 0; i < taken_count; ++i) point_slots[slots_taken[i]] = 0;
  taken_count = 0;
}

// The projective point of v (scaled so that its first nonzero entry is 1) as a base-q
// number; false for the zero vector.
bool PointKey(const Byte* v, std::uint64_t& key) {
  Integer first = 1;
  while (first <= column_rows && v[first] == 0) ++first;
  if (first > column_rows) return false;
  const Byte inverse = gf_inv[v[first]];
  key = 0;
  for (Integer i = column_rows; i >= 1; --i) key = key * static_cast<std::uint64_t>(column_q) + gf_mul[inverse][v[i]];
  return true;
}

// Every combination of `size` distinct columns after `first` - 1 with nonzero coefficients,
// the first coefficient 1 (one per projective class), added to the partial sum of `depth`
// columns; visit(sum) returns false to stop, and so does this.
template <class Visit>
bool EachCombination(Integer depth, Integer size, Integer first, Visit& visit) {
  const Byte* sum = partial_sums[depth];
  Byte* next = partial_sums[depth + 1];
  const Integer last_scalar = depth == 0 ? 1 : column_q - 1;
  for (Integer c = first; c <= column_count - (size - depth - 1); ++c) {
    for (Integer a = 1; a <= last_scalar; ++a) {
      const Byte* column = scaled_columns[c][a];
      for (Integer i = 1; i <= column_rows; ++i) next[i] = gf_add[sum[i]][column[i]];
      if (depth + 1 == size ? !visit(next) : !EachCombination(depth + 1, size, c + 1, visit)) return false;
    }
  }
  return true;
}

// Number of projective combinations of 1..size of n columns over GF(q),
// sum of C(n, m) (q - 1)^(m - 1), saturated at kSaturated (above every count of points).
using Count = unsigned __int128;
constexpr Count kSaturated = Count{1} << 100;
Count SaturatedProduct(Count a, Count b) { return b != 0 && a > kSaturated / b ? kSaturated : a * b; }
Count CombinationsUpTo(Integer n, Integer size, Integer q) {
  Count total = 0, binomial = 1, scalars = 1;
  for (Integer m = 1; m <= size && m <= n; ++m) {
    if (binomial < kSaturated) {
      const Count product = SaturatedProduct(binomial, static_cast<Count>(n - m + 1));
      binomial = product >= kSaturated ? kSaturated : product / static_cast<Count>(m);  // C(n, m), exact
    }
    if (m > 1) scalars = SaturatedProduct(scalars, static_cast<Count>(q - 1));
    total += SaturatedProduct(binomial, scalars);
    if (total > kSaturated) total = kSaturated;
  }
  return total;
}

// Whether the vectors of r rows over GF(q) have 64-bit keys: q^r < 2^63.
bool ColumnKeysFit(Integer q, Integer r) {
  if (r > kKeyRows) return false;
  Count space = 1;
  for (Integer i = 0; i < r; ++i) space *= static_cast<Count>(q);
  return space < (Count{1} << 63);
}

// NoDependentColumns for B, whose rows 1..B.k are independent.
bool NoDependentColumnsOfBasis(const genmat& B, Integer count, Integer kept) {
  const Integer r = B.k, n = B.n, q = B.q;
  if (count <= 0) return true;
  if (r >= n) return count <= n;  // n independent columns: the dual distance is n + 1
  if (count > r) return false;   // any r + 1 columns of an r-dimensional space are dependent
  if (!ColumnKeysFit(q, r))
    RunTimeError(kRangeCheckError, "Range check error", "column test: " + std::to_string(r) + " rows over GF(" +
                                                            std::to_string(q) + ")");
  Count space = 1;
  for (Integer i = 0; i < r; ++i) space *= static_cast<Count>(q);
  const Count points = (space - 1) / static_cast<Count>(q - 1);

  column_rows = r;
  column_count = n;
  column_q = q;
  for (Integer c = 1; c <= n; ++c)
    for (Integer a = 1; a < q; ++a)
      for (Integer i = 1; i <= r; ++i) scaled_columns[c][a][i] = gf_mul[a][B.rows[i][c]];
  for (Integer i = 1; i <= r; ++i) partial_sums[0][i] = 0;

  // A least dependency of w <= count columns splits into two nonzero combinations of
  // disjoint columns on one point: sizes w/2 and w - w/2, or `half` and w - half when fewer
  // columns are kept. More distinct combinations of up to count/2 columns than points:
  // two of them meet, a dependency of at most count columns.
  Integer half = count / 2;
  if (CombinationsUpTo(n, half, q) > points) return false;
  const Count limit = kept < 0 ? 0 : static_cast<Count>(kept < kColumnCombinationsKept ? kept : kColumnCombinationsKept);
  while (half > 0 && CombinationsUpTo(n, half, q) > limit) --half;
  PrepareSlots(half > 0 ? static_cast<std::uint64_t>(CombinationsUpTo(n, half, q)) : 0);

  std::uint64_t key = 0;
  auto keep = [&](const Byte* v) { return PointKey(v, key) && KeepPoint(key); };
  auto meets = [&](const Byte* v) { return PointKey(v, key) && !PointKept(key); };
  bool independent = true;
  for (Integer m = 1; m <= half && independent; ++m) independent = EachCombination(0, m, 1, keep);
  for (Integer m = half + 1; m <= count - half && independent; ++m) independent = EachCombination(0, m, 1, meets);
  ForgetPoints();
  return independent;
}

}  // namespace

bool NoDependentColumns(const genmat& M, Integer count, Integer kept) {
  ExtractBasis(M, dual_basis);
  return NoDependentColumnsOfBasis(dual_basis, count, kept);
}

bool DualDistanceAtLeast(const genmat& M, Integer dd) {
  if (dd <= 1) return true;
  ExtractBasis(M, dual_basis);
  const Integer n = dual_basis.n;
  const Integer r = dual_basis.k;
  if (r >= n) return dd <= n + 1;
  if ((dd <= 3 || n - r > maxdim) && ColumnKeysFit(dual_basis.q, r))
    return NoDependentColumnsOfBasis(dual_basis, dd - 1, kColumnCombinationsKept);
  for (Integer j = 1; j <= n; ++j) column_permutation[j] = static_cast<std::int16_t>(j);
  ReduceToSystematic(0, r, n, dual_basis);
  genmat& H = dual_generator;
  H.n = n;
  H.k = n - r;
  H.q = dual_basis.q;
  H.comment.clear();
  for (Integer i = 1; i <= n - r; ++i) {
    for (Integer j = 1; j <= n; ++j) H.rows[i][column_permutation[j]] = j == r + i ? 1 : 0;
    for (Integer j = 1; j <= r; ++j) H.rows[i][column_permutation[j]] = gf_neg[dual_basis.rows[j][r + i]];
  }
  return HasNoWordLighterThan(H, dd, scratch_list);
}

}  // namespace morvane
