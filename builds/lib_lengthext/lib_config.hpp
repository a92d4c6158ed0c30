// Library constants of the lengthext program.
#pragma once
#include "constants.hpp"

#define MORVANE_PROGRAM_LENGTHEXT 1

namespace morvane {
inline constexpr const constants::LibraryConstants& lib = constants::length_library;
}
