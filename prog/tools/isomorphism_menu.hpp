// The isomorphism and automorphism menu: classification tools and their settings.
#pragma once

namespace morvane {

void IsomorphismMenu();

}  // namespace morvane
