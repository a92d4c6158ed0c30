// Block enumeration on byte and 16-bit packed rows: the minimum distance of a seeded random
// binary [100,50] code and of the [24,12,8] Golay code, and the spanning smallest-weight
// codewords of the ternary [12,6,6] Golay code. Run from the build's run directory (the
// bit-count table "tabbin.pas").
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "field/tables.hpp"
#include "field/u111p.hpp"
#include "weights/min_tup.hpp"

namespace morvane {
namespace {

using bench::StartUp;
using bench::kGolay24;

void LoadRows(genmat& code, Integer q, const std::vector<std::string>& rows) {
  StartUp();
  code.q = q;
  code.k = static_cast<Integer>(rows.size());
  code.n = static_cast<Integer>(rows[0].size());
  for (Integer i = 1; i <= code.k; ++i)
    for (Integer j = 1; j <= code.n; ++j) code.rows[i][j] = static_cast<Byte>(rows[i - 1][j - 1] - '0');
  code.code_ok = 1;
  code.store_words = 0;
}

// A random [n,k] binary code, systematic on its first k columns.
void LoadRandomBinary(genmat& code, Integer k, Integer n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> rows(k, std::string(n, '0'));
  for (Integer i = 0; i < k; ++i)
    for (Integer j = 0; j < n; ++j) rows[i][j] = static_cast<char>('0' + (j < k ? (i == j) : rng() % 2));
  LoadRows(code, 2, rows);
}

const std::vector<std::string> kTernaryGolay12 = {"201211000002", "020121100002", "002012110002",
                                                  "000201211002", "000020121102", "000002012112"};

genmat bench_code;

void RunMinimumDistanceBinary(benchmark::State& state) {
  Integer d = 0, count = 0;
  for (auto _ : state) {
    PrepareInformationSets(bench_code, bench_code.block_count);
    bench_code.code_ok = 1;
    incidence_matrix.count = 0;
    MinimumDistanceBinary(bench_code, d, count, incidence_matrix);
    benchmark::DoNotOptimize(count);
  }
  state.counters["d"] = d;
  state.counters["A_d"] = count;
}

void BM_MinimumDistanceBinary_Random100x50(benchmark::State& state) {
  LoadRandomBinary(bench_code, 50, 100, 2026);
  RunMinimumDistanceBinary(state);
}
BENCHMARK(BM_MinimumDistanceBinary_Random100x50)->Unit(benchmark::kMillisecond);

void BM_MinimumDistanceBinary_Golay24(benchmark::State& state) {
  LoadRows(bench_code, 2, kGolay24);
  RunMinimumDistanceBinary(state);
}
BENCHMARK(BM_MinimumDistanceBinary_Golay24)->Unit(benchmark::kMicrosecond);

void BM_CollectSpanningMinWeightWords_TernaryGolay12(benchmark::State& state) {
  LoadRows(bench_code, 3, kTernaryGolay12);
  for (auto _ : state) {
    CollectSpanningMinWeightWords(bench_code, incidence_matrix);
    benchmark::DoNotOptimize(incidence_matrix.count);
  }
  state.counters["rows"] = incidence_matrix.count;
}
BENCHMARK(BM_CollectSpanningMinWeightWords_TernaryGolay12)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvane
