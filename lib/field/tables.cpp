#include "field/tables.hpp"

#include <bit>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "field/file_access.hpp"
#include "field/popcount.hpp"
#include "field/u111p.hpp"

namespace morvane {

char code_marker;
std::string conf0_name, conf1_name;
std::string in_file_name, out_file_name;
Byte* popcount_table;
Integer field_q, field_q2;
genmatl scratch_list;
genmatl incidence_matrix;
Array<Integer, 0, lib_points> colour_of_point;
genmat full_code, folded_code, basis_code;
Array<Integer, 0, lib_nmax> weight_distribution;
Array<Integer, 0, lib_nmax> weight_counts;

namespace {
std::unique_ptr<Byte[]> popcount_storage;

// Every weight the programs count goes through the table: a file that is not the table
// would give wrong counts without a sign. Each entry is checked against the bit count of its
// index, once per run; the first that differs is named on the console and the run ends.
void CheckBitCountTable() {
  for (unsigned v = 1; v <= static_cast<unsigned>(kBitCountBytes); ++v) {
    const int bits = std::popcount(v);
    if (popcount_table[v - 1] == bits) continue;
    const std::string entry = std::to_string(v);
    WriteConsole(std::string(kBitCountFile) + " is not the bit-count table: entry " + entry + " holds " +
                 std::to_string(popcount_table[v - 1]) + ", the bit count of " + entry + " is " +
                 std::to_string(bits) + "\n");
    RunTimeError(kInputRefused, "Wrong bit-count table", std::string(kBitCountFile) + ", entry " + entry);
  }
}
}  // namespace

void InitTables() {
  code_marker = '?';
#if MORVANE_PROGRAM_TOOLS
  conf0_name = kConf0Name;
  conf1_name = kConf1Name;
#endif
  popcount_storage = std::make_unique<Byte[]>(kBitCountBytes);
  popcount_table = popcount_storage.get();
  // A FIFO would wait for a writer and a device give any bytes: only a regular file is read.
  CheckDataFileToRead(kBitCountFile);
  std::FILE* f = std::fopen(kBitCountFile, "rb");
  if (f == nullptr) {
    HeapOverflowIfOutOfMemory();
    RunTimeError(kFileNotFound, "File not found", kBitCountFile);
  }
  const std::size_t got = std::fread(popcount_table, 1, kBitCountBytes, f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (got != static_cast<std::size_t>(kBitCountBytes)) RaiseReadFailure(failed, kBitCountFile);
  CheckBitCountTable();
}

void DoneTables() {
  for (genmat* g : {&full_code, &folded_code, &basis_code}) g->comment.clear();
  incidence_matrix.comment.clear();
  scratch_list.comment.clear();
}

void PrintLine(const std::string& s) {
  std::cout << s << '\n';
#if !MORVANE_PROGRAM_TOOLS
  if (!std::cout) RunTimeError(kDiskWriteError, "Disk write error", "standard output");
#endif
}

std::string GroupOrderText(GroupOrder order) {
  if (order == 0) return "0";
  const bool negative = order < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(order) : static_cast<unsigned __int128>(order);
  std::string digits;
  while (u != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return negative ? "-" + digits : digits;
}

bool GroupOrderKnown(const genmatl& M) { return M.group_order != 0 || SignNum(M.group_order_long) != 0; }

std::string GroupOrderText(const genmatl& M) {
  if (M.group_order != 0) return GroupOrderText(M.group_order);
  if (!GroupOrderKnown(M))
    RunTimeError(kArithmeticOverflow, "Automorphism group order beyond 1079 bits", "GroupOrderText");
  std::string text;
  NumToStr(M.group_order_long, text);
  return text;
}

Integer GroupOrderResidue(const genmatl& M, Integer m) {
  if (M.group_order != 0) return static_cast<Integer>(M.group_order % m);
  long long r = 0;
  for (int i = kLongNumBytes - 1; i >= 0; --i) r = (r * 256 + M.group_order_long.b[i]) % m;
  return static_cast<Integer>(r);
}

Integer IntPower(Integer x, Integer e) {
  if (e <= 0) return 1;
  if (x == 0 || x == 1) return x;  // 0^e = 0 and 1^e = 1 without e steps
  std::int64_t r = 1;
  for (Integer i = 0; i < e; ++i) {
    r *= x;
    if (r > 2147483647) return 2147483647;
  }
  return static_cast<Integer>(r);
}

Integer RankOfRows(Integer m, Integer n, const genmatl& L) {
  if (m < 0 || m > lib_rows || n < 0 || n > lib_nmax)
    RunTimeError(kRangeCheckError, "Range check error", "RankOfRows: list size");
  for (Integer r = 1; r <= m; ++r)
    for (Integer c = 1; c <= n; ++c) scratch_list.rows[r][c] = L.rows[r][c];
  Integer rank = 0;
  for (Integer r = 1; r <= m; ++r) {
    Byte* row = scratch_list.rows[r].data();  // column c at row[c - 1]
    Integer c = 0;
    while (c < n && row[c] == 0) ++c;
    if (c == n) continue;
    ++rank;
    const Byte pivot_inverse = gf_inv[row[c]];
    for (Integer s = r + 1; s <= m; ++s) {
      Byte* other = scratch_list.rows[s].data();
      if (other[c] == 0) continue;
      // other := other - (other[c] / row[c]) * row
      const Byte factor = gf_neg[gf_mul[other[c]][pivot_inverse]];
      for (Integer j = c; j < n; ++j) other[j] = gf_add[other[j]][gf_mul[factor][row[j]]];
    }
  }
  return rank;
}

namespace {

#define MORVANE_KERNELS_FILE "field/binary_walk_kernels.inc"
#include "field/popcount_variants.inc"

}  // namespace

void ProjectiveWeightDistribution(const genmat& M, std::span<Integer> A, Integer& d) {
  const Integer n = M.n, k = M.k;
  if (n < 0 || n > lib_nmax || static_cast<std::size_t>(n) + 1 > A.size())
    RunTimeError(kRangeCheckError, "Range check error", "ProjectiveWeightDistribution: length");
  if (k < 0 || k > 163)
    RunTimeError(kRangeCheckError, "Range check error", "ProjectiveWeightDistribution: dimension");
  for (Integer w = 0; w <= n; ++w) A[w] = 0;
  d = 0;
  if (k == 0) return;

  // Loopless q-ary Gray walk with focus pointers: one row addition per visited codeword.
  Byte codeword[lib_nmax];
  Byte digit[164];
  Integer count[164], link[164];
  for (Integer j = 0; j < n; ++j) codeword[j] = 0;
  for (Integer i = 1; i <= k; ++i) {
    digit[i] = 0;
    count[i] = 1;
    link[i] = i + 1;
  }
  Integer weight = 0;
  // The binary path needs entries 0 and 1 only; any other byte takes the table path.
  bool binary = field_q == 2;
  const bool hardware = HardwarePopcount();
  for (Integer r = 1; r <= k && binary; ++r)
    for (Integer j = 1; j <= n; ++j)
      if (M.rows[r][j] > 1) {
        binary = false;
        break;
      }
  Integer i = 1;
  do {
    const Byte old = digit[i];
    digit[i] = static_cast<Byte>((old + 1) % field_q);
    const Byte delta = gf_add[digit[i]][gf_neg[old]];
    const Byte* row = M.rows[i].data();
    if (binary) {
      // GF(2): entries are 0 or 1, so eight entries at a time are added by XOR and their
      // weight is the number of one bits.
      weight = MORVANE_POPCOUNT_DISPATCH(hardware, AddRowBinary(codeword, row, n));
    } else {
      const Byte* scaled = gf_mul[delta];
      for (Integer j = 0; j < n; ++j) {
        const Byte before = codeword[j];
        const Byte after = gf_add[before][scaled[row[j]]];
        codeword[j] = after;
        weight += (after != 0) - (before != 0);
      }
    }
    ++A[weight];
    --count[i];
    link[0] = 1;
    if (count[i] == 0) {
      link[i - 1] = link[i];
      link[i] = i + 1;
      count[i] = field_q2 - 1;
    }
    i = link[0];
  } while (i != k + 1);
  A[0] = 0;
  for (Integer w = 1; w <= n; ++w) {
    if (A[w] != 0) {
      d = w;
      break;
    }
  }
}

}  // namespace morvane
