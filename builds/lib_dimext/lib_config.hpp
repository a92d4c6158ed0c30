// Library constants of the dimext program.
#pragma once
#include "constants.hpp"

#define MORVANE_PROGRAM_DIMEXT 1

namespace morvane {
inline constexpr const constants::LibraryConstants& lib = constants::dimension_library;
}
