#include "tools/covering_radius.hpp"

#include <bit>
#include <string>

#include "common/console_helpers.hpp"
#include "field/u111p.hpp"
#include "tools/random.hpp"
#include "tools/tool_files.hpp"
#include "weights/min_tup.hpp"

namespace morvane {

Array<Integer, 0, lib_nmax> coset_leaders;
Array<std::int64_t, 0, lib_nmax> coset_counts;
Array<Byte, 1, lib_nmax> coset_representative;

namespace {

constexpr int kRowWords = lib_nmax / 64 + 1;

// Gray-code state of the walk over the code: coefficients d[1..k] of the current codeword,
// focus pointers f'[0..k] and remaining steps rem'[1..k].
Array<Integer, 1, genmat_rows> code_digit;
Array<Integer, 0, genmat_rows> code_focus;
Array<Integer, 1, genmat_rows> code_rest;
// The current codeword x = d[1]·G[1] + ... + d[k]·G[k], columns 1..n at word[0..n-1].
Array<Byte, 1, lib_nmax> code_word;
// -y[c] of the current coset, for the weights of the multiples of x.
Array<Byte, 1, lib_nmax> negated_representative;
// GF(2): rows 1..k of G and the coset representative packed 64 columns to a word, column c at
// bit (c-1) mod 64 of word (c-1) div 64; bits beyond column n stay zero.
std::uint64_t packed_rows[genmat_rows + 1][kRowWords];
std::uint64_t packed_representative[kRowWords];

// Gray-code state of the walk over the cosets: focus pointers f[0..n-k], remaining steps
// rem[1..n-k].
Array<Integer, 0, lib_nmax> coset_focus;
Array<Integer, 1, lib_nmax> coset_rest;

int RowWords(Integer n) { return n / 64 + 1; }

void PackRow(const Byte* entries, Integer n, std::uint64_t* words) {
  for (int w = 0; w < RowWords(n); ++w) words[w] = 0;
  for (Integer c = 0; c < n; ++c)
    if (entries[c] != 0) words[c / 64] |= std::uint64_t{1} << (c % 64);
}

void PackRows(const genmat& G) {
  for (Integer i = 1; i <= G.k; ++i) PackRow(G.rows[i].data(), G.n, packed_rows[i]);
}

Integer WeightOf(const Array<Byte, 1, lib_nmax>& y, Integer n) {
  Integer w = 0;
  for (Integer c = 1; c <= n; ++c) w += y[c] != 0 ? 1 : 0;
  return w;
}

// The walk over one representative d of every one-dimensional subspace of GF(q)^k whose last
// nonzero coordinate is 1: rem' starts at 1, so each coordinate first takes the value 1, and
// consecutive vectors differ in one coordinate. step(j, old, new) follows each change.
template <class Step>
void ProjectiveGrayWalk(Integer k, Integer q, Step step) {
  for (Integer i = 1; i <= k; ++i) {
    code_digit[i] = 0;
    code_focus[i] = i + 1;
    code_rest[i] = 1;
  }
  if (k <= 0) return;
  Integer j = 1;
  do {
    const Integer old_digit = code_digit[j];
    const Integer new_digit = (old_digit + 1) % q;
    code_digit[j] = new_digit;
    step(j, old_digit, new_digit);
    code_rest[j] -= 1;
    code_focus[0] = 1;
    if (code_rest[j] == 0) {
      code_focus[j - 1] = code_focus[j];
      code_focus[j] = j + 1;
      code_rest[j] = q - 1;
    }
    j = code_focus[0];
  } while (j != k + 1);
}

// GF(2), rows and representative packed: each step adds one row to x; the only nonzero
// multiple of x is x itself.
void BinarySpectrum(Integer k, Integer n) {
  const int words = RowWords(n);
  std::uint64_t x[kRowWords] = {};
  ProjectiveGrayWalk(k, 2, [&](Integer j, Integer, Integer) {
    const std::uint64_t* row = packed_rows[j];
    Integer weight = 0;
    for (int w = 0; w < words; ++w) {
      x[w] ^= row[w];
      weight += std::popcount(x[w] ^ packed_representative[w]);
    }
    coset_counts[weight] += 1;
  });
}

// GF(q), q > 2. For a column c with x_c != 0 the multiple m·x_c + y_c vanishes for exactly one
// m when y_c != 0, namely m = -y_c / x_c; every other column with x_c or y_c nonzero counts
// for every m. So the weight of m·x + y is base - hits[m].
void SpectrumOverGFq(const genmat& G, const Array<Byte, 1, lib_nmax>& y) {
  const Integer n = G.n;
  const Integer q = field_q2;
  for (Integer c = 1; c <= n; ++c) {
    code_word[c] = 0;
    negated_representative[c] = gf_neg[y[c]];
  }
  Byte* x = code_word.data();
  const Byte* minus_y = negated_representative.data();
  ProjectiveGrayWalk(G.k, q, [&](Integer j, Integer old_digit, Integer new_digit) {
    const Byte delta = gf_add[new_digit][gf_neg[old_digit]];
    const Byte* scaled = gf_mul[delta];
    const Byte* row = G.rows[j].data();
    Integer base = 0;
    Integer hits[16] = {};
    for (Integer c = 0; c < n; ++c) {
      const Byte value = gf_add[x[c]][scaled[row[c]]];
      x[c] = value;
      if (value != 0) {
        ++base;
        if (minus_y[c] != 0) ++hits[gf_mul[minus_y[c]][gf_inv[value]]];
      } else if (minus_y[c] != 0) {
        ++base;
      }
    }
    for (Integer m = 1; m < q; ++m) coset_counts[base - hits[m]] += 1;
  });
}

// counts[0..n] := 0, the spectrum of y + C, and the weight of its lightest word.
Integer LeaderWeight(const genmat& G, const Array<Byte, 1, lib_nmax>& y) {
  for (Integer w = 0; w <= G.n; ++w) coset_counts[w] = 0;
  if (field_q2 == 2) {
    PackRow(y.data(), G.n, packed_representative);
    BinarySpectrum(G.k, G.n);
    coset_counts[WeightOf(y, G.n)] += 1;
  } else {
    CosetSpectrum(G, y);
  }
  Integer w0 = 0;
  while (w0 < G.n && coset_counts[w0] == 0) ++w0;
  return w0;
}

void CountLeader(Integer w0) { coset_leaders[w0] = CheckedAdd(coset_leaders[w0], 1); }

std::string Decimal(long long v) { return std::to_string(v); }

}  // namespace

void CosetSpectrum(const genmat& G, const Array<Byte, 1, lib_nmax>& y) {
  if (field_q2 == 2) {
    PackRows(G);
    PackRow(y.data(), G.n, packed_representative);
    BinarySpectrum(G.k, G.n);
  } else {
    SpectrumOverGFq(G, y);
  }
  coset_counts[WeightOf(y, G.n)] += 1;
}

CosetWalk WalkCosets(genmat& G, Integer mode, Integer bound) {
  const Integer n = G.n;
  const Integer k = G.k;
  const Integer q = G.q;
  field_q2 = q;
  SetFieldTables(q);
  for (Integer w = 0; w <= n; ++w) coset_leaders[w] = 0;
  for (Integer j = 1; j <= n; ++j) column_permutation[j] = static_cast<std::int16_t>(j);
  ReduceToSystematic(0, k, n, G);
  if (q == 2) PackRows(G);

  // Start coset: a random vector, zero on the information coordinates 1..k.
  Array<Byte, 1, lib_nmax>& y = coset_representative;
  for (Integer j = 1; j <= n; ++j) y[j] = static_cast<Byte>(RandomInt(q));
  for (Integer j = 1; j <= k; ++j) y[j] = 0;

  CosetWalk result;
  Integer t = 0;
  Integer w0 = LeaderWeight(G, y);
  CountLeader(w0);
  if (mode != 1 && w0 > bound) {
    WriteConsole("ZZZ" + Decimal(t) + "  " + Decimal(w0) + "\n");
    result.rejected = true;
    return result;
  }

  // The q-ary Gray code over the redundancy coordinates k+1..n: every step changes one of
  // them by 1 modulo q, and the q^(n-k) - 1 steps reach every other coset once.
  const Integer r = n - k;
  if (r > 0) {
    for (Integer i = 1; i <= r; ++i) {
      coset_focus[i] = i + 1;
      coset_rest[i] = q - 1;
    }
    const std::string q_line = Decimal(q) + "\n";
    Integer j = 1;
    do {
      if (t % 1000000 == 0) WriteConsole(Decimal(t) + "\n");
      t = CheckedAdd(t, 1);
      y[k + j] = static_cast<Byte>((y[k + j] + 1) % q);
      WriteConsole(q_line);
      w0 = LeaderWeight(G, y);
      CountLeader(w0);
      if (mode != 1 && w0 > bound) {
        WriteConsole("ZZZ " + Decimal(t) + "  " + Decimal(w0) + "\n");
        result.rejected = true;
        return result;
      }
      coset_rest[j] -= 1;
      coset_focus[0] = 1;
      if (coset_rest[j] == 0) {
        coset_focus[j - 1] = coset_focus[j];
        coset_focus[j] = j + 1;
        coset_rest[j] = q - 1;
      }
      j = coset_focus[0];
    } while (j != r + 1);
  }

  for (Integer w = n; w >= 1; --w) {
    if (coset_leaders[w] > 0) {
      result.radius = w;
      break;
    }
  }
  return result;
}

std::string CoveringRadiusLine(Integer radius) {
  std::string line = "The covering radius is:" + Decimal(radius) + "Spectrum of the liders is:";
  for (Integer w = 0; w <= radius; ++w) {
    std::string count = Decimal(coset_leaders[w]);
    if (count.size() < 10) line.append(10 - count.size(), ' ');
    line += count + "<-" + Decimal(w);
  }
  return line;
}

bool ReadCoveringBound(Integer& bound) {
  WriteConsole("Enter the covering radius :");
  bound = 0;
  for (;;) {
    const std::string line = ReadInputLine("covering radius");
    std::size_t start = 0;
    while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ') ++start;
    if (start == line.size()) continue;  // line ends before the number are passed over
    std::size_t end = start;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ') ++end;
    Integer value = 0;
    if (!ParseIntegerToken(std::string_view(line).substr(start, end - start), value)) return false;
    bound = value;
    return true;
  }
}

void CoveringRadius(std::FILE*& in, std::FILE*& out, Integer mode) {
  Integer bound = 0;
  const bool bound_read = mode == 1 || ReadCoveringBound(bound);
  Integer record = 0;
  WalkRecords(in, out, [&](std::FILE*& from, std::FILE*& to) {
    Randomize();
    record = CheckedAdd(record, 1);
    WriteConsole(Decimal(record) + "\ncode number:" + Decimal(record) + "\n");
    // The record is read and checked like every code record, then reduced to a basis, so
    // that dependent rows cannot make the walk take the wrong cosets.
    Byte ok = 1;
    ReadCode(from, full_code, ok);
    if (ok == 0) return false;
    // A negative number of rows describes no code: refused as the classification refuses it,
    // before a walk over q^n cosets.
    if (full_code.k < 0)
      RunTimeError(kInputRefused, "Error in input file",
                   "code record: k = " + Decimal(full_code.k) + ", n = " + Decimal(full_code.n));
    ExtractBasis(full_code, folded_code);
    const CosetWalk walk = WalkCosets(folded_code, mode, bound);
    if (walk.rejected) return true;
    WriteCode(to, folded_code, 4);
    const std::string line = CoveringRadiusLine(walk.radius) + "\n";
    if (std::fputs(line.c_str(), to) == EOF) RunTimeError(kDiskWriteError, "Disk write error", out_file_name);
    return true;
  });
  // A bound that did not parse was run with the bound 0; the failed read ends the process
  // here, before the elapsed-time line.
  if (!bound_read) RunTimeError(kInvalidNumericFormat, "Invalid numeric format", "covering radius");
}

}  // namespace morvane
