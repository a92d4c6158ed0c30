// The dimension-extension program: run settings, menu and run driver.
#pragma once

#include "field/tables.hpp"

namespace morvane {

void InitExtl();
void DoneExtl();
// Main procedure of the program: menu, run, menu, until the user leaves.
void DimensionExtensionMain();

}  // namespace morvane
