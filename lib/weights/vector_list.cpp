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

}  // namespace morvane
