#include "weights/spanning.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#include "field/u111p.hpp"
#include "weights/basis.hpp"
#include "weights/vector_list.hpp"

namespace morvane {

namespace {

struct ExhaustiveState {
  Integer k, n, w, q, mode;
  const genmat* M;
  const PackedBlock16* packed;
  Integer words;  // 16-bit words of a packed row
  genmatl* list;
};
ExhaustiveState state;

// Columns of a row padded with zeros to whole 64-bit words, for the enumeration that adds the
// rows 8 columns at a time.
constexpr Integer kLane = 8;
constexpr Integer kPaddedColumns = (lib_nmax + kLane - 1) / kLane * kLane;
// Running combinations, one per recursion level (level 0 is the zero vector).
Byte level_bytes[maxdim + 2][kPaddedColumns];
PackedRow16 level_words[maxdim + 2];
UnpackedRow16 unpacked;
// The word whose multiples are being written (ExpandScalarClasses).
Byte class_word[lib_nmax];

// Fields whose sum is computed on the bytes themselves: residues modulo a prime q, and for
// q = 4 and 16 the bit patterns of the polynomials, added by exclusive or.
enum class ByteSum { table, residue, exclusive_or };
ByteSum ByteSumOf(Integer q) {
  switch (q) {
    case 2: case 3: case 5: case 7: case 11: case 13: return ByteSum::residue;
    case 4: case 16: return ByteSum::exclusive_or;
    default: return ByteSum::table;
  }
}
// Rows 1..k of M times every scalar s = 1..q-1, padded: row r times s from
// scaled_rows[((r - 1)(q - 1) + s - 1) padded], for codes of at most kScaledCodeRows rows.
constexpr Integer kScaledCodeRows = 16;
Byte scaled_rows[kScaledCodeRows * 15 * kPaddedColumns];
Integer padded_columns;  // n rounded up to whole lanes

void CheckShape(Integer k, Integer n, const char* where) {
  if (k < 0 || k > maxdim || n < 0 || n > lib_nmax)
    RunTimeError(kRangeCheckError, "Code too large for the codeword enumeration",
                 std::string(where) + ": k = " + std::to_string(k) + ", n = " + std::to_string(n));
}

// Row number for the next word of bucket wt, raised in weight_counts[wt].
inline Integer NextBucketRow(Integer wt) {
  if (weight_counts[wt] >= vector_list_capacity) TooManyVectors();
  return ++weight_counts[wt];
}

// Copies the code into info_blocks[1] and packs it: the rows the binary enumeration combines.
void PackCode(const genmat& code) {
  genmat& block = info_blocks[1];
  for (Integer i = 1; i <= code.k; ++i)
    for (Integer c = 1; c <= code.n; ++c) block.rows[i][c] = code.rows[i][c];
  block.k = code.k;
  block.n = code.n;
  block.q = code.q;
  PackBinaryBlocks(code.k, code.n, 1);
}

// Stores v (v[t - 1] = coordinate t) of weight wt once, as the next row of bucket wt: one
// row per scalar class, entry t in column t.
void StoreScalarClass(const Byte* v, Integer wt) {
  if (wt == 0) return;
  Byte* row = state.list->rows[NextBucketRow(wt)].data();
  for (Integer t = 0; t < state.n; ++t) row[t] = v[t];
}

// Offers rows 1, 1 + step, 1 + 2 step, ... up to the list's row count to the rank test, the
// value of coordinate t taken from column (t - 1) stride + 1; returns the row that completes
// a basis of k rows, or 0 when the rows never reach rank k.
Integer CompletingRow(const genmatl& list, Integer step, Integer stride, Integer n, Integer k) {
  Integer accepted = 0;
  for (Integer i = 1; i <= list.count; i += step) {
    if (accepted == genmat_rows) break;
    for (Integer t = 1; t <= n; ++t) basis_work.rows[accepted + 1][t] = list.rows[i][(t - 1) * stride + 1];
    if (IncreasesRank(accepted, accepted + 1, n, basis_work)) {
      ++accepted;
      if (accepted == k) return i;
    }
  }
  return 0;
}

// Rows 1..classes hold one word x per scalar class (entry t in column t). Rewrites them,
// from the last, as the incidence rows of the multiples s x, s = 1..q-1: row
// (j - 1)(q - 1) + s for the word of row j, with a 1 in column (t - 1)(q - 1) + c exactly
// where c (s x_t) = 1, and 0 elsewhere in the n(q - 1) columns. The same rows, mapped to
// 0/1, as StoreInBucket writes for every word in list form.
void ExpandScalarClasses(genmatl& list, Integer classes, Integer n, Integer q) {
  const Integer multiples = q - 1;
  for (Integer j = classes; j >= 1; --j) {
    // A copy: the multiples of the first word overwrite its own row.
    const Byte* stored = list.rows[j].data();
    for (Integer t = 0; t < n; ++t) class_word[t] = stored[t];
    for (Integer s = 1; s <= multiples; ++s) {
      Byte* row = list.rows[(j - 1) * multiples + s].data();
      for (Integer c = 0; c < n * multiples; ++c) row[c] = 0;
      const Byte* times = gf_mul[s];
      for (Integer t = 0; t < n; ++t)
        if (class_word[t] != 0) row[t * multiples + gf_inv[times[class_word[t]]] - 1] = 1;
    }
  }
}

// What the enumeration does with the word v of weight wt, by its mode.
inline void TakeWord(const Byte* v, Integer wt) {
  if (state.mode == 1)
    weight_distribution[wt] = CheckedAdd(weight_distribution[wt], state.q - 1);
  else if (state.mode == 2)
    StoreInBucket(v, wt);
  else if (state.mode == 3)
    StoreScalarClass(v, wt);
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// Number of nonzero bytes of x, whose bytes are below 0x80: a 1 in every such byte, added up
// in the top byte by the multiplication.
inline Integer NonzeroBytes(std::uint64_t x) {
  const std::uint64_t ones = ((((x + 0x7F * kEveryByte) | x) >> 7) & kEveryByte);
  return static_cast<Integer>((ones * kEveryByte) >> 56);
}

// EnumerateAllStep on the scaled rows, 8 columns at a time in a 64-bit word: the same words
// in the same order. Entries are below 16, so no byte carries into the next one; the padding
// stays 0 in every combination.
template <ByteSum sum>
void EnumerateScaledStep(const Byte* partial, Integer start, Integer depth) {
  const ExhaustiveState& s = state;
  Byte* v = level_bytes[depth];
  const Integer columns = padded_columns;
  const std::uint64_t q = static_cast<std::uint64_t>(s.q);
  const std::uint64_t at_least_q = (0x80 - q) * kEveryByte;  // a byte reaches 0x80 when it is >= q
  const Integer last_scalar = depth == 1 ? 1 : s.q - 1;
  for (Integer r = start; r <= s.k; ++r) {
    const Byte* scaled = scaled_rows + (r - 1) * (s.q - 1) * columns;
    for (Integer scalar = 1; scalar <= last_scalar; ++scalar, scaled += columns) {
      Integer wt = 0;
      for (Integer c = 0; c < columns; c += kLane) {
        std::uint64_t x, y;
        std::memcpy(&x, partial + c, kLane);
        std::memcpy(&y, scaled + c, kLane);
        std::uint64_t e;
        if constexpr (sum == ByteSum::residue) {
          e = x + y;  // every byte below 2q
          e -= (((e + at_least_q) >> 7) & kEveryByte) * q;
        } else {
          e = x ^ y;
        }
        std::memcpy(v + c, &e, kLane);
        wt += NonzeroBytes(e);
      }
      TakeWord(v, wt);
      if (s.w > depth) EnumerateScaledStep<sum>(v, r + 1, depth + 1);
    }
  }
}

}  // namespace

void EnumerateAllCodewords(Integer k, Integer n, Integer w, const genmat& M, genmatl& list, Integer q,
                           Integer mode) {
  CheckShape(k, n, "EnumerateAllCodewords");
  state = ExhaustiveState{k, n, w, q, mode, &M, nullptr, n / 16 + 1, &list};
  const ByteSum sum = ByteSumOf(q);
  if (sum == ByteSum::table || k > kScaledCodeRows) {
    for (Integer c = 0; c < n; ++c) level_bytes[0][c] = 0;
    EnumerateAllStep(level_bytes[0], 1, 1);
    return;
  }
  padded_columns = (n + kLane - 1) / kLane * kLane;
  for (Integer r = 1; r <= k; ++r)
    for (Integer scalar = 1; scalar <= q - 1; ++scalar) {
      Byte* scaled = scaled_rows + ((r - 1) * (q - 1) + scalar - 1) * padded_columns;
      for (Integer c = 0; c < padded_columns; ++c) scaled[c] = c < n ? gf_mul[scalar][M.rows[r][c + 1]] : 0;
    }
  for (Integer c = 0; c < padded_columns; ++c) level_bytes[0][c] = 0;
  if (sum == ByteSum::residue)
    EnumerateScaledStep<ByteSum::residue>(level_bytes[0], 1, 1);
  else
    EnumerateScaledStep<ByteSum::exclusive_or>(level_bytes[0], 1, 1);
}

void EnumerateAllStep(const Byte* partial, Integer start, Integer depth) {
  const ExhaustiveState& s = state;
  Byte* v = level_bytes[depth];
  const Integer n = s.n;
  const Integer last_scalar = depth == 1 ? 1 : s.q - 1;
  for (Integer r = start; r <= s.k; ++r) {
    const Byte* row = s.M->rows[r].data();
    for (Integer scalar = 1; scalar <= last_scalar; ++scalar) {
      const Byte* times = gf_mul[scalar];
      Integer wt = 0;
      for (Integer c = 0; c < n; ++c) {
        const Byte e = gf_add[partial[c]][times[row[c]]];
        v[c] = e;
        wt += e != 0;
      }
      TakeWord(v, wt);
      if (s.w > depth) EnumerateAllStep(v, r + 1, depth + 1);
    }
  }
}

void StoreInBucket(const Byte* v, Integer wt) {
  // Only dependent rows give the zero word; weight 0 has no bucket.
  if (wt == 0) return;
  const Integer q = state.q, n = state.n;
  genmatl& list = *state.list;
  for (Integer scalar = 1; scalar <= q - 1; ++scalar) {
    Byte* row = list.rows[NextBucketRow(wt)].data();  // column c at row[c - 1]
    for (Integer t = 0; t < n; ++t) {
      const Byte x = gf_mul[scalar][v[t]];
      Byte* cell = row + t * (q - 1);
      for (Integer c = 1; c <= q - 1; ++c) cell[c - 1] = gf_mul[c][x];
    }
  }
}

void EnumerateAllCodewordsBinary(Integer k, Integer n, Integer w, const PackedBlock16& rows,
                                 genmatl& list, Integer mode) {
  CheckShape(k, n, "EnumerateAllCodewordsBinary");
  state = ExhaustiveState{k, n, w, 2, mode, nullptr, &rows, n / 16 + 1, &list};
  for (Integer x = 0; x < state.words; ++x) level_words[0][x] = 0;
  EnumerateAllStepBinary(level_words[0].data(), 1, 1);
}

void EnumerateAllStepBinary(const std::uint16_t* partial, Integer start, Integer depth) {
  const ExhaustiveState& s = state;
  PackedRow16& sum = level_words[depth];
  std::uint16_t* v = sum.data();
  const Integer words = s.words;
  for (Integer r = start; r <= s.k; ++r) {
    const std::uint16_t* row = (*s.packed)[r].data();
    Integer wt = 0;
    for (Integer x = 0; x < words; ++x) {
      const std::uint16_t e = partial[x] ^ row[x];
      v[x] = e;
      if (e != 0) wt += popcount_table[e - 1];
    }
    if (s.mode == 1) {
      weight_distribution[wt] = CheckedAdd(weight_distribution[wt], 1);
    } else if (s.mode == 2) {
      UnpackWords16(unpacked, sum, words);
      StoreInBucketBinary(unpacked, wt);
    }
    if (s.w > depth) EnumerateAllStepBinary(v, r + 1, depth + 1);
  }
}

void StoreInBucketBinary(const UnpackedRow16& v, Integer wt) {
  if (wt == 0) return;
  genmatl& list = *state.list;
  Byte* row = list.rows[NextBucketRow(wt)].data();
  const Integer width = list.width < state.n ? list.width : state.n;
  for (Integer c = 1; c <= width; ++c) row[c - 1] = v[c];
}

#if MORVANE_PROGRAM_TOOLS
void BinarySpectrum(const genmat& code, genmatl& list) {
  const Integer k = code.k, n = code.n;
  CheckShape(k, n, "BinarySpectrum");
  for (Integer w = 1; w <= n; ++w) weight_distribution[w] = 0;
  weight_distribution[0] = 1;
  PackCode(code);
  EnumerateAllCodewordsBinary(k, n, k, packed_blocks[1], list, 1);
}
#endif

void SelectIndependentWords(Integer n, Integer q, const genmatl& list, Integer& cut, Integer k) {
  // Only the first row of every group of multiples: s x, s >= 2, adds nothing.
  const Integer i = CompletingRow(list, q - 1, q - 1, n, k);
  if (i != 0) cut = i + q - 2;
}

void CollectSpanningWordsExhaustive(const genmat& code, genmatl& list) {
  const Integer k = code.k, n = code.n, q = code.q;
  CheckShape(k, n, "CollectSpanningWordsExhaustive");
  RequireIncidenceWidth(n, q, "CollectSpanningWordsExhaustive");
  for (Integer w = 1; w <= n; ++w) {
    weight_counts[w] = 0;
    weight_distribution[w] = 0;
  }
  weight_counts[0] = 1;
  weight_distribution[0] = 1;
  SetFieldTables(q);
  if (q == 2) PackCode(code);
  list.width = n * (q - 1);
  // First pass: the weight distribution, which sizes the buckets.
  if (q == 2)
    EnumerateAllCodewordsBinary(k, n, k, packed_blocks[1], list, 1);
  else
    EnumerateAllCodewords(k, n, k, code, list, q, 1);
  for (Integer t = 1; t <= n; ++t)
    for (Integer c = 1; c <= q - 1; ++c) list.rows[0][(t - 1) * (q - 1) + c] = code.rows[0][t];
  // Bucket starts. Over GF(2) a word is one row; over larger fields the buckets first hold
  // one row per scalar class, and only the words of the kept weights are expanded to their
  // q - 1 multiples afterwards.
  const Integer multiples = q - 1;
  Integer total = 0;
  for (Integer w = 1; w <= n; ++w) {
    if (weight_distribution[w] == 0) continue;
    weight_counts[w] = total / multiples;
    total = CheckedAdd(total, weight_distribution[w]);
  }
  // Every nonzero codeword with its multiples must fit, as if all were stored: a list too
  // short for them is refused before storing.
  if (total > vector_list_capacity) TooManyVectors();
  list.count = total / multiples;
  // Second pass: every codeword into its bucket.
  if (q == 2)
    EnumerateAllCodewordsBinary(k, n, k, packed_blocks[1], list, 2);
  else
    EnumerateAllCodewords(k, n, k, code, list, q, 3);
  // The list ends with the bucket of the word that completes a basis (all buckets when the
  // words never reach rank k).
  Integer last = CompletingRow(list, 1, 1, n, k);
  if (last == 0) last = list.count;
  for (Integer w = 1; w <= n; ++w) {
    if (weight_counts[w] >= last) {
      list.count = weight_counts[w];
      break;
    }
  }
  if (q == 2) {
    list.width = n;
    return;
  }
  ExpandScalarClasses(list, list.count, n, q);
  list.count *= multiples;
  // The bucket ends in rows of the list form, as storing every multiple leaves them.
  for (Integer w = 1; w <= n; ++w) weight_counts[w] *= multiples;
  AppendCoordinateRows(list, n, q);
}

}  // namespace morvane
