#include "weights/vector_list.hpp"

#include <iostream>
#include <string>

namespace morvane {

void TooManyVectors() {
#if MORVANE_PROGRAM_TOOLS
  std::cout << "too many vectors\n";
  WaitForEnter();
  WaitForEnter();
  StopProcess(1);
#else
  RunTimeError(kRangeCheckError, "too many vectors",
               "vector list: more than " + std::to_string(vector_list_capacity) + " rows");
#endif
}

void RequireListWidth(Integer n, Integer q, const char* where) {
  const long long width = static_cast<long long>(n) * (q - 1);
  if (width > lib_nmax)
    RunTimeError(kRangeCheckError, "Code too long for a vector list",
                 std::string(where) + ": n(q - 1) = " + std::to_string(width) + " columns, at most " +
                     std::to_string(lib_nmax));
}

// For q > 2: n coordinate rows (row i covers the q - 1 columns of coordinate i), then every
// entry of the list becomes 1 where it equals 1 and 0 elsewhere.
void AppendCoordinateRows(genmatl& list, Integer n, Integer q) {
  if (static_cast<long long>(list.count) + n > lib_rows) TooManyVectors();
  for (Integer i = 0; i < n; ++i) {
    Byte* row = list.rows[list.count + 1 + i].data();
    for (Integer c = 0; c < list.width; ++c) row[c] = 0;
    for (Integer c = 1; c <= q - 1; ++c) row[(q - 1) * i + c - 1] = 1;
  }
  list.count += n;
  for (Integer r = 1; r <= list.count; ++r) {
    Byte* row = list.rows[r].data();
    for (Integer c = 0; c < list.width; ++c) row[c] = row[c] == 1 ? 1 : 0;
  }
}

}  // namespace morvane
