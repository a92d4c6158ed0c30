// Program block of the tools program.
#include "canon/v111_hp.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "field/longnum.hpp"
#include "field/tables.hpp"
#include "tools/main_d.hpp"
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
  InitMainD();
  MainMenu();
  DoneMainD();
  DoneV111hp();
  DoneMinTup();
  DoneTables();
}

}  // namespace

int main() { return morvane::RunProgram(ProgramBlock); }
