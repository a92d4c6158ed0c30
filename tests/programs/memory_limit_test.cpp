// Every deliverable as a process under a limit of its address space: each starts, runs a small
// extension (within 256 MiB) or a classification with general invariant 4 and real
// automorphisms (within 1 GiB), and ends normally; memory that cannot be had ends the run with the report "Heap
// overflow", status 1, and the results written before it stay; memory that runs out at the very
// start, just above what the system needs to load the program, ends it with that report too.
// The limit is set on the test process (soft limit only, put back afterwards) and inherited
// by the child. AddressSanitizer reserves terabytes of address space, so its build skips these.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

namespace morvane::test {
namespace {

constexpr rlim_t kMiB = rlim_t{1} << 20;

// The soft limit of the address space for the lifetime of the guard.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(rlim_t bytes) {
    getrlimit(RLIMIT_AS, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = saved_.rlim_max == RLIM_INFINITY || bytes < saved_.rlim_max ? bytes : saved_.rlim_max;
    ok_ = setrlimit(RLIMIT_AS, &limited) == 0;
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

ProcessResult RunLimited(rlim_t bytes, const std::string& name, const std::filesystem::path& dir,
                         const std::string& input) {
  AddressSpaceLimit limit(bytes);
  EXPECT_TRUE(limit.ok());
  return RunDeliverable(name, dir, input, 120);
}

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_SKIP_UNDER_ASAN() GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer"
#else
#define MORVANE_SKIP_UNDER_ASAN() (void)0
#endif

// One field: the length run [3,3,1] -> [6,3,3], then the dimension run from its result to
// [7,4,3], with the number of classes each writes.
struct FieldRuns {
  int q;
  int length_exit;     // the Exit entry of the length program's menu
  int dimension_exit;  // and of the dimension program's
  int length_codes;
  int dimension_codes;
};

constexpr FieldRuns kFields[] = {{2, 16, 13, 1, 1}, {3, 13, 10, 4, 4}, {4, 13, 10, 6, 10}, {5, 13, 10, 9, 21}};

// The extension programs run within a quarter of the 1 GiB that every program must run in.
TEST(MemoryLimit, EveryExtensionProgramRunsWithinAQuarterGiB) {
  MORVANE_SKIP_UNDER_ASAN();
  for (const FieldRuns& f : kFields) {
    const std::string q = std::to_string(f.q);
    SCOPED_TRACE("GF(" + q + ")");
    TempDir dir;
    CopyBitCountTable(dir.path());
    const ProcessResult length = RunLimited(256 * kMiB, "lengthext" + q, dir.path(),
                                            "4\n3 3 1\n6 3 3\n1\ny\ny\n" + std::to_string(f.length_exit) + "\n");
    EXPECT_EQ(length.status, 0) << length.err;
    EXPECT_EQ(length.err, "");
    EXPECT_EQ(CountOf(ReadFile(dir / ("6_3_3." + q)), "\n?"), f.length_codes);
    const ProcessResult dimension = RunLimited(256 * kMiB, "dimext" + q, dir.path(),
                                               "4\n6 3 3\n7 4 3\n1\ny\ny\n" + std::to_string(f.dimension_exit) + "\n");
    EXPECT_EQ(dimension.status, 0) << dimension.err;
    EXPECT_EQ(dimension.err, "");
    EXPECT_EQ(CountOf(ReadFile(dir / ("7_4_3." + q)), "\n?"), f.dimension_codes);
  }
}

// Main menu 3, general invariant 4, real automorphisms, "Codes", Enter after the time line,
// back to the main menu and Exit.
const char kClassifyWithInvariants[] = "3\n6\n4\n9\n1\n\n15\n11\n";

TEST(MemoryLimit, TheToolsProgramClassifiesWithInvariantsWithinOneGiB) {
  MORVANE_SKIP_UNDER_ASAN();
  TempDir dir;
  CopyBitCountTable(dir.path());
  WriteFile(dir / "codes.txt", TextbookCodeNamed("hamming_7_4_3").record + TextbookCodeNamed("rm_1_4_16_5_8").record +
                                   TextbookCodeNamed("ternary_golay_11_6_5").record +
                                   TextbookCodeNamed("gf5_conic_6_3_4").record);
  WriteFile(dir / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  const ProcessResult r = RunLimited(1024 * kMiB, "codetools", dir.path(), kClassifyWithInvariants);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = ReadFile(dir / "codes.txt_m");
  EXPECT_NE(out.find("\nAUT: 168 "), std::string::npos) << out;
  EXPECT_NE(out.find("\nAUT: 322560 "), std::string::npos) << out;
  EXPECT_NE(out.find("\nAUT: 15840 "), std::string::npos) << out;
  EXPECT_NE(out.find("\nAUT: 480 "), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "\nAUT: "), 4) << out;
}

TEST(MemoryLimit, MemoryThatCannotBeHadEndsWithTheReportAndKeepsEarlierResults) {
  MORVANE_SKIP_UNDER_ASAN();
  TempDir dir;
  CopyBitCountTable(dir.path());
  // The all-ones code of length 1000 taken unfolded: a search of 1000 levels, whose
  // partitions do not fit in 512 MiB. The Hamming code before it is classified and written.
  WriteFile(dir / "codes.txt",
            TextbookCodeNamed("hamming_7_4_3").record + "?1 1000 2 ones\n" + std::string(1000, '1') + "\n");
  WriteFile(dir / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  const ProcessResult r = RunLimited(512 * kMiB, "codetools", dir.path(), kClassifyWithInvariants);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Runtime error 203: Heap overflow\n  at memory allocation\n");
  const std::string out = ReadFile(dir / "codes.txt_m");
  EXPECT_NE(out.find("\nAUT: 168 "), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "\nAUT: "), 1) << out;
}

// One program with the input that ends it at its first menu, and the files it needs there.
struct StartCase {
  std::string program;
  std::string exit;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.program; }

// The input files that the programs read before their first menu: the tools program's input
// and the dimension program's default input file of every field.
void WriteStartInputs(const std::filesystem::path& dir) {
  const std::string simplex = "?3 7 2 simplex\n0001111\n0110011\n1010101\n";
  WriteFile(dir / "codes.txt", simplex);
  for (const FieldRuns& f : kFields) WriteFile(dir / ("7_3_2." + std::to_string(f.q)), simplex);
}

std::vector<StartCase> EveryProgram() {
  std::vector<StartCase> programs;
  for (const FieldRuns& f : kFields) {
    const std::string q = std::to_string(f.q);
    programs.push_back({"lengthext" + q, std::to_string(f.length_exit) + "\n"});
    programs.push_back({"dimext" + q, std::to_string(f.dimension_exit) + "\n"});
  }
  programs.push_back({"codetools", "11\n"});
  return programs;
}

// Just above the address space that the system needs to load a program at all, memory runs
// out while the run-time library starts, while the program sets its tables up and at its
// first menu. Every such failure ends with the report "Heap overflow" and status 1. The limits
// are taken page by page downwards from the least one at which the program ends normally
// (found by bisection: the numbers depend on the build) to the first at which the system
// cannot load it (status 127 from the loader, or the start refused: SIGSEGV without output).
class MemoryAtTheStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(MemoryAtTheStart, EveryFailureToGetItEndsWithTheReport) {
  MORVANE_SKIP_UNDER_ASAN();
  constexpr rlim_t kPage = 4096;
  const std::string report = "Runtime error 203: Heap overflow\n  at memory allocation\n";
  const StartCase& c = GetParam();
  TempDir dir;
  CopyBitCountTable(dir.path());
  WriteFile(dir / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  WriteStartInputs(dir.path());
  const auto run = [&](rlim_t limit) {
    const ProcessResult r = RunLimited(limit, c.program, dir.path(), c.exit);
    std::filesystem::remove(dir / "morvane.lock");
    return r;
  };
  rlim_t low = 1 << 20, high = 1024 * kMiB;  // low fails, high succeeds
  ASSERT_EQ(run(high).status, 0);
  while (high - low > kPage) {
    const rlim_t middle = (low + high) / 2 / kPage * kPage;
    (run(middle).status == 0 ? high : low) = middle;
  }
  int failures = 0;
  for (rlim_t limit = high - kPage;; limit -= kPage) {
    ASSERT_GT(limit, high - 4096 * kPage) << "the system loads the program far below the least limit it runs at";
    const ProcessResult r = run(limit);
    if ((r.status == 127 || r.status == 128 + SIGSEGV) && r.out.empty()) break;  // not loaded
    SCOPED_TRACE("limit " + std::to_string(limit / 1024) + " KiB");
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, report);
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, MemoryAtTheStart, ::testing::ValuesIn(EveryProgram()),
                         [](const auto& info) { return info.param.program; });

#if defined(MORVANE_SCARCE_MEMORY_PRELOAD)
// LD_PRELOAD for the lifetime of the guard: the children started then load the library.
class ScopedPreload {
 public:
  explicit ScopedPreload(const char* library) { setenv("LD_PRELOAD", library, 1); }
  ~ScopedPreload() { unsetenv("LD_PRELOAD"); }
  ScopedPreload(const ScopedPreload&) = delete;
  ScopedPreload& operator=(const ScopedPreload&) = delete;
};

std::vector<std::string> FileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& [name, text] : DirectoryFiles(dir)) names.push_back(name);
  return names;
}

// Environment variables for the lifetime of the guard, for the children started then.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::vector<std::pair<std::string, std::string>> values) : values_(std::move(values)) {
    for (const auto& [name, value] : values_) setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : values_) unsetenv(name.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

// A keep-run: its program, its previous results (made by a run that deletes them), the run
// itself and the extension of its working files.
struct ScarceRunCase {
  std::string program;
  std::string result;
  std::string fresh, keep;
  std::string extension;
};

void PrintTo(const ScarceRunCase& c, std::ostream* os) { *os << c.program; }

// The names a run makes in its directory to work with: partial solutions, candidate files,
// the temporary file and the new result file, which a run that ends normally leaves none of;
// and the level files, alive tables and stores, which it leaves (`left`).
bool IsWorkingFile(const std::string& name, const ScarceRunCase& c, bool left) {
  const auto numbered = [&name](const std::string& suffix) {
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           name.find_first_not_of("0123456789") == name.size() - suffix.size();
  };
  if (left) return numbered("b") || numbered("bulf") || name == "oneff." + c.extension || name == "onefres." + c.extension;
  return name.find("sol") != std::string::npos || name == "b.res" || name == "b" || name == "b.pap" ||
         name == "bb.pap" || name == "temp." + c.extension || name == c.result + ".new";
}

class ScarceKeepRun : public ::testing::TestWithParam<ScarceRunCase> {};

// A run that keeps the previous results and runs out of memory part way ends with the report
// "Heap overflow", status 1, the previous results in the result file, and none of its working
// files left: no partial solution, candidate, temporary file or new result file, and once its
// search has begun no level file, alive table or store either (those that earlier runs left
// there go with its own). Memory
// runs out at points spread over the whole run: from the k-th request of 1 KiB or more on,
// every such request fails, for k from the first request to the last.
TEST_P(ScarceKeepRun, LeavesNoWorkingFileAndThePreviousResults) {
  MORVANE_SKIP_UNDER_ASAN();
  const ScarceRunCase& c = GetParam();
  TempDir dir;
  CopyBitCountTable(dir.path());
  // The input: the 206 binary [12,4,4] codes.
  ASSERT_EQ(RunDeliverable("lengthext2", dir.path(), "4\n4 4 1\n12 4 4\n1\ny\ny\n16\n").status, 0);
  ASSERT_EQ(RunDeliverable(c.program, dir.path(), c.fresh).status, 0);
  const std::string previous = ReadFile(dir / c.result);
  const std::vector<std::string> before = FileNames(dir.path());
  long requests = 0;
  {
    TempDir io;
    TempDir copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::copy(entry.path(), copy / entry.path().filename().string());
    ScopedEnvironment counted({{"MORVANE_SCARCE_PROGRAM", c.program}, {"MORVANE_SCARCE_COUNT", (io / "count").string()}});
    ScopedPreload preload(MORVANE_SCARCE_MEMORY_PRELOAD);
    ASSERT_EQ(RunDeliverable(c.program, copy.path(), c.keep).status, 0);
    requests = std::stol(ReadFile(io / "count"));
  }
  ASSERT_GT(requests, 100);
  int failed = 0;
  for (long k = 1; k <= requests; k += k < 4 ? 1 : requests / 10) {
    SCOPED_TRACE("memory runs out at request " + std::to_string(k) + " of " + std::to_string(requests));
    TempDir copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::copy(entry.path(), copy / entry.path().filename().string());
    ProcessResult r;
    {
      ScopedEnvironment scarce({{"MORVANE_SCARCE_PROGRAM", c.program}, {"MORVANE_SCARCE_FROM", std::to_string(k)}});
      ScopedPreload preload(MORVANE_SCARCE_MEMORY_PRELOAD);
      r = RunDeliverable(c.program, copy.path(), c.keep);
    }
    if (r.status == 0) {  // memory ran out at the end, where the run needs none
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Runtime error 203: Heap overflow\n  at memory allocation\n");
    EXPECT_EQ(ReadFile(copy / c.result), previous);
    // Once the search has begun (a progress line shown), the files that earlier runs left go
    // with the run's own.
    const bool searched = r.out.find("-s ") != std::string::npos;
    for (const std::string& name : FileNames(copy.path())) {
      EXPECT_FALSE(IsWorkingFile(name, c, false)) << name;
      EXPECT_FALSE(searched && IsWorkingFile(name, c, true)) << name;
      EXPECT_TRUE(std::find(before.begin(), before.end(), name) != before.end()) << name;
    }
    ++failed;
  }
  EXPECT_GT(failed, 10);
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, ScarceKeepRun,
    ::testing::Values(ScarceRunCase{"lengthext2", "13_4_5.2", "4\n12 4 4\n13 4 5\n1\ny\ny\n16\n",
                                    "4\n12 4 4\n13 4 5\n1\nn\n16\n", "TTT"},
                      ScarceRunCase{"dimext2", "13_5_4.2", "4\n12 4 4\n13 5 4\n1\ny\ny\n13\n",
                                    "4\n12 4 4\n13 5 4\n1\nn\n13\n", "\xD2\xD2\xD2"}),
    [](const auto& info) { return info.param.program; });

class NoMemoryAtTheStart : public ::testing::TestWithParam<StartCase> {};

// Memory that runs out altogether (every request, however small, fails from the k-th on) at
// any point between the start of a program and its first menu ends it with the report "Heap
// overflow" and status 1, or not at all where the program asks for no more: never with the
// report of a file that could not be opened, nor with an abort.
TEST_P(NoMemoryAtTheStart, EveryFailureEndsWithTheReport) {
  MORVANE_SKIP_UNDER_ASAN();
  const StartCase& c = GetParam();
  TempDir dir;
  CopyBitCountTable(dir.path());
  WriteFile(dir / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  WriteStartInputs(dir.path());
  long requests = 0;
  {
    TempDir io;
    ScopedEnvironment counted({{"MORVANE_SCARCE_PROGRAM", c.program},
                               {"MORVANE_SCARCE_SIZE", "1"},
                               {"MORVANE_SCARCE_COUNT", (io / "count").string()}});
    ScopedPreload preload(MORVANE_SCARCE_MEMORY_PRELOAD);
    ASSERT_EQ(RunDeliverable(c.program, dir.path(), c.exit).status, 0);
    requests = std::stol(ReadFile(io / "count"));
  }
  ASSERT_GT(requests, 0);
  int failed = 0;
  for (long k = 1; k <= requests; ++k) {
    SCOPED_TRACE("memory runs out at request " + std::to_string(k) + " of " + std::to_string(requests));
    ProcessResult r;
    {
      ScopedEnvironment scarce(
          {{"MORVANE_SCARCE_PROGRAM", c.program}, {"MORVANE_SCARCE_SIZE", "1"}, {"MORVANE_SCARCE_FROM", std::to_string(k)}});
      ScopedPreload preload(MORVANE_SCARCE_MEMORY_PRELOAD);
      r = RunDeliverable(c.program, dir.path(), c.exit);
    }
    std::filesystem::remove(dir / "morvane.lock");
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, "Runtime error 203: Heap overflow\n  at memory allocation\n") << r.out;
    ++failed;
  }
  EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, NoMemoryAtTheStart, ::testing::ValuesIn(EveryProgram()),
                         [](const auto& info) { return info.param.program; });

// A run that keeps the previous results and has no memory left once its result file is in
// place still deletes its work files: the partial solutions and the candidate file go as in
// a run with memory to spare, and the run goes back to its menu.
TEST(MemoryLimit, TheCleanUpAtTheEndOfARunNeedsNoMemory) {
  MORVANE_SKIP_UNDER_ASAN();
  const struct {
    const char* program;
    const char* result;
    std::string fresh, keep;
  } cases[] = {
      {"lengthext2", "6_3_2.2", "4\n3 3 1\n6 3 2\n1\ny\ny\n16\n", "4\n3 3 1\n6 3 2\n1\nn\n16\n"},
      {"dimext2", "8_4_2.2", "4\n7 3 2\n8 4 2\n1\ny\ny\n13\n", "4\n7 3 2\n8 4 2\n1\nn\n13\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir spare, scarce;
    for (const TempDir* dir : {&spare, &scarce}) {
      CopyBitCountTable(dir->path());
      WriteFile(*dir / "7_3_2.2", "?3 7 2 simplex\n0001111\n0110011\n1010101\n");
      ASSERT_EQ(RunDeliverable(c.program, dir->path(), c.fresh).status, 0);
    }
    ASSERT_EQ(RunDeliverable(c.program, spare.path(), c.keep).status, 0);
    ProcessResult r;
    {
      ScopedPreload preload(MORVANE_SCARCE_MEMORY_PRELOAD);
      r = RunDeliverable(c.program, scarce.path(), c.keep);
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(scarce / c.result), ReadFile(spare / c.result));
    EXPECT_EQ(FileNames(scarce.path()), FileNames(spare.path()));
  }
}
#endif

}  // namespace
}  // namespace morvane::test
