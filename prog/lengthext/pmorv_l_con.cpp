// Program block of the length-extension program. Its helper module starts before the
// shared tables.
#include "canon/v111_hp.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "common/stapq_l.hpp"
#include "field/longnum.hpp"
#include "field/tables.hpp"
#include "lengthext/extl.hpp"
#include "weights/min_tup.hpp"

namespace {

void ProgramBlock() {
  using namespace morvane;
  // One run at a time in a directory: the lock comes before anything is read or written.
  LockWorkDirectory();
  InitLongnum();
  InitStapqL();
  InitTables();
  InitMinTup();
  InitV111hp();
  InitExtl();
  LengthExtensionMain();
  DoneExtl();
  DoneV111hp();
  DoneMinTup();
  DoneTables();
  DoneStapqL();
}

}  // namespace

int main() { return morvane::RunProgram(ProgramBlock); }
