// Classification of a file of 1000 random binary [20,8] codes through ClassifyCodes: reading,
// folding, basis, spanning words, canonical search, canonical matrix, store and report.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "canon/classify.hpp"
#include "canon/v111_hp.hpp"
#include "weights/min_tup.hpp"

namespace morvane {
namespace {

std::string RandomCodesText(int count, int k, int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  for (int c = 1; c <= count; ++c) {
    text += '?';
    text += std::to_string(k);
    text += ' ';
    text += std::to_string(n);
    text += " 2 random";
    text += std::to_string(c);
    text += '\n';
    for (int i = 0; i < k; ++i) {
      for (int j = 0; j < n; ++j) text += static_cast<char>('0' + rng() % 2);
      text += '\n';
    }
  }
  return text;
}

std::filesystem::path working_directory;

void RemoveWorkingDirectory() {
  std::error_code ec;
  std::filesystem::current_path("/tmp", ec);
  std::filesystem::remove_all(working_directory, ec);
}

// A working directory of its own (removed at exit) with the bit-count table the start-up
// reads; the store file is written there.
void PrepareWorkingDirectory() {
  static bool done = false;
  if (done) return;
  done = true;
  char pattern[] = "/tmp/morvane_classify_bench_XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) std::abort();
  working_directory = dir;
  std::atexit(RemoveWorkingDirectory);
  std::filesystem::current_path(dir);
  std::ofstream table(kBitCountFile, std::ios::binary);
  for (unsigned v = 1; v <= 65535; ++v) table.put(static_cast<char>(std::popcount(v)));
  table.close();
  InitTables();
  InitMinTup();
  SetDefaultSearchSettings();
}

void BM_Classify1000RandomBinary20x8(benchmark::State& state) {
  PrepareWorkingDirectory();
  const std::string text = RandomCodesText(1000, 8, 20, 2027);
  std::ostringstream console;
  std::streambuf* old = std::cout.rdbuf(console.rdbuf());
  for (auto _ : state) {
    std::istringstream in(text);
    std::ostringstream out;
    console.str("");
    ClassifyCodes(in, out);
    benchmark::DoNotOptimize(out.str().size());
  }
  std::cout.rdbuf(old);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Classify1000RandomBinary20x8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
