// The canonical search: a backtracking search over ordered partitions of incidence_matrix
// that finds the canonical labelling (the leaf with the greatest permuted matrix), automorphisms
// (pairs of leaves with equal matrices), the column orbits and the group order.
#pragma once

#include "canon/refine.hpp"
#include "canon/search_settings.hpp"

namespace morvane {

// A permutation of the columns 1..n with its cycles.
struct automorphism_rec {
  Array<Integer, 1, lib_nmax> fixed;        // 1 for every column the permutation fixes
  Integer fixed_count;
  Array<Integer, 1, lib_nmax> cycle_start;  // 1 for the lowest column of every cycle (fixed too)
  Integer cycle_count;                      // cycles, fixed columns included
  Array<Integer, 1, lib_nmax> image;        // image of every column
  Array<Integer, 1, lib_nmax> cycle_id;     // non-trivial cycle of each column, 0 if fixed
  Integer moved_cycle_count;
};

// Column orbits of the automorphisms found so far.
struct orbit_rec {
  Array<Integer, 1, lib_nmax> orbit_id;   // orbit of every column, 0 if never moved
  Array<Integer, 1, lib_nmax> orbit_rep;  // 1 for the lowest column of each orbit and unmoved ones
  Integer orbit_total;                    // orbits of moved columns
  Array<Integer, 1, lib_nmax> orbit_list; // work list of orbit numbers met
};

// Two leaf labellings (cell_points of leaf partitions: labels[j] the column at position j,
// labels[n+i] the row at position n+i) and the permutation between them.
struct leaf_pair {
  const Array<Integer, 1, lib_points>* labels_a;
  const Array<Integer, 1, lib_points>* labels_b;
  Array<Integer, 1, lib_nmax> cycle_of;
  Array<Integer, 1, lib_nmax> image_of;
  Integer cycle_total;
};

// Candidates of one level: the columns of its target cell still to be tried.
struct candidate_set_rec {
  Array<Integer, 1, lib_nmax> flags;  // 1 = candidate column
  Integer count;
};

// Search state, kept until the next search (the reports read orbits and generators).
extern Integer search_level;
extern Integer first_path_level;
extern Array<candidate_set_rec, 1, max_search_level> candidate_set;
extern Integer generator_count;
extern Array<Integer, 1, max_search_level> current_path, best_leaf_path, first_leaf_path;
extern partition_rec first_leaf, best_leaf;
extern leaf_pair leaf_labels;
extern automorphism_rec last_automorphism;
extern Array<automorphism_rec, 1, max_generators> generator_store;
extern orbit_rec search_orbits;
// Block mode: set once every block of columns lies within one column orbit.
extern bool orbit_blocks_flag;
// Zero coordinates of the structure at hand (tools program): for every column, the number
// (from 1, at most the width) of the zero coordinate it belongs to, 0 for any other column. A
// zero coordinate is a coordinate where every word of the code is 0 (its list columns and,
// for q >= 4, its auxiliary columns) or an all-zero column of a 0/1 matrix. Exchanging two
// zero coordinates of one colour, or scaling one, maps the structure onto itself, so the
// search need not branch over them. Set by the caller before CanonicalSearch, which clears
// columns 1..n when it ends; left 0, the search is unchanged.
extern Array<Integer, 1, lib_nmax> zero_coordinate_of;

// An automorphism of the structure at hand that the caller knows without a search: the image
// of every column 1..n in root_automorphism.image and its cycles (FillCycles), with
// root_automorphism_known set, before CanonicalSearch. When the search comes back to its first level it merges the automorphism's
// cycles into the column orbits, so that no leaf is searched for the candidates it carries
// onto the first path's column; it is not stored as a generator. The search forgets it when it
// ends. It must map the structure and the point colours onto themselves: the orbits, group
// order and canonical form are then those of the search without it.
extern automorphism_rec root_automorphism;
extern bool root_automorphism_known;

// Canonical labelling, automorphisms and group order of incidence_matrix (rows 1..count,
// columns 1..width, search_orbit_length, search_orbit_count) with the point colours in
// colour_of_point (cell numbers, column colours below row colours; see NumberPointColours).
// Sets group_order (exact), leaf_invariant, canon_pos[1..n], max_level (and bad_leaf_count
// in the tools program); overwrites colour_of_point with the cells of the last partition.
// A structure beyond the tables is refused with the run-time report; a search deeper than
// the program's limit writes "ERROR max_leb", waits twice for Enter and ends with the report.
void CanonicalSearch();

// Row-major comparison of the matrices permuted by two leaf labellings: true when equal;
// result +1 when A's is greater, -1 when B's is.
bool CompareLeaves(const genmatl& matrix, const Array<Integer, 1, lib_points>& A,
                   const Array<Integer, 1, lib_points>& B, Integer& result);
// CompareLeaves of pair's labellings; when equal, also the permutation a[j] -> b[j] in g.
Integer CompareLeafAndPermutation(leaf_pair& pair, automorphism_rec& g);
// The fixed columns and cycles of g from its images.
void FillCycles(automorphism_rec& g);
// Merges the cycles of g into the orbits; true when the orbits changed.
bool MergeOrbits(const leaf_pair& pair, const automorphism_rec& g, orbit_rec& orbits);
void StoreGenerator(Integer slot, const automorphism_rec& g);
void SetupCandidates(Integer level);
void NextCandidate(Integer& column, const candidate_set_rec& flags);
void PruneByStabiliser(Integer count, Integer level, candidate_set_rec& candidates,
                       const Array<Integer, 1, max_search_level>& path,
                       const Array<automorphism_rec, 1, max_generators>& store);
// Local invariant of the node being entered at `level` (its complexity and kind).
void ApplyLocalInvariant(partition_rec& P, Byte complexity, Byte kind, Integer level);

}  // namespace morvane
