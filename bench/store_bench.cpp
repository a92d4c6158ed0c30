// Canonical-form store: lookups into a store holding 10000 forms (every candidate code of
// a classification asks the store once), and filling a store with 10000 new forms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "canon/canonical_form.hpp"
#include "canon/store.hpp"

namespace morvane {
namespace {

constexpr int kForms = 10000;
constexpr Integer kRows = 120, kColumns = 60;  // a typical incidence structure
// 60/32 + 1 = 2 words per row; the second word holds columns 33..60, that is 60 % 32 = 28 bits.
constexpr Integer kWords = kColumns / 32 + 1;

// Every form's rows lie back to back in words, kRows rows of kWords words each; hash holds one
// bucket number per form, in the same order.
struct Forms {
  std::vector<std::uint32_t> words;  // kRows * kWords per form
  std::vector<Integer> hash;
};

const Forms& RandomForms() {
  static Forms f = [] {
    Forms f;
    std::mt19937 rng(77);
    f.words.resize(static_cast<std::size_t>(kForms) * kRows * kWords);
    for (auto& w : f.words) w = static_cast<std::uint32_t>(rng());
    // The index starts at kWords - 1 and steps by kWords, so it visits the last word of every row
    // and keeps only its low 28 bits; no bit lies beyond column 60.
    for (std::size_t i = kWords - 1; i < f.words.size(); i += kWords)
      f.words[i] &= (1u << (kColumns % 32)) - 1;
    for (int i = 0; i < kForms; ++i) {
      std::uint64_t s = 0;
      // Mixes the first word of every row in base 31, then maps the result into
      // 1..store_bucket_count - 1, so no form gets bucket 0.
      for (Integer r = 0; r < kRows; ++r) s = s * 31 + f.words[(std::size_t(i) * kRows + r) * kWords];
      f.hash.push_back(static_cast<Integer>(1 + s % (store_bucket_count - 1)));
    }
    return f;
  }();
  return f;
}

// Copies form i into the global canonical_form, with rows and words counted from 1. Column colours
// cycle as 1 + j % 3: j = 1, 2, 3 give 2, 3, 1.
void LoadForm(const Forms& f, int i) {
  canonical_form.m = kRows;
  canonical_form.words = kWords;
  canonical_form.n = kColumns;
  canonical_form.flag = 1;
  canonical_form.order = 1;
  canonical_form.ordinal = i + 1;
  for (Integer w = 1; w <= kWords; ++w) canonical_form.reserved[w] = 0;
  for (Integer j = 1; j <= kColumns; ++j) canonical_form.colour[j] = 1 + j % 3;
  const std::uint32_t* src = &f.words[std::size_t(i) * kRows * kWords];
  for (Integer r = 1; r <= kRows; ++r)
    for (Integer w = 1; w <= kWords; ++w) canonical_form.rows[r][w] = *src++;
}

store_tables tables;

std::string StorePath() {
  char dir[] = "/tmp/morvane_store_bench_XXXXXX";
  if (::mkdtemp(dir) == nullptr) std::abort();
  return std::string(dir) + "/store.bin";
}

// Removes the file first, then its directory, which is the part of the path before the last '/'.
void RemoveStore(const std::string& path) {
  ::unlink(path.c_str());
  ::rmdir(path.substr(0, path.rfind('/')).c_str());
}

// Starts from cleared tables and offers each form with its bucket and ordinal i + 1; the found
// result is not used here.
void FillStore(store_file_rec& F, const Forms& f) {
  ClearStoreTables(tables);
  for (int i = 0; i < kForms; ++i) {
    LoadForm(f, i);
    bool found = false;
    LookupOrInsertCanonical(F, tables, found, f.hash[i], i + 1);
  }
}

void BM_StoreLookup10000In10000(benchmark::State& state) {
  const Forms& f = RandomForms();
  const std::string path = StorePath();
  store_file_rec F;
  CreateStoreFile(F, path);
  // The store is filled once, before timing, so each timed iteration looks up all 10000 forms,
  // which are already present.
  FillStore(F, f);
  int found_count = 0;
  for (auto _ : state) {
    for (int i = 0; i < kForms; ++i) {
      LoadForm(f, i);
      bool found = false;
      LookupOrInsertCanonical(F, tables, found, f.hash[i], i + 1);
      found_count += found;
    }
  }
  benchmark::DoNotOptimize(found_count);
  state.SetItemsProcessed(state.iterations() * kForms);
  CloseStoreFile(F);
  RemoveStore(path);
}
BENCHMARK(BM_StoreLookup10000In10000)->Unit(benchmark::kMillisecond);

void BM_StoreInsert10000(benchmark::State& state) {
  const Forms& f = RandomForms();
  const std::string path = StorePath();
  store_file_rec F;
  // Each iteration creates the store file again at the same path and refills it from cleared
  // tables, so every iteration inserts all 10000 forms.
  for (auto _ : state) {
    CreateStoreFile(F, path);
    FillStore(F, f);
  }
  state.SetItemsProcessed(state.iterations() * kForms);
  CloseStoreFile(F);
  RemoveStore(path);
}
BENCHMARK(BM_StoreInsert10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
