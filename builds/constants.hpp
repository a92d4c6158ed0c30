// Build constants of every deliverable and of the library as each program links it.
// A deliverable selects its rows through builds/<name>/build_config.hpp; the library
// is compiled once per program with builds/lib_<program>/lib_config.hpp on its path.
#pragma once

#include <cstdint>

namespace morvane::constants {

enum class Program { tools, dimension, length };

// Constants of the library, one set per program.
struct LibraryConstants {
  Program program;
  int lib_nmax;            // bytes per matrix row; a code read must have n + 1 <= lib_nmax
  int maxdim;              // most rows of a matrix read
  int genmat_rows;         // rows 0..genmat_rows of a generator-matrix record
  int lib_rows;            // last row of an incidence structure: list_rows + lib_nmax
  int points;              // points of a partition: lib_rows + lib_nmax
  int max_blocks;          // information-set blocks at most
  int max_search_level;    // deepest canonical-search level (see SearchDepthBound)
  int max_generators;      // automorphism generators kept
  int store_buckets;       // buckets of a canonical-form store
  int packed_row_words;    // 32-bit words per packed canonical row
  std::int32_t spanning_full_enumeration_below;  // q^k below this: spanning words by full enumeration
  std::int32_t dual_distance_below;              // q^k below this: dual distance computed
  int macwilliams_bound;   // largest n and t of the dual-distance test
  const char* work_extension;  // extension of the program's working and summary files
  int list_rows;           // last row of a vector list, its coordinate rows or a 0/1 matrix read
};

// The dual-distance bound is the program's largest code length, so that every code the
// program accepts fits the test's tables (tools: lib_nmax; length: n' < 230; dimension: n < 180).
inline constexpr LibraryConstants tools_library{
    Program::tools, 1200, 162, 324, 51200, 52400, 50, 1200, 10, 333333, 38,
    1 << 15, 1 << 15, 1200, "TTT", 50000};
inline constexpr LibraryConstants dimension_library{
    Program::dimension, 720, 162, 324, 21020, 21740, 25, 239, 15, 333333, 23,
    1 << 14, 1 << 20, 200, "\xD2\xD2\xD2", 20300};
inline constexpr LibraryConstants length_library{
    Program::length, 540, 162, 324, 25540, 26080, 25, 179, 45, 33332, 17,
    1 << 14, 1 << 23, 230, "TTT", 25000};

// Constants of one deliverable.
struct DeliverableConstants {
  const char* name;
  Program program;
  int q;               // field of the build (0: taken from each code, tools program)
  int nmax;            // extension programs: codes have n < nmax; tools: n <= nmax
  int kmax;            // extension programs: codes have k < kmax; tools: k <= kmax
  int max_codewords;   // capacity of the codeword tables (0: none)
  int menu_entries;    // entries of the main menu
};

inline constexpr DeliverableConstants lengthext2{"lengthext2", Program::length, 2, 230, 21, 18000, 16};
inline constexpr DeliverableConstants lengthext3{"lengthext3", Program::length, 3, 180, 21, 18000, 13};
inline constexpr DeliverableConstants lengthext4{"lengthext4", Program::length, 4, 80, 11, 20000, 13};
inline constexpr DeliverableConstants lengthext5{"lengthext5", Program::length, 5, 50, 11, 20650, 13};
inline constexpr DeliverableConstants dimext2{"dimext2", Program::dimension, 2, 180, 21, 18000, 13};
inline constexpr DeliverableConstants dimext3{"dimext3", Program::dimension, 3, 120, 16, 18000, 10};
inline constexpr DeliverableConstants dimext4{"dimext4", Program::dimension, 4, 120, 16, 18000, 10};
inline constexpr DeliverableConstants dimext5{"dimext5", Program::dimension, 5, 60, 11, 10650, 10};
inline constexpr DeliverableConstants codetools{"codetools", Program::tools, 0, 1200, 162, 0, 11};

// The incidence structure of a code of length n over GF(q) (after folding): the list form's
// n(q - 1) columns (coordinate t, scalar c) and, for q >= 4, an auxiliary column for every
// (t, c) with two rows each, {(t, c), a(t, c)} and {a(t, c), (t, g c)} for a primitive g, so
// that each coordinate's columns form a directed cycle; over GF(4) two more columns, one in
// every first and one in every second such row, let the field automorphism reverse every
// cycle at once. GF(2) and GF(3) have nothing more: there every relabelling is a scalar.
constexpr long long ScalarCycleRows(long long n, long long q) { return q >= 4 ? 2 * n * (q - 1) : 0; }
constexpr long long IncidenceWidth(long long n, long long q) {
  return q >= 4 ? 2 * n * (q - 1) + (q == 4 ? 2 : 0) : n * (q - 1);
}

// Sizes of the extension programs' binary working records, in bytes.
constexpr int PartialSolutionRecordBytes(const DeliverableConstants& d) { return 4 * (d.q * d.nmax + 1); }
constexpr int PartialSolutionHeaderBytes(const DeliverableConstants& d) { return 4 * (3 * d.nmax + 2); }
constexpr int AliveTableRecordBytes(const DeliverableConstants& d) { return 100 * (d.kmax - 1); }

// Coordinates of the longest code that reaches an extension program's canonical search: n < nmax,
// and in the length program up to kmax - 1 marked basis columns besides.
constexpr int StructureCoordinates(const DeliverableConstants& d) {
  return d.nmax - 1 + (d.program == Program::length ? d.kmax - 1 : 0);
}

// The incidence structure of every code an extension program accepts (n < nmax) fits its
// library's tables: width within lib_nmax, and the cycle rows within the rows beyond list_rows.
constexpr bool StructureFits(const DeliverableConstants& d, const LibraryConstants& l) {
  return IncidenceWidth(StructureCoordinates(d), d.q) <= l.lib_nmax &&
         ScalarCycleRows(StructureCoordinates(d), d.q) <= l.lib_rows - l.list_rows &&
         l.points == l.lib_rows + l.lib_nmax && l.lib_nmax / 32 + 1 <= l.packed_row_words;
}
static_assert(StructureFits(lengthext2, length_library) && StructureFits(lengthext3, length_library) &&
              StructureFits(lengthext4, length_library) && StructureFits(lengthext5, length_library));
static_assert(StructureFits(dimext2, dimension_library) && StructureFits(dimext3, dimension_library) &&
              StructureFits(dimext4, dimension_library) && StructureFits(dimext5, dimension_library));
// Tools program: the structure's width is checked per code; its cycle rows never exceed it.
static_assert(tools_library.lib_rows - tools_library.list_rows >= tools_library.lib_nmax);

// Deepest level that the canonical search of an extension program's filter can reach for a
// code the deliverable accepts; the library's per-level tables must hold it.
// Level 1 is the refined colouring; every deeper level individualises one column taken from a
// column cell of two or more points of an equitable partition, so the leaf level is 1 plus
// the number of columns individualised on its path. The codes reach the search with equal
// (GF(2)) or proportional (GF(q)) columns folded into one column of the same colour; the
// word rows span the code and are closed under nonzero scalars; k is the rank of the folded
// code (at most kmax - 1), and a length program's partial code has up to kmax - 1 marked
// basis columns beyond its n' < nmax columns (one per basis row in a run with column caps).
// - GF(2): one structure column per coordinate. With columns x_1..x_m individualised the rows
//   are split by their values on them; a column in their span then meets every row cell fully
//   or not at all, and a column of its cell with the same counts would meet every word row
//   as it does, that is, be the same folded column. So the columns individualised on a path
//   are linearly independent: at most k, the leaf at level k + 1.
// - GF(q), q > 2: q - 1 structure columns per coordinate (one per nonzero value), joined by
//   a coordinate row of its own colour. Once one of them is alone in its cell the coordinate
//   row is too, and the coordinate's remaining columns are the only columns meeting it: at
//   most q - 2 of them are ever individualised, the last follows.
//   GF(3): a coordinate is settled by its first individualisation, and the argument of GF(2)
//   on the rows' values makes the settled nonzero coordinates independent: at most k of
//   them, and one more for the one zero coordinate (its columns meet no word row): k + 2.
//   GF(4), GF(5): no sharper argument is used: at most q - 2 per coordinate,
//   1 + (q - 2) * coordinates (the full space GF(4)^k alone needs 2k + 1 levels).
//   The scalar cycles of GF(4) and GF(5) (see IncidenceWidth) only lower the depth: an
//   individualised list or auxiliary column settles its whole cycle, over GF(4) up to one
//   reversal of every cycle at once, so at most coordinates + 2 levels, within the bound.
// A structure with more columns per coordinate must raise the column terms here.
// Tools program: it reads codes unfolded as well (real automorphisms, fixed coordinates, orbit
// blocks) and 0/1 matrices, so no bound in k holds (the all-ones [n,1] code unfolded needs n
// levels). Every level below the first cuts the individualised column, or block, from a
// target cell of two or more columns (a block is cut only where it leaves a non-empty rest),
// so level l has at least l column cells and the leaf level is at most the structure's width:
// at most nmax = lib_nmax columns, the widest structure the search takes.
constexpr int SearchDepthBound(const DeliverableConstants& d) {
  if (d.program == Program::tools) return d.nmax;
  const int k = d.kmax - 1;
  const int coordinates = StructureCoordinates(d);
  if (d.q == 2) return k + 1;
  if (d.q == 3) return k + 2;
  return 1 + (d.q - 2) * coordinates;
}

static_assert(dimension_library.max_search_level >= SearchDepthBound(dimext2) &&
              dimension_library.max_search_level >= SearchDepthBound(dimext3) &&
              dimension_library.max_search_level >= SearchDepthBound(dimext4) &&
              dimension_library.max_search_level >= SearchDepthBound(dimext5));
static_assert(tools_library.max_search_level >= SearchDepthBound(codetools) &&
              codetools.nmax == tools_library.lib_nmax);
static_assert(length_library.max_search_level >= SearchDepthBound(lengthext2) &&
              length_library.max_search_level >= SearchDepthBound(lengthext3) &&
              length_library.max_search_level >= SearchDepthBound(lengthext4) &&
              length_library.max_search_level >= SearchDepthBound(lengthext5));

}  // namespace morvane::constants
