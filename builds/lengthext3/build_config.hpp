// Program constants of the deliverable lengthext3.
#pragma once
#include "constants.hpp"

namespace morvane {
inline constexpr const constants::DeliverableConstants& build = constants::lengthext3;
}
