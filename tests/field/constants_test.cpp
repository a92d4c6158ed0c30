// Every deliverable's constants and the sizes of the extension programs' binary records.
#include <gtest/gtest.h>

#include <cstring>

#include "constants.hpp"
#include "field/tables.hpp"

namespace morvane {
namespace {

using constants::DeliverableConstants;
using constants::Program;

// Checks every deliverable's constants and the byte sizes of its binary records against a fixed
// table. It also checks the library constants of each program and the inequalities that tie them
// to the deliverables. Each Row names one deliverable, and the loop compares that row field by
// field with the deliverable's constants. Record sizes are skipped for the tools program.
struct Row {
  const DeliverableConstants* d;
  const char* name;
  Program program;
  int q, nmax, kmax, max_codewords, menu_entries;
  int partial_solution, partial_header, alive_table;  // bytes; 0 for the tools program
};

// The record sizes grow with q, nmax and kmax: for example, dimext3 and dimext4 share nmax and
// kmax but differ in partial_solution.
const Row kRows[] = {
    {&constants::lengthext2, "lengthext2", Program::length, 2, 230, 21, 18000, 16, 1844, 2768, 2000},
    {&constants::lengthext3, "lengthext3", Program::length, 3, 180, 21, 18000, 13, 2164, 2168, 2000},
    {&constants::lengthext4, "lengthext4", Program::length, 4, 80, 11, 20000, 13, 1284, 968, 1000},
    {&constants::lengthext5, "lengthext5", Program::length, 5, 50, 11, 20650, 13, 1004, 608, 1000},
    {&constants::dimext2, "dimext2", Program::dimension, 2, 180, 21, 18000, 13, 1444, 2168, 2000},
    {&constants::dimext3, "dimext3", Program::dimension, 3, 120, 16, 18000, 10, 1444, 1448, 1500},
    {&constants::dimext4, "dimext4", Program::dimension, 4, 120, 16, 18000, 10, 1924, 1448, 1500},
    {&constants::dimext5, "dimext5", Program::dimension, 5, 60, 11, 10650, 10, 1204, 728, 1000},
    {&constants::codetools, "codetools", Program::tools, 0, 1200, 162, 0, 11, 0, 0, 0},
};

TEST(BuildConstants, EveryDeliverable) {
  for (const Row& r : kRows) {
    // The trace names the deliverable in each failure message, since all rows share one loop.
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(r.d->name, r.name);
    EXPECT_EQ(r.d->program, r.program);
    EXPECT_EQ(r.d->q, r.q);
    EXPECT_EQ(r.d->nmax, r.nmax);
    EXPECT_EQ(r.d->kmax, r.kmax);
    EXPECT_EQ(r.d->max_codewords, r.max_codewords);
    EXPECT_EQ(r.d->menu_entries, r.menu_entries);
    // The tools program has no extension records, so its zero byte counts are never compared.
    if (r.program == Program::tools) continue;
    EXPECT_EQ(constants::PartialSolutionRecordBytes(*r.d), r.partial_solution);
    EXPECT_EQ(constants::PartialSolutionHeaderBytes(*r.d), r.partial_header);
    EXPECT_EQ(constants::AliveTableRecordBytes(*r.d), r.alive_table);
  }
}

TEST(BuildConstants, LibraryPerProgram) {
  struct LibRow {
    const constants::LibraryConstants* l;
    int nmax, rows, points, blocks, level, generators, buckets, words, full_enum, dual, bound;
    const char* extension;
    int list_rows;
  };
  const LibRow rows[] = {
      {&constants::tools_library, 1200, 51200, 52400, 50, 1200, 10, 333333, 38, 1 << 15, 1 << 15, 1200, "TTT", 50000},
      {&constants::dimension_library, 720, 21020, 21740, 25, 239, 15, 333333, 23, 1 << 14, 1 << 20, 200,
       "\xD2\xD2\xD2", 20300},
      {&constants::length_library, 540, 25540, 26080, 25, 179, 45, 33332, 17, 1 << 14, 1 << 23, 230, "TTT", 25000},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.l->lib_nmax, r.nmax);
    // Every library shares maxdim 162 and genmat_rows 324, which is twice maxdim.
    EXPECT_EQ(r.l->maxdim, 162);
    EXPECT_EQ(r.l->genmat_rows, 324);
    EXPECT_EQ(r.l->lib_rows, r.rows);
    EXPECT_EQ(r.l->points, r.points);
    EXPECT_EQ(r.l->max_blocks, r.blocks);
    EXPECT_EQ(r.l->max_search_level, r.level);
    EXPECT_EQ(r.l->max_generators, r.generators);
    EXPECT_EQ(r.l->store_buckets, r.buckets);
    EXPECT_EQ(r.l->packed_row_words, r.words);
    EXPECT_EQ(r.l->spanning_full_enumeration_below, r.full_enum);
    EXPECT_EQ(r.l->dual_distance_below, r.dual);
    EXPECT_EQ(r.l->macwilliams_bound, r.bound);
    EXPECT_STREQ(r.l->work_extension, r.extension);
    EXPECT_EQ(r.l->list_rows, r.list_rows);
  }
  // The incidence structure of the longest code each extension program accepts fits its tables:
  // over GF(4) 2n(q - 1) + 2 columns, over GF(5) 2n(q - 1), with 2n(q - 1) rows beyond the list.
  EXPECT_LE(6 * (constants::dimext4.nmax - 1) + 2, constants::dimension_library.lib_nmax);
  // For dimext5 this is 8 · (60 - 1) = 472 ≤ 720. The length checks below give 476 and 392, both
  // within 540.
  EXPECT_LE(8 * (constants::dimext5.nmax - 1), constants::dimension_library.lib_nmax);
  EXPECT_LE(6 * (constants::lengthext4.nmax - 1) + 2, constants::length_library.lib_nmax);
  EXPECT_LE(8 * (constants::lengthext5.nmax - 1), constants::length_library.lib_nmax);
  for (const auto* l : {&constants::tools_library, &constants::dimension_library, &constants::length_library})
    EXPECT_GE(l->lib_rows - l->list_rows, l->lib_nmax);
  // The search levels are the deepest search of a code of any build of the program:
  // k + 1 over GF(2), k + 2 over GF(3), 1 + (q - 2) per coordinate over GF(4) and GF(5).
  EXPECT_EQ(constants::SearchDepthBound(constants::dimext2), 21);
  EXPECT_EQ(constants::SearchDepthBound(constants::dimext3), 17);
  // This fits 1 + 2 · (120 - 1) = 239, which equals the dimension library's max_search_level. The
  // length builds reach the length library's 179 in the same way.
  EXPECT_EQ(constants::SearchDepthBound(constants::dimext4), 239);
  EXPECT_EQ(constants::SearchDepthBound(constants::dimext5), 178);
  EXPECT_EQ(constants::SearchDepthBound(constants::lengthext2), 21);
  EXPECT_EQ(constants::SearchDepthBound(constants::lengthext3), 22);
  EXPECT_EQ(constants::SearchDepthBound(constants::lengthext4), 179);
  EXPECT_EQ(constants::SearchDepthBound(constants::lengthext5), 178);
  // The tools program reads codes unfolded and 0/1 matrices: as deep as its widest structure.
  EXPECT_EQ(constants::SearchDepthBound(constants::codetools), constants::tools_library.lib_nmax);
  // The dual-distance test holds every length its program accepts.
  EXPECT_GE(constants::tools_library.macwilliams_bound, constants::codetools.nmax);
  for (const auto* d : {&constants::dimext2, &constants::dimext3, &constants::dimext4, &constants::dimext5})
    EXPECT_GE(constants::dimension_library.macwilliams_bound, d->nmax - 1);
  for (const auto* d : {&constants::lengthext2, &constants::lengthext3, &constants::lengthext4,
                        &constants::lengthext5})
    EXPECT_GE(constants::length_library.macwilliams_bound, d->nmax - 1);
}

TEST(BuildConstants, RecordShapesFollowTheLibraryConstants) {
  EXPECT_EQ(decltype(genmat::rows)::low, 0);
  // The row range 0..324 matches genmat_rows of every library.
  EXPECT_EQ(decltype(genmat::rows)::high, 324);
  EXPECT_EQ(MatrixRow::low, 1);
  EXPECT_EQ(MatrixRow::high, lib.lib_nmax);
  EXPECT_EQ(decltype(genmatl::rows)::high, lib.lib_rows);
  // Canonical positions reach past lib_rows by a further lib_nmax.
  EXPECT_EQ(decltype(genmatl::canon_pos)::high, lib.lib_rows + lib.lib_nmax);
  EXPECT_EQ(sizeof(Integer), 4u);
  // kmatrix holds maxdim rows.
  EXPECT_EQ(decltype(kmatrix::rows)::high, 162);
}

}  // namespace
}  // namespace morvane
