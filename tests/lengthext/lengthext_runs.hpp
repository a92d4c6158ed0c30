// Helpers of the tests that run the length-extension program as a process: the typed keys
// of a run, the names and records of its files, and the start matrices whose fillings the
// brute-force oracle classifies.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lengthext/lengthext_oracle.hpp"

namespace morvane::test {

inline std::string Exe(int q) { return "lengthext" + std::to_string(q); }
inline std::string ExitEntry(int q) { return q == 2 ? "16" : "13"; }
inline std::string CodeName(int n, int k, int d, int q) {
  return std::to_string(n) + "_" + std::to_string(k) + "_" + std::to_string(d) + "." + std::to_string(q);
}
// Menu entry 4 with the input and output parameters.
inline std::string Params(int n, int k, int d, int n2, int k2, int d2) {
  return "4\n" + std::to_string(n) + " " + std::to_string(k) + " " + std::to_string(d) + "\n" + std::to_string(n2) +
         " " + std::to_string(k2) + " " + std::to_string(d2) + "\n";
}
// Start a run deleting the last calculation, then leave.
inline std::string StartAndExit(int q) { return "1\ny\ny\n" + ExitEntry(q) + "\n"; }

inline std::set<int> WeightRange(int from, int to, int step = 1) {
  std::set<int> w;
  for (int i = from; i <= to; i += step) w.insert(i);
  return w;
}

// Start matrix [added | input]: row 1 and the input part fixed, the added part of the other
// rows free (with k' = k + 1 the last added column of those rows stays 0).
struct StartForm {
  CodeMatrix start;
  std::vector<std::pair<int, int>> free_cells;
};

inline StartForm SameDimensionStart(const CodeMatrix& input, int added, int ones) {
  StartForm s;
  const int k = static_cast<int>(input.size());
  for (int r = 0; r < k; ++r) {
    std::vector<int> row(added, 0);
    if (r == 0)
      for (int c = 0; c < ones; ++c) row[c] = 1;
    else
      for (int c = 0; c < added; ++c) s.free_cells.push_back({r, c});
    row.insert(row.end(), input[r].begin(), input[r].end());
    s.start.push_back(row);
  }
  return s;
}

inline StartForm NewRowStart(const CodeMatrix& input, int added) {
  StartForm s;
  const int n = static_cast<int>(input[0].size());
  std::vector<int> first(added, 1);
  first.resize(added + n, 0);
  s.start.push_back(first);
  for (std::size_t r = 0; r < input.size(); ++r) {
    std::vector<int> row(added, 0);
    for (int c = 0; c + 1 < added; ++c) s.free_cells.push_back({static_cast<int>(r) + 1, c});
    row.insert(row.end(), input[r].begin(), input[r].end());
    s.start.push_back(row);
  }
  return s;
}

inline CodeMatrix Identity(int k) {
  CodeMatrix I(k, std::vector<int>(k, 0));
  for (int i = 0; i < k; ++i) I[i][i] = 1;
  return I;
}

// A code record of an input file: "?k n q comment", then the rows as digits.
inline std::string CodeRecord(const CodeMatrix& G, int q, const std::string& comment) {
  std::string s = "?" + std::to_string(G.size()) + " " + std::to_string(G[0].size()) + " " + std::to_string(q) + " " +
                  comment + "\n";
  for (const auto& row : G) {
    for (int x : row) s += static_cast<char>('0' + x);
    s += "\n";
  }
  return s;
}

}  // namespace morvane::test
