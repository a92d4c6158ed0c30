/*
 * Start-up restores the default search settings; release does nothing.
 */
#include "canon/v111_hp.hpp"

namespace morvane {

void InitV111hp() { SetDefaultSearchSettings(); }
void DoneV111hp() {}

}  // namespace morvane
