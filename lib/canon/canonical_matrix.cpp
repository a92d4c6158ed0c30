#include "canon/canonical_matrix.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "canon/byte_bits.hpp"
#include "canon/refine.hpp"
#include "canon/search.hpp"
#include "weights/vector_list.hpp"

namespace morvane {

namespace {

// The nonzero entries of one row while its columns are moved: their columns (from 0), values.
Array<Integer, 1, lib_nmax> nonzero_column;
Byte nonzero_value[lib_nmax];
Array<Integer, 1, lib_rows> row_order;   // rows of canonical_buffer in sorted order
// A row of at most four words as the numbers of words 1-2 and 3-4 (words beyond the row's are 0).
struct RowKey {
  std::uint64_t high, low;
  Integer row;
};
RowKey row_keys[lib_rows];

// Row a before row b when a is greater, words compared as unsigned numbers.
bool RowGreater(const PackedRow& a, const PackedRow& b, Integer words) {
  for (Integer w = 1; w <= words; ++w)
    if (a[w] != b[w]) return a[w] > b[w];
  return false;
}

}  // namespace

void BuildCanonicalMatrix() {
  genmatl& M = incidence_matrix;
  const Integer n = M.width;
  const Integer m = M.count;
  if (n < 1 || n > lib_nmax || m < 0 || m > lib_rows)
    RunTimeError(kInputRefused, "Incidence structure beyond the canonical form", "BuildCanonicalMatrix");
  for (Integer j = 1; j <= n; ++j)
    if (M.canon_pos[j] < 1 || M.canon_pos[j] > n)
      RunTimeError(kRangeCheckError, "Range check error", "BuildCanonicalMatrix: canonical position");

  // Every row's columns move to their canonical places, and the row is packed on the way: the
  // nonzero entries are found sixteen at a time and noted, cleared, then set at their places.
  canonical_form_rec& B = canonical_buffer;
  const Integer* place = M.canon_pos.at_unchecked(1);  // place[j - 1]: canonical column of j
  Integer* from = nonzero_column.at_unchecked(1);
  for (Integer r = 1; r <= m; ++r) {
    Byte* entries = M.rows[r].at_unchecked(1);
    // Word to / 32 of the packed row, to < n <= lib_nmax, lies within its packed_row_words.
    std::uint32_t* packed = B.rows[r].data();
    std::fill_n(packed, packed_row_words, std::uint32_t{0});
    Integer count = 0;
    Integer j = 0;  // columns j + 1.. are still to scan
    for (; j + 16 <= n; j += 16) {
      std::uint32_t nonzero, ones;
      EntryBits16(entries + j, nonzero, ones);
      for (std::uint32_t bits = nonzero; bits != 0; bits &= bits - 1) from[count++] = j + std::countr_zero(bits);
    }
    for (; j + 8 <= n; j += 8)
      for (std::uint32_t bits = NonzeroBits8(entries + j); bits != 0; bits &= bits - 1)
        from[count++] = j + std::countr_zero(bits);
    for (; j < n; ++j)
      if (entries[j] != 0) from[count++] = j;
    for (Integer i = 0; i < count; ++i) {
      nonzero_value[i] = entries[from[i]];
      entries[from[i]] = 0;
    }
    for (Integer i = 0; i < count; ++i) {
      const Integer to = place[from[i]] - 1;
      entries[to] = nonzero_value[i];
      packed[to / 32] |= std::uint32_t{1} << (to % 32);
    }
    row_order[r] = r;
  }

  canonical_form_rec& F = canonical_form;
  const Integer words = n / 32 + 1;
  F.m = m;
  F.words = words;
  F.n = n;
  F.flag = 1;
  F.order = GroupOrderResidue(M, 65535);
  for (Integer j = 1; j <= n; ++j) F.colour[M.canon_pos[j]] = incidence_colour[j];
  for (Integer j = 1; j <= n; ++j) F.reserved[j] = 0;

  B.m = m;
  B.words = words;
  // Descending order; equal rows are equal words, so the result is the stable one. Rows of up to
  // four words are sorted as two 64-bit keys held together.
  if (words <= 4) {
    for (Integer r = 1; r <= m; ++r) {
      const PackedRow& row = B.rows[r];
      RowKey& key = row_keys[r - 1];
      key.high = std::uint64_t{row[1]} << 32 | row[2];
      key.low = std::uint64_t{row[3]} << 32 | row[4];
      key.row = r;
    }
    std::sort(row_keys, row_keys + m, [](const RowKey& a, const RowKey& b) {
      return a.high != b.high ? a.high > b.high : a.low > b.low;
    });
    for (Integer r = 1; r <= m; ++r) F.rows[r] = B.rows[row_keys[r - 1].row];
  } else {
    std::sort(row_order.at_unchecked(1), row_order.at_unchecked(1) + m,
              [&](Integer a, Integer b) { return RowGreater(B.rows[a], B.rows[b], words); });
    for (Integer r = 1; r <= m; ++r) F.rows[r] = B.rows[row_order[r]];
  }
}

Integer StoreHash(Integer leaf_invariant, const canonical_form_rec& form, Integer buckets) {
  // Every term is positive, so reducing the sum only when it grows large gives the remainder
  // that reducing after every term gives: both agree with the unreduced sum while it is
  // negative (then above -buckets), and lie in 0..buckets-1 once it is not.
  long long s = leaf_invariant % buckets;
  constexpr long long kReduceAbove = 1LL << 61;  // terms stay below 2^50
  for (Integer k = 1; k <= form.m; ++k) {
    const long long w = form.rows[k][1];
    s += w > 11838 ? k * (w - 11383) : (k + 3) * (w + 11535);
    if (s > kReduceAbove) s %= buckets;
  }
  s %= buckets;
  if (s < 0) s += buckets;  // a negative leaf invariant must not give a negative bucket
  if (s == 0) s = 1;
  return static_cast<Integer>(s);
}

Integer CanonicalFormOfIncidence(Integer coordinate_rows, Integer buckets, Integer first_coordinate_row) {
  NumberPointColours(coordinate_rows, first_coordinate_row);
  CanonicalSearch();
  BuildCanonicalMatrix();
  return StoreHash(incidence_matrix.leaf_invariant, canonical_form, buckets);
}

Integer CanonicalFormOfCode(Integer n, Integer q, Integer buckets) {
  NumberPointColours(q > 2 ? n : 0, 0, static_cast<Integer>(constants::ScalarCycleRows(n, q)), q == 4 ? 1 : 2);
  // The structures over GF(q >= 4) hash by position; GF(2) and GF(3) keep their stores.
  struct PositionHashScope {
    explicit PositionHashScope(bool on) { SetPositionHash(on); }
    ~PositionHashScope() { SetPositionHash(false); }
  } hash_scope(q >= 4);
  // The scaling of every coordinate by one scalar is an automorphism of every such structure;
  // it depends on n and q alone and is kept for the next code of the same shape. Every program
  // refines the root over its orbits. The extension programs also give it to the search as a
  // known automorphism; the tools program, which reports the automorphisms its search finds,
  // searches for it.
  static Integer scaling_n = 0, scaling_q = 0;
  const bool scaling = q >= 4 && incidence_matrix.width == constants::IncidenceWidth(n, q);
  if (scaling) {
    if (n != scaling_n || q != scaling_q) {
      ScalarCycleAutomorphism(n, q, root_automorphism.image);
      FillCycles(root_automorphism);
      scaling_n = n;
      scaling_q = q;
    }
    root_automorphism_known = lib.program != constants::Program::tools;
  }
  struct ScalingScope {
    explicit ScalingScope(const Integer* image, Integer width) { SetScalingAutomorphism(image, width); }
    ~ScalingScope() { SetScalingAutomorphism(nullptr, 0); }
  } scaling_scope(scaling ? root_automorphism.image.at_unchecked(1) : nullptr, incidence_matrix.width);
  CanonicalSearch();
  BuildCanonicalMatrix();
  return StoreHash(incidence_matrix.leaf_invariant, canonical_form, buckets);
}

}  // namespace morvane
