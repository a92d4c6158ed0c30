#include "tools/isomorphism_menu.hpp"

namespace morvane {

// Not built yet: the menu, its classification tools and its settings dialogs.
void IsomorphismMenu() {}

}  // namespace morvane
