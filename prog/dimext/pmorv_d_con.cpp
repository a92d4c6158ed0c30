// Program block of the dimension-extension program.
#include "canon/v111_hp.hpp"
#include "dimext/extl.hpp"
#include "dimext/stapq_l.hpp"
#include "field/longnum.hpp"
#include "field/tables.hpp"
#include "weights/min_tup.hpp"

namespace {

void ProgramBlock() {
  using namespace morvane;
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
