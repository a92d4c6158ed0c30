// The covering-radius menu.
#pragma once

namespace morvane {

void CoveringRadiusMenu();

}  // namespace morvane
