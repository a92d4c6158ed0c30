// Program constants of the deliverable codetools.
#pragma once
#include "constants.hpp"

namespace morvane {
inline constexpr const constants::DeliverableConstants& build = constants::codetools;
}
