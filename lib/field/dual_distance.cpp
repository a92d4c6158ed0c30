#include "field/tables.hpp"

namespace morvane {
}  // namespace morvane
