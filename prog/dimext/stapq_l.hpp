// Helpers of the two extension programs: matrix preparation, column runs, powers of q.
#pragma once

#include "field/tables.hpp"

namespace morvane {

void InitStapqL();
void DoneStapqL();

}  // namespace morvane
