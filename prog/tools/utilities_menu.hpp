// The utilities menu: bases, systematic forms, dual codes and random codes.
#pragma once

namespace morvane {

void UtilitiesMenu();

}  // namespace morvane
