// The tools program: main menu, sub-menus and tool drivers.
#pragma once

#include "field/tables.hpp"

namespace morvane {

void InitMainD();
void DoneMainD();
// Main procedure: the main menu until the user leaves.
void MainMenu();

}  // namespace morvane
