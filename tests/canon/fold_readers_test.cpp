// The code and 0/1 matrix readers: folding of equal and proportional columns against a
// brute-force grouping, the colours with their marks per program, and the refusal of every
// record that is not a sound field-element record.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "canon/canonical_form.hpp"
#include "canon/fold_readers.hpp"
#include "field/u111p.hpp"
#include "programs/console_capture.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

using test::TypedInput;
using Rows = std::vector<std::string>;

// A code record as the program's reader takes it (after the '?').
std::string CodeRecord(const Rows& rows, int n, int q, int completed, const std::string& comment) {
  // Two record layouts: the tools build writes the header "k n q comment" and the rows as given.
  // The other builds write "k completed n+1 comment" and append the tag '1' to each row, so the
  // reader sees one extra column. For example, rows {"10"} with n = 2 and completed = 0 give "1 0
  // 3\n101\n".
  std::ostringstream s;
#if MORVANE_PROGRAM_TOOLS
  (void)completed;
  s << rows.size() << ' ' << n << ' ' << q << comment << '\n';
  for (const auto& r : rows) s << r << '\n';
#else
  (void)q;
  s << rows.size() << ' ' << completed << ' ' << n + 1 << comment << '\n';
  for (const auto& r : rows) s << r << "1\n";  // the row tag
#endif
  return s.str();
}

// Reads a record from `in` with the program's reader; returns the marked classes (length
// program).
Integer ReadCodeFrom(std::istream& in, Integer threshold, Integer q) {
  // Only the reader with a marked-count argument writes this, so the tools and dimext builds
  // return -1.
  Integer marked = -1;
#if MORVANE_PROGRAM_TOOLS
  (void)q;
  // The tools reader takes q from the record header, which is why q is dropped here.
  ReadCodeFoldColumns(in, folded_code, full_code, threshold);
#elif MORVANE_PROGRAM_DIMEXT
  ReadCodeFoldColumns(in, folded_code, full_code, threshold, q);
#else
  ReadCodeFoldColumns(in, folded_code, full_code, threshold, marked, q);
#endif
  return marked;
}

// The whole record must be in `text`; any trailing input after it is left unread in the local
// stream.
Integer ReadCode(const std::string& text, Integer threshold, Integer q) {
  std::istringstream in(text);
  return ReadCodeFrom(in, threshold, q);
}

// The threshold that marks no class in this program.
constexpr Integer kNoMark =
#if MORVANE_PROGRAM_TOOLS
    1000;
#else
    // In extension builds the threshold counts the last input columns (6 of 20 marks columns
    // 15..20), so 0 marks none. In the tools build it is a column position, and 1000 lies beyond
    // every record that these tests read with it.
    0;
#endif

// Colours are 1-based like the columns, so index 0 is skipped.
std::vector<Integer> Colours() {
  std::vector<Integer> c;
  for (Integer i = 1; i <= folded_code.n; ++i) c.push_back(column_colour[i]);
  return c;
}
// Row 0 of the folded code carries each class colour as a byte rather than a field entry.
std::vector<int> ColourBytes() {
  std::vector<int> c;
  for (Integer i = 1; i <= folded_code.n; ++i) c.push_back(folded_code.rows[0][i]);
  return c;
}

// Over GF(3), 2*(1,2) = (2,4) = (2,1) and 2*(1,1) = (2,2), so there are three classes: {1,2},
// {3,4} and the lone zero column {5}.
TEST(ReadCodeFoldColumns, ProportionalColumnsOverGf3) {
  // Columns (1,2), (2,1), (1,1), (2,2), (0,0): (2,1) = 2*(1,2) and (2,2) = 2*(1,1).
  ReadCode(CodeRecord({"12120", "21120"}, 5, 3, 0, " tern"), kNoMark, 3);
  EXPECT_EQ(field_q, 3);
  EXPECT_EQ(field_q2, 3);
  EXPECT_EQ(full_code.n, 5);
  EXPECT_EQ(full_code.k, 2);
  EXPECT_EQ(full_code.comment, " tern");
  // Folding only removes columns, so the number of rows stays 2.
  EXPECT_EQ(folded_code.k, 2);
  ASSERT_EQ(folded_code.n, 3);
  EXPECT_EQ(Colours(), (std::vector<Integer>{2, 2, 1}));
  EXPECT_EQ(ColourBytes(), (std::vector<int>{2, 2, 1}));
  // Representatives 1, 3, 5 in creation order.
  EXPECT_EQ(folded_code.rows[1][1], 1);
  // Entries of the first representative, column (1,2), keep their unscaled values.
  EXPECT_EQ(folded_code.rows[2][1], 2);
  EXPECT_EQ(folded_code.rows[1][2], 1);
  EXPECT_EQ(folded_code.rows[2][2], 1);
  EXPECT_EQ(folded_code.rows[1][3], 0);
  // The full code keeps column 4 = (2,2) unfolded, so both codes must be checked.
  EXPECT_EQ(full_code.rows[2][4], 2);
  EXPECT_EQ(folded_code.code_ok, 1);
  EXPECT_EQ(folded_code.store_words, 1);
}

// Each record is read into the same global codes, so a stale longer comment would show through if
// it were not replaced.
TEST(ReadCodeFoldColumns, EveryRecordKeepsItsOwnComment) {
  // Records read one after the other: a shorter comment keeps nothing of a longer one.
  std::istringstream in(CodeRecord({"101", "011"}, 3, 2, 1, " a long comment of the first record") +
                        "?" + CodeRecord({"110"}, 3, 2, 1, " b") + "?" + CodeRecord({"111"}, 3, 2, 1, ""));
  const std::string expected[] = {" a long comment of the first record", " b", ""};
  for (const std::string& comment : expected) {
    // CodeRecord text begins after the '?', so only the records after the first are preceded by
    // one. The reader leaves the '?' in the stream, and the test consumes it.
    if (comment != expected[0]) {
      ASSERT_EQ(in.get(), '?');
    }
    ReadCodeFrom(in, kNoMark, 2);
    EXPECT_EQ(full_code.comment, comment);
    EXPECT_EQ(folded_code.comment, comment);
  }
}

// A scalar times zero is zero, so zero columns can only match the zero class: three zeros give
// colour 3 and two ones give colour 2.
TEST(ReadCodeFoldColumns, ZeroColumnsFoldIntoTheFirstZeroColumn) {
  // Binary: columns 0, 1, 0, 1, 0 over one row; the zero class is created first.
  ReadCode(CodeRecord({"01010"}, 5, 2, 0, ""), kNoMark, 2);
  ASSERT_EQ(folded_code.n, 2);
  EXPECT_EQ(Colours(), (std::vector<Integer>{3, 2}));
  EXPECT_EQ(folded_code.rows[1][1], 0);
  EXPECT_EQ(folded_code.rows[1][2], 1);
}

// Folding against a brute-force grouping: random codes over each field, with columns
// repeated and multiplied by random scalars.
TEST(ReadCodeFoldColumns, MatchesBruteForceGrouping) {
#if MORVANE_PROGRAM_TOOLS
  // The tools build also reads GF(7); the others are tested up to GF(5).
  const int fields[] = {2, 3, 4, 5, 7};
#else
  const int fields[] = {2, 3, 4, 5};
#endif
  // A fixed seed makes a failing round reproducible, and the trace prints it with every failure.
  const unsigned seed = 20261212;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int q : fields) {
    // The tables must be set for q before gf_mul builds the scaled copies below.
    SetFieldTables(q);
    for (int round = 0; round < 30; ++round) {
      // k lies in 1..4 and n in 1..40, so each digit of q up to 7 fits in a single character.
      const int k = 1 + static_cast<int>(rng() % 4), n = 1 + static_cast<int>(rng() % 40);
      std::vector<std::vector<int>> cols;
      for (int t = 0; t < n; ++t) {
        // About half of the columns are nonzero multiples of an earlier column, so every round
        // exercises folding. s runs over 1..q-1 and is never 0.
        if (!cols.empty() && rng() % 2 == 0) {
          const auto& src = cols[rng() % cols.size()];
          const int s = 1 + static_cast<int>(rng() % (q - 1));
          std::vector<int> c(k);
          for (int r = 0; r < k; ++r) c[r] = gf_mul[s][src[r]];
          cols.push_back(c);
        } else {
          std::vector<int> c(k);
          for (int r = 0; r < k; ++r) c[r] = static_cast<int>(rng() % q);
          cols.push_back(c);
        }
      }
      Rows rows(k, std::string(n, '0'));
      for (int t = 0; t < n; ++t)
        for (int r = 0; r < k; ++r) rows[r][t] = static_cast<char>('0' + cols[t][r]);
      // Brute force: class of t = first earlier representative that some s maps onto t.
      std::vector<int> reps, mult;
      // Each column joins the first representative, in creation order, that some scalar s in
      // 1..q-1 maps it onto; otherwise it opens a new class. For example, over GF(3) the column
      // (2,1) joins (1,2) through s = 2.
      for (int t = 0; t < n; ++t) {
        int found = -1;
        for (std::size_t i = 0; i < reps.size() && found < 0; ++i)
          for (int s = 1; s < q && found < 0; ++s) {
            bool same = true;
            for (int r = 0; r < k; ++r) same = same && gf_mul[s][cols[t][r]] == cols[reps[i]][r];
            if (same) found = static_cast<int>(i);
          }
        if (found >= 0) {
          ++mult[found];
        } else {
          reps.push_back(t);
          mult.push_back(1);
        }
      }
      SCOPED_TRACE("q " + std::to_string(q) + " round " + std::to_string(round));
      // With kNoMark no class is marked, so each colour must equal the brute-force multiplicity.
      ReadCode(CodeRecord(rows, n, q, 0, ""), kNoMark, q);
      ASSERT_EQ(folded_code.n, static_cast<Integer>(reps.size()));
      for (std::size_t i = 0; i < reps.size(); ++i) {
        EXPECT_EQ(column_colour[i + 1], mult[i]);
        for (int r = 0; r < k; ++r) EXPECT_EQ(folded_code.rows[r + 1][i + 1], cols[reps[i]][r]);
      }
      // The full code must hold every input entry at its 1-based row and column.
      for (int t = 0; t < n; ++t)
        for (int r = 0; r < k; ++r) EXPECT_EQ(full_code.rows[r + 1][t + 1], cols[t][r]);
    }
  }
}

// A class of multiplicity 91 and a marked class of multiplicity 1 keep apart, and a class
// of 300 columns keeps its multiplicity (the byte row stops at 255).
TEST(ReadCodeFoldColumns, WideColoursNeitherWrapNorCollide) {
  // The row has 91 equal columns and then one zero column, so there are two classes of
  // multiplicity 91 and 1.
  std::string row = std::string(91, '1') + "0";
#if MORVANE_PROGRAM_TOOLS
  ReadCode(CodeRecord({row}, 92, 2, 0, ""), 92, 2);  // the class of column 92 is marked
#else
  ReadCode(CodeRecord({row}, 92, 2, 0, ""), 1, 2);   // the last column is marked
#endif
  ASSERT_EQ(folded_code.n, 2);
  EXPECT_EQ(column_colour[1], 91);
  // Where kColourMark is 90, both classes have 91 in the byte row. Only column_colour, through
  // ClassColour, keeps the marked single column apart from the 91 equal columns.
  EXPECT_EQ(column_colour[2], ClassColour(1, true));
  EXPECT_NE(column_colour[1], column_colour[2]);
  EXPECT_GT(column_colour[2], column_colour[1]);
  EXPECT_EQ(folded_code.rows[0][2], 1 + kColourMark);

  // Three hundred equal columns form one class. Its colour keeps 300, while its byte is held at
  // 255.
  ReadCode(CodeRecord({std::string(300, '1')}, 300, 2, 0, ""), kNoMark, 2);
  ASSERT_EQ(folded_code.n, 1);
  EXPECT_EQ(column_colour[1], 300);
  EXPECT_EQ(folded_code.rows[0][1], 255);
}

// The columns are (1,2), (1,2), (0,1) and (2,0), giving three classes with colours 2, 1 and 1.
TEST(SpreadColumnColours, EveryCoordinateCoversItsQMinusOneColumns) {
  // Columns (1,2) twice, (0,1), (2,0): colours 2, 1, 1.
  ReadCode(CodeRecord({"1102", "2210"}, 4, 3, 0, ""), kNoMark, 3);
  ASSERT_EQ(folded_code.n, 3);
  // Each class colour is repeated over q-1 = 2 consecutive incidence positions, which is what
  // produces the six expected values.
  SpreadColumnColours(folded_code.n, 3);
  const std::vector<Integer> expected{2, 2, 1, 1, 1, 1};
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(incidence_colour[j], expected[j - 1]) << j;
  // 2 * (lib_nmax / 2 + 1) positions exceed lib_nmax, so the spread is refused.
  EXPECT_THROW(SpreadColumnColours(lib_nmax / 2 + 1, 3), RunTimeFailure);
}

// Sorting and then searching for equal neighbours proves that no two (multiplicity, marked) pairs
// below lib_nmax share a colour.
TEST(ClassColour, DifferentPairsNeverShareAColour) {
  std::vector<Integer> seen;
  for (Integer m = 1; m < lib_nmax; ++m) {
    seen.push_back(ClassColour(m, false));
    seen.push_back(ClassColour(m, true));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

#if MORVANE_PROGRAM_TOOLS
// The numbers 1..1005 fit in 11 bits and are nonzero, so no two columns are proportional over
// GF(2) and nothing folds.
TEST(ReadCodeFoldColumns, ToolsMarksClassesFromColumn1000) {
  // Binary k = 11, column t holds the binary digits of t: all columns distinct.
  const int n = 1005, k = 11;
  Rows rows(k, std::string(n, '0'));
  for (int t = 1; t <= n; ++t)
    for (int r = 0; r < k; ++r) rows[r][t - 1] = static_cast<char>('0' + ((t >> r) & 1));
  ReadCode(CodeRecord(rows, n, 2, 0, ""), 1000, 2);
  ASSERT_EQ(folded_code.n, n);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(column_colour[i], ClassColour(1, i >= 1000)) << i;
    // A marked class of multiplicity 1 carries byte 91 in this build.
    EXPECT_EQ(folded_code.rows[0][i], i >= 1000 ? 91 : 1) << i;
  }
  // The columns are 1, 1, 0, 1: the ones fold to colour 3 and the zero column stays at 1. With
  // only four columns, threshold 1000 marks nothing.
  ReadCode(CodeRecord({"1101"}, 4, 2, 0, ""), 1000, 2);
  EXPECT_EQ(Colours(), (std::vector<Integer>{3, 1}));
}

TEST(ReadCodeFoldColumns, RealAutomorphismsFoldNothing) {
  // With this flag set, equal columns stay apart. The threshold 3 still marks columns 3 and 4.
  real_automorphisms = true;
  ReadCode(CodeRecord({"1100", "1100"}, 4, 2, 0, ""), 3, 2);
  // The flag is global, so it is reset before any ASSERT can return early and leak it into later
  // tests.
  real_automorphisms = false;
  ASSERT_EQ(folded_code.n, 4);
  EXPECT_EQ(Colours(), (std::vector<Integer>{1, 1, ClassColour(1, true), ClassColour(1, true)}));
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(folded_code.rows[1][t], full_code.rows[1][t]);
}

TEST(ReadCodeFoldColumns, ToolsTakesQFromTheHeader) {
  // q = 0 is passed to show that the field comes only from the header's 5.
  ReadCode(CodeRecord({"1242", "1113"}, 4, 5, 0, " five"), kNoMark, 0);
  EXPECT_EQ(full_code.q, 5);
  EXPECT_EQ(folded_code.q, 5);
  EXPECT_EQ(field_q, 5);
  // 2 * 3 = 6 = 1 in GF(5).
  EXPECT_EQ(gf_mul[2][3], 1);  // the tables were set for GF(5)
  // Columns (1,1), (2,1), (4,1), (2,3): only (2,3) = 3 * (4,1) folds.
  EXPECT_EQ(Colours(), (std::vector<Integer>{1, 1, 2}));
}
#else
// Columns 1..20 in binary over five rows are distinct and nonzero, so each class holds one column.
TEST(ReadCodeFoldColumns, ExtensionMarksTheLastInputColumns) {
  // n = 20 distinct binary columns (k = 5), threshold 6: classes of columns 15..20 marked.
  const int n = 20, k = 5;
  Rows rows(k, std::string(n, '0'));
  for (int t = 1; t <= n; ++t)
    for (int r = 0; r < k; ++r) rows[r][t - 1] = static_cast<char>('0' + ((t >> r) & 1));
  const Integer marked = ReadCode(CodeRecord(rows, n, 2, 3, ""), 6, 2);
  // The header's second number, 3, lands in completed_rows.
  EXPECT_EQ(completed_rows, 3);
  EXPECT_EQ(full_code.n, 20);
  ASSERT_EQ(folded_code.n, 20);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(column_colour[i], ClassColour(1, i >= 15)) << i;
    EXPECT_EQ(folded_code.rows[0][i], i >= 15 ? 1 + kColourMark : 1) << i;
  }
#if MORVANE_PROGRAM_LENGTHEXT
  EXPECT_EQ(kColourMark, 100);
  EXPECT_EQ(marked, 6);
#else
  EXPECT_EQ(kColourMark, 90);
  (void)marked;
#endif
  // A complete record (k = completed_rows) marks no class.
  const Integer none = ReadCode(CodeRecord(rows, n, 2, 5, ""), 6, 2);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(column_colour[i], 1) << i;
#if MORVANE_PROGRAM_LENGTHEXT
  EXPECT_EQ(none, 0);
#else
  (void)none;
#endif
}

// The header "2 1 4" means two rows, one completed row and n + 1 = 4, so n = 3. The fourth
// character of each row, and anything after it on the line, is not read as an entry.
TEST(ReadCodeFoldColumns, ExtensionPassesOverTheRowTag) {
  // Row tags ':' and '9' are no field elements, but they are not entries.
  std::istringstream in("2 1 4 comment\n101:rest\n0119\n");
  Integer marked = 0;
#if MORVANE_PROGRAM_DIMEXT
  (void)marked;
  ReadCodeFoldColumns(in, folded_code, full_code, 0, 2);
#else
  ReadCodeFoldColumns(in, folded_code, full_code, 0, marked, 2);
#endif
  EXPECT_EQ(full_code.n, 3);
  EXPECT_EQ(full_code.q, 2);
  EXPECT_EQ(completed_rows, 1);
  EXPECT_EQ(full_code.comment, " comment");
  EXPECT_EQ(folded_code.n, 3);
}
#endif

// Every record that is not a sound record is refused with the report, never handed on.
struct BadRecord {
  // Label shown by SCOPED_TRACE.
  const char* what;
  std::string text;
  // Whether the refusal must print kReaderSizeMessage; only the two oversized records do.
  bool size_message;
};

std::vector<BadRecord> BadRecords() {
  // "too many columns" uses n = lib_nmax, one past the largest record that AcceptsTheLargestRecord
  // reads.
  const int maxn = lib_nmax;
  return {
      {"blank", CodeRecord({"10 1", "0110"}, 4, 2, 0, ""), false},
      {"letter", CodeRecord({"10a1", "0110"}, 4, 2, 0, ""), false},
      {"below '0'", CodeRecord({"10/1", "0110"}, 4, 2, 0, ""), false},
      {"digit above q - 1", CodeRecord({"1021", "0110"}, 4, 2, 0, ""), false},
      {"short row", CodeRecord({"10", "0110"}, 4, 2, 0, ""), false},
      {"end of file", CodeRecord({"1011"}, 4, 2, 0, "").substr(0, 8), false},
      {"header cut short", "2 4", false},
      {"too many rows", CodeRecord(Rows(maxdim + 1, "1"), 1, 2, 0, ""), true},
      {"too many columns", CodeRecord({std::string(maxn, '1')}, maxn, 2, 0, ""), true},
      {"bad header number", "2 x 2\n11\n11\n", false},
  };
}

// Each case captures stdout separately, so the size message is checked per record.
TEST(ReadCodeFoldColumns, RefusesEveryUnsoundRecord) {
  for (const auto& bad : BadRecords()) {
    SCOPED_TRACE(bad.what);
    testing::internal::CaptureStdout();
    bool refused = false;
    try {
      ReadCode(bad.text, kNoMark, 2);
    } catch (const RunTimeFailure& f) {
      refused = true;
      // These two header failures only have to throw; their code and name are not checked.
      if (std::string(bad.what) != "bad header number" && std::string(bad.what) != "header cut short") {
        EXPECT_EQ(f.code(), kInputRefused);
        EXPECT_EQ(f.name(), "Error in input file");
      }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(refused);
    EXPECT_EQ(out.find(kReaderSizeMessage) != std::string::npos, bad.size_message) << out;
  }
}

// A read that fails inside a record is reported as such ("Disk read error"), wherever it
// fails: never as a damaged record, a wrong number or the end of the file.
TEST(ReadCodeFoldColumns, AReadErrorInsideARecordIsReportedAsADiskReadError) {
  // Two completed rows out of four give the extension reader a non-trivial header.
  const std::string record = CodeRecord({"1000110", "0100101", "0010011", "0001111"}, 7, 2, 2, " text");
  std::vector<std::size_t> cuts = {0, 1, 2, 4, 6, 9, record.size() / 2, record.size() - 2};
  for (std::size_t good : cuts) {
    SCOPED_TRACE(std::to_string(good) + " characters read");
    // The buffer gives up the first `good` characters and then fails, so the cuts reach into the
    // header, the comment and the rows.
    test::FailingStreamBuffer buffer(record, good);
    std::istream in(&buffer);
    // Typed lines are supplied, yet nothing may be printed: a read error must not be reported like
    // a refused record.
    test::ConsoleCapture console("\n\n\n");
    std::string failure;
    try {
      ReadCodeFrom(in, kNoMark, 2);
    } catch (const RunTimeFailure& e) {
      failure = e.name();
      EXPECT_EQ(e.code(), kReadBeyondEnd);
    }
    EXPECT_EQ(failure, "Disk read error");
    EXPECT_EQ(console.Output(), "");
  }
#if MORVANE_PROGRAM_TOOLS
  // The matrix is cut at the header, in the comment and inside rows.
  const std::string matrix = "3 4 2 m\n1100\n0110\n0011\n";
  for (std::size_t good : {0, 3, 10, 15, 22}) {
    SCOPED_TRACE("matrix, " + std::to_string(good) + " characters read");
    test::FailingStreamBuffer buffer(matrix, good);
    std::istream in(&buffer);
    test::ConsoleCapture console("\n\n\n");
    std::string failure;
    try {
      ReadBinaryMatrix(in, incidence_matrix, scratch_list);
    } catch (const RunTimeFailure& e) {
      failure = e.name();
    }
    EXPECT_EQ(failure, "Disk read error");
    EXPECT_EQ(console.Output(), "");
  }
#endif
}

// All-ones columns fold into one class, whose colour is the full count n.
TEST(ReadCodeFoldColumns, AcceptsTheLargestRecord) {
  // n + 1 = lib_nmax and k = 162 are inside the tables.
  const int n = lib_nmax - 1;
  Rows rows(maxdim, std::string(n, '1'));
  ReadCode(CodeRecord(rows, n, 2, 0, ""), kNoMark, 2);
  EXPECT_EQ(full_code.k, maxdim);
  EXPECT_EQ(folded_code.n, 1);
  EXPECT_EQ(column_colour[1], n);
}

#if MORVANE_PROGRAM_TOOLS
// Headers with q = 6 and q = 0 are both refused.
TEST(ReadCodeFoldColumns, RefusesAnUnsupportedQ) {
  EXPECT_THROW(ReadCode(CodeRecord({"10"}, 2, 6, 0, ""), kNoMark, 6), RunTimeFailure);
  EXPECT_THROW(ReadCode(CodeRecord({"10"}, 2, 0, 0, ""), kNoMark, 0), RunTimeFailure);
}

// The columns are (1,0,1), (1,0,1) and (0,1,1). The first two fold, so the unfolded list stays 3
// wide and the folded matrix becomes 2 wide with colours 2 and 1.
TEST(ReadBinaryMatrix, FoldsEqualColumns) {
  std::istringstream in("3 3 2 mat\n110\n001\n111\n");
  ReadBinaryMatrix(in, incidence_matrix, scratch_list);
  EXPECT_EQ(scratch_list.count, 3);
  EXPECT_EQ(scratch_list.width, 3);
  EXPECT_EQ(incidence_matrix.count, 3);
  ASSERT_EQ(incidence_matrix.width, 2);
  EXPECT_EQ(incidence_matrix.comment, " mat");
  EXPECT_EQ(incidence_colour[1], 2);
  EXPECT_EQ(incidence_colour[2], 1);
  EXPECT_EQ(incidence_matrix.rows[0][1], 2);
  EXPECT_EQ(incidence_matrix.rows[0][2], 1);
  EXPECT_EQ(incidence_matrix.rows[2][1], 0);
  EXPECT_EQ(incidence_matrix.rows[2][2], 1);
  EXPECT_EQ(field_q, 2);
}

// The five cases are a digit 2, a header with q = 3, a blank entry, a short row and a cut-off end.
// Each case prints the report and takes both typed lines.
TEST(ReadBinaryMatrix, RefusesEntriesOtherThanZeroAndOne) {
  const char* records[] = {"2 2 2\n12\n01\n", "2 2 3\n12\n01\n", "2 2 2\n1 \n01\n",
                           "2 2 2\n1\n01\n", "2 2 2\n10\n0"};
  for (const char* r : records) {
    SCOPED_TRACE(r);
    TypedInput typed("\n\n");
    std::istringstream in(r);
    testing::internal::CaptureStdout();
    EXPECT_THROW(ReadBinaryMatrix(in, incidence_matrix, scratch_list), RunTimeFailure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in input file\n");
    EXPECT_EQ(typed.left(), 0u);  // both waits were taken
  }
}

TEST(ReadBinaryMatrix, RefusesMoreRowsThanTheList) {
  // Only the header is needed, since the row count alone is enough to refuse it.
  std::istringstream in(std::to_string(lib_rows + 1) + " 2 2\n");
  testing::internal::CaptureStdout();
  EXPECT_THROW(ReadBinaryMatrix(in, incidence_matrix, scratch_list), RunTimeFailure);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(kReaderSizeMessage), std::string::npos);
}

TEST(WriteMatrixWithOrder, WritesHeaderRowsAndOrder) {
  // The rows are filled from index 1; row 0 and column 0 are not written out.
  scratch_list.count = 2;
  scratch_list.width = 3;
  scratch_list.comment = "abc";
  const int rows[2][3] = {{1, 0, 1}, {0, 1, 1}};
  for (int r = 0; r < 2; ++r)
    for (int j = 0; j < 3; ++j) scratch_list.rows[r + 1][j + 1] = static_cast<Byte>(rows[r][j]);
  scratch_list.group_order = 12;
  std::ostringstream out;
  WriteMatrixWithOrder(out, scratch_list);
  // The header is followed by one line of digits per row, then "AUT: " with the group order and a
  // blank line.
  EXPECT_EQ(out.str(), "?2 3  2 abc\n101\n011\nAUT: 12\n\n");
}
#endif

}  // namespace
}  // namespace morvane
