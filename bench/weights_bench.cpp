// Minimum distance and weight distribution of fixed random codes (seeded): the tools
// program's bit-sliced routines, and on the binary [120,40] code the byte-row and 16-bit
// packed minimum distance for comparison in the same run. The binary weight distribution of
// [100,30] and [150,30] codes runs beside a plain Gray-code loop with the same folded last
// row, its reference; items are the 2^k codewords of the code. The spanning words of random
// [10,5] codes over GF(3), GF(5) and GF(7) by full enumeration, as the tools program's
// classification collects them for every code; items are the q^k codewords.
#include <benchmark/benchmark.h>

#include <bit>
#include <random>

#include "bench_support.hpp"
#include "field/tables.hpp"
#include "field/popcount.hpp"
#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"
#include "weights/folded_distribution.hpp"
#include "weights/min_tup.hpp"
#include "weights/spanning.hpp"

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

void RunSpectrumQ2(benchmark::State& state, Integer k, Integer n) {
  LoadRandomSystematicCode(2, k, n, 2026);
  for (auto _ : state) {
    SpectrumQ2(full_code, incidence_matrix);
    benchmark::DoNotOptimize(weight_distribution[0]);
  }
  state.SetItemsProcessed(state.iterations() * (std::int64_t{1} << k));
}

void BM_SpectrumQ2_Binary100x30(benchmark::State& state) { RunSpectrumQ2(state, 30, 100); }
BENCHMARK(BM_SpectrumQ2_Binary100x30)->Unit(benchmark::kMillisecond);

void BM_SpectrumQ2_Binary150x30(benchmark::State& state) { RunSpectrumQ2(state, 30, 150); }
BENCHMARK(BM_SpectrumQ2_Binary150x30)->Unit(benchmark::kMillisecond);

void BM_SpectrumQ3_Ternary60x16(benchmark::State& state) {
  LoadRandomSystematicCode(3, 16, 60, 2027);
  for (auto _ : state) {
    SpectrumQ3(full_code, incidence_matrix);
    benchmark::DoNotOptimize(weight_distribution[0]);
  }
  state.SetItemsProcessed(state.iterations() * 43046721);  // 3^16 codewords
}
BENCHMARK(BM_SpectrumQ3_Ternary60x16)->Unit(benchmark::kMillisecond);

void BM_SpectrumQ4_Gf4_100x13(benchmark::State& state) {
  LoadRandomSystematicCode(4, 13, 100, 2028);
  for (auto _ : state) {
    SpectrumQ4(full_code, incidence_matrix);
    benchmark::DoNotOptimize(weight_distribution[0]);
  }
  state.SetItemsProcessed(state.iterations() * (std::int64_t{1} << 26));  // 4^13 codewords
}
BENCHMARK(BM_SpectrumQ4_Gf4_100x13)->Unit(benchmark::kMillisecond);

// The reference: a plain Gray-code loop over the folded rows 1..k-1 (row k folded to the
// front), the words in use and the front counted in loops, with the instruction.
PlaneBlock reference_rows;
Array<Integer, 0, lib_nmax> reference_distribution;

#if MORVANE_HW_POPCOUNT_KERNELS
__attribute__((target("popcnt")))
#endif
void PlainGraySpectrumQ2(const genmat& code) {
  genmat& folded = info_blocks[1];
  FoldLastRow(folded, code);
  const Integer k = code.k, n = code.n, fc = folded.front_count;
  BuildPlanesQ2(folded, k, n, reference_rows);
  const Integer words = n / 64 + 1, front_full = fc / 64;
  const PlaneWord mask = (PlaneWord{1} << (fc % 64)) - 1;
  Integer* A = reference_distribution.at_unchecked(0);
  for (Integer t = 0; t <= n; ++t) A[t] = 0;
  A[0] = 1;
  A[fc] = 1;
  PlaneWord sum[kPlaneWords] = {};
  const std::uint64_t steps = (std::uint64_t{1} << (k - 1)) - 1;
  for (std::uint64_t i = 1; i <= steps; ++i) {
    const PlaneWord* row = reference_rows[std::countr_zero(i) + 1].plane[1];
    Integer wt = 0;
    for (Integer w = 0; w < words; ++w) {
      sum[w] ^= row[w];
      wt += std::popcount(sum[w]);
    }
    Integer f = std::popcount(sum[front_full] & mask);
    for (Integer w = 0; w < front_full; ++w) f += std::popcount(sum[w]);
    ++A[wt];
    ++A[wt - f + (fc - f)];
  }
}

void RunPlainGrayQ2(benchmark::State& state, Integer k, Integer n) {
  LoadRandomSystematicCode(2, k, n, 2026);
  if (!HardwarePopcount()) {
    state.SkipWithError("the reference needs the population-count instruction");
    return;
  }
  for (auto _ : state) {
    PlainGraySpectrumQ2(full_code);
    benchmark::DoNotOptimize(reference_distribution[0]);
  }
  // The same distribution as the library's, A[1..n] being counted once per scalar class.
  SpectrumQ2(full_code, incidence_matrix);
  for (Integer t = 1; t <= n; ++t)
    if (weight_distribution[t] != reference_distribution[t]) state.SkipWithError("reference differs");
  state.SetItemsProcessed(state.iterations() * (std::int64_t{1} << k));
}

void BM_PlainGrayReferenceQ2_Binary100x30(benchmark::State& state) { RunPlainGrayQ2(state, 30, 100); }
BENCHMARK(BM_PlainGrayReferenceQ2_Binary100x30)->Unit(benchmark::kMillisecond);

void BM_PlainGrayReferenceQ2_Binary150x30(benchmark::State& state) { RunPlainGrayQ2(state, 30, 150); }
BENCHMARK(BM_PlainGrayReferenceQ2_Binary150x30)->Unit(benchmark::kMillisecond);

void BM_SpanningWordsExhaustive(benchmark::State& state) {
  const Integer q = static_cast<Integer>(state.range(0)), k = 5, n = 10;
  LoadRandomSystematicCode(q, k, n, static_cast<unsigned>(q));
  for (Integer t = 1; t <= n; ++t) full_code.rows[0][t] = 1;
  for (auto _ : state) {
    CollectSpanningWordsExhaustive(full_code, incidence_matrix);
    benchmark::DoNotOptimize(incidence_matrix.count);
  }
  state.counters["rows"] = static_cast<double>(incidence_matrix.count);
  state.SetItemsProcessed(state.iterations() * IntPower(q, k));
}
BENCHMARK(BM_SpanningWordsExhaustive)->Arg(3)->Arg(5)->Arg(7)->ArgName("q")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvane
