// Minimum distance and weight distribution of fixed random codes (seeded): the tools
// program's bit-sliced routines, and on the binary [120,40] code the byte-row and 16-bit
// packed minimum distance for comparison in the same run.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_support.hpp"
#include "field/tables.hpp"
#include "field/u111p.hpp"
#include "weights/min_tup.hpp"

namespace morvane {
namespace {

using bench::StartUp;

// A random systematic [n,k] code over GF(q) (identity on the first k columns) in full_code.
void LoadRandomSystematicCode(Integer q, Integer k, Integer n, unsigned seed) {
  StartUp();
  SetFieldTables(q);
  field_q = field_q2 = q;
  std::mt19937 rng(seed);
  full_code.k = k;
  full_code.n = n;
  full_code.q = q;
  for (Integer i = 1; i <= k; ++i)
    for (Integer j = 1; j <= n; ++j)
      full_code.rows[i][j] = static_cast<Byte>(j <= k ? (i == j) : rng() % q);
}

enum class Routine { bit_sliced, byte_rows, packed16 };

void MinimumDistanceOnce(Routine routine, Integer& d) {
  Integer count = 0;
  full_code.code_ok = 1;
  full_code.store_words = 0;
  PrepareInformationSets(full_code, full_code.block_count);
  switch (routine) {
    case Routine::bit_sliced:
      if (full_code.q == 2) MinDistanceQ2(full_code, d, count);
      else if (full_code.q == 3) MinDistanceQ3(full_code, d, count);
      else if (full_code.q == 4) MinDistanceQ4(full_code, d, count);
      else MinDistanceOtherQ(full_code, d, count);
      break;
    case Routine::byte_rows:
      incidence_matrix.count = 0;
      MinimumDistance(full_code, d, count, incidence_matrix);
      break;
    case Routine::packed16:
      incidence_matrix.count = 0;
      MinimumDistanceBinary(full_code, d, count, incidence_matrix);
      break;
  }
}

void RunMinimumDistance(benchmark::State& state, Integer q, Integer k, Integer n, Routine routine) {
  LoadRandomSystematicCode(q, k, n, 2024);
  Integer d = 0;
  for (auto _ : state) {
    MinimumDistanceOnce(routine, d);
    benchmark::DoNotOptimize(d);
  }
  state.counters["d"] = d;
}

void BM_MinDistanceBitSliced_Binary120x40(benchmark::State& state) {
  RunMinimumDistance(state, 2, 40, 120, Routine::bit_sliced);
}
BENCHMARK(BM_MinDistanceBitSliced_Binary120x40)->Unit(benchmark::kMillisecond);

void BM_MinimumDistanceByteRows_Binary120x40(benchmark::State& state) {
  RunMinimumDistance(state, 2, 40, 120, Routine::byte_rows);
}
BENCHMARK(BM_MinimumDistanceByteRows_Binary120x40)->Unit(benchmark::kMillisecond);

void BM_MinimumDistancePacked16_Binary120x40(benchmark::State& state) {
  RunMinimumDistance(state, 2, 40, 120, Routine::packed16);
}
BENCHMARK(BM_MinimumDistancePacked16_Binary120x40)->Unit(benchmark::kMillisecond);

void BM_MinDistanceBitSliced_Ternary66x22(benchmark::State& state) {
  RunMinimumDistance(state, 3, 22, 66, Routine::bit_sliced);
}
BENCHMARK(BM_MinDistanceBitSliced_Ternary66x22)->Unit(benchmark::kMillisecond);

void BM_MinDistanceBitSliced_Gf4_51x17(benchmark::State& state) {
  RunMinimumDistance(state, 4, 17, 51, Routine::bit_sliced);
}
BENCHMARK(BM_MinDistanceBitSliced_Gf4_51x17)->Unit(benchmark::kMillisecond);

void BM_SpectrumQ2_Binary64x26(benchmark::State& state) {
  LoadRandomSystematicCode(2, 26, 64, 2025);
  for (auto _ : state) {
    SpectrumQ2(full_code, incidence_matrix);
    benchmark::DoNotOptimize(weight_distribution[0]);
  }
  state.SetItemsProcessed(state.iterations() * (Integer{1} << 25));
}
BENCHMARK(BM_SpectrumQ2_Binary64x26)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
