// Records and global records shared by the library and the three programs, the bit-count
// table loaded at start-up, integer power, rank of a vector list, the projective weight
// distribution and the dual-distance test.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "field/file_access.hpp"
#include "field/longnum.hpp"
#include "field/runtime.hpp"
#include "lib_config.hpp"

namespace morvane {

inline constexpr int lib_nmax = lib.lib_nmax;
inline constexpr int maxdim = lib.maxdim;
inline constexpr int genmat_rows = lib.genmat_rows;
inline constexpr int lib_rows = lib.lib_rows;
// Rows a vector list with its coordinate rows, or a 0/1 matrix read, may fill; the rows
// beyond it up to lib_rows hold the scalar cycles of an incidence structure.
inline constexpr int list_rows = lib.list_rows;
inline constexpr int lib_points = lib.points;
static_assert(lib_points == lib_rows + lib_nmax);

// Exact order of an automorphism group while it fits 128 bits; a search result holds a larger
// order in a long integer (genmatl below).
using GroupOrder = __int128;

// Decimal text of a group order.
std::string GroupOrderText(GroupOrder order);

// The character of a matrix entry v (0..15) in every file the programs write: chr(48 + v),
// the character every reader takes for v ('0'..'9', then ':' for 10 up to '?' for 15).
inline char EntryChar(Integer v) { return static_cast<char>(48 + v); }

// One row of a matrix record: byte columns 1..lib_nmax.
using MatrixRow = Array<Byte, 1, lib_nmax>;

// One generator matrix.
struct genmat {
  Array<MatrixRow, 0, genmat_rows> rows;  // rows 1..k; row 0 free or column colours
  Integer k;
  Integer n;
#if MORVANE_PROGRAM_TOOLS
  Integer min_weight;   // minimal weight d, or the target weight of a weight test
  Integer row_words;    // 64-bit words per row: n div 64 + 1
#endif
  Integer block_count;  // number of information-set blocks
#if MORVANE_PROGRAM_TOOLS
  Integer front_words;  // columns where the last row is nonzero: their number div 64 + 1
  Integer front_count;  //   their number
  Integer front_rest;   //   their number mod 64
#endif
  std::string comment;  // rest of the record header line
  Integer q;
  Integer found_count;  // codewords of the minimal weight found
  Byte store_words;     // the enumeration appends the codewords found to the vector list
  Byte code_ok;         // set by the readers; cleared by a failed test
};

// A list of vectors of one row width, then the result of the last canonical search.
struct genmatl {
  Array<MatrixRow, 0, lib_rows> rows;  // vectors 1..count; row 0: colour value of each column
  Integer count;
  Integer width;
  std::string comment;
  GroupOrder group_order;     // exact group order; 0 when it needs more than 128 bits, and then
  long_num group_order_long;  //   the exact order, or 0 when even the long integers cannot hold it
  Integer leaf_invariant;
  Array<Integer, 0, lib_points> canon_pos;  // canonical position of every column 1..width
#if MORVANE_PROGRAM_TOOLS
  Integer q;
  Integer search_orbit_count;
  Integer search_orbit_length;
  Integer bad_leaf_count;  // leaves that differ from the first leaf
  Integer max_level;
#elif MORVANE_PROGRAM_LENGTHEXT
  Integer q;
  Integer search_orbit_count;
  Integer search_orbit_length;
  Integer max_level;
#else
  Integer q;
  Integer max_level;
  Integer search_orbit_count;
  Integer search_orbit_length;
#endif
};

// The group order of a search result in decimal (group_order, else group_order_long); the
// run-time error report for an order beyond the long integers.
std::string GroupOrderText(const genmatl& M);
// False when the order of a search result was beyond the long integers (2^1079 or more).
bool GroupOrderKnown(const genmatl& M);
// The group order of a search result modulo m (0 for an order beyond the long integers).
Integer GroupOrderResidue(const genmatl& M, Integer m);

// Inverse row transform of one information-set block.
struct kmatrix {
  Array<Array<Integer, 0, 324>, 0, 162> rows;
  std::string comment;
};

// Globals of the shared tables.
extern char code_marker;  // '?': opens every code record
extern std::string conf0_name, conf1_name;       // tools program: configuration files
extern std::string in_file_name, out_file_name;  // tools program: input and output names
extern Byte* popcount_table;  // 65535 entries: popcount_table[v - 1] = ones of v, v = 1..65535
extern Integer field_q, field_q2;  // q of the code at hand
extern genmatl scratch_list;       // work copy of RankOfRows; binary-matrix reader buffer
extern genmatl incidence_matrix;   // incidence structure and search result; vector lists
extern Array<Integer, 0, lib_points> colour_of_point;  // colour of every point
extern genmat full_code, folded_code, basis_code;
extern Array<Integer, 0, lib_nmax> weight_distribution;  // A_0..A_n of the code at hand
extern Array<Integer, 0, lib_nmax> weight_counts;        // per-weight counters / offsets

inline constexpr int kBitCountBytes = 65535;

// Start-up of the shared tables: code_marker, configuration names (tools program) and the
// bit-count table from "tabbin.pas" in the current directory. A missing, unreadable or short
// file raises the run-time error report, and so does a table with an entry that is not the bit
// count of its index (after a console line naming the first such entry).
void InitTables();
// Release of the shared strings at exit.
void DoneTables();

// Writes s and a line end to standard output.
void PrintLine(const std::string& s);

// x^e for x >= 0, saturated at 2147483647; e <= 0 gives 1.
Integer IntPower(Integer x, Integer e);

// Rank over GF(q) of rows 1..m, columns 1..n of L (field tables in force). L is unchanged;
// rows 1..m of scratch_list are overwritten.
Integer RankOfRows(Integer m, Integer n, const genmatl& L);

// A[w] := number of weight-w codewords among one representative of every one-dimensional
// subspace of the code spanned by rows 1..M.k; A[0] := 0; d := least w >= 1 with A[w] != 0,
// or 0. A must have at least M.n + 1 entries. Needs field_q = field_q2 = q and the tables.
void ProjectiveWeightDistribution(const genmat& M, std::span<Integer> A, Integer& d);

// Krawtchouk value K_u(w) for length n over GF(q), exactly.
void KrawtchoukNum(Integer u, Integer w, Integer n, Integer q, long_num& K);

// True when the dual of the [n,k] code with full weight distribution A[0..n] (q from
// field_q2) has no nonzero word of weight 1..t. t <= 0 gives true.
bool DualDistanceExceeds(std::span<const Integer> A, Integer n, Integer k, Integer t);
// Dual distance of the [n,k] code with full weight distribution A[0..n] (q from field_q2):
// the least weight of a nonzero dual word, at most k + 1. A code with k = n has no nonzero
// dual word; it gets n + 1, as every set of at most n of its coordinates is independent.
Integer DualDistance(std::span<const Integer> A, Integer n, Integer k);

}  // namespace morvane
