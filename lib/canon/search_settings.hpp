// Classification settings of the canonical search (invariant complexities per level, orbit
// blocks, fixed coordinates, switches) and the search limits of the program.
#pragma once

#include "field/tables.hpp"

namespace morvane {

// Deepest level of a canonical search and automorphisms kept: 1200/10 in the tools program,
// 239/15 in the dimension program, 179/45 in the length program (every structure the program
// accepts: builds/constants.hpp). A level's tables are touched only when a search reaches it.
inline constexpr int max_search_level = lib.max_search_level;
inline constexpr int max_generators = lib.max_generators;
// Levels of the per-level settings: 100, or every search level when there are more.
inline constexpr int setting_levels = max_search_level > 100 ? max_search_level : 100;
static_assert(max_search_level <= setting_levels);
// Entries of the fixed-coordinates list.
inline constexpr int max_fixed_coordinates = 1200;

// Per search level: 1 = refine by plain counts, 2..5 = by the tuple invariant.
extern Array<Byte, 1, setting_levels> global_invariant_complexity;
// Per search level: complexity of the local invariant (1 or less: off) and the kind of
// cell it splits (0 column cells, 1 row cells).
extern Array<Byte, 1, setting_levels> local_invariant_complexity;
extern Array<Byte, 1, setting_levels> local_invariant_kind;
// Tools program: the value the dialog copies into every level of the global complexity.
extern Integer general_invariant_complexity;
// Tools program: length and number of the column blocks (0 = width div length); each run
// copies them into search_orbit_length and search_orbit_count of incidence_matrix.
extern Integer orbit_length;
extern Integer orbit_count;
// Tools program: the readers fold no columns.
extern bool real_automorphisms;
// Tools program: the reports list the stored automorphisms / name the earlier equal code.
extern bool type_generators;
extern bool type_isomorphism_info;
// Tools program: marks of the local, global and orbit settings shown by the settings menu.
extern Array<bool, 1, 3> changed_marks;

struct fixed_coordinates_rec {
  Integer count;
  Array<Integer, 1, max_fixed_coordinates> class_of;  // class of entry i
  Array<Integer, 1, max_fixed_coordinates> column;    // coordinate of entry i
  Array<Byte, 1, max_fixed_coordinates> mark;         // work mark used while reporting
};
extern fixed_coordinates_rec fixed_coordinates;

// The defaults of every setting (module start).
void SetDefaultSearchSettings();
// The settings the extension programs' filters use for every file: orbit length 1, orbit
// count 0 (in incidence_matrix), global complexity 1 everywhere, local complexity 1 on
// levels 1..3 and 0 above, local kind 0.
void SetFilterSearchSettings();

}  // namespace morvane
