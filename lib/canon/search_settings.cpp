/*
 * Holds the classification settings and two resets: SetDefaultSearchSettings sets every level and
 * switch, while SetFilterSearchSettings resets only the per-level complexities and kind and the
 * orbit fields of incidence_matrix, leaving the switches and fixed coordinates untouched.
 */
#include "canon/search_settings.hpp"

namespace morvane {

Array<Byte, 1, setting_levels> global_invariant_complexity;
Array<Byte, 1, setting_levels> local_invariant_complexity;
Array<Byte, 1, setting_levels> local_invariant_kind;
Integer general_invariant_complexity;
Integer orbit_length;
Integer orbit_count;
bool real_automorphisms;
bool type_generators;
bool type_isomorphism_info;
Array<bool, 1, 3> changed_marks;
fixed_coordinates_rec fixed_coordinates;

void SetDefaultSearchSettings() {
  for (int level = 1; level <= setting_levels; ++level) {
    global_invariant_complexity[level] = 1;
    // The tools program keeps the local invariant at every level; the others switch it off (0)
    // above level 3.
    if constexpr (lib.program == constants::Program::tools)
      local_invariant_complexity[level] = 1;
    else
      local_invariant_complexity[level] = level <= 3 ? 1 : 0;
    local_invariant_kind[level] = 0;
  }
  general_invariant_complexity = 1;
  orbit_length = 1;
  orbit_count = 0;
  real_automorphisms = false;
  type_generators = true;
  type_isomorphism_info = false;
  for (int i = 1; i <= 3; ++i) changed_marks[i] = false;
  fixed_coordinates.count = 0;
}

void SetFilterSearchSettings() {
  // Written into incidence_matrix directly, bypassing orbit_length and orbit_count.
  incidence_matrix.search_orbit_length = 1;
  incidence_matrix.search_orbit_count = 0;
  for (int level = 1; level <= setting_levels; ++level) {
    global_invariant_complexity[level] = 1;
    local_invariant_complexity[level] = level <= 3 ? 1 : 0;
    local_invariant_kind[level] = 0;
  }
}

}  // namespace morvane
