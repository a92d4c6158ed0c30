#include "weights/min_distance3.hpp"

#if MORVANE_PROGRAM_TOOLS

#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

static_assert(kPlaneBlockCapacity >= info_block_capacity);

void BuildPlanesQ2(Integer rows, Integer cols, Integer j) {
  BuildPlanesQ2(info_blocks[j], rows, cols, plane_blocks[j]);
}
void BuildPlanesQ3(Integer rows, Integer cols, Integer j) {
  BuildPlanesQ3(info_blocks[j], rows, cols, plane_blocks[j]);
}
void BuildPlanesQ4(Integer rows, Integer cols, Integer j) {
  BuildPlanesQ4(info_blocks[j], rows, cols, plane_blocks[j]);
}

void DropIdentityColumns(const genmat& code) {
  const Integer k = code.k, n = code.n;
  for (Integer j = 1; j <= block_ranks.m; ++j) {
    const Integer r = block_ranks.rank[j];
    const Integer off = block_ranks.end[j];
    for (Integer i = 1; i <= k; ++i) {
      Byte* row = info_blocks[j].rows[i].at_unchecked(1);
      for (Integer t = off + 1; t <= n; ++t) row[t - r - 1] = row[t - 1];
    }
  }
}

void LowerBlockDepths(Integer wt, Integer x, Integer j, Integer depth) {
  if (x == 0 || x < wt || depth <= 0) return;
  // Lowering b useful blocks by one row lowers the bound of the pass from x to x - b; every
  // codeword lighter than wt stays within reach while x - b >= wt - 1.
  const Integer useful = block_ranks.useful_blocks;
  Integer allowance = x - wt + 1;
  for (Integer b = 1; b <= useful; ++b)
    if (block_depth[b] < depth) --allowance;
  for (Integer b = j; b <= useful && allowance > 0; ++b) {
    if (block_depth[b] == depth) {
      block_depth[b] = static_cast<Byte>(depth - 1);
      --allowance;
    }
  }
}

namespace {

// State of the block being enumerated.
struct BlockRun {
  genmat* code;
  Integer j;        // block
  Integer k;        // rows
  Integer r;        // rank of the block: rows 1..r carry its identity columns
  Integer cols;     // n - r columns left after dropping the identity
  Integer* d;       // lightest weight found
  Integer D;        // depth of the pass
  Integer thr;      // abandon the pass once d is at most thr
  Integer x;        // bound of the pass (0: no depth is lowered)
  Integer pad;      // pad_bits for cols
  const PlaneBlock* rows;
};
BlockRun run;
PlaneRow times_x_row;  // x times a block row (q = 4)

// A combination of weight wt was formed. True when the pass is abandoned.
inline bool Visit(Integer wt) {
  if (wt < *run.d) {
    *run.d = wt;
    LowerBlockDepths(wt, run.x, run.j, run.D);
    if (wt <= run.thr) {
      run.code->code_ok = 0;
      return true;
    }
  }
  return false;
}

#define MORVANE_KERNELS_FILE "weights/min_distance3_kernels.inc"
#include "field/popcount_variants.inc"

// Byte rows: block rows of info_blocks[j], running sums in rows of incidence_matrix.
Integer byte_q;

bool EnumerateMinBytes(Integer start, Integer level, Integer e) {
  const genmat& block = info_blocks[run.j];
  MatrixRow& cur = incidence_matrix.rows[level];
  for (Integer i = start; i <= run.k; ++i) {
    const MatrixRow& row = block.rows[i];
    const Integer e1 = e + (i <= run.r ? 1 : 0);
    Integer wt = 0;
    if (level == 1) {
      const Byte* src = row.at_unchecked(1);
      Byte* dst = cur.at_unchecked(1);
      for (Integer t = 0; t < run.cols; ++t) {
        dst[t] = src[t];
        wt += src[t] != 0;
      }
      if (Visit(wt + e1)) return true;
      if (level < block_depth[run.j] && EnumerateMinBytes(i + 1, level + 1, e1)) return true;
      continue;
    }
    for (Integer c = 1; c < byte_q; ++c) {
      AddBytesOtherQ(cur, incidence_matrix.rows[level - 1], row, static_cast<Byte>(c), run.cols,
                     wt);
      if (Visit(wt + e1)) return true;
      if (level < block_depth[run.j] && EnumerateMinBytes(i + 1, level + 1, e1)) return true;
    }
  }
  return false;
}

void StartBlock(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x) {
  run.code = &code;
  run.j = j;
  run.k = code.k;
  run.r = block_ranks.rank[j];
  run.cols = code.n - run.r;
  run.d = &d;
  run.D = D;
  run.thr = thr;
  run.x = x;
  run.rows = &plane_blocks[j];
  code.row_words = run.cols / 64 + 1;
  plane_row_words = code.row_words;
  pad_bits = PadBitsFor(run.cols);
  run.pad = pad_bits;
}

template <int Q>
void EnumeratePlanes(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x) {
  if (!code.code_ok) return;
  StartBlock(code, j, d, D, thr, x);
  if constexpr (Q == 0) {
    byte_q = code.q;
    EnumerateMinBytes(1, 1, 0);
  } else {
    MORVANE_POPCOUNT_DISPATCH(HardwarePopcount(), EnumerateMin<Q>(1, 1, 0));
  }
}

// Smallest depth from 1 up whose bound reaches target (at most k: depth k reaches every
// codeword in the first block).
Integer DepthFor(Integer target, Integer k) {
  Integer D = 1;
  while (BlockLowerBound(D) < target && D < k) ++D;
  return D;
}

void SetDepths(Integer depth) {
  for (Integer b = 1; b <= block_ranks.useful_blocks; ++b) block_depth[b] = static_cast<Byte>(depth);
}

// One pass over blocks 1..useful_blocks. The GF(4) routine writes an empty console line
// before block 20 of its second pass (second_pass set).
template <int Q>
void RunPass(genmat& code, Integer& d, Integer D, Integer thr, Integer x, bool second_pass = false) {
  for (Integer j = 1; j <= block_ranks.useful_blocks; ++j) {
    if constexpr (Q == 4) {
      if (j == 20 && second_pass) PrintLine("");
    }
    EnumeratePlanes<Q>(code, j, d, D, thr, x);
  }
}

template <int Q>
void MinDistanceThreePass(genmat& code, Integer& d, Integer& count) {
  const Integer k = code.k, n = code.n, m = block_ranks.m;
  if constexpr (Q != 0) {
    code.row_words = n / 64 + 1;
    plane_row_words = code.row_words;
    if constexpr (Q == 3) pad_bits = PadBitsFor(n);
    SetFieldTables(Q);
  } else {
    SetFieldTables(code.q);
  }
  d = n;
  count = 0;
  if (k <= 0 || m <= 0) {  // no nonzero codeword: nothing to enumerate
    d = 0;
    code.code_ok = 1;
    return;
  }
  DropIdentityColumns(code);

  // Pass 1: single rows of every block.
  Integer bound = BlockLowerBound(1);
  code.code_ok = 1;
  if constexpr (Q == 2) {
    for (Integer j = 1; j <= m; ++j) BuildPlanesQ2(k, n - block_ranks.rank[j], j);
  } else if constexpr (Q == 3) {
    for (Integer j = 1; j <= m; ++j) BuildPlanesQ3(k, n - block_ranks.rank[j], j);
  } else if constexpr (Q == 4) {
    for (Integer j = 1; j <= m; ++j) BuildPlanesQ4(k, n - block_ranks.rank[j], j);
  }
  SetDepths(1);
  half_depth = 0;
  RunPass<Q>(code, d, 1, 0, 0);
  if (d <= bound) {
    code.code_ok = 1;
    return;
  }

  // Pass 2: about half the depth the bound needs.
  Integer D = DepthFor(d - 1, k);
  const Integer h = D / 2 + 1;
  bound = BlockLowerBound(h);
  code.code_ok = 1;
  SetDepths(h);
  half_depth = h;
  RunPass<Q>(code, d, h, 0, 0, true);
  if (d <= bound) {
    code.code_ok = 1;
    return;
  }

  // Pass 3: the needed depth, one row less whenever a lighter word makes that enough.
  D = DepthFor(d - 1, k);
  for (;;) {
    const Integer thr = BlockLowerBound(D - 1) + 1;
    code.code_ok = 1;
    const Integer x = BlockLowerBound(D);
    if (D <= half_depth) break;
    SetDepths(D);
    LowerBlockDepths(d, x, 1, D);
    RunPass<Q>(code, d, D, thr, x);
    if (code.code_ok) break;
    --D;
  }
  code.code_ok = 1;
}

}  // namespace

void EnumeratePlanesQ2(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x) {
  EnumeratePlanes<2>(code, j, d, D, thr, x);
}
void EnumeratePlanesQ3(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x) {
  EnumeratePlanes<3>(code, j, d, D, thr, x);
}
void EnumeratePlanesQ4(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x) {
  EnumeratePlanes<4>(code, j, d, D, thr, x);
}
void EnumerateBytesOtherQ(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x) {
  EnumeratePlanes<0>(code, j, d, D, thr, x);
}

void MinDistanceQ2(genmat& code, Integer& d, Integer& count) { MinDistanceThreePass<2>(code, d, count); }
void MinDistanceQ3(genmat& code, Integer& d, Integer& count) { MinDistanceThreePass<3>(code, d, count); }
void MinDistanceQ4(genmat& code, Integer& d, Integer& count) { MinDistanceThreePass<4>(code, d, count); }
void MinDistanceOtherQ(genmat& code, Integer& d, Integer& count) {
  MinDistanceThreePass<0>(code, d, count);
}

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
