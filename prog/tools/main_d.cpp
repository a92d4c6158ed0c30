#include "tools/main_d.hpp"

#include "build_config.hpp"

namespace morvane {

static_assert(build.program == constants::Program::tools);

void InitMainD() {}
void DoneMainD() {}
void MainMenu() {}

}  // namespace morvane
