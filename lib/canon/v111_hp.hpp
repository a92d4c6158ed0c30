// Canonical form and automorphism group of a code's incidence structure.
#pragma once

#include "field/tables.hpp"

namespace morvane {

// Module start-up and release.
void InitV111hp();
void DoneV111hp();

}  // namespace morvane
