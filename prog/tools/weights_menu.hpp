// The weights menu: weight distributions, minimum distances and weight selections.
#pragma once

namespace morvane {

void WeightsMenu();

}  // namespace morvane
