// Ordered partitions of the points of incidence_matrix (columns 1..n at positions 1..n, rows
// at positions n+1..n+m), their refinement to an equitable partition with a queue of
// splitting cells and an invariant hash, individualisation and the choice of a target cell.
// Every cell is a range of positions; within a cell the points stand in ascending order (under
// the position hash in any order: the search reads only which points a cell holds).
#pragma once

#include <cstdint>

#include "canon/search_settings.hpp"
#include "field/tables.hpp"

namespace morvane {

// One ordered partition. The same record also serves as the queue of splitting cells (each
// queued cell keeps its points at its own positions), as the snapshot of one splitting cell
// (cell 1) and as the list of pieces of one split cell (pieces 1..K).
struct partition_rec {
  Integer cell_count;
  Array<Integer, 1, lib_points> cell_start;   // first position of cell i
  Array<Integer, 1, lib_points> cell_size;    // points of cell i
  Array<Byte, 1, lib_points> cell_kind;       // 0 column cell, 1 row cell
  Array<Integer, 1, lib_points> cell_points;  // by position: the column or row number there
  Integer target_cell;          // cell chosen by ChooseTargetCell; 0 after a refinement
  Integer invariant_hash;       // hash accumulated by the refinement that made it
  Integer target_first_column;  // lowest column of the target cell, -1 if none
};

// Distinct values with their multiplicities (value in order of first appearance) and their
// ascending order: order[i] is the index of the i-th smallest value.
struct value_tally_rec {
  Integer value_count;
  Array<Integer, 1, lib_points> value;
  Array<Integer, 1, lib_points> order;
  Array<Integer, 1, lib_points> multiplicity;
  Array<Integer, 1, lib_points> sorted_value;
  Array<Integer, 1, lib_points> sorted_multiplicity;
};

// The partition of every search level (level 1 = the refined initial partition), each taken
// from the heap when the search first reaches its level.
extern HeapArray<partition_rec, 1, max_search_level> level_partition;

// dst := src: cells 1..cell_count and the points at positions 1..n+m of incidence_matrix.
// A point number outside 1..n+m writes "ERRORl" and waits for Enter; the copy goes on.
void CopyPartition(partition_rec& dst, const partition_rec& src);

// Cells from the colour of every point: colour[p] for columns p = 1..n, colour[n+r] for rows.
// Colours must be cell numbers 1..C without gaps, column colours below row colours;
// anything else is refused with the run-time report.
void PartitionFromColouring(partition_rec& P, const Array<Integer, 0, lib_points>& colour);

// Refines P to an equitable partition against the splitting cells of the queue Q (which
// grows). level selects the complexity of the splitting invariant and the starting hash
// (0 at level 1, else the hash of the partition of level-1). h returns the hash.
void RefinePartition(partition_rec& P, partition_rec& Q, Integer level, Integer& h);

// The refinement counts a splitting cell of one point through the point's neighbours (on by
// default) or, off, point by point as SplitByCounts does; both give the same partitions and
// hashes. For the tests, which compare the two.
void SetSparseRefinement(bool on);

// The position hash (off by default): a refinement at complexity 1 of a 0/1 structure keeps its
// cells by position while it runs and hashes the positions of the cells that each splitting
// cell meets, instead of passing over every cell. The partitions, and so the leaves, forms,
// automorphisms and group orders, are the same either way; only the hash, and with it the
// store bucket of a form, differs. The code structures over GF(q), q >= 4, use it.
void SetPositionHash(bool on);

// The scaling of every coordinate as a permutation of the columns (image[p - 1] is the image of
// column p, 1 <= p <= width), or none (nullptr, the default). A root refinement under the
// position hash then runs over its orbits where the matrix and the partition keep it, with the
// same cells and hash. The array must stay unchanged while it is set.
void SetScalingAutomorphism(const Integer* image, Integer width);

// The splitting cells the refinement counted each way since the counts were last zeroed
// (for the tests, to see that both ways were taken).
struct RefinementPaths {
  long long through_neighbours = 0;
  long long point_by_point = 0;
  long long over_orbits = 0;  // root refinements run over the orbits of the scaling
};
RefinementPaths& RefinementPathCounts();

// Split cell c of P by the number of ones each of its points has against the points of the
// snapshot cell T (cell 1 of T). pieces returns the pieces in ascending count order,
// piece_count their number and largest the first largest piece. Adds the split's terms to h.
void SplitByCounts(partition_rec& pieces, const partition_rec& P, const partition_rec& T,
                   Integer& h, Integer& piece_count, Integer& largest, const genmatl& matrix,
                   Integer c);

// Split cell c of P by the tuple signatures of complexity a against the snapshot cell T.
// Same contract as SplitByCounts; h is left unchanged.
void SplitByInvariant(partition_rec& pieces, const partition_rec& P, const partition_rec& T,
                      Byte a, Integer& h, Integer& piece_count, Integer& largest,
                      const genmatl& matrix, Integer c);

// Cell c of P becomes the pieces 1..K; later cells move up by K-1.
void SplicePieces(partition_rec& P, const partition_rec& pieces, Integer c);

// Split off column v (or the block v..v+L-1, L = search_orbit_length) at the front of its
// cell; cell returns the number of that cell. A column found in no cell writes
// "ERROR cel_pos", waits for Enter and changes nothing. A cell that would leave an empty rest
// is not cut.
void IndividualisePoint(partition_rec& P, Integer v, Integer& cell);
void IndividualiseBlock(partition_rec& P, Integer v, Integer& cell);

// point_cell[p] := cell of every column p and point_cell[n+r] := cell of every row r; target
// := the first largest column cell of two or more points (1 if none); first_column := its
// lowest column (-1 if none). Also sets target_cell and target_first_column of P.
void ChooseTargetCell(partition_rec& P, Array<Integer, 0, lib_points>& point_cell,
                      Integer& target_size, Integer& target, Integer& first_column);

// The same target and first column without the cell of every point (P's target_cell and
// target_first_column only).
void ChooseTargetCellOnly(partition_rec& P);

// Number of column cells (P is a leaf when it equals n).
Integer CountColumnCells(const partition_rec& P);

// Stable insertion sort of the values of R: fills order, sorted_value, sorted_multiplicity.
void SortColourValues(value_tally_rec& R);

// The canonical search packs incidence_matrix into bit rows and bit columns for its duration
// (the refinement then counts large splitting cells a word at a time) and releases it after;
// the matrix must not change in between.
void PackIncidenceMatrix();
void ReleasePackedIncidenceMatrix();

// CompareLeaves of incidence_matrix under the labellings A and B through the packed rows:
// result := the same -1, 0 or 1. False (result untouched) when the packed copy is not at hand,
// the matrix holds an entry other than 0 and 1, its rows are too dense or it too small for
// the packed comparison to pay, or a labelling is not one of columns and rows.
bool ComparePackedLeaves(const Array<Integer, 1, lib_points>& A, const Array<Integer, 1, lib_points>& B,
                         Integer& result);

// The search names the labellings it compares again and again (role 0 the leaf at hand, 1 the
// best leaf, 2 the first leaf): ComparePackedLeaves then keeps their rows in leaf order once
// built. The search calls it again whenever such a labelling changes (nullptr: none).
constexpr Integer kLeafRoles = 3;
void KeepLeafRows(Integer role, const Array<Integer, 1, lib_points>* labels);

// Tally of the distinct column colours used by NumberPointColours.
extern value_tally_rec colour_tally;

// Colours of the points of incidence_matrix for the canonical search, into colour_of_point:
// column j gets the place (from 1) of its colour incidence_colour[j] among the distinct
// column colours in ascending order (K of them); the word rows get K + 1 and the coordinate
// rows of a code over GF(q), q > 2, get K + 2, so that no automorphism can exchange a
// coordinate row with a word row. coordinate_rows is 0 for q = 2 and for 0/1 matrices, the
// code's n otherwise; the coordinate rows are rows first_coordinate_row .. +coordinate_rows-1,
// the last rows when first_coordinate_row is 0. A code's structure over GF(q), q >= 4, ends
// with cycle_rows scalar-cycle rows after its coordinate rows (the coordinate rows are then
// the last rows before them): the first half gets the next colour and the second half the one
// after it, or the same one when cycle_colours is 1 (GF(4), whose field automorphism
// exchanges the halves).
void NumberPointColours(Integer coordinate_rows, Integer first_coordinate_row = 0, Integer cycle_rows = 0,
                        Integer cycle_colours = 2);

}  // namespace morvane
