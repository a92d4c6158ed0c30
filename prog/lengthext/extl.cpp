#include "lengthext/extl.hpp"

#include "build_config.hpp"

namespace morvane {

static_assert(build.program == constants::Program::length);

void InitExtl() {}
void DoneExtl() {}
void LengthExtensionMain() {}

}  // namespace morvane
