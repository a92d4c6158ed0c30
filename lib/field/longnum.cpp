#include "field/longnum.hpp"

namespace morvane {

std::uint16_t num_len;

void InitLongnum() { num_len = kLongNumBytes; }

}  // namespace morvane
