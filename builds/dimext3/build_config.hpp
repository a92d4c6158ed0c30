// Program constants of the deliverable dimext3.
#pragma once
#include "constants.hpp"

namespace morvane {
inline constexpr const constants::DeliverableConstants& build = constants::dimext3;
}
