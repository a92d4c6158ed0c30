/*
 * Empty start-up and shut-down hooks: neither sets nor frees any state.
 */
#include "dimext/stapq_l.hpp"

namespace morvane {

void InitStapqL() {}
void DoneStapqL() {}

}  // namespace morvane
