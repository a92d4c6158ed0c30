// Library constants of the tools program.
#pragma once
#include "constants.hpp"

#define MORVANE_PROGRAM_TOOLS 1

namespace morvane {
inline constexpr const constants::LibraryConstants& lib = constants::tools_library;
}
