#include "dimext/extl.hpp"

#include "build_config.hpp"

namespace morvane {

static_assert(build.program == constants::Program::dimension);

void InitExtl() {}
void DoneExtl() {}
void DimensionExtensionMain() {}

}  // namespace morvane
