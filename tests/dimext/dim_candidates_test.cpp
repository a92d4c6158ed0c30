// The codeword table and the walk test of the dimension program's row search, per field
// build, against a direct enumeration of all combinations of the fixed rows; the reader of
// the input code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "dimext/dim_level.hpp"
#include "dimext/extl.hpp"
#include "field/u111p.hpp"
#include "programs/console_capture.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

constexpr Integer q = build.q;

// Every nonzero combination of rows 1..h of backup_matrix over columns 1..n.
std::vector<std::vector<Integer>> Combinations(Integer h, Integer n) {
  std::vector<std::vector<Integer>> words;
  const Integer total = PowerOfQ(q, h);
  for (Integer m = 1; m < total; ++m) {
    std::vector<Integer> w(n + 1, 0);
    Integer x = m;
    for (Integer r = 1; r <= h; ++r) {
      const Integer c = x % q;
      x /= q;
      for (Integer j = 1; j <= n; ++j) w[j] = gf_add[w[j]][gf_mul[c][backup_matrix[r][j]]];
    }
    words.push_back(w);
  }
  return words;
}

void RandomRows(std::mt19937& random, Integer h, Integer n) {
  for (Integer r = 1; r <= h; ++r)
    for (Integer c = 1; c <= n; ++c) backup_matrix[r][c] = static_cast<Integer>(random() % q);
}

TEST(DimensionCodewords, TableHoldsEveryNonzeroCodewordOnce) {
  SetFieldTables(q);
  const unsigned seed = 7101;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  Integer h = 1;
  while (PowerOfQ(q, h + 1) <= build.max_codewords) ++h;  // the largest table the step builds
  for (Integer rows : {1, 2, h}) {
    SCOPED_TRACE(rows);
    const Integer n = 12;
    RandomRows(random, rows, n);
    EnumerateDimensionCodewords(backup_matrix, codeword_table, rows, n + 1);
    ASSERT_EQ(step.codeword_count, PowerOfQ(q, rows) - 1);
    std::map<std::vector<Integer>, int> expected;
    for (const auto& w : Combinations(rows, n)) ++expected[w];
    std::map<std::vector<Integer>, int> table;
    for (Integer i = 1; i <= step.codeword_count; ++i) {
      std::vector<Integer> w(n + 1, 0);
      for (Integer c = 1; c <= n; ++c) w[c] = codeword_table[i][c];
      ++table[w];
    }
    EXPECT_EQ(table, expected);
  }
}

// The walk test accepts exactly the rows whose distance to every nonzero combination is an
// allowed weight (and, with self-orthogonality in GF(2), whose parities fit).
TEST(DimensionCodewords, WalkTestAgreesWithDirectEnumeration) {
  SetFieldTables(q);
  const unsigned seed = 7102;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  Integer h = 1;
  while (PowerOfQ(q, h) <= build.max_codewords) ++h;  // the first walked level
  const Integer n = h + 5;
  int accepted = 0;
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    // Independent rows: an identity block in front.
    RandomRows(random, h, n);
    for (Integer r = 1; r <= h; ++r)
      for (Integer c = 1; c <= h; ++c) backup_matrix[r][c] = r == c;
    self_orthogonal = (q == 2 && trial % 2 == 1) ? 1 : 0;
    for (Integer w = 0; w <= build.nmax; ++w) step.weight_allowed[w] = w >= 1;
    if (trial % 3 == 2)
      for (Integer w = 1; w <= n; ++w) step.weight_allowed[w] = random() % 4 != 0;
    for (Integer c = 1; c <= n; ++c) step.candidate_row[c] = static_cast<Integer>(random() % q);
    if (trial % 4 == 0)  // a row inside the span: distance 0 to a combination
      for (Integer c = 1; c <= n; ++c) step.candidate_row[c] = gf_add[backup_matrix[1][c]][backup_matrix[2][c]];
    bool expect = true;
    Integer ones = 0;
    for (Integer c = 1; c <= n; ++c) ones += step.candidate_row[c] == 1;
    if (self_orthogonal == 1 && ones % 2 != 0) expect = false;
    for (const auto& w : Combinations(h, n)) {
      if (!expect) break;
      Integer d = 0, overlap = 0;
      for (Integer c = 1; c <= n; ++c) {
        d += step.candidate_row[c] != w[c];
        overlap += step.candidate_row[c] == 1 && w[c] == 1;
      }
      if (d == 0 || step.weight_allowed[d] == 0) expect = false;
      if (self_orthogonal == 1 && (d % 2 != 0 || overlap % 2 != 0)) expect = false;
    }
    EXPECT_EQ(CheckDimensionCandidateByGrayWalk(backup_matrix, h, n + 1), expect);
    accepted += expect;
  }
  EXPECT_GT(accepted, 0);
}

// The input code is read from the start of the input file: a read that fails inside a record
// is reported as such ("Disk read error"), a record that ends early as a damaged file.
TEST(DimensionInputCode, AReadErrorInsideARecordIsADiskReadError) {
  test::TempDir dir;
  const std::string text = "?2 2 4 input\n101\n011\n";
  test::WriteFile(dir / "input", text);  // the file that CheckInputFile looks at
  in_code_file_name = (dir / "input").string();
  in_k = 2;
  in_n = 3;
  const auto outcomes = test::OutcomesOfReads(text, {0, 3, 13, 15, 18}, 17, [](std::istream& in) {
    ReadInputRecords(in, 1);
    return std::string("none");
  });
  EXPECT_EQ(outcomes.failing, std::vector<std::string>(5, "Disk read error"));
  EXPECT_EQ(outcomes.cut_short, "Error in input file");
  EXPECT_EQ(outcomes.whole, "none");
  EXPECT_EQ(input_matrix[2][3], 1);
}

// The first steps of the run [4,2] -> [5,3] of the input code 1011, 0110, in the current
// directory: the start record in "1b", every weight and every cap allowed, nothing known of
// the work files (alive tables are read back).
void SetStartOfRun() {
  SetFieldTables(q);
  code_marker = '?';
  record_marker = '?';
  in_n = 4;
  in_k = 2;
  in_d = 1;
  out_n = 5;
  out_k = 3;
  out_d = 1;
  dual_distance = 0;
  self_orthogonal = 0;
  extension_mode = 3;
  first_added_column = in_n - out_k + 2;
  weight_count = 0;
  for (Integer w = 1; w <= out_n; ++w) weight_list[++weight_count] = w;
  for (Integer d = 1; d <= out_k; ++d) max_multiplicity[d] = out_n;
  for (Integer w = 1; w <= kAliveWeights; ++w)
    for (Integer i = 1; i <= build.kmax - 1; ++i) alive_table[w][i] = 1;
  test::WriteFile("1b", "?1 3 6 1\n111001\n100102\n000013\n");
  BeginDimensionWorkFiles();
  level = 1;
  level_count[1] = 1;
}

// A work file whose read fails (an I/O error, as a damaged disk gives) is a disk read error
// that names it; a file cut short is still read beyond its end. The failing reads: a link to
// /proc/self/mem, whose first page reads as EIO, and, for the records of a partial-solution
// file, a directory.
TEST(DimensionStepFiles, AFailedReadOfAWorkFileIsADiskReadError) {
  namespace fs = std::filesystem;
  const struct {
    std::string file;
    bool io_error;  // else the file is cut short
  } cases[] = {{"1b", true},    {"1b", false},    {"1bulf", true}, {"1bulf", false},       {"2b", true},
               {"2b", false},   {"2bulf", true},  {"2bulf", false}, {"Wsol1_3.PAP", true}};
  test::TempDir dir;
  test::ScopedWorkingDirectory cwd(dir.path());
  // The console: the waits after "Eroor read" get their Enter.
  std::istringstream enters(std::string(100, '\n'));
  std::ostringstream console;
  std::streambuf* old_in = std::cin.rdbuf(enters.rdbuf());
  std::streambuf* old_out = std::cout.rdbuf(console.rdbuf());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + (c.io_error ? ", read error" : ", cut short"));
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    SetStartOfRun();
    if (c.file == "1bulf") test::WriteFile("1bulf", std::string(static_cast<std::size_t>(kAliveRecordBytes), '\1'));
    if (c.file[0] != '1') {
      // The pass-through step on level 1; the step on level 2 reads what it made.
      ExtendDimensionLevel();
      level_count[level] = 1;
      // The run lets go of the files it made and holds (they stay), so that the test can put
      // a failing file under their names: a name the run holds that changes is refused.
      dim_run_files.ReleaseAll(false);
    }
    std::string file = c.file;
    for (Integer w = 1; file[0] == 'W'; ++w) {
      ASSERT_LE(w, weight_count);
      if (fs::exists(Decimal(w) + file.substr(1))) file = Decimal(w) + file.substr(1);
    }
    ASSERT_TRUE(fs::exists(file));
    if (file.ends_with(".PAP")) {
      fs::remove(file);
      fs::create_directory(file);
      // Entries until the directory's size counts for a record: the records are counted by
      // the size, then read.
      struct stat st {};
      for (int i = 0; i < 4000 && stat(file.c_str(), &st) == 0 && st.st_size < kPartialRecordBytes; ++i)
        test::WriteFile(fs::path(file) / ("entry_with_a_long_name_" + std::to_string(i)), "");
    } else if (c.io_error) {
      fs::remove(file);
      fs::create_symlink("/proc/self/mem", file);
    } else {
      const std::string text = test::ReadFile(file);
      test::WriteFile(file, text.substr(0, file.ends_with("b") ? text.rfind('\n', text.size() - 2) : text.size() / 2));
    }
    std::string failure = "none", where;
    try {
      ExtendDimensionLevel();
    } catch (const RunTimeFailure& e) {
      failure = e.name();
      where = e.where();
      EXPECT_EQ(e.code(), kReadBeyondEnd);
    }
    EXPECT_EQ(failure, c.io_error ? "Disk read error" : "Read beyond end of file");
    EXPECT_EQ(where, file);
    step.parent_file.Close();
    step.partial_file.Close();
    step.candidate_file.Close();
  }
  std::cout.rdbuf(old_out);
  std::cin.rdbuf(old_in);
}

}  // namespace
}  // namespace morvane
