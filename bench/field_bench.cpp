// Projective weight distribution (once per candidate code in the extension programs) and the
// dual-distance test (once per new code).
#include <benchmark/benchmark.h>

#include <random>

#include "field/tables.hpp"
#include "field/u111p.hpp"

namespace morvane {
namespace {

// Sets the field tables for GF(q), then fills rows 1..k, columns 1..n of full_code with values
// drawn uniformly mod q from a generator seeded by the caller, so each benchmark sees the same
// code on every run.
void LoadRandomCode(Integer q, Integer k, Integer n, unsigned seed) {
  SetFieldTables(q);
  field_q = field_q2 = q;
  std::mt19937 rng(seed);
  full_code.k = k;
  full_code.n = n;
  for (Integer i = 1; i <= k; ++i)
    for (Integer j = 1; j <= n; ++j) full_code.rows[i][j] = static_cast<Byte>(rng() % q);
}

void BM_ProjectiveWeightDistribution(benchmark::State& state) {
  const Integer q = static_cast<Integer>(state.range(0)), k = static_cast<Integer>(state.range(1)),
                n = static_cast<Integer>(state.range(2));
  LoadRandomCode(q, k, n, 1);
  Integer d = 0;
  for (auto _ : state) {
    // The span covers weights 0..n, that is n + 1 entries of weight_distribution; d receives the
    // routine's distance result.
    ProjectiveWeightDistribution(full_code, {weight_distribution.data(), static_cast<size_t>(n) + 1}, d);
    benchmark::DoNotOptimize(d);
  }
  // Items count the projective points of the k-space, (q^k - 1)/(q - 1): for q = 3, k = 10 that is
  // (59049 - 1)/2 = 29524 per iteration.
  state.SetItemsProcessed(state.iterations() * ((IntPower(q, k) - 1) / (q - 1)));
}
BENCHMARK(BM_ProjectiveWeightDistribution)->Args({2, 16, 60})->Args({3, 10, 40})->Args({4, 8, 30})->Args({5, 7, 30});

void BM_DualDistanceExceeds(benchmark::State& state) {
  const Integer n = static_cast<Integer>(state.range(0)), k = static_cast<Integer>(state.range(1));
  LoadRandomCode(2, k, n, 2);
  Integer d = 0;
  // The distribution is computed once, outside the timed loop, so only the dual-distance test is
  // measured.
  ProjectiveWeightDistribution(full_code, {weight_distribution.data(), static_cast<size_t>(n) + 1}, d);
  // Entry 0 is set to 1, the count of the zero codeword, before the test reads the distribution.
  weight_distribution[0] = 1;
  for (auto _ : state) benchmark::DoNotOptimize(DualDistanceExceeds({weight_distribution.data(), static_cast<size_t>(n) + 1}, n, k, 6));
}
BENCHMARK(BM_DualDistanceExceeds)->Args({40, 12})->Args({120, 16});

}  // namespace
}  // namespace morvane
