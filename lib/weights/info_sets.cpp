#include "weights/info_sets.hpp"

#include <string>
#include <utility>

#include "field/u111p.hpp"
#include "weights/basis.hpp"

namespace morvane {

HeapArray<genmat, 1, info_block_capacity> info_blocks;
HeapArray<kmatrix, 1, info_block_capacity> block_transforms;
block_ranks_rec block_ranks;
Array<std::int16_t, 1, lib_nmax> saved_permutation;
HeapArray<Array<PackedRow16, 1, maxdim>, 1, info_block_capacity> packed_blocks;
#if MORVANE_PROGRAM_TOOLS
Array<Byte, 0, 65535> popcount16;
#endif

namespace {

// Private copy of the code handed to PrepareInformationSets.
genmat prepared_code;
// Work matrix of InvertBlockTransforms.
kmatrix transpose_work;

bool FieldWithTables(Integer q) {
  switch (q) {
    case 2: case 3: case 4: case 5: case 7: case 9: case 11: case 13: case 16: return true;
    default: return false;
  }
}

// Copies rows 1..k, columns 1..width of src into dst with the fields k, n and q: the block
// records are large, and only the rows in use are touched.
void CopyRows(const genmat& src, genmat& dst, Integer k, Integer width) {
  for (Integer i = 1; i <= k; ++i) {
    const Byte* from = src.rows[i].data();
    Byte* to = dst.rows[i].data();
    for (Integer c = 0; c < width; ++c) to[c] = from[c];
  }
  dst.k = src.k;
  dst.n = src.n;
  dst.q = src.q;
}

Integer ZeroColumns(Integer k, Integer n, const genmat& M) {
  Integer zero = 0;
  for (Integer c = 1; c <= n; ++c) {
    Integer i = 1;
    while (i <= k && M.rows[i][c] == 0) ++i;
    if (i > k) ++zero;
  }
  return zero;
}

// Rank of the block just reduced at ofs: the largest i <= min(k, n - ofs) with a 1 on the
// diagonal of the window (0 when the reduction found no pivot).
Integer WindowRank(Integer ofs, Integer k, Integer n, const genmat& M) {
  Integer top = k < n - ofs ? k : n - ofs;
  for (Integer i = top; i >= 1; --i)
    if (M.rows[i][ofs + i] == 1) return i;
  return 0;
}

void SetWindows(Integer m) {
  Integer start = 1;
  for (Integer j = 1; j <= m; ++j) {
    block_ranks.start[j] = start;
    block_ranks.end[j] = start + block_ranks.rank[j] - 1;
    start = block_ranks.end[j] + 1;
  }
}

void SetIdentityPermutation(Integer n) {
  for (Integer c = 1; c <= n; ++c) column_permutation[c] = static_cast<std::int16_t>(c);
}

}  // namespace

void PrepareInformationSets(const genmat& code, Integer& m) {
  const Integer k = code.k, n = code.n, q = code.q;
  if (k > maxdim || n > lib_nmax || (k > 0 && static_cast<long long>(n) + k > lib_nmax))
    RunTimeError(kRangeCheckError, "Code too large for the information-set blocks",
                 "[" + std::to_string(n) + "," + std::to_string(k) + "] code: n + k must not exceed " +
                     std::to_string(lib_nmax) + " and k not " + std::to_string(maxdim));
  if (!FieldWithTables(q))
    RunTimeError(kRangeCheckError, "Field size without tables",
                 "PrepareInformationSets: q = " + std::to_string(q));
  const Integer columns = n > 0 ? n : 0;
  const Integer rows = k > 0 ? k : 0;
  CopyRows(code, prepared_code, rows, columns);
  for (Integer w = 1; w <= columns; ++w) weight_distribution[w] = 0;
  SetFieldTables(q);
  SetIdentityPermutation(columns);
  for (Integer c = 1; c <= columns; ++c) saved_permutation[c] = static_cast<std::int16_t>(c);
  block_ranks.k = rows;
  block_ranks.m = 0;
  m = 0;
  // The zero-dimensional code has no codeword to enumerate and no block.
  if (rows == 0) return;

  FindInformationSets(k, n, prepared_code, m);
  // Block 1 must be systematic on all k rows: the enumeration takes the first k coordinates
  // of a codeword as its coefficients on block 1.
  if (block_ranks.rank[1] != k)
    RunTimeError(kRangeCheckError, "Rows of the code are linearly dependent",
                 "PrepareInformationSets: rank " + std::to_string(block_ranks.rank[1]) +
                     " of " + std::to_string(k) + " rows");
  for (Integer c = 1; c <= n; ++c) saved_permutation[c] = column_permutation[c];
  m = 0;
  SetIdentityPermutation(n);
  BuildInformationSets(k, n, prepared_code, m);
  for (Integer j = 1; j <= m; ++j) info_blocks[j].block_count = block_ranks.rank[j];
  if (q == 2) PackBinaryBlocks(k, n, m);
}

namespace {

// One window after the other from column 1: M reduced on the window (systematic there; with
// the identity, from block 1 each time and with its transform in columns n+1..n+k), the rank
// of the window in block_ranks and the block in info_blocks. Ends at the last nonzero column;
// m := the number of blocks, and the windows are set.
template <bool WithIdentity>
void SplitIntoBlocks(Integer k, Integer n, genmat& M, Integer& m) {
  const Integer nonzero = n - ZeroColumns(k, n, M);
  Integer j = 0, ofs = 0;
  block_ranks.m = 0;
  block_ranks.k = k;
  for (;;) {
    ++j;
    if constexpr (WithIdentity) {
      if (ofs > 0) CopyRows(info_blocks[1], M, k, n);
      ReduceWithIdentity(ofs, k, n, M);
    } else {
      ReduceToSystematic(ofs, k, n, M);
    }
    const Integer r = WindowRank(ofs, k, n, M);
    block_ranks.rank[j] = r;
    block_ranks.m = j;
    CopyRows(M, info_blocks[j], k, WithIdentity ? n + k : n);
    // r = 0 only when no nonzero column is left (not reached by a code with rank k).
    if (r == 0 || ofs + r >= nonzero) break;
    ofs += r;
  }
  if (block_ranks.rank[j] == 0) --j;
  block_ranks.m = j;
  m = j;
  SetWindows(m);
}

}  // namespace

void FindInformationSets(Integer k, Integer n, genmat& M, Integer& m) { SplitIntoBlocks<false>(k, n, M, m); }

void BuildInformationSets(Integer k, Integer n, genmat& M, Integer& m) {
  SplitIntoBlocks<true>(k, n, M, m);
  for (Integer i = 1; i <= k; ++i)
    for (Integer t = 1; t <= k; ++t) info_blocks[1].rows[i][n + t] = (i == t) ? 1 : 0;
  InvertBlockTransforms(k, n, m);
}

void InvertBlockTransforms(Integer k, Integer n, Integer m) {
  kmatrix& B = transpose_work;
  for (Integer j = 1; j <= m; ++j) {
    const genmat& block = info_blocks[j];
    for (Integer i = 1; i <= k; ++i)
      for (Integer t = 1; t <= k; ++t) B.rows[t][i] = block.rows[i][n + t];
    IntGaussWithIdentity(0, k, k, B);
    kmatrix& S = block_transforms[j];
    for (Integer t = 1; t <= k; ++t)
      for (Integer u = 1; u <= k; ++u) S.rows[t][u] = B.rows[t][k + u];
  }
}

void IntGaussWithIdentity(Integer ofs, Integer k, Integer n, kmatrix& K) {
  if (k < 0 || k > maxdim || n < 0 || n + k > 324)
    RunTimeError(kRangeCheckError, "Matrix too large for its record",
                 "IntGaussWithIdentity: " + std::to_string(k) + " rows, " +
                     std::to_string(n + k) + " columns");
  const Integer width = n + k;
  for (Integer i = 1; i <= k; ++i)
    for (Integer j = 1; j <= k; ++j) K.rows[i][n + j] = (i == j) ? 1 : 0;
  for (Integer i = 1; i <= k; ++i) {
    Integer pivot_row = 0, pivot_column = 0;
    for (Integer c = ofs + i; c <= n && pivot_row == 0; ++c) {
      for (Integer r = i; r <= k; ++r) {
        if (K.rows[r][c] > 0) {
          pivot_row = r;
          pivot_column = c;
          break;
        }
      }
    }
    if (pivot_row == 0) break;
    if (pivot_row != i)
      for (Integer c = 1; c <= width; ++c) std::swap(K.rows[pivot_row][c], K.rows[i][c]);
    const Integer target = ofs + i;
    if (pivot_column != target) {
      for (Integer r = 1; r <= k; ++r) {
        std::swap(K.rows[r][pivot_column], K.rows[r][target]);
        if (pivot_column <= k) std::swap(K.rows[r][n + pivot_column], K.rows[r][n + target]);
      }
      std::swap(column_permutation[pivot_column], column_permutation[target]);
    }
    const Integer p = K.rows[i][target];
    if (p != 1) {
      const Byte inverse = gf_inv[p];
      for (Integer c = 1; c <= width; ++c) K.rows[i][c] = gf_mul[inverse][K.rows[i][c]];
    }
    for (Integer t = 1; t <= k; ++t) {
      if (t == i) continue;
      const Integer f = K.rows[t][target];
      if (f == 0) continue;
      const Byte minus_f = gf_neg[f];
      for (Integer c = 1; c <= width; ++c)
        K.rows[t][c] = gf_add[K.rows[t][c]][gf_mul[minus_f][K.rows[i][c]]];
    }
  }
}

void PackBinaryBlocks(Integer k, Integer n, Integer m) {
  const Integer words = n / 16;
  for (Integer j = 1; j <= m; ++j) {
    const genmat& block = info_blocks[j];
    for (Integer i = 1; i <= k; ++i) {
      PackedRow16& packed = packed_blocks[j][i];
      for (Integer w = 0; w <= words; ++w) packed[w] = 0;
      const Byte* row = block.rows[i].data();
      for (Integer c = 1; c <= n; ++c)
        if (row[c - 1] != 0)
          packed[(c - 1) / 16] = static_cast<std::uint16_t>(packed[(c - 1) / 16] | (1u << ((c - 1) % 16)));
    }
  }
}

Integer BlockLowerBound(Integer w) {
  Integer s = 0;
  const Integer k = block_ranks.k;
  for (Integer j = 1; j <= block_ranks.m; ++j) {
    const Integer reach = w - (k - block_ranks.rank[j]);
    if (reach >= 0) {
      s = CheckedAdd(s, reach + 1);
      block_ranks.useful_blocks = j;
    }
  }
  return s - 1;
}

}  // namespace morvane
