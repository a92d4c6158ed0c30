// Program block of the tools program.
#include "canon/v111_hp.hpp"
#include "field/longnum.hpp"
#include "field/tables.hpp"
#include "tools/main_d.hpp"
#include "weights/min_tup.hpp"

namespace {

void ProgramBlock() {
  using namespace morvane;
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
