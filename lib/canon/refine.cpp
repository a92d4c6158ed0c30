#include "canon/refine.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iostream>
#include <memory>

#include "canon/byte_bits.hpp"
#include "canon/canonical_form.hpp"
#include "field/popcount.hpp"

namespace morvane {

HeapArray<partition_rec, 1, max_search_level> level_partition;
value_tally_rec colour_tally;

namespace {

// Work storage of the splits, sized once from the build's constants.
value_tally_rec split_tally;                 // distinct counts of one split
partition_rec split_pieces;                  // pieces of the cell being split
partition_rec split_snapshot;                // the splitting cell (cell 1)
Array<Integer, 1, lib_points> point_count;   // count of every point number of the cell split
Array<Integer, 0, lib_points> count_slot;    // count value -> index in split_tally, 0 = none
Array<Integer, 1, lib_points> slot_rank;     // index in split_tally -> piece number
Array<Integer, 1, lib_points> piece_fill;    // next free position of every piece
Array<Integer, 1, lib_points> queued_entry;  // position -> last queue entry starting there
Array<Integer, 1, lib_points> colour_fill;   // next free position of every initial cell
Array<Byte, 1, lib_points> cell_seen;        // ChooseTargetCell: cells met by some point

// Tuple signatures: sig of the k-th point (0-based) of the cell split, component i (1-based),
// at signature_table[k * t + i - 1], t = size of the splitting cell; t * size <= n * m. Taken
// from the heap for the largest split met so far.
HeapBuffer<std::uint16_t> signature_buffer;
std::uint16_t* signature_table = nullptr;
// Sums of the tuple at hand against the splitting cell's points (0-based).
std::uint16_t tuple_sum[lib_points];
// Nonzero entries of the cell split against the splitting cell: those of its i-th point with
// an entry (an active point, at position active_point[i], 0-based) at neighbour_start[i] ..
// neighbour_start[i + 1] - 1, as the index of the splitting cell's point and the entry. The two
// entry tables are taken from the heap for the largest split met so far (at most t * size
// entries).
Integer neighbour_start[lib_points + 1];
Integer active_point[lib_points];
HeapBuffer<std::uint16_t> neighbour_index_buffer;
HeapBuffer<Byte> neighbour_value_buffer;
std::uint16_t* neighbour_index = nullptr;
Byte* neighbour_value = nullptr;
std::uint16_t idle_row[lib_points];  // the signature shared by the points without entries
Integer fibre_size[lib_points];      // points of the cell split whose one entry is at s
Integer fibre_count[lib_points + 1]; // points s of the splitting cell with a fibre of f points
std::uint16_t fibre_row[lib_points + 1][5];  // signature of a point with a fibre of f points
static_assert(lib_points <= 65536, "indices of a splitting cell's points fit 16 bits");
// Grouping of equal signatures: group of a point, first point and size of a group, the groups
// in ascending order of their signatures, and the piece number of a group.
Array<Integer, 1, lib_points> group_of_point;
Array<Integer, 1, lib_points> group_first;
Array<Integer, 1, lib_points> group_size;
Array<Integer, 1, lib_points> groups_sorted;
Array<Integer, 1, lib_points> group_piece;

// Cell starts of the partition being refined, by position: every cell, and the cells of two
// or more points. They let the refinement pass over runs of single points a word at a time.
constexpr int kPositionWords = lib_points / 64 + 2;
std::uint64_t cell_start_bits[kPositionWords];
std::uint64_t large_cell_bits[kPositionWords];

inline void SetBit(std::uint64_t* bits, Integer pos, bool on) {
  const std::uint64_t mask = std::uint64_t{1} << (pos & 63);
  if (on) bits[pos >> 6] |= mask; else bits[pos >> 6] &= ~mask;
}

// Lowest set position in from..to, or 0.
Integer NextBit(const std::uint64_t* bits, Integer from, Integer to) {
  if (from > to) return 0;
  Integer w = from >> 6;
  std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from & 63));
  const Integer last = to >> 6;
  for (;;) {
    if (word != 0) {
      const Integer pos = (w << 6) + __builtin_ctzll(word);
      return pos <= to ? pos : 0;
    }
    if (++w > last) return 0;
    word = bits[w];
  }
}

#define MORVANE_KERNELS_FILE "canon/bit_count_kernels.inc"
#include "field/popcount_variants.inc"

// The incidence matrix packed by rows (bit p of row r) and by columns (bit r of column p),
// built by the canonical search for its duration, and the points of the current splitting
// cell as a mask: a large splitting cell is then counted a word at a time.
constexpr int kRowWords = lib_nmax / 64 + 1;
constexpr int kColumnWords = lib_rows / 64 + 1;
// Row r at packed_rows + r * row_words_used, column p at packed_columns + p * column_words_used:
// the words in use lie together.
std::uint64_t packed_rows[(lib_rows + 1) * kRowWords];
std::uint64_t packed_columns[(lib_nmax + 1) * kColumnWords];
std::uint64_t splitting_mask[kRowWords > kColumnWords ? kRowWords : kColumnWords];
bool packed_ready = false;        // the packed copies hold incidence_matrix
bool packed_leaves = false;       // and leaves are compared through them: every entry is 0
                                  // or 1, and the rows are sparse enough to pay
// Leaf comparison: the position (0-based) of every column under each labelling, and one
// row of each leaf with its columns in leaf order.
Integer leaf_position_a[lib_nmax + 1], leaf_position_b[lib_nmax + 1];
std::uint64_t leaf_row_a[kRowWords], leaf_row_b[kRowWords];
bool splitting_mask_ready = false;  // splitting_mask holds split_snapshot's points
Integer row_words_used = 0, column_words_used = 0;

// Splitting cells counted through the neighbours of their points, where that is less work
// than counting every point of the other kind (chosen cell by cell from the degrees): the
// position of every column and row in the partition being refined, and the positions of a
// single splitting point's neighbours marked as bits (with the marked positions, to clear them).
bool sparse_refinement = true;
RefinementPaths refinement_paths;
// Below this many points a structure with entries other than 0 and 1 is counted point by
// point: keeping the positions costs more than the neighbours save there.
constexpr Integer kSparsePoints = 128;
bool degrees_ready = false;  // row_degree and column_degree hold the packed matrix's
bool positions_ready = false;
Integer column_position[lib_nmax + 1];
Integer row_position[lib_rows + 1];
std::uint64_t marked_positions[kPositionWords];
Integer marked_position[lib_points];    // the marked positions of a pass
Integer marked_cell_start[lib_points];  // and the start of each one's cell when it was marked
Integer marked_count = 0;
// The first position of the cell of every position, and the marks in the cell starting at a
// position (kept 0 between passes).
Integer cell_of_position[lib_points + 1];
Integer marks_in_cell[lib_points + 1];
// Splitting cells of several points: the ones of every position against the cell (kept 0
// between passes), and the points of every kind in cells of two or more points.
Integer ones_at_position[lib_points + 1];
Integer large_points[2];
// The ones of every row and every column of the packed matrix.
Integer row_degree[lib_rows + 1];
Integer column_degree[lib_nmax + 1];

// The invariant hash is taken modulo 2^32: it is a hash and indexes nothing.
inline Integer HashAdd(Integer a, long long b) {
  return static_cast<Integer>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// x % 1000000 (C++ remainder, so a negative x keeps its sign); the hash stays below two
// million between splits, so the division is seldom needed.
inline Integer HashModulo(Integer x) {
  if (x >= 0 && x < 2000000) return x >= 1000000 ? x - 1000000 : x;
  return x % 1000000;
}

void RefuseColouring(const char* what) {
  RunTimeError(kInputRefused, what, "PartitionFromColouring");
}

// Shift cells from..cell_count of P by delta places (delta > 0: up).
void ShiftCells(partition_rec& P, Integer from, Integer delta) {
  const Integer count = P.cell_count - from + 1;
  if (count <= 0) return;
  if (P.cell_count + delta > lib_points) RunTimeError(kRangeCheckError, "Range check error", "ShiftCells");
  std::memmove(P.cell_start.at_unchecked(from + delta), P.cell_start.at_unchecked(from),
               sizeof(Integer) * count);
  std::memmove(P.cell_size.at_unchecked(from + delta), P.cell_size.at_unchecked(from),
               sizeof(Integer) * count);
  std::memmove(P.cell_kind.at_unchecked(from + delta), P.cell_kind.at_unchecked(from),
               sizeof(Byte) * count);
}

// The entry of point p of a cell of kind `kind` against point s of the other kind.
inline Byte Entry(const genmatl& matrix, Byte kind, Integer p, Integer s) {
  return kind == 0 ? matrix.rows[s][p] : matrix.rows[p][s];
}

// Pieces 1..K of cell c from the piece number of every point (piece_of(pos)) and the sizes.
template <class PieceOf>
void FillPieces(partition_rec& pieces, const partition_rec& P, Integer c, Integer K,
                const Array<Integer, 1, lib_points>& sizes, PieceOf piece_of) {
  const Integer start = P.cell_start[c];
  const Integer size = P.cell_size[c];
  Integer next = start;
  for (Integer i = 1; i <= K; ++i) {
    pieces.cell_start[i] = next;
    pieces.cell_size[i] = sizes[i];
    pieces.cell_kind[i] = P.cell_kind[c];
    piece_fill[i] = next;
    next += sizes[i];
  }
  pieces.cell_count = K;
  for (Integer pos = start; pos < start + size; ++pos) {
    const Integer i = piece_of(pos);
    pieces.cell_points[piece_fill[i]++] = P.cell_points[pos];
  }
}

}  // namespace

void CopyPartition(partition_rec& dst, const partition_rec& src) {
  const Integer points = incidence_matrix.width + incidence_matrix.count;
  const Integer cells = src.cell_count;
  if (cells < 0 || cells > lib_points || points < 0 || points > lib_points)
    RunTimeError(kRangeCheckError, "Range check error", "CopyPartition");
  dst.cell_count = cells;
  std::memcpy(dst.cell_start.at_unchecked(1), src.cell_start.at_unchecked(1), sizeof(Integer) * cells);
  std::memcpy(dst.cell_size.at_unchecked(1), src.cell_size.at_unchecked(1), sizeof(Integer) * cells);
  std::memcpy(dst.cell_kind.at_unchecked(1), src.cell_kind.at_unchecked(1), sizeof(Byte) * cells);
  const Integer* from = src.cell_points.at_unchecked(1);
  Integer* to = dst.cell_points.at_unchecked(1);
  std::memcpy(to, from, sizeof(Integer) * points);
  // One test over all points first: the messages are the rare case. (An integer flag: the
  // compiler vectorises its reduction, not that of a bool.)
  std::uint32_t outside = 0;
  for (Integer pos = 0; pos < points; ++pos)
    outside |= static_cast<std::uint32_t>(to[pos] - 1) >= static_cast<std::uint32_t>(points) ? 1u : 0u;
  if (outside != 0)
    for (Integer pos = 0; pos < points; ++pos)
      if (to[pos] < 1 || to[pos] > points) {
        std::cout << "ERRORl" << std::endl;
        WaitForEnter();
      }
  dst.target_cell = src.target_cell;
  dst.invariant_hash = src.invariant_hash;
  dst.target_first_column = src.target_first_column;
}

void PartitionFromColouring(partition_rec& P, const Array<Integer, 0, lib_points>& colour) {
  const Integer n = incidence_matrix.width;
  const Integer m = incidence_matrix.count;
  const Integer points = n + m;
  if (n < 0 || m < 0 || points > lib_points) RefuseColouring("Structure beyond the point table");
  Integer C = 0;
  for (Integer p = 1; p <= points; ++p) {
    const Integer c = colour[p];
    if (c < 1 || c > points) RefuseColouring("Point colour outside 1..n+m");
    if (c > C) {
      for (Integer i = C + 1; i <= c; ++i) P.cell_size[i] = 0;
      C = c;
    }
    const Byte kind = p <= n ? 0 : 1;
    if (P.cell_size[c] > 0 && P.cell_kind[c] != kind) RefuseColouring("Colour shared by a column and a row");
    P.cell_kind[c] = kind;
    ++P.cell_size[c];
  }
  P.cell_count = C;
  for (Integer i = 1; i <= C; ++i) {
    if (P.cell_size[i] == 0) RefuseColouring("Point colours with a gap");
    if (i > 1 && P.cell_kind[i] < P.cell_kind[i - 1]) RefuseColouring("Row colour below a column colour");
    P.cell_start[i] = i == 1 ? 1 : P.cell_start[i - 1] + P.cell_size[i - 1];
    colour_fill[i] = P.cell_start[i];
  }
  for (Integer p = 1; p <= points; ++p) {
    const Integer c = colour[p];
    P.cell_points[colour_fill[c]++] = p <= n ? p : p - n;
  }
  P.target_cell = 0;
  P.invariant_hash = 0;
  P.target_first_column = -1;
}

void SortColourValues(value_tally_rec& R) {
  const Integer K = R.value_count;
  for (Integer i = 1; i <= K; ++i) R.order[i] = i;
  for (Integer i = 2; i <= K; ++i) {
    const Integer x = R.order[i];
    const Integer v = R.value[x];
    Integer j = i - 1;
    while (j >= 1 && R.value[R.order[j]] > v) {
      R.order[j + 1] = R.order[j];
      --j;
    }
    R.order[j + 1] = x;
  }
  for (Integer i = 1; i <= K; ++i) {
    R.sorted_value[i] = R.value[R.order[i]];
    R.sorted_multiplicity[i] = R.multiplicity[R.order[i]];
  }
}

namespace {

// Pieces 1 and 2 of a cell at start: its zeros points without a one, then its ones points
// with one.
inline void TwoPieces(partition_rec& pieces, Integer start, Integer zeros, Integer ones, Byte kind) {
  pieces.cell_count = 2;
  pieces.cell_start[1] = start;
  pieces.cell_size[1] = zeros;
  pieces.cell_kind[1] = kind;
  pieces.cell_start[2] = start + zeros;
  pieces.cell_size[2] = ones;
  pieces.cell_kind[2] = kind;
}

// The pieces of cell c (positions start..start + size - 1) by the count of every point,
// count_at(pos): distinct counts in order of first appearance, then ascending; adds their
// hash terms, sets the largest piece and piece_count.
template <class CountAt>
void SplitByTally(partition_rec& pieces, const partition_rec& P, Integer c, Integer start, Integer size,
                  Integer& h, Integer& piece_count, Integer& largest, CountAt count_at) {
  value_tally_rec& R = split_tally;
  Integer K = 0;
  for (Integer pos = start; pos < start + size; ++pos) {
    const Integer v = count_at(pos);
    Integer& slot = count_slot[v];
    if (slot == 0) {
      slot = ++K;
      R.value[K] = v;
      R.multiplicity[K] = 1;
    } else {
      ++R.multiplicity[slot];
    }
  }
  R.value_count = K;
  SortColourValues(R);
  for (Integer i = 1; i <= K; ++i)
    h = HashAdd(h, static_cast<long long>(c) + i + R.sorted_value[i] + R.sorted_multiplicity[i]);
  largest = 1;
  for (Integer i = 2; i <= K; ++i)
    if (R.sorted_multiplicity[i] > R.sorted_multiplicity[largest]) largest = i;
  for (Integer i = 1; i <= K; ++i) slot_rank[R.order[i]] = i;
  if (K > 1)
    FillPieces(pieces, P, c, K, R.sorted_multiplicity,
               [&](Integer pos) { return slot_rank[count_slot[count_at(pos)]]; });
  for (Integer i = 1; i <= K; ++i) count_slot[R.value[i]] = 0;
  piece_count = K;
}

}  // namespace

void SplitByCounts(partition_rec& pieces, const partition_rec& P, const partition_rec& T,
                   Integer& h, Integer& piece_count, Integer& largest, const genmatl& matrix,
                   Integer c) {
  const Byte kind = P.cell_kind[c];
  const Byte t_kind = T.cell_kind[1];
  if (kind == t_kind) {
    piece_count = 1;
    return;
  }
  const Integer start = P.cell_start[c];
  const Integer size = P.cell_size[c];
  const Integer t_start = T.cell_start[1];
  const Integer t_size = T.cell_size[1];

  // A splitting cell of one point (the common case): every count is 0 or 1, so the pieces
  // are the points without and with a one, in that order.
  if (t_size == 1) {
    const Integer s = T.cell_points[t_start];
    Integer ones = 0;
    const bool fast = packed_ready && &matrix == &incidence_matrix;
    if (fast) {
      // The bit of every point in the packed line of s (a row against column points, a
      // column against row points).
      const Integer limit = kind == 0 ? incidence_matrix.width : incidence_matrix.count;
      const Integer s_limit = kind == 0 ? incidence_matrix.count : incidence_matrix.width;
      if (start < 1 || size < 1 || start + size - 1 > lib_points || s < 1 || s > s_limit)
        RunTimeError(kRangeCheckError, "Range check error", "SplitByCounts");
      const std::uint64_t* bits = kind == 0 ? packed_rows + static_cast<std::size_t>(s) * row_words_used
                                            : packed_columns + static_cast<std::size_t>(s) * column_words_used;
      const Integer* points = P.cell_points.at_unchecked(start);
      Integer* counts = point_count.at_unchecked(1);  // counts[p - 1] for p = 1..limit
      for (Integer i = 0; i < size; ++i) {
        const Integer p = points[i];
        if (static_cast<std::uint32_t>(p - 1) >= static_cast<std::uint32_t>(limit))
          RunTimeError(kRangeCheckError, "Range check error", "SplitByCounts");
        const Integer count = static_cast<Integer>((bits[(p - 1) >> 6] >> ((p - 1) & 63)) & 1);
        counts[p - 1] = count;
        ones += count;
      }
    } else {
      for (Integer pos = start; pos < start + size; ++pos) {
        const Integer p = P.cell_points[pos];
        const Integer count = Entry(matrix, kind, p, s) == 1 ? 1 : 0;
        point_count[p] = count;
        ones += count;
      }
    }
    const Integer zeros = size - ones;
    const Integer e = t_kind == 1 ? 1 : 3;
    h = HashModulo(HashAdd(h, static_cast<long long>(t_start) + start + t_size + size + e));
    if (zeros > 0 && ones > 0) {
      h = HashAdd(h, static_cast<long long>(c) + 1 + 0 + zeros);
      h = HashAdd(h, static_cast<long long>(c) + 2 + 1 + ones);
    } else {
      h = HashAdd(h, static_cast<long long>(c) + 1 + (ones > 0 ? 1 : 0) + size);
      piece_count = 1;
      return;
    }
    split_tally.sorted_multiplicity[1] = zeros;
    split_tally.sorted_multiplicity[2] = ones;
    largest = zeros >= ones ? 1 : 2;
    if (fast) {
      // The points without a one, then those with one, each in their order.
      TwoPieces(pieces, start, zeros, ones, kind);
      const Integer* points = P.cell_points.at_unchecked(start);
      const Integer* counts = point_count.at_unchecked(1);
      Integer* out = pieces.cell_points.at_unchecked(start);
      Integer zero_fill = 0, one_fill = zeros;
      for (Integer i = 0; i < size; ++i) {
        const Integer p = points[i];
        if (counts[p - 1] != 0) out[one_fill++] = p; else out[zero_fill++] = p;
      }
    } else {
      FillPieces(pieces, P, c, 2, split_tally.sorted_multiplicity,
                 [&](Integer pos) { return point_count[P.cell_points[pos]] + 1; });
    }
    piece_count = 2;
    return;
  }

  // count[p] := ones of point p against the points of T.
  if (splitting_mask_ready && &T == &split_snapshot && &matrix == &incidence_matrix) {
    const Integer words = kind == 0 ? column_words_used : row_words_used;
    const std::uint64_t* packed = kind == 0 ? packed_columns : packed_rows;
    const std::size_t stride = words;
    MORVANE_POPCOUNT_DISPATCH(HardwarePopcount(),
                              CountOnesUnderMask(P.cell_points.at_unchecked(start), size, packed, stride,
                                                 splitting_mask, words, point_count));
  } else if (kind == 0) {
    for (Integer pos = start; pos < start + size; ++pos) point_count[P.cell_points[pos]] = 0;
    for (Integer tpos = t_start; tpos < t_start + t_size; ++tpos) {
      const MatrixRow& row = matrix.rows[T.cell_points[tpos]];
      for (Integer pos = start; pos < start + size; ++pos) {
        const Integer p = P.cell_points[pos];
        if (row[p] == 1) ++point_count[p];
      }
    }
  } else {
    for (Integer pos = start; pos < start + size; ++pos) {
      const Integer p = P.cell_points[pos];
      const MatrixRow& row = matrix.rows[p];
      Integer count = 0;
      for (Integer tpos = t_start; tpos < t_start + t_size; ++tpos)
        if (row[T.cell_points[tpos]] == 1) ++count;
      point_count[p] = count;
    }
  }

  const Integer e = t_kind == 1 ? 1 : 3;
  h = HashModulo(HashAdd(h, static_cast<long long>(t_start) + start + t_size + size + e));
  SplitByTally(pieces, P, c, start, size, h, piece_count, largest,
               [&](Integer pos) { return point_count[P.cell_points[pos]]; });
}

namespace {

// C(n, k) modulo 65000, the modulus of the tuple signatures; exact for n <= 2^24, k <= 5.
Integer BinomialMod(Integer n, Integer k) {
  if (k < 0 || k > n) return 0;
  unsigned __int128 x = 1;
  for (Integer i = 0; i < k; ++i) x = x * static_cast<unsigned>(n - i) / static_cast<unsigned>(i + 1);
  return static_cast<Integer>(x % 65000);
}

// Tuple signatures when every point of the cell split that has an entry against the splitting
// cell has exactly one, equal to 1. Point s of the splitting cell then has as sum the number
// of the tuple's points in its fibre (the points whose entry is at s), so the counts of a
// tuple depend only on how many points it takes from each fibre, and a point's signature
// only on the size of its fibre. They are counted by fibres instead of tuple by tuple:
// table[size][m] is the number (modulo 65000) of tuples of that size containing the point
// with m fibres that give count v. Writes the row of a point with a fibre of size f at
// fibre_row[f] and that of a point without entry at fibre_row[0], entries 0..depth-1 (the
// rest are 0).
void SingleEntrySignatures(const Integer* fibre_count, Integer largest_fibre, Integer idle,
                           Integer depth, Byte kind, std::uint16_t (*fibre_row)[5]) {
  using Table = std::uint32_t[6][6];
  const auto add_points = [depth](Table& table, Integer f, Integer times, Integer v) {
    // times fibres of f points (v > 0), or f points of no fibre (v = 0)
    Integer coefficient[6];
    for (Integer a = 0; a <= depth; ++a) coefficient[a] = BinomialMod(f, a);
    for (Integer r = 0; r < times; ++r) {
      Table next = {};
      for (Integer size = 0; size <= depth; ++size)
        for (Integer m = 0; m <= depth; ++m) {
          const std::uint32_t x = table[size][m];
          if (x == 0) continue;
          for (Integer a = 0; a <= depth - size && a <= f; ++a) {
            const Integer m2 = std::min<Integer>(depth, m + (v > 0 && a == v ? 1 : 0));
            next[size + a][m2] = (next[size + a][m2] + x * static_cast<std::uint32_t>(coefficient[a])) % 65000;
          }
        }
      std::memcpy(table, next, sizeof(Table));
    }
  };
  for (Integer f0 = 0; f0 <= largest_fibre; ++f0) {
    if (f0 > 0 && fibre_count[f0] == 0) continue;
    if (f0 == 0 && idle == 0) continue;
    std::uint32_t row[5] = {};
    for (Integer v = 1; v <= depth; ++v) {
      Table table = {};
      // The point's own fibre (a of its f0 points, itself among them), or the point alone.
      if (f0 > 0) {
        for (Integer a = 1; a <= std::min(f0, depth); ++a)
          table[a][a == v ? 1 : 0] = static_cast<std::uint32_t>(BinomialMod(f0 - 1, a - 1));
      } else {
        table[1][0] = 1;
      }
      for (Integer f = 1; f <= largest_fibre; ++f)
        if (fibre_count[f] > 0) add_points(table, f, fibre_count[f] - (f == f0 ? 1 : 0), v);
      add_points(table, f0 == 0 ? idle - 1 : idle, 1, 0);
      const std::uint32_t w = kind == 0 ? v * v : v;
      for (Integer m = 1; m <= depth; ++m) {
        std::uint32_t tuples = 0;
        for (Integer size = 1; size <= depth; ++size) tuples += table[size][m];
        row[m - 1] = (row[m - 1] + w * (tuples % 65000)) % 65000;
      }
    }
    for (Integer i = 0; i < 5; ++i) fibre_row[f0][i] = static_cast<std::uint16_t>(row[i]);
  }
}

// The signatures when every active point has exactly one entry, equal to 1 (false, nothing
// written, otherwise): they follow from the sizes of the fibres.
bool SignaturesByFibres(Integer size, Integer t, Integer active, Integer depth, Byte kind) {
  if (neighbour_start[active] != active) return false;
  for (Integer i = 0; i < active; ++i)
    if (neighbour_value[i] != 1) return false;
  std::fill_n(fibre_size, t, Integer{0});
  for (Integer i = 0; i < active; ++i) ++fibre_size[neighbour_index[i]];
  Integer largest_fibre = 0;
  std::fill_n(fibre_count, active + 1, Integer{0});
  for (Integer s = 0; s < t; ++s) {
    ++fibre_count[fibre_size[s]];
    largest_fibre = std::max(largest_fibre, fibre_size[s]);
  }
  SingleEntrySignatures(fibre_count, largest_fibre, size - active, depth, kind, fibre_row);
  for (Integer k = 0, i = 0; k < size; ++k) {
    const bool has_entry = i < active && active_point[i] == k;
    const std::uint16_t* row = fibre_row[has_entry ? fibre_size[neighbour_index[i]] : 0];
    if (has_entry) ++i;
    std::copy_n(row, depth, signature_table + static_cast<std::size_t>(k) * t);
  }
  return true;
}

// The signatures tuple by tuple.
void SignaturesBySets(Integer size, Integer t, Integer active, Integer depth, Byte kind) {
  const Integer idle = size - active;
  // A tuple is a set of active points with some idle points added, and the idle ones do not
  // change its counts. So only the active sets are visited, and each adds its terms once for
  // every way of completing it by idle points within the complexity: to each of its points
  // sum over j of C(idle, j) times, to every idle point sum over j of C(idle - 1, j) times.
  // Signatures are sums modulo 65000, so the multiplicities are taken modulo 65000 as well.
  const auto completions = [](Integer others, Integer most) {
    Integer total = 0;
    for (Integer j = 0; j <= most; ++j) total = (total + BinomialMod(others, j)) % 65000;
    return total;
  };
  // term[d][v], idle_term[d][v]: the addition modulo 65000 of a set of d active points with
  // count v to each of its points and to every idle point.
  Integer term[6][6] = {}, idle_term[6][6] = {};
  for (Integer d = 1; d <= depth; ++d) {
    const Integer own = completions(idle, depth - d);
    const Integer other = idle > 0 && d < depth ? completions(idle - 1, depth - d - 1) : 0;
    for (Integer v = 1; v <= depth; ++v) {
      const Integer w = kind == 0 ? v * v : v;
      term[d][v] = static_cast<Integer>(static_cast<long long>(w) * own % 65000);
      idle_term[d][v] = static_cast<Integer>(static_cast<long long>(w) * other % 65000);
    }
  }
  std::fill_n(idle_row, t, std::uint16_t{0});
  const auto add = [](std::uint16_t& x, Integer y) {
    const Integer sum = x + y;  // both below 65000
    x = static_cast<std::uint16_t>(sum >= 65000 ? sum - 65000 : sum);
  };

  // sums[s]: entries of the set's points against point s of T; n_v[d][v]: points of T with
  // sum v (1 <= v <= depth) for the set's first d points. Sums above the complexity are not
  // counted.
  std::uint16_t* sums = tuple_sum;
  std::fill_n(sums, t, std::uint16_t{0});
  Integer tuple[6];  // indices (0-based) of the set's points among the active points
  Integer n_v[6][6] = {};
  const auto leave = [&](Integer i) {
    for (Integer j = neighbour_start[i]; j < neighbour_start[i + 1]; ++j)
      sums[neighbour_index[j]] = static_cast<std::uint16_t>(sums[neighbour_index[j]] - neighbour_value[j]);
  };
  // Depth-first over the increasing sets of 1..depth active points: (0), (0,1), (0,1,2), ...
  Integer d = 1;
  tuple[1] = 0;
  while (d >= 1) {
    if (tuple[d] >= active) {  // this level exhausted: back to the level before
      --d;
      if (d >= 1) leave(tuple[d]++);
      continue;
    }
    const Integer k = tuple[d];
    Integer* n = n_v[d];
    for (Integer v = 1; v <= depth; ++v) n[v] = n_v[d - 1][v];
    for (Integer j = neighbour_start[k]; j < neighbour_start[k + 1]; ++j) {
      std::uint16_t& sum = sums[neighbour_index[j]];
      const Integer before = sum;
      sum = static_cast<std::uint16_t>(sum + neighbour_value[j]);
      if (before >= 1 && before <= depth) --n[before];
      if (sum >= 1 && sum <= depth) ++n[sum];
    }
    for (Integer v = 1; v <= depth; ++v) {
      if (n[v] == 0) continue;
      const Integer y = term[d][v];
      for (Integer i = 1; i <= d; ++i)
        add(signature_table[static_cast<std::size_t>(active_point[tuple[i]]) * t + (n[v] - 1)], y);
      add(idle_row[n[v] - 1], idle_term[d][v]);
    }
    if (d < depth && k + 1 < active) {
      tuple[d + 1] = k + 1;
      ++d;
    } else {
      leave(k);
      ++tuple[d];
    }
  }
  if (idle > 0) {
    for (Integer k = 0, i = 0; k < size; ++k) {
      if (i < active && active_point[i] == k) {
        ++i;
        continue;
      }
      std::copy_n(idle_row, t, signature_table + static_cast<std::size_t>(k) * t);
    }
  }
}

}  // namespace

void SplitByInvariant(partition_rec& pieces, const partition_rec& P, const partition_rec& T,
                      Byte a, Integer& /*h*/, Integer& piece_count, Integer& largest,
                      const genmatl& matrix, Integer c) {
  const Byte kind = P.cell_kind[c];
  const Integer size = P.cell_size[c];
  if (kind == T.cell_kind[1] || size == 1) {
    piece_count = 1;
    return;
  }
  const Integer start = P.cell_start[c];
  const Integer t_start = T.cell_start[1];
  const Integer t = T.cell_size[1];
  const Integer depth = std::min<Integer>({static_cast<Integer>(a), size - 1, t, 5});
  if (depth < 1) {  // no tuple: every signature is empty
    piece_count = 1;
    return;
  }
  if (static_cast<long long>(size) * t > static_cast<long long>(lib_nmax) * lib_rows)
    RunTimeError(kRangeCheckError, "Range check error", "SplitByInvariant");

  // The nonzero entries of the points of cell c against the points of T. A tuple changes the
  // sums of its points' neighbours in T and nothing else; a point with no neighbour there
  // (an idle point) changes nothing.
  const Integer* t_points = T.cell_points.at_unchecked(t_start);
  const std::size_t table_entries = static_cast<std::size_t>(size) * static_cast<std::size_t>(t);
  neighbour_index = neighbour_index_buffer.Ensure(table_entries);
  neighbour_value = neighbour_value_buffer.Ensure(table_entries);
  signature_table = signature_buffer.Ensure(table_entries);
  std::size_t entries = 0;
  Integer active = 0;  // points with a neighbour: active_point[0..active-1], their positions
  for (Integer k = 0; k < size; ++k) {
    const Integer e = P.cell_points[start + k];
    neighbour_start[active] = static_cast<Integer>(entries);
    for (Integer s = 0; s < t; ++s) {
      const Byte x = Entry(matrix, kind, e, t_points[s]);
      if (x == 0) continue;
      neighbour_index[entries] = static_cast<std::uint16_t>(s);
      neighbour_value[entries++] = x;
    }
    if (static_cast<std::size_t>(neighbour_start[active]) != entries) active_point[active++] = k;
  }
  neighbour_start[active] = static_cast<Integer>(entries);
  if (active == 0) {  // every signature is empty
    piece_count = 1;
    return;
  }
  std::fill_n(signature_table, static_cast<std::size_t>(size) * t, std::uint16_t{0});
  if (!SignaturesByFibres(size, t, active, depth, kind)) SignaturesBySets(size, t, active, depth, kind);

  // Group equal signatures; groups_sorted keeps the groups in ascending signature order.
  auto compare = [&](Integer k1, Integer k2) {
    const std::uint16_t* x = signature_table + static_cast<std::size_t>(k1) * t;
    const std::uint16_t* y = signature_table + static_cast<std::size_t>(k2) * t;
    for (Integer i = 0; i < t; ++i)
      if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
  };
  Integer G = 0;
  for (Integer k = 0; k < size; ++k) {
    Integer lo = 1, hi = G;  // binary search among groups_sorted[1..G]
    Integer found = 0;
    while (lo <= hi) {
      const Integer mid = (lo + hi) / 2;
      const Integer r = compare(k, group_first[groups_sorted[mid]]);
      if (r == 0) {
        found = groups_sorted[mid];
        break;
      }
      if (r < 0) hi = mid - 1; else lo = mid + 1;
    }
    if (found == 0) {
      found = ++G;
      group_first[G] = k;
      group_size[G] = 0;
      std::memmove(groups_sorted.at_unchecked(lo + 1), groups_sorted.at_unchecked(lo),
                   sizeof(Integer) * (G - lo));
      groups_sorted[lo] = G;
    }
    ++group_size[found];
    group_of_point[k + 1] = found;
  }
  piece_count = G;
  if (G == 1) return;
  for (Integer i = 1; i <= G; ++i) {
    group_piece[groups_sorted[i]] = i;
    split_tally.sorted_multiplicity[i] = group_size[groups_sorted[i]];
  }
  largest = 1;
  for (Integer i = 2; i <= G; ++i)
    if (split_tally.sorted_multiplicity[i] > split_tally.sorted_multiplicity[largest]) largest = i;
  FillPieces(pieces, P, c, G, split_tally.sorted_multiplicity,
             [&](Integer pos) { return group_piece[group_of_point[pos - start + 1]]; });
}

void SplicePieces(partition_rec& P, const partition_rec& pieces, Integer c) {
  const Integer K = pieces.cell_count;
  if (K <= 1) return;
  const Integer start = P.cell_start[c];
  const Integer size = P.cell_size[c];
  ShiftCells(P, c + 1, K - 1);
  for (Integer i = 1; i <= K; ++i) {
    P.cell_start[c + i - 1] = pieces.cell_start[i];
    P.cell_size[c + i - 1] = pieces.cell_size[i];
    P.cell_kind[c + i - 1] = pieces.cell_kind[i];
  }
  std::memcpy(P.cell_points.at_unchecked(start), pieces.cell_points.at_unchecked(start),
              sizeof(Integer) * size);
  P.cell_count += K - 1;
}

namespace {

// Queue entry e := piece i (its start, size, kind and points); the entry is noted as the one
// starting at that position.
inline void QueuePiece(partition_rec& Q, const partition_rec& pieces, Integer i, Integer e) {
  const Integer s = pieces.cell_start[i];
  Q.cell_start[e] = s;
  Q.cell_size[e] = pieces.cell_size[i];
  Q.cell_kind[e] = pieces.cell_kind[i];
  std::memcpy(Q.cell_points.at_unchecked(s), pieces.cell_points.at_unchecked(s),
              sizeof(Integer) * pieces.cell_size[i]);
  queued_entry[s] = e;
}

}  // namespace

namespace {

// Positions of the columns and rows of P; false (and no positions) unless the columns at
// positions 1..n and the rows after them are each a permutation.
bool NotePositions(const partition_rec& P) {
  const Integer n = incidence_matrix.width;
  const Integer m = incidence_matrix.count;
  std::fill_n(column_position, n + 1, Integer{0});
  std::fill_n(row_position, m + 1, Integer{0});
  const Integer* points = P.cell_points.at_unchecked(1);
  for (Integer pos = 1; pos <= n; ++pos) {
    const Integer p = points[pos - 1];
    if (p < 1 || p > n || column_position[p] != 0) return false;
    column_position[p] = pos;
  }
  for (Integer pos = n + 1; pos <= n + m; ++pos) {
    const Integer r = points[pos - 1];
    if (r < 1 || r > m || row_position[r] != 0) return false;
    row_position[r] = pos;
  }
  if (P.cell_count < 0 || P.cell_count > lib_points) return false;
  const Integer* starts = P.cell_start.at_unchecked(1);
  const Integer* sizes = P.cell_size.at_unchecked(1);
  const Byte* kinds = P.cell_kind.at_unchecked(1);
  for (Integer i = 0; i < P.cell_count; ++i) {
    const Integer start = starts[i];
    const Integer size = sizes[i];
    if (start < 1 || size < 1 || start + size - 1 > n + m || kinds[i] > 1) return false;
    std::fill_n(cell_of_position + start, size, start);
  }
  return true;
}

// The packed neighbours of point s of kind s_kind (a row's columns, a column's rows): its bit
// words and the partition position of each bit.
struct Neighbours {
  const std::uint64_t* bits;
  Integer words;
  const Integer* position;
};

// A packed matrix as the refinement reads it: packed by rows (bit p - 1 of row r for column p)
// and by columns, with the ones of every row and column.
struct PackedView {
  const std::uint64_t* rows;
  const std::uint64_t* columns;
  Integer row_words, column_words;
  const Integer* row_degree;
  const Integer* column_degree;
  Integer width, count;
};

inline Neighbours NeighboursIn(const PackedView& v, Integer s, Byte s_kind) {
  if (s_kind == 1) return {v.rows + static_cast<std::size_t>(s) * v.row_words, v.row_words, column_position};
  return {v.columns + static_cast<std::size_t>(s) * v.column_words, v.column_words, row_position};
}

// The packed incidence matrix.
inline PackedView MatrixView() {
  return {packed_rows, packed_columns, row_words_used, column_words_used,
          row_degree,  column_degree,  incidence_matrix.width, incidence_matrix.count};
}

inline Neighbours NeighboursOf(Integer s, Byte s_kind) { return NeighboursIn(MatrixView(), s, s_kind); }

// Records position x as marked and counts it in its cell.
inline void RecordMark(Integer x) {
  const Integer cell_start = cell_of_position[x];
  marked_position[marked_count] = x;
  marked_cell_start[marked_count++] = cell_start;
  ++marks_in_cell[cell_start];
}

// Counts the ones of the positions against the points of T (kind t_kind), marking each
// position with a one and counting the marked positions per cell.
void CountNeighbours(const Integer* t_points, Integer t_size, Byte t_kind) {
  marked_count = 0;
  for (Integer k = 0; k < t_size; ++k) {
    const Neighbours nb = NeighboursOf(t_points[k], t_kind);
    for (Integer w = 0; w < nb.words; ++w)
      for (std::uint64_t word = nb.bits[w]; word != 0; word &= word - 1) {
        const Integer x = nb.position[(w << 6) + std::countr_zero(word) + 1];
        if (ones_at_position[x]++ == 0) RecordMark(x);
      }
  }
}

void ClearCounts() {
  for (Integer i = 0; i < marked_count; ++i) {
    ones_at_position[marked_position[i]] = 0;
    marks_in_cell[marked_cell_start[i]] = 0;
  }
  marked_count = 0;
}

// Marks the positions of the neighbours of point s of kind s_kind (a row's columns, a
// column's rows).
void MarkNeighbours(Integer s, Byte s_kind) {
  const Neighbours nb = NeighboursOf(s, s_kind);
  marked_count = 0;
  for (Integer w = 0; w < nb.words; ++w)
    for (std::uint64_t word = nb.bits[w]; word != 0; word &= word - 1) {
      const Integer x = nb.position[(w << 6) + std::countr_zero(word) + 1];
      marked_positions[x >> 6] |= std::uint64_t{1} << (x & 63);
      RecordMark(x);
    }
}

// Clears the marks and their counts (at the cell starts they were counted at).
void ClearMarks() {
  for (Integer i = 0; i < marked_count; ++i) {
    marked_positions[marked_position[i] >> 6] = 0;
    marks_in_cell[marked_cell_start[i]] = 0;
  }
  marked_count = 0;
}

inline bool Marked(Integer pos) { return ((marked_positions[pos >> 6] >> (pos & 63)) & 1) != 0; }

// SplitByCounts of cell c against the single point at t_start whose neighbours are marked:
// the same pieces, hash terms and largest piece, the ones of a cell counted on its positions.
void SplitAgainstMarked(partition_rec& pieces, const partition_rec& P, Integer t_start, Byte t_kind,
                        Integer& h, Integer& piece_count, Integer& largest, Integer c) {
  const Byte kind = P.cell_kind.at_unchecked(1)[c - 1];
  if (kind == t_kind) {
    piece_count = 1;
    return;
  }
  const Integer start = P.cell_start.at_unchecked(1)[c - 1];
  const Integer size = P.cell_size.at_unchecked(1)[c - 1];
  const Integer ones = marks_in_cell[start];
  const Integer zeros = size - ones;
  const Integer e = t_kind == 1 ? 1 : 3;
  h = HashModulo(HashAdd(h, static_cast<long long>(t_start) + start + 1 + size + e));
  if (zeros == 0 || ones == 0) {
    h = HashAdd(h, static_cast<long long>(c) + 1 + (ones > 0 ? 1 : 0) + size);
    piece_count = 1;
    return;
  }
  h = HashAdd(h, static_cast<long long>(c) + 1 + 0 + zeros);
  h = HashAdd(h, static_cast<long long>(c) + 2 + 1 + ones);
  split_tally.sorted_multiplicity[1] = zeros;
  split_tally.sorted_multiplicity[2] = ones;
  largest = zeros >= ones ? 1 : 2;
  TwoPieces(pieces, start, zeros, ones, kind);
  const Integer* points = P.cell_points.at_unchecked(start);
  Integer* out = pieces.cell_points.at_unchecked(start);
  Integer zero_fill = 0, one_fill = zeros;
  for (Integer i = 0; i < size; ++i) {
    if (Marked(start + i)) out[one_fill++] = points[i]; else out[zero_fill++] = points[i];
  }
  piece_count = 2;
}

// SplitByCounts of cell c against the cell T of t_size points at t_start whose ones are
// counted by position: the same pieces, hash terms and largest piece.
void SplitAgainstCounts(partition_rec& pieces, const partition_rec& P, Integer t_start, Integer t_size,
                        Byte t_kind, Integer& h, Integer& piece_count, Integer& largest, Integer c) {
  const Byte kind = P.cell_kind.at_unchecked(1)[c - 1];
  if (kind == t_kind) {
    piece_count = 1;
    return;
  }
  const Integer start = P.cell_start.at_unchecked(1)[c - 1];
  const Integer size = P.cell_size.at_unchecked(1)[c - 1];
  const Integer e = t_kind == 1 ? 1 : 3;
  h = HashModulo(HashAdd(h, static_cast<long long>(t_start) + start + t_size + size + e));
  if (marks_in_cell[start] == 0) {  // every count 0
    h = HashAdd(h, static_cast<long long>(c) + 1 + 0 + size);
    piece_count = 1;
    return;
  }
  SplitByTally(pieces, P, c, start, size, h, piece_count, largest,
               [](Integer pos) { return ones_at_position[pos]; });
}

// Passes over the cells from c on that hold no marked position (no one against the
// splitting cell, which starts at t_start and has t_size points of kind t_kind), adding the
// hash terms the split routines add for them: h := (h + a) mod 1000000 + b with
// a = t_start + start + t_size + size + e and b = c + 1 + size. With h >= 0 and every term
// positive no step wraps, so reducing h + a_1 + b_1 + ... + a_k once and adding b_k gives the
// same value. c returns the first cell with a mark or of T's kind, or cell_count + 1 when the
// pass has no cell left; cells are passed over as the refinement does (large cells of the
// other kind up to position last).
void SkipUnmarkedCells(const partition_rec& P, Integer& c, Integer& h, Integer t_start, Integer t_size,
                       Byte t_kind, Integer last) {
  if (h < 0 || h >= (1 << 30)) return;
  IndexView<const Integer, 1> starts = P.cell_start.unchecked();
  IndexView<const Integer, 1> sizes = P.cell_size.unchecked();
  IndexView<const Byte, 1> kinds = P.cell_kind.unchecked();
  const long long a_base = static_cast<long long>(t_start) + t_size + (t_kind == 1 ? 1 : 3);
  if (c > P.cell_count || kinds[c] == t_kind) return;
  Integer start = starts[c];
  if (marks_in_cell[start] != 0) return;
  // The next cell's start comes from the bits, so finding it waits on no load.
  long long sum = h, last_b = -1;
  for (;;) {
    const Integer size = sizes[c];
    last_b = static_cast<long long>(c) + 1 + size;
    sum += a_base + start + size + last_b;
    const Integer next = NextBit(large_cell_bits, start + 1, last);
    if (next == 0) {
      c = P.cell_count + 1;
      break;
    }
    c += next - (start + size - 1);
    start = next;
    if (marks_in_cell[start] != 0) break;
  }
  if (last_b >= 0) h = static_cast<Integer>((sum - last_b) % 1000000 + last_b);
}

// The refinement that hashes cell positions keeps the cells by their first position while it
// runs: a split then changes only the positions of the cell it splits, and a splitting cell
// costs the ones of its points and the cells they meet, not a pass over every cell. The points
// met move to the end of their cell as they are met, so that cutting them off costs only their
// number (a splitting cell that meets most points counts in place instead); the points of a
// cell then stand in no particular order, which nothing reads: the search takes from a cell
// only which points it holds.
//
// A partition that a known automorphism of the structure keeps (the root partition under the
// scaling of every coordinate) refines to one that it keeps too, so the refinement can run on
// its orbits: each orbit stands as one point, the cells and counts are those of the points, and
// hash terms and queue choices are taken in points (kOrbits). Then a position is one orbit, a
// cell at position x of the orbits holds size_at[x] orbits of orbit_size_at[x] points each, and
// starts at position full_start_at[x] of the points.
bool position_hash = false;
Integer size_at[lib_points + 1];     // size of the cell starting at a position
Byte kind_at[lib_points + 1];        // and its kind
Integer full_start_at[lib_points + 1];   // orbits: a cell's first position among the points
Integer orbit_size_at[lib_points + 1];   // orbits: the size of the orbit at every position
Integer met_cells[lib_points];       // the cells a pass met (their starts)
Integer met_cell_count = 0;
std::uint64_t met_cell_bits[kPositionWords];  // for ordering them (kept 0)
Integer split_order[lib_points];     // the points of a cell split by counts, in their new order
Integer point_ones[lib_points + 1];  // ones of every point against the splitting cell (kept 0)
Byte entry_in_partition[lib_points + 1];  // queue entries whose points are those of P's cell

template <bool kOrbits>
inline Integer FullStart(Integer x) {
  return kOrbits ? full_start_at[x] : x;
}
template <bool kOrbits>
inline Integer OrbitSize(Integer x) {
  return kOrbits ? orbit_size_at[x] : 1;
}

// Marks position x of P against the splitting cell: its point moves to the front of the marked
// points at the end of its cell. Points of single cells are passed over.
template <bool kOrbits>
inline void MarkToCellEnd(partition_rec& P, Integer x, Integer* position) {
  const Integer start = cell_of_position[x];
  const Integer size = size_at[start];
  if (size * OrbitSize<kOrbits>(start) < 2) return;
  const Integer k = marks_in_cell[start]++;
  if (k == 0) met_cells[met_cell_count++] = start;
  const Integer to = start + size - 1 - k;
  IndexView<Integer, 1> points = P.cell_points.unchecked();
  const Integer a = points[x], b = points[to];
  points[x] = b;
  points[to] = a;
  position[b] = x;
  position[a] = to;
}

// Adds `ones` ones to the point at position x of P; a point met for the first time moves to the
// end of its cell as MarkToCellEnd moves it.
template <bool kOrbits>
inline void AddOnesAt(partition_rec& P, Integer x, Integer ones, Integer* position) {
  const Integer p = P.cell_points.at_unchecked(1)[x - 1];
  if (point_ones[p] == 0) {
    marked_position[marked_count++] = p;
    MarkToCellEnd<kOrbits>(P, x, position);
  }
  point_ones[p] += ones;
}
// Adds `ones` ones at position x of P, its point staying in place: for splitting cells that
// meet most points, where moving every point met would cost more than passing over the cells met.
inline void AddOnesInPlace(Integer x, Integer ones) {
  if (ones_at_position[x] == 0) {
    marked_position[marked_count++] = x;
    const Integer start = cell_of_position[x];
    if (marks_in_cell[start]++ == 0) met_cells[met_cell_count++] = start;
  }
  ones_at_position[x] += ones;
}

// How a pass counts the ones against its splitting cell: against a single point, moving the
// points met to the end of their cells (MarkToCellEnd); against several, moving them and
// counting by point (AddOnesAt), or in place by position (AddOnesInPlace).
enum class CountWay { to_end, by_point, in_place };

// Clears the ones of the points or positions met (marked_position holds them) and the marks of
// their cells.
void ClearMet(CountWay way) {
  if (way == CountWay::in_place)
    for (Integer i = 0; i < marked_count; ++i) ones_at_position[marked_position[i]] = 0;
  else
    for (Integer i = 0; i < marked_count; ++i) point_ones[marked_position[i]] = 0;
  for (Integer i = 0; i < met_cell_count; ++i) marks_in_cell[met_cells[i]] = 0;
  marked_count = 0;
  met_cell_count = 0;
}

// Queue entry e := the cell of P at start, whose points are read from P when it is processed.
// (The callers keep e within 1..lib_points and start is a position.)
inline void QueueCell(partition_rec& Q, Integer start, Integer e) {
  *Q.cell_start.at_unchecked(e) = start;
  *Q.cell_size.at_unchecked(e) = size_at[start];
  *Q.cell_kind.at_unchecked(e) = kind_at[start];
  *queued_entry.at_unchecked(start) = e;
  entry_in_partition[e] = 1;
}

// The cell of P at `start` becomes the pieces of the given sizes (multiplicity[1..K], their
// points already in place): cells by position, the cell of every position and the large
// points; the queue entry of the cell, if not yet processed, becomes the largest piece and the
// others are appended, as RefinePartition does.
template <bool kOrbits>
void SetPieces(partition_rec& Q, Integer start, Integer size, Byte kind, IndexView<const Integer, 1> multiplicity,
               Integer K, Integer qi) {
  // Entries are 0 or queue places within 1..lib_points; the four tests are taken together,
  // without a branch on each.
  const Integer entry = queued_entry.at_unchecked(1)[start - 1];
  const Integer read = std::max(entry, Integer{1});
  const bool queued = static_cast<bool>(static_cast<int>(entry >= qi) & static_cast<int>(entry <= Q.cell_count) &
                                        static_cast<int>(*Q.cell_start.at_unchecked(read) == start) &
                                        static_cast<int>(*Q.cell_size.at_unchecked(read) == size));
  // The orbits of a cell are all of one size, so the largest piece is the same in points.
  const Integer s = OrbitSize<kOrbits>(start);
  Integer largest = 1;
  for (Integer i = 2; i <= K; ++i)
    if (multiplicity[i] > multiplicity[largest]) largest = i;
  large_points[kind] -= size * s;
  for (Integer i = 1, piece = start; i <= K; ++i) {
    const Integer piece_size = multiplicity[i];
    size_at[piece] = piece_size;
    kind_at[piece] = kind;
    if (i > 1) {
      std::fill_n(cell_of_position + piece, piece_size, piece);
      if (kOrbits) full_start_at[piece] = full_start_at[start] + s * (piece - start);
    }
    large_points[kind] += piece_size * s >= 2 ? piece_size * s : 0;
    if (i == largest) {
      if (queued) QueueCell(Q, piece, entry);
    } else {
      if (Q.cell_count >= lib_points) RunTimeError(kRangeCheckError, "Range check error", "RefinePartition: queue");
      QueueCell(Q, piece, ++Q.cell_count);
    }
    piece += piece_size;
  }
}

// The K distinct counts of R (value, multiplicity) in ascending order into sorted_value and
// sorted_multiplicity, their number into value_count (order is not set).
inline void SortCounts(value_tally_rec& R, Integer K) {
  R.value_count = K;
  const Integer* value = R.value.at_unchecked(1);
  const Integer* multiplicity = R.multiplicity.at_unchecked(1);
  Integer* sorted_value = R.sorted_value.at_unchecked(1);
  Integer* sorted_multiplicity = R.sorted_multiplicity.at_unchecked(1);
  for (Integer i = 0; i < K; ++i) {
    Integer j = i;
    for (; j > 0 && sorted_value[j - 1] > value[i]; --j) {
      sorted_value[j] = sorted_value[j - 1];
      sorted_multiplicity[j] = sorted_multiplicity[j - 1];
    }
    sorted_value[j] = value[i];
    sorted_multiplicity[j] = multiplicity[i];
  }
}

// The split of the cell of P at `start` by counts: its first `zeros` points have count 0 and
// form the first piece; the count of each later point is count_of(i, point) for the i-th of
// them, times `scale` in points. Pieces in ascending order of their counts, hashed by
// position; returns their number.
template <bool kOrbits, class CountOf>
Integer SplitByTallyAt(partition_rec& P, partition_rec& Q, Integer start, Integer size, Byte kind, Integer zeros,
                       Integer qi, Integer scale, Integer& h, CountOf count_of) {
  const Integer first = start + zeros;
  const Integer counted = size - zeros;
  Integer* points = P.cell_points.at_unchecked(first);
  value_tally_rec& R = split_tally;
  IndexView<Integer, 1> value = R.sorted_value.unchecked();
  IndexView<Integer, 1> multiplicity = R.sorted_multiplicity.unchecked();
  Integer* slot_of = count_slot.at_unchecked(0);
  Integer K = 0;
  if (zeros > 0) {
    K = 1;
    slot_of[0] = 1;
    R.value.at_unchecked(1)[0] = 0;
    R.multiplicity.at_unchecked(1)[0] = zeros;
  }
  for (Integer i = 0; i < counted; ++i) {
    const Integer v = count_of(i, points[i]);
    Integer& slot = slot_of[v];
    if (slot == 0) {
      slot = ++K;
      R.value.at_unchecked(1)[K - 1] = v;
      R.multiplicity.at_unchecked(1)[K - 1] = 1;
    } else {
      ++R.multiplicity.at_unchecked(1)[slot - 1];
    }
  }
  SortCounts(R, K);
  const Integer full_start = FullStart<kOrbits>(start);
  const Integer s = OrbitSize<kOrbits>(start);
  for (Integer i = 1; i <= K; ++i) {
    slot_of[value[i]] = i;  // a count's piece
    if (kOrbits)
      h = HashAdd(h, static_cast<long long>(full_start) + i + static_cast<long long>(value[i]) * scale +
                         static_cast<long long>(multiplicity[i]) * s);
    else
      h = HashAdd(h, static_cast<long long>(start) + i + value[i] + multiplicity[i]);
  }
  if (K > 1) {
    // The counted points by piece, each piece's places counted from first.
    Integer* fill = piece_fill.at_unchecked(1);  // fill[i - 1] for piece i
    for (Integer i = zeros > 0 ? 2 : 1, next = 0; i <= K; ++i) {
      fill[i - 1] = next;
      next += multiplicity[i];
    }
    for (Integer i = 0; i < counted; ++i) split_order[fill[slot_of[count_of(i, points[i])] - 1]++] = points[i];
    std::memcpy(points, split_order, sizeof(Integer) * counted);
    Integer* position = kind == 0 ? column_position : row_position;
    for (Integer i = 0; i < counted; ++i) position[points[i]] = first + i;
  }
  for (Integer i = 1; i <= K; ++i) slot_of[value[i]] = 0;
  if (K > 1) SetPieces<kOrbits>(Q, start, size, kind, multiplicity, K, qi);
  return K;
}

// Splits the cell of P at `start` (two or more points) by the ones of its points against the
// splitting cell: the pieces in ascending order of their counts, as SplitByTally makes them.
// Counted to the end, the points met stand at the end of the cell (every count 0 or 1, or in
// point_ones by point); counted in place, ones_at_position holds the counts (0 where none).
// Hashes the cell (its start and size against the splitting cell's terms t_terms) and its
// pieces (count times `scale`, and size) by position, and returns the number of pieces.
template <bool kOrbits>
Integer SplitCellByPositions(partition_rec& P, partition_rec& Q, Integer start, Integer qi, long long t_terms,
                             CountWay way, Integer scale, Integer& h) {
  const Integer size = size_at[start];
  const Byte kind = kind_at[start];
  const long long full_start = FullStart<kOrbits>(start);
  const Integer s = OrbitSize<kOrbits>(start);
  h = HashModulo(HashAdd(h, t_terms + full_start + static_cast<long long>(size) * s));
  // Pieces 1..K: their counts and sizes in ascending order of the counts.
  IndexView<Integer, 1> value = split_tally.sorted_value.unchecked();
  IndexView<Integer, 1> multiplicity = split_tally.sorted_multiplicity.unchecked();
  if (way == CountWay::to_end) {
    const Integer marked = marks_in_cell[start];
    const long long one = kOrbits ? scale : 1;
    if (marked == size) {
      h = HashAdd(h, full_start + 1 + one + static_cast<long long>(size) * s);
      return 1;
    }
    value[1] = 0;
    multiplicity[1] = size - marked;
    value[2] = 1;
    multiplicity[2] = marked;
    h = HashAdd(h, full_start + 1 + 0 + static_cast<long long>(multiplicity[1]) * s);
    h = HashAdd(h, full_start + 2 + one + static_cast<long long>(marked) * s);
    SetPieces<kOrbits>(Q, start, size, kind, multiplicity, 2, qi);
    return 2;
  }
  // Counted in place every point has its count; counted by point the points met stand at the
  // end of the cell, and the others, with count 0, form the first piece.
  if (way == CountWay::in_place) {
    const Integer* ones = ones_at_position + start;
    return SplitByTallyAt<kOrbits>(P, Q, start, size, kind, 0, qi, scale, h,
                                   [ones](Integer i, Integer) { return ones[i]; });
  }
  return SplitByTallyAt<kOrbits>(P, Q, start, size, kind, size - marks_in_cell[start], qi, scale, h,
                                 [](Integer, Integer point) { return point_ones[point]; });
}

// met_cells in ascending order: through a bit per position when the positions span few words
// against the cells met (no branch on the order of the values), else by sorting.
void SortMetCells(Integer points) {
  const Integer words = points / 64 + 1;
  if (met_cell_count <= 1) return;
  if (words <= 2 * met_cell_count) {
    for (Integer i = 0; i < met_cell_count; ++i)
      met_cell_bits[met_cells[i] >> 6] |= std::uint64_t{1} << (met_cells[i] & 63);
    Integer k = 0;
    for (Integer w = 0; w < words; ++w) {
      for (std::uint64_t word = met_cell_bits[w]; word != 0; word &= word - 1)
        met_cells[k++] = (w << 6) + std::countr_zero(word);
      met_cell_bits[w] = 0;
    }
  } else {
    std::sort(met_cells, met_cells + met_cell_count);
  }
}

// The passes of the position refinement over P (cells by position in size_at, kind_at and
// cell_of_position, points by position in column_position and row_position, large points in
// large_points) with the queue Q, reading the matrix through v; `cells` is P's number of cells.
// Stops when the queue is done or the cells number full_points. Returns the number of cells.
template <bool kOrbits>
Integer RefineCellsByPositions(partition_rec& P, partition_rec& Q, Integer& h, const PackedView& v, Integer cells,
                               Integer full_points) {
  const Integer n = v.width;
  const Integer points = n + v.count;
  const bool hardware = HardwarePopcount();
  Integer qi = 1;
  marked_count = 0;
  met_cell_count = 0;
  // Queue entries lie within 1..Q.cell_count <= lib_points (SetPieces refuses more).
  IndexView<const Integer, 1> q_starts = Q.cell_start.unchecked();
  IndexView<const Integer, 1> q_sizes = Q.cell_size.unchecked();
  IndexView<const Byte, 1> q_kinds = Q.cell_kind.unchecked();
  while (cells != full_points && qi <= Q.cell_count) {
    const Integer t_start = q_starts[qi];
    const Integer t_size = q_sizes[qi];
    const Byte t_kind = q_kinds[qi];
    const Integer* t_points = (entry_in_partition[qi] != 0 ? P.cell_points : Q.cell_points).at_unchecked(t_start);
    ++qi;
    const Byte kind = 1 - t_kind;
    if (large_points[kind] == 0) continue;
    // The ones against the splitting cell: through the neighbours of its points, or point by
    // point under a mask of its points where that is less work.
    const Integer* degree = t_kind == 1 ? v.row_degree : v.column_degree;
    const Integer words = t_kind == 1 ? v.column_words : v.row_words;
    long long neighbours = degree[t_points[0]];
    for (Integer k = 1; k < t_size; ++k) neighbours += degree[t_points[k]];
    const bool through_neighbours =
        sparse_refinement && neighbours < static_cast<long long>(large_points[kind]) * words + 2;
    // Moving the points met pays where they are few against the points that could split.
    const CountWay way = !through_neighbours                       ? CountWay::in_place
                         : t_size == 1                             ? CountWay::to_end
                         : 2 * neighbours < large_points[kind] ? CountWay::by_point
                                                                   : CountWay::in_place;
    if (way == CountWay::to_end) {
      ++refinement_paths.through_neighbours;
      const Neighbours nb = NeighboursIn(v, t_points[0], t_kind);
      Integer* position = kind == 0 ? column_position : row_position;
      for (Integer w = 0; w < nb.words; ++w)
        for (std::uint64_t word = nb.bits[w]; word != 0; word &= word - 1)
          MarkToCellEnd<kOrbits>(P, nb.position[(w << 6) + std::countr_zero(word) + 1], position);
    } else if (through_neighbours) {
      ++refinement_paths.through_neighbours;
      Integer* position = kind == 0 ? column_position : row_position;
      for (Integer k = 0; k < t_size; ++k) {
        const Neighbours nb = NeighboursIn(v, t_points[k], t_kind);
        for (Integer w = 0; w < nb.words; ++w)
          for (std::uint64_t word = nb.bits[w]; word != 0; word &= word - 1) {
            const Integer x = nb.position[(w << 6) + std::countr_zero(word) + 1];
            if (way == CountWay::by_point) {
              AddOnesAt<kOrbits>(P, x, 1, position);
            } else {
              const Integer start = cell_of_position[x];
              if (size_at[start] * OrbitSize<kOrbits>(start) >= 2) AddOnesInPlace(x, 1);
            }
          }
      }
    } else {
      ++refinement_paths.point_by_point;
      std::fill_n(splitting_mask, words, std::uint64_t{0});
      for (Integer k = 0; k < t_size; ++k) {
        const Integer x = t_points[k] - 1;
        splitting_mask[x >> 6] |= std::uint64_t{1} << (x & 63);
      }
      const std::uint64_t* packed = kind == 0 ? v.columns : v.rows;
      const Integer first = kind == 0 ? 1 : n + 1, last = kind == 0 ? n : points;
      for (Integer start = first; start <= last; start += size_at[start]) {
        const Integer size = size_at[start];
        if (size * OrbitSize<kOrbits>(start) < 2) continue;
        const Integer* cell = P.cell_points.at_unchecked(start);
        MORVANE_POPCOUNT_DISPATCH(hardware, CountOnesUnderMask(cell, size, packed, words, splitting_mask, words,
                                                               point_count));
        IndexView<const Integer, 1> ones = point_count.unchecked();  // by point number
        for (Integer i = 0; i < size; ++i)
          if (ones[cell[i]] != 0) AddOnesInPlace(start + i, ones[cell[i]]);
      }
    }
    // The cells met, in position order; a cell of one point cannot split.
    SortMetCells(points);
    // Over orbits a point of a cell of fixed points meets every point of an orbit of the
    // splitting cell or none: its count is its ones against the orbits times their size.
    const Integer t_orbit = OrbitSize<kOrbits>(t_start);
    const long long t_terms = static_cast<long long>(FullStart<kOrbits>(t_start)) +
                              static_cast<long long>(t_size) * t_orbit + (t_kind == 1 ? 1 : 3);
    for (Integer i = 0; i < met_cell_count; ++i) {
      const Integer start = met_cells[i];
      const Integer s = OrbitSize<kOrbits>(start);
      if (size_at[start] * s < 2) continue;
      const Integer scale = kOrbits && t_orbit > s ? t_orbit / s : 1;
      cells += SplitCellByPositions<kOrbits>(P, Q, start, qi, t_terms, way, scale, h) - 1;
    }
    ClearMet(way);
  }
  return cells;
}

// RefinePartition for 0/1 structures under the position hash (complexity 1, the packed matrix
// at hand): the same cells in the same order, with a hash of positions over the cells that a
// splitting cell meets. False, with P and Q untouched, when P is not a partition of the
// points or Q holds a cell outside them.
bool RefineByPositions(partition_rec& P, partition_rec& Q, Integer& h) {
  const Integer n = incidence_matrix.width;
  const Integer points = n + incidence_matrix.count;
  if (P.cell_count < 1 || P.cell_count > points || Q.cell_count < 0 || Q.cell_count > lib_points) return false;
  for (Integer i = 1; i <= Q.cell_count; ++i) {
    const Integer start = Q.cell_start[i], size = Q.cell_size[i];
    if (start < 1 || size < 1 || start + size - 1 > points || Q.cell_kind[i] > 1) return false;
    const Integer limit = Q.cell_kind[i] == 1 ? incidence_matrix.count : n;
    for (Integer pos = start; pos < start + size; ++pos)
      if (Q.cell_points[pos] < 1 || Q.cell_points[pos] > limit) return false;
  }
  if (!NotePositions(P)) return false;
  std::fill_n(entry_in_partition + 1, Q.cell_count, Byte{0});
  large_points[0] = large_points[1] = 0;
  // NotePositions found P's cells within 1..points, each of kind 0 or 1.
  IndexView<Integer, 1> starts = P.cell_start.unchecked();
  IndexView<Integer, 1> sizes = P.cell_size.unchecked();
  IndexView<Byte, 1> kinds = P.cell_kind.unchecked();
  for (Integer i = 1; i <= P.cell_count; ++i) {
    const Integer start = starts[i];
    size_at[start] = sizes[i];
    kind_at[start] = kinds[i];
    if (sizes[i] >= 2) large_points[kinds[i]] += sizes[i];
  }
  RefineCellsByPositions<false>(P, Q, h, MatrixView(), P.cell_count, points);
  // The cells back in order of their positions (at most one per point): every position is
  // written as the next cell and counted when it starts one, so no load waits on the last.
  Integer c = 0;
  for (Integer pos = 1; pos <= points; ++pos) {
    starts[c + 1] = pos;
    sizes[c + 1] = size_at[pos];
    kinds[c + 1] = kind_at[pos];
    c += cell_of_position[pos] == pos ? 1 : 0;
  }
  P.cell_count = c;
  return true;
}

// The scaling of every coordinate as a permutation of the columns (scaling_image[p - 1] for
// column p), set by the caller for the structures it builds; the root refinement runs over its
// orbits when the matrix and the partition keep it.
const Integer* scaling_image = nullptr;
Integer scaling_width = 0;

// Its orbits on the columns and on the rows of the current matrix, noted once a search: the
// orbit of every point, the next point of its orbit, the first point and size of every orbit;
// and the matrix of the orbits, packed as the matrix is: orbits X and R meet where some point
// of X meets R.
enum class OrbitsNoted : Byte { unknown, none, ready };
OrbitsNoted orbits_noted = OrbitsNoted::unknown;
Integer column_orbit[lib_nmax + 1], row_orbit[lib_rows + 1];
Integer next_column[lib_nmax + 1], next_row[lib_rows + 1];
Integer column_orbit_first[lib_nmax + 1], row_orbit_first[lib_rows + 1];
Integer column_orbit_size[lib_nmax + 1], row_orbit_size[lib_rows + 1];
Integer column_orbit_count = 0, row_orbit_count = 0;
std::uint64_t orbit_rows[(lib_rows + 1) * kRowWords];
std::uint64_t orbit_columns[(lib_nmax + 1) * kColumnWords];
Integer orbit_row_degree[lib_rows + 1], orbit_column_degree[lib_nmax + 1];
Integer orbit_row_words = 0, orbit_column_words = 0;
partition_rec orbit_partition, orbit_queue;
// The rows by a hash of their packed words, to find the image of a row; and that image.
constexpr std::size_t kRowTable = std::bit_ceil(static_cast<std::size_t>(2 * (lib_rows + 1)));
Integer row_table[kRowTable];
std::uint64_t image_bits[kRowWords];
// The coordinate and cycle rows that end a code's structure (their number, set with the
// colours) are the same for every code of one shape. Their images are kept with their packed
// words, the width and the scaling, and reused while all of these are unchanged.
Integer structure_tail_rows = 0;
Integer tail_cache_rows = 0, tail_cache_words = 0, tail_cache_width = 0;
std::uint64_t tail_cache_bits[(lib_rows + 1) * kRowWords];
Integer tail_cache_next[lib_rows + 1];  // image of tail row i (from 0) as a tail row
Integer tail_cache_scaling[lib_nmax + 1];

inline std::uint64_t PackedLineHash(const std::uint64_t* bits, Integer words) {
  std::uint64_t x = 0;
  for (Integer w = 0; w < words; ++w) x = (x ^ bits[w]) * 0x9E3779B97F4A7C15ULL;
  return x ^ (x >> 31);
}

// The orbits of the permutation next of 1..count: the orbit of every point, the first point and
// size of every orbit, and their number. False unless next is a permutation whose orbits all
// have 1 or `order` points (order 0: the first longer orbit sets it).
bool NoteOrbits(const Integer* next, Integer count, Integer* orbit, Integer* first, Integer* size, Integer& orbits,
                Integer& order) {
  std::fill_n(orbit + 1, count, Integer{0});
  orbits = 0;
  for (Integer p = 1; p <= count; ++p) {
    if (orbit[p] != 0) continue;
    ++orbits;
    Integer x = p, length = 0;
    do {
      if (x < 1 || x > count || orbit[x] != 0) return false;
      orbit[x] = orbits;
      ++length;
      x = next[x];
    } while (x != p);
    if (length > 1) {
      if (order == 0) order = length;
      if (length != order) return false;
    }
    first[orbits] = p;
    size[orbits] = length;
  }
  return true;
}

// Notes the orbits of the scaling on the current matrix and the matrix of the orbits. False
// when there is no scaling, it is no automorphism of the matrix (a row's image is no row), its
// orbits are not all of one length or single points, or a point meets an orbit of the other
// kind in more than one point while both orbits are long (the orbit matrix would then need
// counts).
bool NoteScalingOrbits() {
  const Integer n = incidence_matrix.width;
  const Integer m = incidence_matrix.count;
  if (scaling_image == nullptr || scaling_width != n || n < 1 || m < 1) return false;
  std::copy_n(scaling_image, n, next_column + 1);
  Integer order = 0;
  if (!NoteOrbits(next_column, n, column_orbit, column_orbit_first, column_orbit_size, column_orbit_count, order) ||
      order < 2)
    return false;
  // A row's image is looked for first among the rows less than `order` places away (the
  // structures keep the multiples of a word, and a coordinate's cycle rows, together), then
  // through a hash table of all rows, built when first needed.
  const Integer words = row_words_used;
  const std::size_t mask = std::bit_ceil(static_cast<std::size_t>(2 * m)) - 1;
  bool table_ready = false;
  const Integer tail = std::min(structure_tail_rows, m);
  const Integer tail_first = m - tail + 1;
  const std::uint64_t* tail_bits = packed_rows + static_cast<std::size_t>(tail_first) * words;
  const bool reuse = tail > 0 && tail == tail_cache_rows && words == tail_cache_words && n == tail_cache_width &&
                     std::equal(next_column + 1, next_column + n + 1, tail_cache_scaling + 1) &&
                     std::equal(tail_bits, tail_bits + static_cast<std::size_t>(tail) * words, tail_cache_bits);
  for (Integer r = 1; r <= m; ++r) {
    if (reuse && r >= tail_first) {
      next_row[r] = tail_first + tail_cache_next[r - tail_first];
      continue;
    }
    const std::uint64_t* bits = packed_rows + static_cast<std::size_t>(r) * words;
    std::fill_n(image_bits, words, std::uint64_t{0});
    for (Integer w = 0; w < words; ++w)
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        const Integer y = next_column[(w << 6) + std::countr_zero(word) + 1] - 1;
        image_bits[y >> 6] |= std::uint64_t{1} << (y & 63);
      }
    const auto is_image = [words](Integer c) {
      const std::uint64_t* row = packed_rows + static_cast<std::size_t>(c) * words;
      std::uint64_t differ = 0;
      for (Integer w = 0; w < words; ++w) differ |= row[w] ^ image_bits[w];
      return differ == 0;
    };
    Integer found = 0;
    for (Integer c = std::max(1, r - order + 1); c <= std::min(m, r + order - 1) && found == 0; ++c)
      if (is_image(c)) found = c;
    if (found == 0) {
      if (!table_ready) {
        std::fill_n(row_table, mask + 1, Integer{0});
        for (Integer c = 1; c <= m; ++c) {
          std::size_t slot = PackedLineHash(packed_rows + static_cast<std::size_t>(c) * words, words) & mask;
          while (row_table[slot] != 0) slot = (slot + 1) & mask;
          row_table[slot] = c;
        }
        table_ready = true;
      }
      for (std::size_t slot = PackedLineHash(image_bits, words) & mask; row_table[slot] != 0 && found == 0;
           slot = (slot + 1) & mask)
        if (is_image(row_table[slot])) found = row_table[slot];
    }
    if (found == 0) return false;
    next_row[r] = found;
  }
  if (!reuse) {
    // Kept when the tail's images stay within it.
    tail_cache_rows = 0;
    bool closed = tail > 0;
    for (Integer r = tail_first; r <= m && closed; ++r) closed = next_row[r] >= tail_first;
    if (closed) {
      std::copy_n(tail_bits, static_cast<std::size_t>(tail) * words, tail_cache_bits);
      for (Integer r = tail_first; r <= m; ++r) tail_cache_next[r - tail_first] = next_row[r] - tail_first;
      std::copy_n(next_column + 1, n, tail_cache_scaling + 1);
      tail_cache_rows = tail;
      tail_cache_words = words;
      tail_cache_width = n;
    }
  }
  if (!NoteOrbits(next_row, m, row_orbit, row_orbit_first, row_orbit_size, row_orbit_count, order)) return false;
  orbit_row_words = column_orbit_count / 64 + 1;
  orbit_column_words = row_orbit_count / 64 + 1;
  std::fill_n(orbit_rows, static_cast<std::size_t>(row_orbit_count + 1) * orbit_row_words, std::uint64_t{0});
  std::fill_n(orbit_columns, static_cast<std::size_t>(column_orbit_count + 1) * orbit_column_words,
              std::uint64_t{0});
  for (Integer o = 1; o <= row_orbit_count; ++o) {
    const Integer r = row_orbit_first[o];
    const bool long_row = row_orbit_size[o] > 1;
    const std::uint64_t* bits = packed_rows + static_cast<std::size_t>(r) * words;
    std::uint64_t* orbit_bits = orbit_rows + static_cast<std::size_t>(o) * orbit_row_words;
    for (Integer w = 0; w < words; ++w)
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        const Integer x = column_orbit[(w << 6) + std::countr_zero(word) + 1];
        const std::uint64_t bit = std::uint64_t{1} << ((x - 1) & 63);
        if ((orbit_bits[(x - 1) >> 6] & bit) != 0) {
          if (long_row && column_orbit_size[x] > 1) return false;
          continue;
        }
        orbit_bits[(x - 1) >> 6] |= bit;
        orbit_columns[static_cast<std::size_t>(x) * orbit_column_words + ((o - 1) >> 6)] |=
            std::uint64_t{1} << ((o - 1) & 63);
      }
  }
  const bool hardware = HardwarePopcount();
  MORVANE_POPCOUNT_DISPATCH(hardware, CountLineOnes(orbit_rows, orbit_row_words, row_orbit_count, orbit_row_words,
                                                    orbit_row_degree));
  MORVANE_POPCOUNT_DISPATCH(hardware, CountLineOnes(orbit_columns, orbit_column_words, column_orbit_count,
                                                    orbit_column_words, orbit_column_degree));
  return true;
}

// RefineByPositions of a partition P that the scaling keeps, with the queue of its cells, run
// over the orbits of the scaling: the same cells in the same order and the same hash, for about
// one point of every orbit. False, with P and Q untouched, when Q is not P's cells, or the
// scaling is not at hand, or P has a cell that is not a union of orbits of one size.
bool RefineRootByOrbits(partition_rec& P, partition_rec& Q, Integer& h) {
  const Integer n = incidence_matrix.width;
  const Integer points = n + incidence_matrix.count;
  if (P.cell_count < 1 || P.cell_count > points || Q.cell_count != P.cell_count) return false;
  for (Integer i = 1; i <= P.cell_count; ++i)
    if (Q.cell_start[i] != P.cell_start[i] || Q.cell_size[i] != P.cell_size[i] ||
        Q.cell_kind[i] != P.cell_kind[i])
      return false;
  if (!std::equal(P.cell_points.at_unchecked(1), P.cell_points.at_unchecked(1) + points,
                  Q.cell_points.at_unchecked(1)))
    return false;
  if (orbits_noted == OrbitsNoted::unknown)
    orbits_noted = NoteScalingOrbits() ? OrbitsNoted::ready : OrbitsNoted::none;
  if (orbits_noted != OrbitsNoted::ready) return false;
  // The cell of every point (in column_position and row_position for now): the cells must lie
  // in order, columns first, and hold every point once.
  std::fill_n(column_position, n + 1, Integer{0});
  std::fill_n(row_position, incidence_matrix.count + 1, Integer{0});
  for (Integer i = 1, next = 1; i <= P.cell_count; ++i) {
    const Integer start = P.cell_start[i], size = P.cell_size[i];
    const Byte kind = P.cell_kind[i];
    if (start != next || size < 1 || start + size - 1 > points || kind > 1 ||
        (kind == 0 ? start + size - 1 > n : start <= n))
      return false;
    Integer* cell_of = kind == 0 ? column_position : row_position;
    const Integer limit = kind == 0 ? n : incidence_matrix.count;
    for (Integer pos = start; pos < start + size; ++pos) {
      const Integer p = P.cell_points[pos];
      if (p < 1 || p > limit || cell_of[p] != 0) return false;
      cell_of[p] = i;
    }
    next = start + size;
    if (i == P.cell_count && next != points + 1) return false;
  }
  // Every cell a union of orbits of one size.
  for (Integer p = 1; p <= n; ++p)
    if (column_position[next_column[p]] != column_position[p]) return false;
  for (Integer r = 1; r <= incidence_matrix.count; ++r)
    if (row_position[next_row[r]] != row_position[r]) return false;
  for (Integer i = 1; i <= P.cell_count; ++i) {
    const Integer start = P.cell_start[i];
    const Integer* orbit = P.cell_kind[i] == 0 ? column_orbit : row_orbit;
    const Integer* orbit_size = P.cell_kind[i] == 0 ? column_orbit_size : row_orbit_size;
    const Integer s = orbit_size[orbit[P.cell_points[start]]];
    for (Integer pos = start + 1; pos < start + P.cell_size[i]; ++pos)
      if (orbit_size[orbit[P.cell_points[pos]]] != s) return false;
  }
  // The partition and queue of the orbits: an orbit stands where its first point stands.
  large_points[0] = large_points[1] = 0;
  for (Integer i = 1, next = 1; i <= P.cell_count; ++i) {
    const Integer start = P.cell_start[i];
    const Byte kind = P.cell_kind[i];
    const Integer* orbit = kind == 0 ? column_orbit : row_orbit;
    const Integer* first = kind == 0 ? column_orbit_first : row_orbit_first;
    const Integer* orbit_size = kind == 0 ? column_orbit_size : row_orbit_size;
    Integer* position = kind == 0 ? column_position : row_position;
    const Integer q_start = next;
    for (Integer pos = start; pos < start + P.cell_size[i]; ++pos) {
      const Integer p = P.cell_points[pos];
      const Integer o = orbit[p];
      if (first[o] != p) continue;
      orbit_partition.cell_points[next] = o;
      position[o] = next;
      cell_of_position[next] = q_start;
      orbit_size_at[next] = orbit_size[o];
      ++next;
    }
    const Integer orbits = next - q_start;
    size_at[q_start] = orbits;
    kind_at[q_start] = kind;
    full_start_at[q_start] = start;
    if (P.cell_size[i] >= 2) large_points[kind] += P.cell_size[i];
    orbit_queue.cell_start[i] = q_start;
    orbit_queue.cell_size[i] = orbits;
    orbit_queue.cell_kind[i] = kind;
    entry_in_partition[i] = 1;
    queued_entry[q_start] = i;
  }
  orbit_queue.cell_count = P.cell_count;
  ++refinement_paths.over_orbits;
  const PackedView v{orbit_rows,       orbit_columns,       orbit_row_words,    orbit_column_words,
                     orbit_row_degree, orbit_column_degree, column_orbit_count, row_orbit_count};
  RefineCellsByPositions<true>(orbit_partition, orbit_queue, h, v, P.cell_count, points);
  // The cells back in points, every orbit in place of its first point.
  Integer c = 0;
  for (Integer start = 1, full = 1; start <= column_orbit_count + row_orbit_count; start += size_at[start]) {
    const Byte kind = kind_at[start];
    const Integer* first = kind == 0 ? column_orbit_first : row_orbit_first;
    const Integer* next = kind == 0 ? next_column : next_row;
    ++c;
    P.cell_start[c] = full;
    P.cell_kind[c] = kind;
    for (Integer i = 0; i < size_at[start]; ++i) {
      const Integer p = first[orbit_partition.cell_points[start + i]];
      Integer x = p;
      do {
        P.cell_points[full++] = x;
        x = next[x];
      } while (x != p);
    }
    P.cell_size[c] = full - P.cell_start[c];
  }
  P.cell_count = c;
  return true;
}

}  // namespace

void SetSparseRefinement(bool on) { sparse_refinement = on; }

void SetPositionHash(bool on) { position_hash = on; }

void SetScalingAutomorphism(const Integer* image, Integer width) {
  scaling_image = image;
  scaling_width = image == nullptr ? 0 : width;
  orbits_noted = OrbitsNoted::unknown;
}

RefinementPaths& RefinementPathCounts() { return refinement_paths; }

void RefinePartition(partition_rec& P, partition_rec& Q, Integer level, Integer& h) {
  const Integer points = incidence_matrix.width + incidence_matrix.count;
  if (level < 1 || level > max_search_level)
    RunTimeError(kRangeCheckError, "Range check error", "RefinePartition: level");
  h = level == 1 ? 0 : level_partition[level - 1].invariant_hash;
  const Byte complexity = global_invariant_complexity[level];
  const bool hardware = HardwarePopcount();
  for (Integer i = 1; i <= Q.cell_count; ++i) queued_entry[Q.cell_start[i]] = i;
  if (position_hash && complexity == 1 && packed_ready && degrees_ready &&
      ((level == 1 && RefineRootByOrbits(P, Q, h)) || RefineByPositions(P, Q, h))) {
    P.target_cell = 0;
    P.invariant_hash = h;
    return;
  }
  const Integer n = incidence_matrix.width;
  std::fill_n(cell_start_bits, points / 64 + 1, std::uint64_t{0});
  std::fill_n(large_cell_bits, points / 64 + 1, std::uint64_t{0});
  for (Integer i = 1; i <= P.cell_count; ++i) {
    SetBit(cell_start_bits, P.cell_start[i], true);
    SetBit(large_cell_bits, P.cell_start[i], P.cell_size[i] >= 2);
  }
  partition_rec& T = split_snapshot;
  partition_rec& pieces = split_pieces;
  // Positions are noted at the first pass that counts through neighbours.
  bool positions_possible = packed_ready && degrees_ready && sparse_refinement && P.cell_count >= 1 &&
                            P.cell_count <= lib_points && points <= lib_points;
  positions_ready = false;
  large_points[0] = large_points[1] = 0;
  if (positions_possible)
    for (Integer i = 1; i <= P.cell_count; ++i)
      if (P.cell_size[i] >= 2 && P.cell_kind[i] <= 1) large_points[P.cell_kind[i]] += P.cell_size[i];
  Integer qi = 1;
  while (P.cell_count != points && qi <= Q.cell_count) {
    // Snapshot of the splitting cell.
    const Integer t_start = Q.cell_start[qi];
    const Integer t_size = Q.cell_size[qi];
    T.cell_count = 1;
    T.cell_start[1] = t_start;
    T.cell_size[1] = t_size;
    T.cell_kind[1] = Q.cell_kind[qi];
    std::memcpy(T.cell_points.at_unchecked(t_start), Q.cell_points.at_unchecked(t_start),
                sizeof(Integer) * t_size);
    ++qi;
    // A large splitting cell is counted against the packed matrix through a mask of its points.
    splitting_mask_ready = false;
    if (packed_ready) {
      const Integer words = T.cell_kind[1] == 1 ? column_words_used : row_words_used;
      if (t_size > words) {
        std::fill_n(splitting_mask, words, std::uint64_t{0});
        for (Integer pos = t_start; pos < t_start + t_size; ++pos) {
          const Integer x = T.cell_points[pos] - 1;
          splitting_mask[x >> 6] |= std::uint64_t{1} << (x & 63);
        }
        splitting_mask_ready = true;
      }
    }
    // The ones against T counted from the neighbours of its points, when that is less work
    // than counting every point of the cells of the other kind.
    bool sparse = false, counted = false;
    if (positions_possible && (complexity == 1 || t_size == 1) && t_start >= 1 && t_size >= 1 &&
        t_start + t_size - 1 <= points && T.cell_kind[1] <= 1) {
      const Integer* t_points = T.cell_points.at_unchecked(t_start);
      const Byte t_kind = T.cell_kind[1];
      const Integer* degree = t_kind == 1 ? row_degree : column_degree;
      const Integer limit = t_kind == 1 ? incidence_matrix.count : n;
      long long neighbours = 0;
      for (Integer k = 0; k < t_size; ++k) {
        const Integer s = t_points[k];
        if (s < 1 || s > limit) {  // not a point: counted point by point
          neighbours = 1LL << 40;
          break;
        }
        neighbours += degree[s];
      }
      const long long per_point = t_size == 1 ? 1 : splitting_mask_ready ? (t_kind == 1 ? column_words_used
                                                                                         : row_words_used)
                                                                       : t_size;
      if (2 * neighbours < large_points[1 - t_kind] * per_point + 2 && !positions_ready) {
        positions_ready = NotePositions(P);
        positions_possible = positions_ready;
      }
      if (positions_ready && 2 * neighbours < large_points[1 - t_kind] * per_point + 2) {
        ++refinement_paths.through_neighbours;
        if (t_size == 1) {
          sparse = true;
          MarkNeighbours(t_points[0], t_kind);
        } else {
          counted = true;
          CountNeighbours(t_points, t_size, t_kind);
        }
      }
    }
    if (!sparse && !counted) ++refinement_paths.point_by_point;
    Integer c = 1;
    const Integer last = T.cell_kind[1] == 0 ? points : n;
    while (c <= P.cell_count) {
      if (sparse || counted) {
        SkipUnmarkedCells(P, c, h, t_start, t_size, T.cell_kind[1], last);
        if (c > P.cell_count) break;
      }
      Integer K = 1, largest = 1;
      if (sparse)
        SplitAgainstMarked(pieces, P, t_start, T.cell_kind[1], h, K, largest, c);
      else if (counted)
        SplitAgainstCounts(pieces, P, t_start, t_size, T.cell_kind[1], h, K, largest, c);
      else if (complexity == 1 || t_size == 1)
        SplitByCounts(pieces, P, T, h, K, largest, incidence_matrix, c);
      else
        SplitByInvariant(pieces, P, T, complexity, h, K, largest, incidence_matrix, c);
      if (K > 1) {
        // The queued copy of cell c (one not yet processed, at most) becomes its largest
        // piece; queued copies already processed are never read again.
        const Integer start = P.cell_start[c];
        const Integer entry = queued_entry[start];
        if (entry >= qi && entry <= Q.cell_count && Q.cell_start[entry] == start &&
            Q.cell_size[entry] == P.cell_size[c])
          QueuePiece(Q, pieces, largest, entry);
        for (Integer i = 1; i <= K; ++i) {
          if (i == largest) continue;
          const Integer e = ++Q.cell_count;
          if (e > lib_points) RunTimeError(kRangeCheckError, "Range check error", "RefinePartition: queue");
          QueuePiece(Q, pieces, i, e);
        }
        SplicePieces(P, pieces, c);
        if (positions_possible) {
          const Byte kind = P.cell_kind[c];
          const Integer size = pieces.cell_start[K] + pieces.cell_size[K] - start;
          large_points[kind] -= size;
          for (Integer i = 1; i <= K; ++i)
            if (pieces.cell_size[i] >= 2) large_points[kind] += pieces.cell_size[i];
          if (positions_ready) {
            Integer* position = kind == 0 ? column_position : row_position;
            const Integer* moved = P.cell_points.at_unchecked(start);
            for (Integer i = 0; i < size; ++i) position[moved[i]] = start + i;
            for (Integer i = 1; i <= K; ++i)
              std::fill_n(cell_of_position + pieces.cell_start[i], pieces.cell_size[i], pieces.cell_start[i]);
          }
        }
        for (Integer i = 1; i <= K; ++i) {
          SetBit(cell_start_bits, pieces.cell_start[i], true);
          SetBit(large_cell_bits, pieces.cell_start[i], pieces.cell_size[i] >= 2);
        }
        c += K - 1;
      }
      // Next cell: c + 1, passing over single points and cells of T's kind (column cells
      // hold positions 1..n, row cells n+1..n+m).
      const Integer end = P.cell_start[c] + P.cell_size[c] - 1;
      const Integer from = T.cell_kind[1] == 0 ? std::max(end + 1, n + 1) : end + 1;
      const Integer to = last;
      const Integer next = NextBit(large_cell_bits, from, to);
      if (next == 0) break;
      // Every cell that starts in from..next-1 is a single point; only the column cells
      // passed over before the rows need counting.
      if (from == end + 1)
        c += next - end;
      else
        c += MORVANE_POPCOUNT_DISPATCH(hardware, CountBits(cell_start_bits, end + 1, from - 1)) + next - from + 1;
    }
    if (sparse) ClearMarks();
    if (counted) ClearCounts();
  }
  splitting_mask_ready = false;
  P.target_cell = 0;
  P.invariant_hash = h;
}

void PackIncidenceMatrix() {
  for (Integer role = 0; role < kLeafRoles; ++role) KeepLeafRows(role, nullptr);
  const Integer n = incidence_matrix.width;
  const Integer m = incidence_matrix.count;
  if (n < 0 || n > lib_nmax || m < 0 || m > lib_rows)
    RunTimeError(kRangeCheckError, "Range check error", "PackIncidenceMatrix");
  row_words_used = n / 64 + 1;
  column_words_used = m / 64 + 1;
  std::fill_n(packed_rows, static_cast<std::size_t>(m + 1) * row_words_used, std::uint64_t{0});
  std::fill_n(packed_columns, static_cast<std::size_t>(n + 1) * column_words_used, std::uint64_t{0});
  bool zero_one = true;
  for (Integer r = 1; r <= m; ++r) {
    // Entries equal to 1, eight at a time, then the rest one by one.
    std::uint64_t* bits = packed_rows + static_cast<std::size_t>(r) * row_words_used;
    const Byte* entries = incidence_matrix.rows[r].at_unchecked(1);
    Integer j = 0;  // columns j + 1.. are still to pack
    for (; j + 16 <= n; j += 16) {
      std::uint32_t nonzero, ones;
      EntryBits16(entries + j, nonzero, ones);
      if (ones != nonzero) zero_one = false;
      bits[j >> 6] |= std::uint64_t{ones} << (j & 63);  // j is a multiple of 16: within one word
    }
    for (; j + 8 <= n; j += 8) {
      const std::uint32_t ones = OneBits8(entries + j);
      if (ones != NonzeroBits8(entries + j)) zero_one = false;
      bits[j >> 6] |= std::uint64_t{ones} << (j & 63);
    }
    for (; j < n; ++j) {
      if (entries[j] == 1) bits[j >> 6] |= std::uint64_t{1} << (j & 63);
      else if (entries[j] != 0) zero_one = false;
    }
    // The columns of the ones of row r get bit r - 1.
    const std::uint64_t column_bit = std::uint64_t{1} << ((r - 1) & 63);
    const Integer column_word = (r - 1) >> 6;
    for (Integer w = 0; w < row_words_used; ++w)
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        const Integer p = (w << 6) + std::countr_zero(word) + 1;
        packed_columns[static_cast<std::size_t>(p) * column_words_used + column_word] |= column_bit;
      }
  }
  degrees_ready = false;
  orbits_noted = OrbitsNoted::unknown;
  if (zero_one || n + m >= kSparsePoints) {
    const bool hardware = HardwarePopcount();
    MORVANE_POPCOUNT_DISPATCH(hardware, CountLineOnes(packed_rows, row_words_used, m, row_words_used, row_degree));
    MORVANE_POPCOUNT_DISPATCH(hardware, CountLineOnes(packed_columns, column_words_used, n, column_words_used,
                                                      column_degree));
    degrees_ready = true;
  }
  // A leaf row costs about four steps per one and per word, entry by entry one per column.
  long long ones = 0;
  if (degrees_ready)
    for (Integer r = 1; r <= m; ++r) ones += row_degree[r];
  packed_leaves = degrees_ready && zero_one &&
                  4 * (ones + static_cast<long long>(m) * row_words_used) < static_cast<long long>(m) * n;
  packed_ready = true;
}

void ReleasePackedIncidenceMatrix() {
  for (Integer role = 0; role < kLeafRoles; ++role) KeepLeafRows(role, nullptr);
  packed_ready = false;
  degrees_ready = false;
  packed_leaves = false;
  splitting_mask_ready = false;
}

namespace {

// position[p] := place (0-based) of column p among labels[1..n]; false unless the labels are
// a permutation of the columns.
bool LeafColumnPositions(const Array<Integer, 1, lib_points>& labels, Integer n, Integer* position) {
  std::fill_n(position, n + 1, Integer{-1});
  for (Integer j = 0; j < n; ++j) {
    const Integer p = labels[j + 1];
    if (p < 1 || p > n || position[p] != -1) return false;
    position[p] = j;
  }
  return true;
}

// Row r of incidence_matrix with its columns in leaf order: bit position[p] for every one at p.
void LeafRow(Integer r, const Integer* position, std::uint64_t* out) {
  std::fill_n(out, row_words_used, std::uint64_t{0});
  const std::uint64_t* bits = packed_rows + static_cast<std::size_t>(r) * row_words_used;
  for (Integer w = 0; w < row_words_used; ++w)
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      const Integer j = position[(w << 6) + std::countr_zero(word) + 1];
      out[j >> 6] |= std::uint64_t{1} << (j & 63);
    }
}

}  // namespace

namespace {

// The leaves the search compares again and again (the leaf at hand, the best and the first
// leaf) keep their column positions and their rows in leaf order once built, until the search
// says that the labelling changed.
struct KeptLeaf {
  const Array<Integer, 1, lib_points>* labels = nullptr;
  bool checked = false;  // position holds the labels' column positions, every row label valid
  Integer built = 0;     // rows 1..built are in rows (row i at i * row_words_used)
  Integer position[lib_nmax + 1];
  std::uint64_t rows[static_cast<std::size_t>(lib_rows + 1) * kRowWords];
};
KeptLeaf kept_leaves[kLeafRoles];

KeptLeaf* KeptLeafOf(const Array<Integer, 1, lib_points>& labels) {
  for (KeptLeaf& k : kept_leaves)
    if (k.labels == &labels) return &k;
  return nullptr;
}

// The labels' column positions into position; false unless the columns are a permutation and
// every row label is a row.
bool CheckLeafLabels(const Array<Integer, 1, lib_points>& labels, Integer* position) {
  const Integer n = incidence_matrix.width;
  const Integer m = incidence_matrix.count;
  if (!LeafColumnPositions(labels, n, position)) return false;
  for (Integer i = 1; i <= m; ++i)
    if (labels[n + i] < 1 || labels[n + i] > m) return false;
  return true;
}

// Row i of the leaf in leaf order: from the kept rows (built up to it) or built into scratch.
const std::uint64_t* LeafOrderRow(const Array<Integer, 1, lib_points>& labels, KeptLeaf* kept, Integer i,
                                  const Integer* position, std::uint64_t* scratch) {
  const Integer n = incidence_matrix.width;
  if (kept == nullptr) {
    LeafRow(labels[n + i], position, scratch);
    return scratch;
  }
  while (kept->built < i) {
    ++kept->built;
    LeafRow(labels[n + kept->built], kept->position,
            kept->rows + static_cast<std::size_t>(kept->built) * row_words_used);
  }
  return kept->rows + static_cast<std::size_t>(i) * row_words_used;
}

// The positions of a labelling: kept, checked once, or checked into scratch.
const Integer* LeafPositions(const Array<Integer, 1, lib_points>& labels, KeptLeaf* kept, Integer* scratch) {
  if (kept == nullptr) return CheckLeafLabels(labels, scratch) ? scratch : nullptr;
  if (!kept->checked) {
    if (!CheckLeafLabels(labels, kept->position)) return nullptr;
    kept->checked = true;
  }
  return kept->position;
}

}  // namespace

void KeepLeafRows(Integer role, const Array<Integer, 1, lib_points>* labels) {
  if (role < 0 || role >= kLeafRoles) RunTimeError(kRangeCheckError, "Range check error", "KeepLeafRows");
  KeptLeaf& k = kept_leaves[role];
  k.labels = labels;
  k.checked = false;
  k.built = 0;
}

bool ComparePackedLeaves(const Array<Integer, 1, lib_points>& A, const Array<Integer, 1, lib_points>& B,
                         Integer& result) {
  if (!packed_ready || !packed_leaves) return false;
  const Integer m = incidence_matrix.count;
  KeptLeaf* kept_a = KeptLeafOf(A);
  KeptLeaf* kept_b = KeptLeafOf(B);
  const Integer* position_a = LeafPositions(A, kept_a, leaf_position_a);
  if (position_a == nullptr) return false;
  const Integer* position_b = LeafPositions(B, kept_b, leaf_position_b);
  if (position_b == nullptr) return false;
  // Row by row, the first differing column decides: the same order as entry by entry.
  for (Integer i = 1; i <= m; ++i) {
    const std::uint64_t* row_a = LeafOrderRow(A, kept_a, i, position_a, leaf_row_a);
    const std::uint64_t* row_b = LeafOrderRow(B, kept_b, i, position_b, leaf_row_b);
    for (Integer w = 0; w < row_words_used; ++w) {
      const std::uint64_t differ = row_a[w] ^ row_b[w];
      if (differ != 0) {
        result = (row_a[w] & differ & (~differ + 1)) != 0 ? 1 : -1;
        return true;
      }
    }
  }
  result = 0;
  return true;
}

namespace {

// Cell of P whose range holds position pos (binary search over the ascending starts); 0 if none.
Integer CellAtPosition(const partition_rec& P, Integer pos) {
  Integer lo = 1, hi = P.cell_count, cell = 0;
  while (lo <= hi) {
    const Integer mid = (lo + hi) / 2;
    if (P.cell_start[mid] <= pos) {
      cell = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (cell != 0 && pos >= P.cell_start[cell] + P.cell_size[cell]) cell = 0;
  return cell;
}

// Finds column v among positions 1..n and its cell; writes "ERROR cel_pos" when none holds it.
Integer FindColumnCell(const partition_rec& P, Integer v, Integer& position) {
  const Integer n = incidence_matrix.width;
  position = 0;
  for (Integer pos = 1; pos <= n; ++pos)
    if (P.cell_points[pos] == v) {
      position = pos;
      break;
    }
  const Integer cell = position == 0 ? 0 : CellAtPosition(P, position);
  if (cell == 0) {
    std::cout << "ERROR cel_pos" << std::flush;
    WaitForEnter();
  }
  return cell;
}

// Cuts cell `cell` of P after its first `first` points.
void CutCell(partition_rec& P, Integer cell, Integer first) {
  ShiftCells(P, cell + 1, 1);
  P.cell_start[cell + 1] = P.cell_start[cell] + first;
  P.cell_size[cell + 1] = P.cell_size[cell] - first;
  P.cell_kind[cell + 1] = P.cell_kind[cell];
  P.cell_size[cell] = first;
  ++P.cell_count;
}

}  // namespace

void IndividualisePoint(partition_rec& P, Integer v, Integer& cell) {
  Integer position;
  cell = FindColumnCell(P, v, position);
  if (cell == 0) return;
  const Integer start = P.cell_start[cell];
  if (P.cell_size[cell] < 2) return;
  for (Integer pos = position; pos > start; --pos) P.cell_points[pos] = P.cell_points[pos - 1];
  P.cell_points[start] = v;
  CutCell(P, cell, 1);
}

void IndividualiseBlock(partition_rec& P, Integer v, Integer& cell) {
  Integer position;
  cell = FindColumnCell(P, v, position);
  if (cell == 0) return;
  const Integer L = incidence_matrix.search_orbit_length;
  const Integer start = P.cell_start[cell];
  const Integer size = P.cell_size[cell];
  if (L < 1 || size <= L) return;
  // The block is cut from the cell in ascending order of its columns, since the refinement
  // leaves a cell's points in no particular order: when v is the lowest column, v and the next
  // L - 1 lowest; otherwise the block's members first, then the others, each in ascending order.
  Integer* points = P.cell_points.at_unchecked(start);
  std::sort(points, points + size);
  if (points[0] != v) {
    Integer* ordered = split_pieces.cell_points.at_unchecked(start);
    Integer next = 0;
    for (Integer i = 0; i < size; ++i)
      if (points[i] >= v && points[i] < v + L) ordered[next++] = points[i];
    for (Integer i = 0; i < size; ++i)
      if (!(points[i] >= v && points[i] < v + L)) ordered[next++] = points[i];
    std::memcpy(points, ordered, sizeof(Integer) * size);
  }
  CutCell(P, cell, L);
}

void ChooseTargetCell(partition_rec& P, Array<Integer, 0, lib_points>& point_cell,
                      Integer& target_size, Integer& target, Integer& first_column) {
  const Integer n = incidence_matrix.width;
  const Integer points = n + incidence_matrix.count;
  if (P.cell_count < 0 || P.cell_count > lib_points || points < 0 || points > lib_points)
    RunTimeError(kRangeCheckError, "Range check error", "ChooseTargetCell");
  IndexView<const Integer, 1> starts = P.cell_start.unchecked();
  IndexView<const Integer, 1> sizes = P.cell_size.unchecked();
  Integer* cell_of = point_cell.at_unchecked(0);
  IndexView<Byte, 1> seen = cell_seen.unchecked();
  std::fill_n(cell_seen.data(), P.cell_count, Byte{0});
  for (Integer i = 1; i <= P.cell_count; ++i) {
    const Integer start = starts[i];
    const Integer size = sizes[i];
    if (start < 1 || size < 0 || start + size - 1 > lib_points)
      RunTimeError(kRangeCheckError, "Range check error", "ChooseTargetCell");
    const Integer offset = P.cell_kind.at_unchecked(1)[i - 1] == 0 ? 0 : n;
    const Integer* cell_points = P.cell_points.at_unchecked(start);
    for (Integer k = 0; k < size; ++k) {
      const Integer point = cell_points[k] + offset;
      if (static_cast<std::uint32_t>(point) > static_cast<std::uint32_t>(lib_points))
        RunTimeError(kRangeCheckError, "Range check error", "ChooseTargetCell");
      cell_of[point] = i;
    }
  }
  for (Integer p = 1; p <= points; ++p) {
    const Integer i = cell_of[p];
    if (i >= 1 && i <= P.cell_count) seen[i] = 1;
  }
  for (Integer i = 1; i <= P.cell_count; ++i)
    if (seen[i] == 0) {
      std::cout << "ERROR p_d" << std::flush;
      WaitForEnter();
      WaitForEnter();
    }
  target = 0;
  IndexView<const Byte, 1> kinds = P.cell_kind.unchecked();
  for (Integer i = 1; i <= P.cell_count; ++i)
    if (kinds[i] == 0 && sizes[i] >= 2 && (target == 0 || sizes[i] > sizes[target])) target = i;
  if (target == 0) target = 1;
  target_size = P.cell_size[target];
  first_column = -1;
  for (Integer j = 1; j <= n; ++j)
    if (cell_of[j] == target) {
      first_column = j;
      break;
    }
  P.target_cell = target;
  P.target_first_column = first_column;
}

void ChooseTargetCellOnly(partition_rec& P) {
  const Integer n = incidence_matrix.width;
  const Integer points = n + incidence_matrix.count;
  if (P.cell_count < 1 || P.cell_count > lib_points || points < 0 || points > lib_points)
    RunTimeError(kRangeCheckError, "Range check error", "ChooseTargetCell");
  Integer target = 0, target_size = 0;
  IndexView<const Integer, 1> sizes = P.cell_size.unchecked();
  IndexView<const Byte, 1> kinds = P.cell_kind.unchecked();
  for (Integer i = 1; i <= P.cell_count; ++i) {
    const Integer size = sizes[i];
    if (kinds[i] == 0 && size > target_size && size >= 2) {
      target = i;
      target_size = size;
    }
  }
  if (target == 0) target = 1;
  const Integer start = P.cell_start[target];
  const Integer size = P.cell_size[target];
  if (start < 1 || size < 1 || start + size - 1 > points)
    RunTimeError(kRangeCheckError, "Range check error", "ChooseTargetCell");
  Integer first_column = -1;
  if (P.cell_kind[target] == 0) {
    const Integer* cell = P.cell_points.at_unchecked(start);
    first_column = cell[0];
    for (Integer k = 1; k < size; ++k) first_column = std::min(first_column, cell[k]);
  }
  P.target_cell = target;
  P.target_first_column = first_column;
}

Integer CountColumnCells(const partition_rec& P) {
  if (P.cell_count < 0 || P.cell_count > lib_points) IndexOutOfRange(P.cell_count, 0, lib_points);
  const Byte* kinds = P.cell_kind.at_unchecked(1);
  Integer count = 0;
  for (Integer i = 0; i < P.cell_count; ++i) count += kinds[i] == 0 ? 1 : 0;
  return count;
}

void NumberPointColours(Integer coordinate_rows, Integer first_coordinate_row, Integer cycle_rows,
                        Integer cycle_colours) {
  const Integer n = incidence_matrix.width;
  const Integer m = incidence_matrix.count;
  if (n < 1 || n > lib_nmax || m < 0 || m > lib_rows || coordinate_rows < 0 || coordinate_rows > m)
    RunTimeError(kInputRefused, "Incidence structure beyond its tables", "NumberPointColours");
  if (cycle_rows < 0 || cycle_rows % 2 != 0 || cycle_rows > m - coordinate_rows || cycle_colours < 1 ||
      cycle_colours > 2)
    RunTimeError(kInputRefused, "Scalar-cycle rows beyond the structure", "NumberPointColours");
  const Integer before_cycles = m - cycle_rows;
  const Integer first = first_coordinate_row == 0 ? before_cycles - coordinate_rows + 1 : first_coordinate_row;
  if (coordinate_rows > 0 && (first < 1 || first + coordinate_rows - 1 > before_cycles))
    RunTimeError(kInputRefused, "Coordinate rows beyond the structure", "NumberPointColours");
  structure_tail_rows = cycle_rows + (first + coordinate_rows - 1 == before_cycles ? coordinate_rows : 0);
  value_tally_rec& R = colour_tally;
  Integer K = 0;
  for (Integer j = 1; j <= n; ++j) {
    const Integer v = incidence_colour[j];
    Integer i = 1;
    while (i <= K && R.value[i] != v) ++i;
    if (i > K) {
      K = i;
      R.value[K] = v;
      R.multiplicity[K] = 0;
    }
    ++R.multiplicity[i];
    colour_of_point[j] = i;  // index of the value for now
  }
  R.value_count = K;
  SortColourValues(R);
  for (Integer i = 1; i <= K; ++i) slot_rank[R.order[i]] = i;
  for (Integer j = 1; j <= n; ++j) colour_of_point[j] = slot_rank[colour_of_point[j]];
  const Integer word_rows = m - cycle_rows - coordinate_rows;
  const Integer coordinate_colour = word_rows > 0 ? K + 2 : K + 1;
  for (Integer r = 1; r <= before_cycles; ++r) {
    const bool coordinate_row = coordinate_rows > 0 && r >= first && r < first + coordinate_rows;
    colour_of_point[n + r] = coordinate_row ? coordinate_colour : K + 1;
  }
  const Integer first_cycle_colour = coordinate_rows > 0 ? coordinate_colour + 1 : coordinate_colour;
  for (Integer r = before_cycles + 1; r <= m; ++r) {
    const bool second_half = r > before_cycles + cycle_rows / 2;
    colour_of_point[n + r] = first_cycle_colour + (second_half && cycle_colours == 2 ? 1 : 0);
  }
}

}  // namespace morvane
