// Program block of the dimension-extension program.
#include "canon/v111_hp.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "dimext/extl.hpp"
#include "common/stapq_l.hpp"
#include "field/longnum.hpp"
#include "field/tables.hpp"
#include "weights/min_tup.hpp"

namespace {

void ProgramBlock() {
  using namespace morvane;
  // One run at a time in a directory: the lock comes before anything is read or written.
  LockWorkDirectory();
  InitLongnum();
  InitTables();
  InitMinTup();
  InitV111hp();
  InitStapqL();
  InitExtl();
  DimensionExtensionMain();
  DoneExtl();
  DoneStapqL();
  DoneV111hp();
  DoneMinTup();
  DoneTables();
}

}  // namespace

int main() { return morvane::RunProgram(ProgramBlock); }
