#include "weights/vector_list.hpp"

#include <cstring>
#include <iostream>
#include <string>

#include "field/u111p.hpp"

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

void RequireIncidenceWidth(Integer n, Integer q, const char* where) {
  if (q <= 3) return RequireListWidth(n, q, where);
  const long long width = constants::IncidenceWidth(n, q);
  if (width > lib_nmax)
    RunTimeError(kRangeCheckError, "Code too long for its incidence structure",
                 std::string(where) + ": " + std::to_string(width) + " columns for n = " + std::to_string(n) +
                     " over GF(" + std::to_string(q) + "), at most " + std::to_string(lib_nmax));
}

namespace {

// The smallest element of multiplicative order q - 1 (gf_mul holds GF(q)).
Byte PrimitiveElement(Integer q) {
  for (Integer g = 2; g < q; ++g) {
    Integer order = 1;
    for (Byte x = static_cast<Byte>(g); x != 1; x = gf_mul[x][g]) ++order;
    if (order == q - 1) return static_cast<Byte>(g);
  }
  return 1;  // GF(2)
}

// The scalar cycles of a structure in list form with its coordinate rows (q >= 4): every
// column (t, c) gets its auxiliary column a(t, c); the first cycle rows {(t, c), a(t, c)} and
// the second ones {a(t, c), (t, g c)} turn each coordinate's columns into a directed cycle,
// so that only a multiplication by a scalar maps a coordinate's columns onto another's. Over
// GF(4) column T lies in every first and column H in every second cycle row.
void AppendScalarCycles(genmatl& list, Integer n, Integer q) {
  const Integer listed = n * (q - 1);
  const Integer width = static_cast<Integer>(constants::IncidenceWidth(n, q));
  const Integer cycle_rows = static_cast<Integer>(constants::ScalarCycleRows(n, q));
  if (width > lib_nmax) RequireIncidenceWidth(n, q, "AppendCoordinateRows");
  if (static_cast<long long>(list.count) + cycle_rows > lib_rows) TooManyVectors();
  SetFieldTables(q);
  const Byte g = PrimitiveElement(q);
  for (Integer r = 0; r <= list.count; ++r) std::memset(list.rows[r].data() + listed, 0, width - listed);
  const Integer first = list.count + 1;
  for (Integer r = first; r < first + cycle_rows; ++r) std::memset(list.rows[r].data(), 0, width);
  for (Integer t = 0; t < n; ++t)
    for (Integer c = 1; c <= q - 1; ++c) {
      const Integer column = t * (q - 1) + c;  // 1-based
      const Integer next = t * (q - 1) + gf_mul[g][c];
      Byte* first_row = list.rows[first + column - 1].data();
      Byte* second_row = list.rows[first + listed + column - 1].data();
      first_row[column - 1] = 1;
      first_row[listed + column - 1] = 1;
      second_row[listed + column - 1] = 1;
      second_row[next - 1] = 1;
      if (q == 4) {
        first_row[2 * listed] = 1;
        second_row[2 * listed + 1] = 1;
      }
    }
  list.count += cycle_rows;
  list.width = width;
}

}  // namespace

void ScalarCycleAutomorphism(Integer n, Integer q, Array<Integer, 1, lib_nmax>& image) {
  const Integer listed = n * (q - 1);
  const Integer width = static_cast<Integer>(constants::IncidenceWidth(n, q));
  if (q < 4 || width > lib_nmax) RequireIncidenceWidth(n, q, "ScalarCycleAutomorphism");
  SetFieldTables(q);
  const Byte g = PrimitiveElement(q);
  for (Integer j = 1; j <= width; ++j) image[j] = j;
  for (Integer t = 0; t < n; ++t)
    for (Integer c = 1; c <= q - 1; ++c) {
      const Integer column = t * (q - 1) + c;
      const Integer next = t * (q - 1) + gf_mul[g][c];
      image[column] = next;
      image[listed + column] = listed + next;
    }
}

// For q > 2: n coordinate rows (row i covers the q - 1 columns of coordinate i), then every
// entry of the list becomes 1 where it equals 1 and 0 elsewhere.
void AppendCoordinateRows(genmatl& list, Integer n, Integer q) {
  if (static_cast<long long>(list.count) + n > list_rows) TooManyVectors();
  for (Integer i = 0; i < n; ++i) {
    Byte* row = list.rows[list.count + 1 + i].data();
    std::memset(row, 0, list.width);
    std::memset(row + (q - 1) * i, 1, q - 1);
  }
  list.count += n;
  // Sixteen entries at a time (a loop the compiler turns into vector code), the last sixteen
  // overlapping the ones before: keeping the ones a second time changes nothing.
  const auto keep_ones = [](Byte* entries, Integer count) {
    for (Integer c = 0; c < count; ++c) entries[c] = entries[c] == 1 ? 1 : 0;
  };
  const Integer width = list.width;
  for (Integer r = 1; r <= list.count; ++r) {
    Byte* row = list.rows[r].data();
    if (width < 16) {
      keep_ones(row, width);
      continue;
    }
    Integer c = 0;
    for (; c + 16 <= width; c += 16) keep_ones(row + c, 16);
    if (c < width) keep_ones(row + width - 16, 16);
  }
  if (q >= 4) AppendScalarCycles(list, n, q);
}

}  // namespace morvane
