// Set-up shared by the benchmarks: the start-up of the tables and of the weights module, and
// the generator rows of the extended binary Golay code.
#pragma once

#include <string>
#include <vector>

#include "field/tables.hpp"
#include "weights/min_tup.hpp"

namespace morvane::bench {

// The start-up of the tables and of the weights module, once per process (it reads the
// bit-count table "tabbin.pas" of the working directory: run from the build's run directory).
inline void StartUp() {
  static const bool done = [] {
    InitTables();
    InitMinTup();
    return true;
  }();
  (void)done;
}

// Generator matrix of the extended binary [24,12,8] Golay code.
inline const std::vector<std::string> kGolay24 = {
    "101011100011000000000001", "010101110001100000000001", "001010111000110000000001",
    "000101011100011000000001", "000010101110001100000001", "000001010111000110000001",
    "000000101011100011000001", "000000010101110001100001", "000000001010111000110001",
    "000000000101011100011001", "000000000010101110001101", "000000000001010111000111"};

}  // namespace morvane::bench
