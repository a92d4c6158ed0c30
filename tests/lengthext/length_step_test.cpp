// The length program's level step and candidate tests as units, compiled once per build:
// the codeword table, the table and walk forms of the full test against brute force, and
// the work files of one step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "field/u111p.hpp"
#include "canon/store.hpp"
#include "lengthext/extl.hpp"
#include "lengthext/len_filter.hpp"
#include "lengthext/len_candidates.hpp"
#include "lengthext/len_level.hpp"
#include "lengthext/lengthext_oracle.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

constexpr int q = build.q;
// Characteristic of the field: rows repeated that often are self-orthogonal.
constexpr int characteristic = q == 4 ? 2 : q;
// Most completed rows whose codewords fit the table.
constexpr int TableRows() {
  int r = 0;
  long long p = 1;
  while (p * q <= build.max_codewords) {
    p *= q;
    ++r;
  }
  return r;
}

int Mul(int a, int b) { return gf_mul[a][b]; }
int Add(int a, int b) { return gf_add[a][b]; }

// Every nonzero combination of work rows 1..r over columns 1..n.
std::vector<std::vector<int>> AllCombinations(int r, int n) {
  std::vector<std::vector<int>> words;
  std::vector<int> coef(r + 1, 0);
  for (;;) {
    int i = 1;
    while (i <= r && ++coef[i] == q) coef[i++] = 0;
    if (i > r) break;
    std::vector<int> w(n + 1, 0);
    for (int j = 1; j <= r; ++j)
      for (int c = 1; c <= n; ++c) w[c] = Add(w[c], Mul(coef[j], work_matrix[j][c]));
    words.push_back(w);
  }
  return words;
}

TEST(LengthCodewords, TableHoldsEveryNonzeroCombinationOnce) {
  SetFieldTables(q);
  std::mt19937 rng(7);
  SCOPED_TRACE("seed 7");
  for (int r = 1; r <= TableRows(); ++r) {
    const int n = 6;
    for (int i = 1; i <= r; ++i)
      for (int c = 1; c <= n; ++c) work_matrix[i][c] = (i == c || (i > n && c == 1)) ? 1 : static_cast<int>(rng() % q);
    // Independent rows: each word is met once.
    if (r > n) continue;
    EnumerateLengthCodewords(work_matrix, codeword_table, r, n + 1);
    long long expected = 1;
    for (int i = 0; i < r; ++i) expected *= q;
    ASSERT_EQ(codeword_count, expected - 1);
    std::multiset<std::vector<int>> table, all;
    for (Integer i = 1; i <= codeword_count; ++i) {
      std::vector<int> w(n + 1, 0);
      for (int c = 1; c <= n; ++c) w[c] = codeword_table[i][c];
      table.insert(w);
    }
    for (const auto& w : AllCombinations(r, n)) all.insert(w);
    EXPECT_EQ(table, all);
    // Codeword 1 is row 1.
    for (int c = 1; c <= n; ++c) EXPECT_EQ(codeword_table[1][c], work_matrix[1][c]);
  }
}

// The full test's verdict computed directly from the rules.
bool ExpectedVerdict(int r, int n, const std::vector<int>& row) {
  int weight = 0;
  for (int c = 1; c <= n; ++c) weight += row[c] != 0;
  if (r == 1) {
    int first = 0;
    for (int c = 1; c <= n; ++c) first += work_matrix[1][c] != 0;
    if (first == 0 || weight_allowed[first] != 1) return false;
  }
  auto inner = [&](const std::vector<int>& a, const std::vector<int>& b) {
    int s = 0;
    for (int c = 1; c <= n; ++c) s = Add(s, Mul(a[c], b[c]));
    return s;
  };
  std::vector<int> first(n + 1, 0);
  for (int c = 1; c <= n; ++c) first[c] = work_matrix[1][c];
  bool all_ones = weight == n;
  if (self_orthogonal == 1) {
    if (inner(row, row) != 0) return false;
    if (q > 2 && inner(first, first) != 0) return false;
  }
  for (const auto& w : AllCombinations(r, n)) {
    int d = 0, words_weight = 0;
    for (int c = 1; c <= n; ++c) {
      d += row[c] != w[c];
      words_weight += w[c] != 0;
    }
    if (d == 0 || weight_allowed[d] != 1) return false;
    if (d == n || words_weight == n) all_ones = true;
    if (self_orthogonal == 1) {
      if (inner(row, w) != 0) return false;
      if (q == 2 && words_weight % 2 != 0) return false;
    }
  }
  if (q == 2 && self_complementary == 1 && fixed_rows == out_k - 1 && !all_ones) return false;
  return true;
}

// Random rows (often repeated blocks, which are self-orthogonal), random permitted weights and
// options: the table form, the walk form and the rules agree.
TEST(LengthFullTest, TableAndWalkAgreeWithTheRules) {
  SetFieldTables(q);
  const unsigned seed = 20261212;
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  int passed = 0, checked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int r = 1 + static_cast<int>(rng() % TableRows());
    const int base = 2 + static_cast<int>(rng() % 5);
    const bool repeated = rng() % 2 == 0;
    const int n = repeated ? base * characteristic : base + static_cast<int>(rng() % 6);
    if (n >= build.nmax) continue;
    auto random_row = [&](ext_matrix_row& target) {
      for (int c = 1; c <= base; ++c) target[c] = static_cast<int>(rng() % q);
      for (int c = base + 1; c <= n; ++c) target[c] = repeated ? target[(c - 1) % base + 1] : static_cast<int>(rng() % q);
    };
    for (int i = 1; i <= r; ++i) random_row(work_matrix[i]);
    random_row(step.candidate_row);
    for (int i = 1; i <= r; ++i) backup_matrix[i] = work_matrix[i];
    out_n = n;
    in_n = n;
    first_input_column = 1;
    fixed_rows = r;
    record_columns = n + 1;
    out_k = r + 1 + static_cast<int>(rng() % 2);
    same_dimension = true;
    extension_mode = 1;
    self_orthogonal = static_cast<int>(rng() % 2);
    self_complementary = q == 2 ? static_cast<int>(rng() % 2) : 0;
    for (int w = 1; w <= build.nmax; ++w) weight_allowed[w] = rng() % 8 != 0 ? 1 : 0;
    int weight = 0;
    for (int c = 1; c <= n; ++c) weight += step.candidate_row[c] != 0;
    weight_list[1] = weight;
    step.weight_index = 1;
    step.position_count = 0;
    step.mm = n;
    std::vector<int> row(n + 1, 0);
    for (int c = 1; c <= n; ++c) row[c] = step.candidate_row[c];
    const bool expected = ExpectedVerdict(r, n, row);
    EnumerateLengthCodewords(work_matrix, codeword_table, r, n + 1);
    step.use_table = true;
    const bool by_table = CheckLengthCandidateRow();
    step.use_table = false;
    const bool by_walk = CheckLengthCandidateRow();
    SCOPED_TRACE("trial " + std::to_string(trial));
    EXPECT_EQ(by_table, expected);
    EXPECT_EQ(by_walk, expected);
    ++checked;
    passed += expected;
  }
  EXPECT_GT(checked, 300);
  EXPECT_GT(passed, 10);
  EXPECT_LT(passed, checked - 10);
}

// One step on the default start matrix ([3,3,1] to [6,3,2]): candidates of row 2 in
// "b.res", partial solutions of rows 2 and 3, the alive table of the next level.
class LengthStepFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CopyBitCountTable(dir_.path());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    SetFieldTables(q);
    code_marker = '?';
  }
  // Each test is a run of its own in its own directory: the working files it made go with it.
  void TearDown() override {
    run_files.ReleaseAll(true);
    std::filesystem::current_path(old_);
  }
  test::TempDir dir_;
  std::filesystem::path old_;
};

// A binary-style run [3,3,1] -> [n,3,2] from the start record of level 1: weights
// least_weight..n permitted, every dimension capped at cap, the added columns before
// first_input_column.
void SetRun(int n, int least_weight, int cap, int first_input, const std::string& start_record) {
  in_n = 3;
  in_k = 3;
  in_d = 1;
  out_n = n;
  out_k = 3;
  out_d = 2;
  weight_count = 0;
  for (int w = least_weight; w <= n; ++w) weight_list[++weight_count] = w;
  for (int d = 1; d <= 3; ++d) max_multiplicity[d] = cap;
  first_input_column = first_input;
  same_dimension = true;
  extension_mode = 1;
  self_orthogonal = 0;
  self_complementary = 0;
  for (int w = 1; w <= kAliveWeights; ++w)
    for (int i = 1; i <= kAliveRows; ++i) alive_table[w][i] = 1;
  test::WriteFile("1b", start_record);
  level = 1;
  level_count[1] = 1;
}

void SetDefaultRun() { SetRun(6, 2, 6, 4, "?3 1 7 E\n1001001\n0000102\n0000013\n"); }

TEST_F(LengthStepFiles, FirstStepOfTheDefaultRun) {
  SetDefaultRun();
  try {
    ExtendLengthLevel();
  } catch (const RunTimeFailure& e) {
    FAIL() << e.name() << " at " << e.where();
  }
  EXPECT_EQ(level, 2);
  EXPECT_EQ(level_count[1], 0);
  EXPECT_EQ(level_count[2], 0);
  EXPECT_EQ(std::filesystem::file_size("2bulf"), static_cast<std::uintmax_t>(constants::AliveTableRecordBytes(build)));
  const auto record = static_cast<std::uintmax_t>(constants::PartialSolutionRecordBytes(build));
  const auto header = static_cast<std::uintmax_t>(constants::PartialSolutionHeaderBytes(build));
  const std::string alive = test::ReadFile("2bulf");
  for (int w = 1; w <= 5; ++w)
    for (int label = 2; label <= 3; ++label) {
      const std::string pap = std::to_string(w) + "sol1_" + std::to_string(label) + ".PAP";
      const std::string pah = std::to_string(w) + "sol1_" + std::to_string(label) + ".PAH";
      if (label == 2) {
        // Row 2 is the natural row: the codes made from this step have it complete, no step
        // reads its partial solutions, and they are counted (alive table) but not stored.
        EXPECT_FALSE(std::filesystem::exists(pap)) << pap;
        EXPECT_FALSE(std::filesystem::exists(pah)) << pah;
        continue;
      }
      ASSERT_TRUE(std::filesystem::exists(pap)) << pap;
      EXPECT_EQ(std::filesystem::file_size(pap) % record, 0u);
      EXPECT_EQ(std::filesystem::file_size(pah), header);
      // The header's count is the number of records; a dead pair has none.
      const std::string h = test::ReadFile(pah);
      Integer count = 0;
      std::memcpy(&count, h.data(), 4);
      EXPECT_EQ(static_cast<std::uintmax_t>(count), std::filesystem::file_size(pap) / record);
      EXPECT_EQ(alive[static_cast<std::size_t>(kAliveRows * (w - 1) + label - 1)] != 0, count != 0);
    }
  const std::string candidates = test::ReadFile("b.res");
  if constexpr (q == 2) {
    // Row 2 = (x ones in column 1, y ones in columns 2..3 | 010): five rows, by weight and
    // within a weight in increasing (x, y).
    EXPECT_EQ(candidates,
              "?3 2 7 E_2\n1001001\n0100102\n0000013\n"
              "?3 2 7 E_2\n1001001\n1000102\n0000013\n"
              "?3 2 7 E_2\n1001001\n0110102\n0000013\n"
              "?3 2 7 E_2\n1001001\n1100102\n0000013\n"
              "?3 2 7 E_2\n1001001\n1110102\n0000013\n");
    // Row 2 took weights 2, 3 and 4 (weight indices 1..3) and neither 5 nor 6.
    for (int w = 1; w <= 5; ++w)
      EXPECT_EQ(alive[static_cast<std::size_t>(kAliveRows * (w - 1) + 1)] != 0, w <= 3) << "weight index " << w;
  } else {
    EXPECT_EQ(candidates.substr(0, 11), "?3 2 7 E_2\n");
  }
}

// Level records with entries outside the field or a label outside the rows are refused
// before any entry reaches the field tables.
TEST_F(LengthStepFiles, LevelRecordsOutOfRangeAreRefused) {
  for (const char* record : {"?3 1 7 E\n1001001\n0000102\n00000:3\n", "?3 1 7 E\n1001001\n0000/02\n0000013\n",
                             "?3 1 7 E\n1001001\n0000102\n0000014\n", "?3 1 7 E\n1001001\n0000100\n0000013\n"}) {
    SCOPED_TRACE(record);
    SetDefaultRun();
    test::WriteFile("1b", record);
    try {
      ExtendLengthLevel();
      ADD_FAILURE() << "accepted";
    } catch (const RunTimeFailure& e) {
      EXPECT_NE(e.where().find("1b"), std::string::npos) << e.where();
    }
  }
}

// A partial-solution header whose count differs from its records: the message, two waits
// for Enter, then the step goes on with the records there are.
TEST_F(LengthStepFiles, HeaderCountDifferingFromTheRecords) {
  SetDefaultRun();
  ExtendLengthLevel();
  // The first candidate becomes the one code of level 2.
  const std::string candidates = test::ReadFile("b.res");
  test::WriteFile("2b", candidates.substr(0, candidates.find('?', 1)));
  level = 2;
  level_count[2] = 1;
  std::string header = test::ReadFile("1sol1_3.PAH");
  Integer count = 0;
  std::memcpy(&count, header.data(), 4);
  const Integer wrong = count + 3;
  std::memcpy(header.data(), &wrong, 4);
  test::WriteFile("1sol1_3.PAH", header);
  std::istringstream enters("\n\n");
  std::streambuf* old_in = std::cin.rdbuf(enters.rdbuf());
  testing::internal::CaptureStdout();
  ExtendLengthLevel();
  const std::string out = testing::internal::GetCapturedStdout();
  std::cin.rdbuf(old_in);
  EXPECT_EQ(out, "Eroor read " + std::to_string(wrong) + " <> " + std::to_string(count) + "\n");
  EXPECT_TRUE(enters.eof() || enters.peek() == EOF);
  EXPECT_EQ(level, 3);
  EXPECT_TRUE(std::filesystem::exists("3bulf"));
  // Row 3 of the level-2 code was searched from the records of its parent: its candidates
  // are in b.res. It is the natural row: its own partial solutions are counted, not stored.
  EXPECT_FALSE(std::filesystem::exists("1sol2_3.PAH"));
  EXPECT_FALSE(test::ReadFile("b.res").empty());
}

// Replaces a work file by a directory that the counting of records takes for at least one
// record (its size), and whose reads fail: the records of a partial-solution file are counted
// by the file's size and then read. Returns the count of records that its size gives.
std::uintmax_t ReplaceByDirectory(const std::string& name, std::uintmax_t record_bytes) {
  std::filesystem::remove(name);
  std::filesystem::create_directory(name);
  struct stat st {};
  for (int i = 0; i < 4000 && stat(name.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) < record_bytes;
       ++i)
    test::WriteFile(std::filesystem::path(name) / ("entry_with_a_long_name_" + std::to_string(i)), "");
  EXPECT_EQ(stat(name.c_str(), &st), 0);
  return static_cast<std::uintmax_t>(st.st_size) / record_bytes;
}

// A work file whose read fails (an I/O error, as a damaged disk gives) is a disk read error
// that names it; a file cut short is still read beyond its end. The failing reads: a link to
// /proc/self/mem, whose first page reads as EIO, and, for the records of a partial-solution
// file, a directory.
TEST_F(LengthStepFiles, AFailedReadOfAWorkFileIsADiskReadError) {
  namespace fs = std::filesystem;
  const struct {
    std::string file;
    bool io_error;  // else the file is cut short
  } cases[] = {{"1b", true},          {"1b", false},          {"1bulf", true}, {"1bulf", false},
               {"2b", true},          {"2b", false},          {"2bulf", true}, {"2bulf", false},
               {"Wsol1_3.PAH", true}, {"Wsol1_3.PAH", false}, {"Wsol1_3.PAP", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + (c.io_error ? ", read error" : ", cut short"));
    for (const auto& entry : fs::directory_iterator("."))
      if (entry.path().filename() != "tabbin.pas") fs::remove_all(entry.path());
    SetDefaultRun();
    if (c.file == "1bulf")
      test::WriteFile("1bulf", std::string(static_cast<std::size_t>(constants::AliveTableRecordBytes(build)), '\1'));
    if (c.file[0] != '1') {
      // The first step, then its first candidate as the one code of level 2.
      ExtendLengthLevel();
      const std::string candidates = test::ReadFile("b.res");
      test::WriteFile("2b", candidates.substr(0, candidates.find('?', 1)));
      level = 2;
      level_count[2] = 1;
      // The run lets go of the files it made and holds (they stay), so that the test can put
      // a failing file under their names: a name the run holds that changes is refused.
      run_files.ReleaseAll(false);
    }
    // The partial solutions of row 3 for the first weight that row 3 may take: the step on
    // level 2 reads them.
    std::string file = c.file;
    if (file.find("sol") != std::string::npos) {
      for (int w = 1; file[0] == 'W'; ++w) {
        ASSERT_LE(w, weight_count);
        Integer count = 0;
        std::memcpy(&count, test::ReadFile(std::to_string(w) + "sol1_3.PAH").data(), 4);
        if (count > 0) file = std::to_string(w) + file.substr(1);
      }
    }
    ASSERT_TRUE(fs::exists(file));
    if (file.ends_with(".PAP")) {
      const auto record = static_cast<std::uintmax_t>(constants::PartialSolutionRecordBytes(build));
      const Integer count = static_cast<Integer>(ReplaceByDirectory(file, record));
      ASSERT_GT(count, 0);
      const std::string header_name = file.substr(0, file.size() - 4) + ".PAH";
      std::string header = test::ReadFile(header_name);
      std::memcpy(header.data(), &count, 4);  // as many records as the size gives: no message
      test::WriteFile(header_name, header);
    } else if (c.io_error) {
      fs::remove(file);
      fs::create_symlink("/proc/self/mem", file);
    } else {
      const std::string text = test::ReadFile(file);
      test::WriteFile(file, text.substr(0, file.ends_with("b") ? text.rfind('\n', text.size() - 2) : text.size() / 2));
    }
    std::string failure = "none", where;
    try {
      ExtendLengthLevel();
    } catch (const RunTimeFailure& e) {
      failure = e.name();
      where = e.where();
      EXPECT_EQ(e.code(), kReadBeyondEnd);
    }
    EXPECT_EQ(failure, c.io_error ? "Disk read error" : "Read beyond end of file");
    EXPECT_EQ(where, file);
  }
}

// GF(2): one block of length 4 over row 1 and the cap 3 for two rows: the ones of row 2 take
// 1..3 (0 leaves 4 zeros, 4 is above the cap); without the cap 0..4.
TEST_F(LengthStepFiles, CapOfTheFirstBlock) {
  if constexpr (q == 2) {
    for (const int cap : {3, 7}) {
      SCOPED_TRACE(cap);
      std::filesystem::remove("1bulf");
      SetRun(7, 1, cap, 5, "?3 1 8 E\n11111001\n00000102\n00000013\n");
      ExtendLengthLevel();
      const std::string expected_cap3 =
          "?3 2 8 E_2\n11111001\n10000102\n00000013\n"
          "?3 2 8 E_2\n11111001\n11000102\n00000013\n"
          "?3 2 8 E_2\n11111001\n11100102\n00000013\n";
      const std::string candidates = test::ReadFile("b.res");
      if (cap == 3) {
        EXPECT_EQ(candidates, expected_cap3);
      } else {
        EXPECT_EQ(candidates, "?3 2 8 E_2\n11111001\n00000102\n00000013\n" + expected_cap3 +
                                  "?3 2 8 E_2\n11111001\n11110102\n00000013\n");
      }
    }
  }
}

// GF(3), the longest codes: a complete [178,15] code's dual code has 163 rows, more than its
// information-set blocks hold, and no enumerator is computed (3^15 >= 2^23). The required dual
// distance is tested on the columns: a cap of PG(14,3) (no three columns dependent, checked
// here by rank) is written for the bound 4; with four dependent columns planted it is written
// for 4 and dropped for 5; with three it is dropped for 4. No code is skipped for its size.
TEST_F(LengthStepFiles, ALongCodeWithALargeDualIsTestedOnItsColumns) {
  if constexpr (q == 3) {
    const int k = 15, n = 178;
    std::vector<test::oracle::Word> cap = test::oracle::GreedyCap(3, k, n, 1105);
    for (const int planted : {0, 4, 3}) {
      std::vector<test::oracle::Word> columns = cap;
      if (planted != 0) {
        test::oracle::Word v(k, 0);
        for (int i = 0; i < planted - 1; ++i) v[i] = 1;  // e1 + ... + e(planted - 1)
        columns.back() = v;
      }
      std::vector<test::oracle::Word> rows(k, test::oracle::Word(n));
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < k; ++i) rows[i][j] = columns[j][i];
      ASSERT_EQ(test::oracle::DualDistanceByColumns(3, rows, 3), planted == 3 ? 3 : 4);
      std::ostringstream header;
      header << '?' << k << ' ' << k << ' ' << n + 1 << " \n";
      std::string record = header.str();
      for (int i = 0; i < k; ++i) {
        for (int x : rows[i]) record += static_cast<char>('0' + x);
        record += static_cast<char>(48 + i + 1);
        record += '\n';
      }
      for (const int bound : {4, 5}) {
        if (planted != 4 && bound == 5) continue;  // the cap's own dual distance is only known to be >= 4
        SCOPED_TRACE("planted " + std::to_string(planted) + " bound " + std::to_string(bound));
        in_n = n - 1;
        in_k = k - 1;
        out_n = n;
        out_k = k;
        for (int d = 1; d <= k; ++d) max_multiplicity[d] = n;
        test::WriteFile("b.res", record);
        std::filesystem::remove("result");
        ClearStoreTables(last_store);
        CloseStoreFile(last_store_file);
        CreateStoreFile(last_store_file, "oneff.TTT");
        Integer reps = 0, found = 0;
        ClassifyLengthCandidates(last_store_file, last_store, "b.res", "15b", "result", reps, found, bound, 0);
        CloseStoreFile(last_store_file);
        const bool written = planted == 0 || (planted == 4 && bound == 4);
        const auto codes = test::ReadResultCodes(test::ReadFile("result"));
        ASSERT_EQ(codes.size(), written ? 1u : 0u);
        EXPECT_EQ(found, written ? 1 : 0);
        if (written) {
          EXPECT_EQ(codes[0].rows, rows);
          EXPECT_TRUE(codes[0].aut_line.ends_with(" $  $\\\\")) << codes[0].aut_line;
        }
        EXPECT_EQ(test::ReadFile("result").find("skipped"), std::string::npos);
      }
    }
  } else {
    GTEST_SKIP() << "the GF(3) build's longest codes";
  }
}

// The input code is read from the start of the input file: a read that fails inside a record
// is reported as such ("Disk read error"), a record that ends early as a damaged file.
TEST(LengthInputCode, AReadErrorInsideARecordIsADiskReadError) {
  test::TempDir dir;
  const std::string text = "?2 3 x input\n101\n011\n";
  test::WriteFile(dir / "input", text);  // the file that CheckInputFile looks at
  in_code_file_name = (dir / "input").string();
  code_marker = '?';
  in_k = 2;
  in_n = 3;
  same_dimension = true;
  first_input_column = 1;
  const auto outcomes = test::OutcomesOfReads(text, {0, 3, 13, 15, 18}, 17, [](std::istream& in) {
    return std::string(ReadInputRecords(in, 1) ? "none" : "no record");
  });
  EXPECT_EQ(outcomes.failing, std::vector<std::string>(5, "Disk read error"));
  EXPECT_EQ(outcomes.cut_short, "Error in input file");
  EXPECT_EQ(outcomes.whole, "none");
  EXPECT_EQ(work_matrix[2][3], 1);
}

}  // namespace
}  // namespace morvane
