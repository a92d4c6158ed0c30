#include "weights/min_tup.hpp"

namespace morvane {

void InitMinTup() {}
void DoneMinTup() {}

}  // namespace morvane
