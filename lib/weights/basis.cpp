#include "weights/basis.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "field/u111p.hpp"

namespace morvane {

Array<std::int16_t, 1, lib_nmax> column_permutation;
genmat basis_work;
Integer basis_accepted;
Array<Integer, 1, genmat_rows> basis_index;

namespace {

void RefuseShape(const char* where, Integer rows, Integer columns) {
  RunTimeError(kRangeCheckError, "Matrix too large for its record",
               std::string(where) + ": " + std::to_string(rows) + " rows, " +
                   std::to_string(columns) + " columns");
}

// Row exchange over columns 1..width.
void SwapRows(genmat& M, Integer a, Integer b, Integer width) {
  Byte* x = M.rows[a].data();
  Byte* y = M.rows[b].data();
  for (Integer c = 0; c < width; ++c) std::swap(x[c], y[c]);
}

// Gauss-Jordan elimination shared by both reductions: pivots at ofs+1, ofs+2, ... sought in
// columns ofs+i..n, row operations over columns 1..width (width >= n).
void ReduceRows(Integer ofs, Integer k, Integer n, Integer width, genmat& M) {
  for (Integer i = 1; i <= k; ++i) {
    // The first nonzero entry column by column, row by row within a column.
    Integer pivot_row = 0, pivot_column = 0;
    for (Integer c = ofs + i; c <= n && pivot_row == 0; ++c) {
      for (Integer r = i; r <= k; ++r) {
        if (M.rows[r][c] != 0) {
          pivot_row = r;
          pivot_column = c;
          break;
        }
      }
    }
    // No pivot: every later i finds none either.
    if (pivot_row == 0) break;
    if (pivot_row != i) SwapRows(M, pivot_row, i, width);
    const Integer target = ofs + i;
    if (pivot_column != target) {
      for (Integer r = 1; r <= k; ++r) std::swap(M.rows[r][pivot_column], M.rows[r][target]);
      std::swap(column_permutation[pivot_column], column_permutation[target]);
    }
    Byte* pivot = M.rows[i].data();  // column c at pivot[c - 1]
    const Byte p = pivot[target - 1];
    if (p != 1) {
      const Byte* scale = gf_mul[gf_inv[p]];
      for (Integer c = 0; c < width; ++c) pivot[c] = scale[pivot[c]];
    }
    for (Integer t = 1; t <= k; ++t) {
      if (t == i) continue;
      Byte* row = M.rows[t].data();
      const Byte f = row[target - 1];
      if (f == 0) continue;  // adding the zero multiple changes nothing
      const Byte* scale = gf_mul[gf_neg[f]];
      for (Integer c = 0; c < width; ++c) row[c] = gf_add[row[c]][scale[pivot[c]]];
    }
  }
}

}  // namespace

void ReduceToSystematic(Integer ofs, Integer k, Integer n, genmat& M) {
  if (k > genmat_rows || n > lib_nmax) RefuseShape("ReduceToSystematic", k, n);
  if (ofs < 0) ofs = 0;
  ReduceRows(ofs, k, n, n, M);
}

void ReduceWithIdentity(Integer ofs, Integer k, Integer n, genmat& M) {
  if (k > genmat_rows || n < 0 || k < 0 || static_cast<long long>(n) + k > lib_nmax)
    RefuseShape("ReduceWithIdentity", k, n + (k > 0 ? k : 0));
  if (ofs < 0) ofs = 0;
  for (Integer i = 1; i <= k; ++i)
    for (Integer j = 1; j <= k; ++j) M.rows[i][n + j] = (i == j) ? 1 : 0;
  ReduceRows(ofs, k, n, n + k, M);
}

namespace {

constexpr std::uint64_t kAbove1 = 0xFEFEFEFEFEFEFEFEull;  // the bits of a byte above 1

// row[j] := row[j] + scale[pivot[j]] for j in from..n-1, by the tables.
inline void AddScaledBytes(Byte* row, const Byte* pivot, const Byte* scale, Integer from,
                           Integer n) {
  for (Integer j = from; j < n; ++j) row[j] = gf_add[row[j]][scale[pivot[j]]];
}

// row[j] := row[j] + scale[pivot[j]] where the tables add 0 and 1 as XOR and scale keeps 0
// and 1 (GF(2), or a multiplier 1 in GF(4) and GF(16)): eight entries at a time by XOR
// where all sixteen are 0 or 1, by the tables elsewhere. The result is the same.
void AddRowCharacteristic2(Byte* row, const Byte* pivot, const Byte* scale, Integer n) {
  Integer j = 0;
  for (; j + 8 <= n; j += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, row + j, 8);
    std::memcpy(&y, pivot + j, 8);
    if (((x | y) & kAbove1) == 0) {
      x ^= y;
      std::memcpy(row + j, &x, 8);
    } else {
      AddScaledBytes(row, pivot, scale, j, j + 8);
    }
  }
  AddScaledBytes(row, pivot, scale, j, n);
}

// First column 0..n-1 where row is not 0, n if none: zero runs passed eight at a time.
inline Integer FirstNonzero(const Byte* row, Integer n) {
  Integer c = 0;
  for (; c + 8 <= n; c += 8) {
    std::uint64_t x;
    std::memcpy(&x, row + c, 8);
    if (x != 0) break;
  }
  while (c < n && row[c] == 0) ++c;
  return c;
}

}  // namespace

bool IncreasesRank(Integer r, Integer rows, Integer n, genmat& M) {
  if (rows > genmat_rows || n > lib_nmax) RefuseShape("IncreasesRank", rows, n);
  const bool xor_on_bits =
      gf_add[0][0] == 0 && gf_add[0][1] == 1 && gf_add[1][0] == 1 && gf_add[1][1] == 0;
  Integer count = 0;
  for (Integer i = 1; i <= rows; ++i) {
    const Byte* pivot = M.rows[i].data();
    const Integer c = FirstNonzero(pivot, n);
    if (c >= n) continue;  // no nonzero entry (a row of n <= 0 columns has none)
    ++count;
    const Byte minus_inverse = gf_neg[gf_inv[pivot[c]]];
    for (Integer t = 1; t <= rows; ++t) {
      if (t == i) continue;
      Byte* row = M.rows[t].data();
      if (row[c] == 0) continue;
      const Byte* scale = gf_mul[gf_mul[row[c]][minus_inverse]];
      if (xor_on_bits && scale[0] == 0 && scale[1] == 1)
        AddRowCharacteristic2(row, pivot, scale, n);
      else
        AddScaledBytes(row, pivot, scale, 0, n);
    }
  }
  return count > r;
}

void ExtractBasis(const genmat& src, genmat& dst) {
  const Integer n = src.n;
  if (src.k > genmat_rows || n > lib_nmax) RefuseShape("ExtractBasis", src.k, n);
  SetFieldTables(src.q);
  basis_accepted = 0;
  basis_work.n = n;
  for (Integer i = 1; i <= src.k; ++i) {
    for (Integer c = 1; c <= n; ++c) basis_work.rows[basis_accepted + 1][c] = src.rows[i][c];
    if (IncreasesRank(basis_accepted, basis_accepted + 1, n, basis_work)) {
      ++basis_accepted;
      basis_index[basis_accepted] = i;
    }
  }
  // Fields first: src may be dst, and its rows are read below by index[j] >= j.
  const Integer accepted = basis_accepted;
  dst.k = accepted;
  dst.n = n;
  if (&dst != &src) dst.comment = src.comment;
  dst.q = src.q;
  dst.code_ok = src.code_ok;
  dst.store_words = src.store_words;
  for (Integer j = 1; j <= accepted; ++j) {
    const Integer from = basis_index[j];
    if (from == j && &dst == &src) continue;
    for (Integer c = 1; c <= n; ++c) dst.rows[j][c] = src.rows[from][c];
  }
}

#if MORVANE_PROGRAM_TOOLS
namespace {

// True when row i of the list lies outside the span of basis_work rows 1..genmat_rows, which
// IncreasesRank left with distinct pivot columns, each zero in every other accepted row.
bool OutsideFullBasis(const genmatl& list, Integer i, Integer n) {
  static Byte candidate[lib_nmax];
  for (Integer c = 0; c < n; ++c) candidate[c] = list.rows[i][c + 1];
  for (Integer t = 1; t <= genmat_rows; ++t) {
    const Byte* row = basis_work.rows[t].data();
    Integer c = 0;
    while (c < n && row[c] == 0) ++c;
    if (c >= n || candidate[c] == 0) continue;
    const Byte* scale = gf_mul[gf_neg[gf_mul[candidate[c]][gf_inv[row[c]]]]];
    for (Integer j = 0; j < n; ++j) candidate[j] = gf_add[candidate[j]][scale[row[j]]];
  }
  for (Integer c = 0; c < n; ++c)
    if (candidate[c] != 0) return true;
  return false;
}

}  // namespace

void BasisOfVectorList(const genmatl& list, genmat& dst) {
  const Integer n = list.width;
  if (list.count > lib_rows || n > lib_nmax) RefuseShape("BasisOfVectorList", list.count, n);
  SetFieldTables(list.q);
  basis_accepted = 0;
  basis_work.n = n;
  for (Integer i = 1; i <= list.count; ++i) {
    if (basis_accepted == genmat_rows) {
      // The record is full: a further independent row has no row to go to.
      if (OutsideFullBasis(list, i, n))
        RunTimeError(kRangeCheckError, "Vector list of rank above 324",
                     "BasisOfVectorList: a basis holds at most 324 rows");
      continue;
    }
    for (Integer c = 1; c <= n; ++c) basis_work.rows[basis_accepted + 1][c] = list.rows[i][c];
    if (IncreasesRank(basis_accepted, basis_accepted + 1, n, basis_work)) {
      ++basis_accepted;
      basis_index[basis_accepted] = i;
    }
  }
  dst.k = basis_accepted;
  dst.n = n;
  dst.comment = list.comment;
  dst.q = list.q;
  for (Integer j = 1; j <= basis_accepted; ++j)
    for (Integer c = 1; c <= n; ++c) dst.rows[j][c] = list.rows[basis_index[j]][c];
}
#endif

}  // namespace morvane
