// Program constants of the deliverable dimext4.
#pragma once
#include "constants.hpp"

namespace morvane {
inline constexpr const constants::DeliverableConstants& build = constants::dimext4;
}
