#include "canon/v111_hp.hpp"

namespace morvane {

void InitV111hp() {}
void DoneV111hp() {}

}  // namespace morvane
