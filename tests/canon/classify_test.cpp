// The classification drivers: textbook group orders, enumerators and dual distances through
// ClassifyCodes, classes of permuted and scaled copies with the "i --> j" lines, 0/1 matrices,
// fixed coordinates against brute-force stabilisers, the orbit settings (block mode) and the
// settings that the drivers refuse; over GF(4), GF(5) and GF(7) classes and group orders of
// whole families of small codes against every monomial map.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "canon/classify.hpp"
#include "canon/v111_hp.hpp"
#include "canon_test_util.hpp"
#include "programs/console_capture.hpp"
#include "support/monomial_oracle.hpp"
#include "support/test_support.hpp"
#include "weights/min_tup.hpp"

namespace morvane::test {
namespace {

std::string RecordText(const Code& c, const std::string& comment) {
  std::string s = "?" + std::to_string(c.k()) + " " + std::to_string(c.n) + " " + std::to_string(c.q) + " " + comment + "\n";
  for (const auto& row : c.rows) {
    for (int x : row) s += static_cast<char>('0' + x);
    s += '\n';
  }
  return s;
}

std::string MatrixText(const Matrix& rows, const std::string& comment) {
  const int n = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  std::string s = "?" + std::to_string(rows.size()) + " " + std::to_string(n) + " 2 " + comment + "\n";
  for (const auto& row : rows) {
    for (int x : row) s += static_cast<char>('0' + x);
    s += '\n';
  }
  return s;
}

// One class of the output: the text from its header line to the next header line.
struct ClassReport {
  std::string comment;
  std::string text;
  std::string aut_line;  // the "AUT: " line
};

std::vector<ClassReport> SplitReports(const std::string& output) {
  std::vector<ClassReport> reports;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '?') {
      ClassReport r;
      const auto first = line.find(' ');
      const auto second = line.find(' ', first + 1);
      const auto third = line.find(' ', second + 1);
      r.comment = line.substr(third + 1);
      r.comment.erase(0, r.comment.find_first_not_of(' '));
      reports.push_back(r);
    }
    if (reports.empty()) continue;
    reports.back().text += line + "\n";
    if (line.rfind("AUT: ", 0) == 0) reports.back().aut_line = line;
  }
  return reports;
}

std::string AutOrder(const std::string& aut_line) {
  std::istringstream in(aut_line.substr(5));
  std::string order;
  in >> order;
  return order;
}

// Least weight of a nonzero vector orthogonal to every row, by brute force (0 if none).
int BruteDualDistance(const Code& c) {
  UseField(c.q);
  long long size = 1;
  for (int i = 0; i < c.n; ++i) size *= c.q;
  int best = 0;
  std::vector<int> v(c.n, 0);
  for (long long x = 1; x < size; ++x) {
    long long y = x;
    for (int t = 0; t < c.n; ++t) {
      v[t] = static_cast<int>(y % c.q);
      y /= c.q;
    }
    const int w = Weight(v);
    if (best != 0 && w >= best) continue;
    bool orthogonal = true;
    for (const auto& row : c.rows) {
      int s = 0;
      for (int t = 0; t < c.n; ++t) s = gf_add[s][gf_mul[row[t]][v[t]]];
      if (s != 0) { orthogonal = false; break; }
    }
    if (orthogonal) best = w;
  }
  return best;
}

// Column permutations of a binary code that keep it, fix every column of `singles` and map
// each set of `sets` onto itself.
long long BruteStabiliser(const Code& c, const std::vector<int>& singles, const std::vector<std::vector<int>>& sets) {
  std::set<std::vector<int>> words;
  for (const auto& w : AllCodewords(c)) words.insert(w);
  std::vector<int> perm(c.n);
  std::iota(perm.begin(), perm.end(), 0);
  long long count = 0;
  do {
    bool ok = true;
    for (int s : singles) ok = ok && perm[s - 1] == s - 1;
    for (const auto& set : sets)
      for (int s : set) ok = ok && std::find(set.begin(), set.end(), perm[s - 1] + 1) != set.end();
    if (!ok) continue;
    for (const auto& row : c.rows) {
      std::vector<int> image(c.n);
      for (int t = 0; t < c.n; ++t) image[perm[t]] = row[t];
      if (!words.count(image)) { ok = false; break; }
    }
    if (ok) ++count;
  } while (std::next_permutation(perm.begin(), perm.end()));
  return count;
}

class ClassifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();  // the bit-count table of the run directory
    InitMinTup();
    SetDefaultSearchSettings();
    cwd_ = std::make_unique<ScopedWorkingDirectory>(dir_.path());
  }
  void TearDown() override {
    cwd_.reset();
    SetDefaultSearchSettings();
  }

  // Runs a driver over the text; the console output goes to console_.
  std::string Run(const std::string& text, bool matrices = false) {
    std::istringstream in(text);
    std::ostringstream out;
    ConsoleCapture capture(std::string(64, '\n'));
    try {
      if (matrices)
        ClassifyBinaryMatrices(in, out);
      else
        ClassifyCodes(in, out);
    } catch (...) {
      console_ = capture.Output();
      CloseStoreFile(store_file);
      throw;
    }
    console_ = capture.Output();
    return out.str();
  }

  // The console lines "  UUUU i  j" in order.
  std::vector<std::pair<int, int>> RecordLines() const {
    std::vector<std::pair<int, int>> lines;
    std::istringstream in(console_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("  UUUU ", 0) != 0) continue;
      std::istringstream fields(line.substr(7));
      int i = 0, j = 0;
      fields >> i >> j;
      lines.emplace_back(i, j);
    }
    return lines;
  }

  TempDir dir_;
  std::unique_ptr<ScopedWorkingDirectory> cwd_;
  std::string console_;
};

std::string EnumeratorTerms(const TextbookCode& t) {
  std::string s;
  for (const auto& [w, a] : t.weights) {
    if (w > 0) s += '+';
    s += std::to_string(a);
    s += "z^{";
    s += std::to_string(w);
    s += '}';
  }
  return s;
}

TEST_F(ClassifyTest, TextbookCodesGiveTheirGroupOrdersEnumeratorsAndDualDistances) {
  const std::vector<TextbookCode> codes = TextbookCodes();
  std::string input;
  for (const TextbookCode& t : codes) input += t.record + "\n";
  const std::string output = Run(input);
  const auto reports = SplitReports(output);
  ASSERT_EQ(reports.size(), codes.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const TextbookCode& t = codes[i];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(reports[i].comment, t.name);
    EXPECT_EQ(AutOrder(reports[i].aut_line), t.group_order);
    const Code c = CodeFromRows(t.q, t.rows);
    if (IntPower(t.q, t.k) < IntPower(2, 15)) {
      EXPECT_NE(reports[i].text.find("\n$" + EnumeratorTerms(t) + " GL-K:"), std::string::npos) << reports[i].text;
      long long size = 1;
      for (int j = 0; j < t.n; ++j) size *= t.q;
      if (size <= 600000) {
        const int D = BruteDualDistance(c);
        const int dd = D == 0 ? t.n + 1 : D;  // the code's dual distance, n + 1 without dual words
        EXPECT_EQ(reports[i].aut_line, "AUT: " + t.group_order + " dd -" + std::to_string(dd));
      }
    } else {
      // Not computed: the line has no terms, whatever the codes before left behind.
      EXPECT_NE(reports[i].text.find("\n$ GL-K:"), std::string::npos) << reports[i].text;
      EXPECT_EQ(reports[i].text.find("z^{"), std::string::npos) << reports[i].text;
      EXPECT_EQ(reports[i].aut_line, "AUT: " + t.group_order);
    }
  }
  const auto lines = RecordLines();
  ASSERT_EQ(lines.size(), codes.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], std::make_pair(int(i) + 1, int(i)));
}

TEST_F(ClassifyTest, ALargeCodeAfterASmallOneWritesNoStaleEnumerator) {
  std::mt19937 rng(2024);
  SCOPED_TRACE("seed 2024");
  const Code big = RandomCode(rng, 2, 15, 22);  // 2^15 codewords: not computed
  const std::string output =
      Run(TextbookCodeNamed("hamming_7_4_3").record + RecordText(big, "big"));
  const auto reports = SplitReports(output);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].text.find("$1z^{0}+7z^{3}+7z^{4}+1z^{7} GL-K:"), std::string::npos);
  EXPECT_EQ(reports[1].text.find("z^{"), std::string::npos) << reports[1].text;
  EXPECT_EQ(reports[1].aut_line.find(" dd -"), std::string::npos);
}

TEST_F(ClassifyTest, PermutedAndScaledCopiesFormOneClassEach) {
  const unsigned seed = 77;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  struct Base {
    Code code;
    std::string order;
    bool frobenius;
  };
  std::vector<Base> bases;
  for (const char* name : {"hamming_7_4_3", "ext_hamming_8_4_4", "hexacode_6_3_4", "gf5_conic_6_3_4",
                           "ternary_golay_11_6_5"}) {
    const TextbookCode& t = TextbookCodeNamed(name);
    bases.push_back({CodeFromRows(t.q, t.rows), t.group_order, t.q == 4});
  }
  // Two binary [7,4] codes without zero or repeated columns (folding would hide the swaps
  // of equal columns from the group) that differ from the Hamming code and from each other,
  // with their group orders by brute force.
  auto projective = [](const Code& c) {
    std::set<std::vector<int>> columns;
    for (int t = 0; t < c.n; ++t) {
      std::vector<int> column;
      for (const auto& row : c.rows) column.push_back(row[t]);
      if (std::count(column.begin(), column.end(), 0) == c.k()) return false;
      columns.insert(column);
    }
    return static_cast<int>(columns.size()) == c.n;
  };
  for (int extra = 0; extra < 2; ++extra) {
    for (;;) {
      const Code c = RandomCode(rng, 2, 4, 7);
      if (!projective(c)) continue;
      bool equivalent = false;
      for (const Base& b : bases)
        if (b.code.q == 2 && b.code.n == 7 && CountMonomialMaps(c, b.code, true) > 0) equivalent = true;
      if (equivalent) continue;
      bases.push_back({c, std::to_string(CountMonomialMaps(c, c)), false});
      break;
    }
  }
  // Three copies of each base code, in shuffled order.
  std::vector<std::pair<int, Code>> records;
  for (int b = 0; b < static_cast<int>(bases.size()); ++b)
    for (int copy = 0; copy < 3; ++copy) records.emplace_back(b, RandomEquivalent(rng, bases[b].code, bases[b].frobenius && copy == 1));
  std::shuffle(records.begin(), records.end(), rng);
  std::string input = "text before the first record\n";
  for (std::size_t i = 0; i < records.size(); ++i) input += RecordText(records[i].second, "copy" + std::to_string(i + 1)) + "# a line between records\n";

  type_isomorphism_info = true;
  const std::string output = Run(input);

  // Expected: the first record of each base opens its class; every later one names it.
  std::map<int, int> first_record;  // base -> record number
  std::vector<std::string> expected_orders;
  std::vector<std::string> expected_links;
  int classes = 0;
  std::vector<std::pair<int, int>> expected_lines;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int record = static_cast<int>(i) + 1;
    expected_lines.emplace_back(record, classes);
    auto it = first_record.find(records[i].first);
    if (it == first_record.end()) {
      first_record[records[i].first] = record;
      expected_orders.push_back(bases[records[i].first].order);
      ++classes;
    } else {
      expected_links.push_back(std::to_string(record) + " --> " + std::to_string(it->second));
    }
  }
  EXPECT_EQ(RecordLines(), expected_lines);
  const auto reports = SplitReports(output);
  ASSERT_EQ(static_cast<int>(reports.size()), classes);
  for (int c = 0; c < classes; ++c) EXPECT_EQ(AutOrder(reports[c].aut_line), expected_orders[c]) << reports[c].text;
  // Each such line follows an empty line of its own.
  std::vector<std::string> links;
  std::istringstream in(output);
  std::string line, previous = "x";
  while (std::getline(in, line)) {
    if (line.find(" --> ") != std::string::npos) {
      links.push_back(line);
      EXPECT_EQ(previous, "") << line;
    }
    previous = line;
  }
  EXPECT_EQ(links, expected_links);

  // Without the switch the same run writes no such line.
  type_isomorphism_info = false;
  EXPECT_EQ(Run(input).find(" --> "), std::string::npos);
}

TEST_F(ClassifyTest, ReportOfANewClassListsOrbitsStatisticsAndGenerators) {
  const std::string output = Run(TextbookCodeNamed("hamming_7_4_3").record);
  const auto reports = SplitReports(output);
  ASSERT_EQ(reports.size(), 1u);
  const std::string& text = reports[0].text;
  EXPECT_NE(text.find("AUT: 168 dd -4\n(1,2,3,4,5,6,7,)\n  Bed L "), std::string::npos) << text;
  EXPECT_NE(console_.find("  Bed L "), std::string::npos);
  EXPECT_EQ(text.find("Fixed coordinates"), std::string::npos);
  // Every generator line is a product of cycles that keeps the code.
  const Code c = CodeFromRows(2, TextbookCodeNamed("hamming_7_4_3").rows);
  std::set<std::vector<int>> words;
  for (const auto& w : AllCodewords(c)) words.insert(w);
  std::istringstream in(text);
  std::string line;
  int generators = 0;
  bool in_list = false;
  while (std::getline(in, line)) {
    if (line == "Authomorphisms") { in_list = true; continue; }
    if (!in_list || line.rfind("aut-", 0) != 0) continue;
    ++generators;
    std::vector<int> image(7);
    std::iota(image.begin(), image.end(), 0);
    std::istringstream cycles(line.substr(4));
    char ch;
    std::vector<int> cycle;
    int value = 0;
    bool number = false;
    while (cycles.get(ch)) {
      if (ch >= '0' && ch <= '9') { value = value * 10 + (ch - '0'); number = true; continue; }
      if (number) cycle.push_back(value - 1);
      value = 0;
      number = false;
      if (ch == ')') {
        for (std::size_t i = 0; i < cycle.size(); ++i) image[cycle[i]] = cycle[(i + 1) % cycle.size()];
        cycle.clear();
      }
    }
    for (const auto& w : AllCodewords(c)) {
      std::vector<int> moved(7);
      for (int t = 0; t < 7; ++t) moved[image[t]] = w[t];
      EXPECT_TRUE(words.count(moved)) << line;
    }
  }
  EXPECT_GT(generators, 0);
  type_generators = false;
  EXPECT_EQ(Run(TextbookCodeNamed("hamming_7_4_3").record).find("Authomorphisms"), std::string::npos);
}

TEST_F(ClassifyTest, BinaryMatricesAreClassifiedAsTheyAre) {
  const Matrix fano = {{1, 1, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1, 0}, {0, 0, 0, 1, 1, 0, 1},
                       {1, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 1}, {1, 0, 1, 0, 0, 0, 1}};
  const unsigned seed = 5;
  SCOPED_TRACE("seed 5");
  std::mt19937 rng(seed);
  Matrix other;
  for (;;) {
    other.assign(5, std::vector<int>(7));
    for (auto& row : other)
      for (auto& e : row) e = static_cast<int>(rng() % 2);
    bool distinct_columns = true;  // no folding: the brute force counts plain permutations
    for (int a = 0; a < 7; ++a)
      for (int b = a + 1; b < 7; ++b) {
        bool equal = true;
        for (const auto& row : other) equal = equal && row[a] == row[b];
        distinct_columns = distinct_columns && !equal;
      }
    if (distinct_columns) break;
  }
  auto shuffled = [&](const Matrix& m) {
    std::vector<int> perm(m[0].size());
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    Matrix out = m;
    std::shuffle(out.begin(), out.end(), rng);
    Matrix result = out;
    for (std::size_t i = 0; i < out.size(); ++i)
      for (std::size_t j = 0; j < perm.size(); ++j) result[i][perm[j]] = out[i][j];
    return result;
  };
  const std::string input = MatrixText(fano, "fano") + MatrixText(shuffled(other), "other") +
                            MatrixText(shuffled(fano), "fano2") + MatrixText(shuffled(other), "other2");
  type_isomorphism_info = true;
  const std::string output = Run(input, true);
  EXPECT_EQ(RecordLines(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}, {4, 2}}));
  const auto reports = SplitReports(output);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].text.substr(0, reports[0].text.find("AUT:")),
            "?7 7  2  fano\n1101000\n0110100\n0011010\n0001101\n1000110\n0100011\n1010001\n");
  EXPECT_EQ(reports[0].aut_line, "AUT: 168");
  EXPECT_EQ(AutOrder(reports[1].aut_line), std::to_string(CountMatrixAutomorphisms(other, 7, std::vector<int>(7, 1))));
  EXPECT_NE(output.find("\n3 --> 1\n"), std::string::npos);
  EXPECT_NE(output.find("\n4 --> 2\n"), std::string::npos);
  // Every generator line of a matrix starts after a line end of its own.
  EXPECT_NE(reports[0].text.find("Authomorphisms\n\naut-"), std::string::npos) << reports[0].text;
}

TEST_F(ClassifyTest, AMatrixEntryAboveOneIsRefused) {
  EXPECT_THROW(Run("?2 3 2 m\n101\n021\n", true), RunTimeFailure);
  EXPECT_NE(console_.find("Error in input file"), std::string::npos);
}

struct FixedCase {
  const char* name;
  std::vector<int> singles;
  std::vector<std::vector<int>> sets;
  const char* listing;
};

TEST_F(ClassifyTest, FixedCoordinatesGiveTheStabiliser) {
  const Code c = CodeFromRows(2, TextbookCodeNamed("hamming_7_4_3").rows);
  const std::vector<FixedCase> cases = {
      {"one coordinate", {1}, {}, "[1,]"},
      {"two coordinates", {1, 2}, {}, "[1,][2,]"},
      {"a set of two", {}, {{1, 2}}, "[1,2,]"},
      {"a point and a set", {3}, {{5, 6, 7}}, "[3,][5,6,7,]"},
  };
  for (const FixedCase& f : cases) {
    SCOPED_TRACE(f.name);
    SetDefaultSearchSettings();
    real_automorphisms = true;
    fixed_coordinates_rec& F = fixed_coordinates;
    F.count = 0;
    for (int s : f.singles) {
      ++F.count;
      F.class_of[F.count] = F.count + 10;
      F.column[F.count] = s;
    }
    for (const auto& set : f.sets) {
      const Integer cls = F.count == 0 ? 10 : F.class_of[F.count] + 1;
      for (int s : set) {
        ++F.count;
        F.class_of[F.count] = cls;
        F.column[F.count] = s;
      }
    }
    const std::string output = Run(TextbookCodeNamed("hamming_7_4_3").record);
    const auto reports = SplitReports(output);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(AutOrder(reports[0].aut_line), std::to_string(BruteStabiliser(c, f.singles, f.sets)));
    EXPECT_NE(reports[0].text.find(std::string(" Fixed coordinates \n") + f.listing + "\n"), std::string::npos)
        << reports[0].text;
  }
}

TEST_F(ClassifyTest, FixedCoordinatesAlsoFixMatrixColumns) {
  const Matrix fano = {{1, 1, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1, 0}, {0, 0, 0, 1, 1, 0, 1},
                       {1, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 1}, {1, 0, 1, 0, 0, 0, 1}};
  real_automorphisms = true;
  fixed_coordinates.count = 1;
  fixed_coordinates.class_of[1] = 11;
  fixed_coordinates.column[1] = 4;
  const auto reports = SplitReports(Run(MatrixText(fano, "fano"), true));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].aut_line, "AUT: 24");
}

TEST_F(ClassifyTest, AFixedCoordinateBeyondTheColumnsLeavesThatRecordUnclassified) {
  real_automorphisms = true;
  fixed_coordinates.count = 1;
  fixed_coordinates.class_of[1] = 8;
  fixed_coordinates.column[1] = 8;  // the codes have 7 and 8 columns
  const std::string output =
      Run(TextbookCodeNamed("hamming_7_4_3").record + TextbookCodeNamed("ext_hamming_8_4_4").record);
  const std::string named = "\nRecord 1 is not classified: the fixed coordinate 8 lies outside its 7 columns\n";
  EXPECT_NE(console_.find(named), std::string::npos) << console_;
  EXPECT_NE(output.find(named), std::string::npos) << output;
  EXPECT_EQ(RecordLines(), (std::vector<std::pair<int, int>>{{2, 0}}));
  EXPECT_EQ(SplitReports(output).size(), 1u);
  EXPECT_EQ(UnclassifiedRecords(), 1);
  EXPECT_EQ(UnclassifiedRecordsReason().name, "Classification settings do not fit a record");
}

TEST_F(ClassifyTest, ARecordWithoutColumnsIsNamedAndTheRunGoesOn) {
  struct Case {
    const char* text;
    bool matrices;
    const char* message;
  };
  for (const Case& c : {Case{"?1 0 2 empty\n\n", false, "\nRecord 1 is not classified: a code without columns\n"},
                        Case{"?1 0 2 empty\n\n", true, "\nRecord 1 is not classified: a matrix without columns\n"}}) {
    SCOPED_TRACE(c.text);
    const std::string output = Run(std::string(c.text) + TextbookCodeNamed("hamming_7_4_3").record, c.matrices);
    EXPECT_NE(console_.find(c.message), std::string::npos) << console_;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(RecordLines(), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(SplitReports(output).size(), 1u);
    EXPECT_EQ(UnclassifiedRecords(), 1);
    EXPECT_EQ(UnclassifiedRecordsReason().name, "Record without columns");
  }
}

TEST_F(ClassifyTest, OrbitSettingsThatDoNotFitAStructureLeaveItsRecordsUnclassified) {
  struct Case {
    Integer length, count;
  };
  // The Hamming code's structure has 7 columns.
  for (const Case c : {Case{8, 0}, Case{2, 4}, Case{7, 2}, Case{0, 0}, Case{-3, 1}, Case{2, -1}}) {
    SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.count));
    SetDefaultSearchSettings();
    orbit_length = c.length;
    orbit_count = c.count;
    const std::string output = Run(TextbookCodeNamed("hamming_7_4_3").record + TextbookCodeNamed("hamming_7_4_3").record);
    EXPECT_EQ(CountOccurrences(console_, " do not fit its 7 columns\n"), 2) << console_;
    EXPECT_NE(output.find("\nRecord 2 is not classified: orbits of length " + std::to_string(c.length) +
                          " and number " + std::to_string(c.count) + " do not fit its 7 columns\n"),
              std::string::npos)
        << output;
    EXPECT_TRUE(RecordLines().empty());
    EXPECT_TRUE(SplitReports(output).empty());
    EXPECT_EQ(UnclassifiedRecords(), 2);
  }
}

TEST_F(ClassifyTest, TheOrbitLengthOfTheRunForcesRealAutomorphisms) {
  // Columns 1, 2, 5 and 3, 4, 6 are equal: folded, the structure has 2 columns, unfolded 6.
  const std::string record = "?2 6 2 doubled\n110010\n001101\n";
  real_automorphisms = false;
  orbit_length = 2;
  orbit_count = 0;
  Run(record);
  EXPECT_TRUE(real_automorphisms);
  EXPECT_EQ(incidence_matrix.width, 6);
  EXPECT_EQ(incidence_matrix.search_orbit_length, 2);
  // With length 1 nothing is forced: the columns fold.
  SetDefaultSearchSettings();
  Run(record);
  EXPECT_FALSE(real_automorphisms);
  EXPECT_EQ(incidence_matrix.width, 2);
}

// Block mode: the structure is N blocks of L consecutive columns that the automorphisms
// permute as wholes; every generator found keeps the structure and maps blocks onto blocks.
TEST_F(ClassifyTest, BlockModeFindsAutomorphismsOfTheOrbitShape) {
  const unsigned seed = 11;
  SCOPED_TRACE("seed 11");
  std::mt19937 rng(seed);
  // Rows: the cyclic shifts of the blocks of a cycle of 4 blocks of 3 columns each, plus
  // rows that cover each block's columns in cyclic order.
  const int L = 3, N = 4, n = L * N;
  Matrix rows;
  for (int b = 0; b < N; ++b) {
    std::vector<int> r(n, 0);
    for (int i = 0; i < L; ++i) r[b * L + i] = 1;
    for (int i = 0; i < L; ++i) r[((b + 1) % N) * L + i] = 1;
    rows.push_back(r);
  }
  for (int b = 0; b < N; ++b)
    for (int i = 0; i < L; ++i) {
      std::vector<int> r(n, 0);
      r[b * L + i] = 1;
      r[b * L + (i + 1) % L] = 1;
      rows.push_back(r);
    }
  const std::string input = MatrixText(rows, "blocks");
  const auto plain = SplitReports(Run(input, true));
  ASSERT_EQ(plain.size(), 1u);
  const std::string plain_order = AutOrder(plain[0].aut_line);
  // The blocks form a 4-cycle (dihedral, 8) and each block a triangle (6 each).
  EXPECT_EQ(plain_order, std::to_string(8 * 6 * 6 * 6 * 6));
  // The store of automorphisms is full: the report says so.
  EXPECT_EQ(generator_count, max_generators);
  EXPECT_NE(plain[0].text.find("\naut-(1,4,)(2,5,)(3,6,)(7,10,)(8,11,)(9,12,)\nwe type first 10 automorphisms;\n\n"),
            std::string::npos)
      << plain[0].text;

  SetDefaultSearchSettings();
  orbit_length = L;
  orbit_count = N;
  const auto blocks = SplitReports(Run(input, true));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(real_automorphisms);
  EXPECT_NE(blocks[0].text, plain[0].text);  // the orbit setting changes the search
  ASSERT_GT(generator_count, 0);
  const Matrix loaded = rows;
  int block_permutations = 0;
  for (int s = 1; s <= generator_count; ++s) {
    const automorphism_rec& g = generator_store[s];
    Matrix image(loaded.size(), std::vector<int>(n));
    for (int j = 1; j <= n; ++j)
      for (std::size_t i = 0; i < loaded.size(); ++i) image[i][g.image[j] - 1] = loaded[i][j - 1];
    Matrix a = loaded, b = image;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "generator " << s;
    // Does g map every block onto a block, and some block onto another?
    bool block_map = true, moves_a_block = false;
    for (int block = 0; block < N; ++block) {
      const int target = (g.image[block * L + 1] - 1) / L;
      if (target != block) moves_a_block = true;
      for (int i = 1; i <= L; ++i) block_map = block_map && (g.image[block * L + i] - 1) / L == target;
    }
    if (block_map && moves_a_block) ++block_permutations;
  }
  EXPECT_GT(block_permutations, 0);
}

// More than 100 distinct cells among the block columns, one of them holding two blocks.
TEST_F(ClassifyTest, BlockModeTakesMoreThanAHundredCellsAmongTheBlocks) {
  // Block b (b = 0..100) has two columns of weight b + 2 in one cell: rows 1..b+1 cover
  // both, row 102 covers the first column of every such block and row 103 the second, so
  // one column individualised separates all pairs. Blocks 101 and 102 have columns of
  // weight 0 and share one cell.
  const int L = 2, N = 103, n = L * N, m = 103;
  Matrix rows(m, std::vector<int>(n, 0));
  for (int b = 0; b <= 100; ++b) {
    for (int i = 0; i < L; ++i)
      for (int r = 0; r <= b; ++r) rows[r][b * L + i] = 1;
    rows[101][b * L] = 1;
    rows[102][b * L + 1] = 1;
  }
  orbit_length = L;
  orbit_count = N;
  const auto reports = SplitReports(Run(MatrixText(rows, "cells"), true));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(AutOrder(reports[0].aut_line), "0");
  ExpectGeneratorsAreAutomorphisms(rows, n, std::vector<int>(n, 1), 0);
}

TEST_F(ClassifyTest, DependentRowsGiveTheEnumeratorOfTheCodeTheySpan) {
  const Code c = CodeFromRows(3, {"1201", "0112", "1201", "1010"});  // row 3 repeats row 1, row 4 = row 1 + row 2
  std::map<int, int> weights;
  for (const auto& w : AllCodewords(CodeFromRows(3, {"1201", "0112"}))) ++weights[Weight(w)];
  std::string terms;
  for (const auto& [w, a] : weights) terms += (w > 0 ? "+" : "") + std::to_string(a) + "z^{" + std::to_string(w) + "}";
  const auto reports = SplitReports(Run(RecordText(c, "dependent")));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].text.find("\n$" + terms + " GL-K:"), std::string::npos) << reports[0].text;
}

// Codes with a zero column, a column proportional to another, a dependent row, or none of
// these, classified with their columns folded and with real automorphisms: the enumerator is
// that of the code as read (its distinct codewords), whether the run could take it from the
// enumeration of the folded code or had to count the code as read.
TEST_F(ClassifyTest, EnumeratorsWithAndWithoutFoldedColumnsAreThoseOfTheCodeAsRead) {
  const unsigned seed = 515;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (const bool real : {false, true})
    for (const int q : {2, 3, 4, 5, 7})
      for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE("q " + std::to_string(q) + " shape " + std::to_string(shape) + (real ? " real" : " folded"));
        Code c = RandomCode(rng, q, 3, 7);
        if (shape == 1)
          for (auto& row : c.rows) row[2] = 0;
        if (shape == 2)
          for (auto& row : c.rows) row[5] = oracle::Mul(q, q - 1, row[1]);
        if (shape == 3) c.rows.push_back(c.rows[0]);
        std::map<int, int> weights;
        for (const auto& w : oracle::DistinctCodewords(OracleCode(c))) ++weights[Weight(w)];
        std::string terms;
        for (const auto& [w, a] : weights) {
          if (w > 0) terms += '+';
          terms += std::to_string(a);
          terms += "z^{";
          terms += std::to_string(w);
          terms += '}';
        }
        SetDefaultSearchSettings();
        real_automorphisms = real;
        const auto reports = SplitReports(Run(RecordText(c, "shaped")));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].text.find("\n$" + terms + " GL-K:"), std::string::npos) << reports[0].text;
      }
  SetDefaultSearchSettings();
}

// Every orbit setting the dialog accepts that fits a structure leads to a finished search
// whose generators are automorphisms.
TEST_F(ClassifyTest, EveryFittingOrbitSettingGivesAFinishedSearch) {
  const Code hexacode = CodeFromRows(4, TextbookCodeNamed("hexacode_6_3_4").rows);
  const Code hamming = CodeFromRows(2, TextbookCodeNamed("hamming_7_4_3").rows);
  for (const Code& c : {hamming, hexacode}) {
    const Integer width = c.n * (c.q - 1);
    for (Integer length = 1; length <= width; ++length)
      for (Integer count = 0; count * length <= width; ++count) {
        SCOPED_TRACE("q " + std::to_string(c.q) + " length " + std::to_string(length) + " count " +
                     std::to_string(count));
        SetDefaultSearchSettings();
        orbit_length = length;
        orbit_count = count;
        const auto reports = SplitReports(Run(RecordText(c, "c")));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(AutOrder(reports[0].aut_line), "0");
        const int coordinate_rows = c.q > 2 ? c.n : 0;
        LoadCodeIncidence(c);
        ExpectGeneratorsAreAutomorphisms(CurrentRows(), width, CurrentColours(), coordinate_rows);
      }
  }
}

// ---- Over GF(4), GF(5) and GF(7): classes and group orders against every monomial map.

Matrix RowsOf(const std::vector<std::string>& text) {
  Matrix rows;
  for (const auto& r : text) {
    std::vector<int> row;
    for (char ch : r) row.push_back(ch - '0');
    rows.push_back(row);
  }
  return rows;
}

// A copy of the code that hides it: columns permuted and scaled, rows replaced by an
// invertible combination of them.
Matrix Disguised(int q, const Matrix& rows, std::mt19937& rng) {
  const int k = static_cast<int>(rows.size()), n = static_cast<int>(rows[0].size());
  std::vector<int> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  std::shuffle(perm.begin(), perm.end(), rng);
  Matrix A;
  do {
    A.assign(k, std::vector<int>(k));
    for (auto& r : A)
      for (auto& e : r) e = static_cast<int>(rng() % q);
  } while (oracle::Rank(q, A) < k);
  Matrix out(k, std::vector<int>(n, 0));
  for (int t = 0; t < n; ++t) {
    const int scale = 1 + static_cast<int>(rng() % (q - 1));
    for (int r = 0; r < k; ++r) {
      int s = 0;
      for (int c = 0; c < k; ++c) s = oracle::Add(q, s, oracle::Mul(q, A[r][c], rows[c][perm[t]]));
      out[r][t] = oracle::Mul(q, scale, s);
    }
  }
  return out;
}

// Records r1, r2, ... of the codes; runs the classification with the "i --> j" lines and
// checks it against the brute force: a record joins an earlier class exactly when the two
// are equivalent, and every new class reports the order of its folded code's monomial group.
class ExactEquivalenceTest : public ClassifyTest {
 protected:
  void ExpectExact(int q, const std::vector<Matrix>& codes) {
    std::string input;
    for (std::size_t i = 0; i < codes.size(); ++i)
      input += RecordText(Code{q, static_cast<int>(codes[i][0].size()), codes[i]}, "r" + std::to_string(i + 1));
    type_isomorphism_info = true;
    const std::string output = Run(input);
    EXPECT_EQ(console_.find("ERROR"), std::string::npos);
    std::vector<int> first(codes.size() + 1, 0);  // record -> first record of its class
    {
      std::istringstream in(output);
      std::string line;
      while (std::getline(in, line)) {
        const auto arrow = line.find(" --> ");
        if (arrow == std::string::npos) continue;
        first[std::stoi(line.substr(0, arrow))] = std::stoi(line.substr(arrow + 5));
      }
    }
    std::map<std::string, std::string> orders;  // comment -> reported order
    for (const auto& r : SplitReports(output)) orders[r.comment] = AutOrder(r.aut_line);
    std::vector<monomial::Result> brute;
    for (const auto& c : codes) brute.push_back(monomial::KeyAndOrder(q, c));
    std::map<std::vector<int>, int> class_of_key;  // key -> first record
    for (std::size_t i = 1; i <= codes.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const auto& b = brute[i - 1];
      const auto known = class_of_key.find(b.key);
      if (first[i] == 0) {
        EXPECT_TRUE(known == class_of_key.end()) << "an equivalent code classified apart from record " << known->second;
        class_of_key[b.key] = static_cast<int>(i);
        ASSERT_EQ(orders.count("r" + std::to_string(i)), 1u);
        EXPECT_EQ(orders["r" + std::to_string(i)], std::to_string(b.order));
      } else {
        ASSERT_NE(known, class_of_key.end()) << "an inequivalent code joined record " << first[i];
        EXPECT_EQ(first[i], known->second);
      }
    }
    EXPECT_EQ(orders.size(), class_of_key.size());
  }
};

// Every column multiset of `size` columns out of the projective points and the zero vector.
void ForEachMultiset(const Matrix& types, int size, int from, std::vector<int>& chosen,
                     const std::function<void(const std::vector<int>&)>& visit) {
  if (static_cast<int>(chosen.size()) == size) {
    visit(chosen);
    return;
  }
  for (int i = from; i < static_cast<int>(types.size()); ++i) {
    chosen.push_back(i);
    ForEachMultiset(types, size, i, chosen, visit);
    chosen.pop_back();
  }
}

Matrix PointsAndZero(int q, int k) {
  Matrix types;
  std::vector<int> v(k, 0);
  types.push_back(v);
  for (;;) {
    int i = 0;
    while (i < k && ++v[i] == q) v[i++] = 0;
    if (i == k) break;
    if (monomial::Normalised(q, v) == v) types.push_back(v);
  }
  return types;
}

struct FamilyCase {
  int q, k, longest;
  int sample;  // 0: every multiset of every length up to longest; else that many at random
};

class ExactFamilies : public ExactEquivalenceTest, public ::testing::WithParamInterface<FamilyCase> {};

// Every [n,k] code (or a random sample of them) with zero and proportional columns, each
// disguised; every third also a second time, further on.
TEST_P(ExactFamilies, ClassesAndGroupOrdersEqualTheBruteForce) {
  const FamilyCase f = GetParam();
  std::mt19937 rng(static_cast<unsigned>(100 * f.q + f.k));
  const Matrix types = PointsAndZero(f.q, f.k);
  std::vector<std::vector<int>> multisets;
  for (int size = f.k; size <= f.longest; ++size) {
    std::vector<int> chosen;
    ForEachMultiset(types, size, 0, chosen, [&](const std::vector<int>& m) { multisets.push_back(m); });
  }
  if (f.sample > 0) {
    std::shuffle(multisets.begin(), multisets.end(), rng);
    multisets.resize(f.sample);
  }
  std::vector<Matrix> codes, copies;
  for (const auto& m : multisets) {
    Matrix rows(f.k, std::vector<int>(m.size()));
    for (std::size_t t = 0; t < m.size(); ++t)
      for (int r = 0; r < f.k; ++r) rows[r][t] = types[m[t]][r];
    if (oracle::Rank(f.q, rows) < f.k) continue;
    codes.push_back(Disguised(f.q, rows, rng));
    if (codes.size() % 3 == 0) copies.push_back(Disguised(f.q, rows, rng));
  }
  codes.insert(codes.end(), copies.begin(), copies.end());
  ExpectExact(f.q, codes);
}

INSTANTIATE_TEST_SUITE_P(SmallCodes, ExactFamilies,
                         ::testing::Values(FamilyCase{4, 2, 5, 0}, FamilyCase{5, 2, 4, 0}, FamilyCase{7, 2, 4, 0},
                                           FamilyCase{4, 3, 5, 300}, FamilyCase{5, 3, 5, 250},
                                           FamilyCase{7, 3, 4, 250}));

// Random codes of length 5 with two disguised copies each.
TEST_F(ExactEquivalenceTest, RandomCodesAndTheirDisguisedCopies) {
  for (const int q : {4, 5, 7}) {
    SCOPED_TRACE("q " + std::to_string(q));
    std::mt19937 rng(static_cast<unsigned>(q));
    std::vector<Matrix> codes;
    for (int i = 0; i < 8; ++i) {
      const int k = 2 + i % 2;
      Matrix rows;
      do {
        rows.assign(k, std::vector<int>(5));
        for (auto& r : rows)
          for (auto& e : r) e = static_cast<int>(rng() % q);
      } while (oracle::Rank(q, rows) < k);
      codes.push_back(rows);
      codes.push_back(Disguised(q, rows, rng));
      codes.push_back(Disguised(q, rows, rng));
    }
    ExpectExact(q, codes);
  }
}

// A code whose incidence structure is wider than a row (2n(q - 1) columns, over GF(4) two
// more, above 1200) is named as not classified before its search, and the run goes on; one
// column less fits.
TEST_F(ClassifyTest, ACodeTooLongForItsStructureIsLeftUnclassified) {
  const struct {
    int q, k, longest;
  } cases[] = {{7, 4, 100}, {5, 4, 150}, {4, 5, 199}};
  for (const auto& c : cases) {
    SCOPED_TRACE("q " + std::to_string(c.q));
    Matrix columns = PointsAndZero(c.q, c.k);
    columns.erase(columns.begin());  // distinct nonzero columns: nothing folds
    Matrix rows(c.k);
    for (int t = 0; t <= c.longest; ++t)
      for (int r = 0; r < c.k; ++r) rows[r].push_back(columns[t][r]);
    const std::string output =
        Run(RecordText(Code{c.q, c.longest + 1, rows}, "long") + TextbookCodeNamed("hamming_7_4_3").record);
    EXPECT_NE(output.find("\nRecord 1 is not classified: its incidence structure needs " +
                          std::to_string(2 * (c.longest + 1) * (c.q - 1) + (c.q == 4 ? 2 : 0)) + " columns"),
              std::string::npos)
        << output;
    EXPECT_EQ(RecordLines(), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(UnclassifiedRecordsReason().name, "Code too long for its incidence structure");
    for (auto& r : rows) r.pop_back();
    EXPECT_EQ(SplitReports(Run(RecordText(Code{c.q, c.longest, rows}, "fits"))).size(), 1u);
  }
}

// Pairs of inequivalent codes that a structure without the scalar cycles cannot tell apart,
// and codes whose structure had more automorphisms than their monomial group.
TEST_F(ClassifyTest, InequivalentCodesWithEqualListFormsAreTwoClasses) {
  const Matrix c = RowsOf({"10000001", "01000112", "00111013"});
  Matrix sum(6, std::vector<int>(16, 0)), conjugate_sum = sum;
  for (int r = 0; r < 3; ++r)
    for (int t = 0; t < 8; ++t) {
      sum[r][t] = sum[r + 3][t + 8] = conjugate_sum[r][t] = c[r][t];
      conjugate_sum[r + 3][t + 8] = monomial::Frobenius(4, c[r][t]);
    }
  const struct {
    int q;
    Matrix a, b;
  } pairs[] = {
      {7, RowsOf({"1000111", "0101011", "0011103"}), RowsOf({"1000111", "0101011", "0011124"})},
      {5, RowsOf({"10000011", "01001102", "00110113"}), RowsOf({"10000011", "01001101", "00110131"})},
      {4, sum, conjugate_sum},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE("q " + std::to_string(p.q));
    const int n = static_cast<int>(p.a[0].size());
    type_isomorphism_info = true;
    const std::string output = Run(RecordText(Code{p.q, n, p.a}, "A") + RecordText(Code{p.q, n, p.b}, "B"));
    EXPECT_EQ(output.find(" --> "), std::string::npos) << output;
    EXPECT_EQ(SplitReports(output).size(), 2u);
  }
}

TEST_F(ClassifyTest, GroupOrdersAreThoseOfTheMonomialGroup) {
  const struct {
    int q;
    std::vector<std::string> rows;
    std::string order;
  } cases[] = {
      {7, {"1011", "0123"}, "72"},
      {5, {"1001", "0103", "0013"}, "96"},
      {5, {"11000100", "23444010", "04234001"}, "8"},  // 8! 4^8 maps: too many for the brute force
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows[0]);
    const Matrix rows = RowsOf(c.rows);
    if (rows[0].size() <= 4) {
      EXPECT_EQ(std::to_string(monomial::KeyAndOrder(c.q, rows).order), c.order);
    }
    const auto reports = SplitReports(Run(RecordText(Code{c.q, static_cast<int>(rows[0].size()), rows}, "c")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(AutOrder(reports[0].aut_line), c.order);
  }
}

// Codes whose search needs more levels than the old limit of 15: the identity codes (monomial
// group n! (q - 1)^n, twice that over GF(4) with the field automorphism) and, with real
// automorphisms, the all-ones [16,1] codes (16! (q - 1), twice over GF(4)). Every record is
// classified, the one after them too.
TEST_F(ClassifyTest, CodesThatNeedManySearchLevelsAreClassified) {
  struct Case {
    int q, n;
    bool identity;
  };
  const Case cases[] = {{4, 14, true},  {3, 15, true},  {5, 15, true},  {7, 15, true},  {9, 15, true},
                        {16, 15, true}, {2, 16, true},  {2, 16, false}, {3, 16, false}, {4, 16, false},
                        {5, 16, false}, {7, 16, false}, {9, 16, false}, {16, 16, false}};
  std::string input;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    Matrix rows;
    GroupOrder order = Factorial(c.n) * (c.q == 4 ? 2 : 1);
    if (c.identity) {
      for (int i = 0; i < c.n; ++i) {
        rows.push_back(std::vector<int>(c.n, 0));
        rows.back()[i] = 1;
        order *= c.q - 1;
      }
    } else {
      rows.push_back(std::vector<int>(c.n, 1));
      order *= c.q - 1;
    }
    const std::string name = std::string(c.identity ? "identity" : "ones") + "_q" + std::to_string(c.q);
    input += RecordText(Code{c.q, c.n, rows}, name);
    expected.push_back(name + " " + OrderText(order));
  }
  input += TextbookCodeNamed("hamming_7_4_3").record;
  expected.push_back("hamming_7_4_3 168");
  real_automorphisms = true;  // the all-ones codes unfolded; nothing else folds
  const auto reports = SplitReports(Run(input));
  std::vector<std::string> got;
  for (const auto& r : reports) got.push_back(r.comment + " " + AutOrder(r.aut_line));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(console_.find("ERROR max_leb"), std::string::npos);
}

// Zero columns of a code read unfolded (real automorphisms, orbit blocks) are interchangeable:
// the search does not branch over them. The leaves that differ from the first stay fewer than
// two levels of choices among z zero coordinates would give, (q - 1) z (q - 1) (z - 1) (the
// search once took every order of them: 24 20 16 12 8 4 leaves for the first code, and more
// than 31 million in more than 20 minutes for the third), and the group orders are those the
// full search found.
TEST_F(ClassifyTest, TheSearchDoesNotBranchOverZeroColumns) {
  const struct {
    int q;
    std::vector<std::string> rows;
    int zero_columns;
    Integer orbit_length, orbit_count;
    std::string order;
  } cases[] = {
      {5, {"0123412341000000", "1234023410000000"}, 6, 2, 1, "92160"},
      {5, {"01234123000000", "12340234000000"}, 6, 2, 1, "61440"},
      {9, {"06857346460000000", "68135335020000080"}, 6, 2, 1, "3932160"},
      {9, {"06857346460000000", "68135335020000080"}, 6, 1, 0, "24159191040"},
      {5, {"0123412341000000", "1234023410000000"}, 6, 1, 0, "566231040"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows[0] + " orbit length " + std::to_string(c.orbit_length));
    SetDefaultSearchSettings();
    real_automorphisms = true;
    orbit_length = c.orbit_length;
    orbit_count = c.orbit_count;
    const Matrix rows = RowsOf(c.rows);
    const auto reports = SplitReports(Run(RecordText(Code{c.q, static_cast<int>(rows[0].size()), rows}, "z")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(AutOrder(reports[0].aut_line), c.order);
    const int choices = (c.q - 1) * c.zero_columns;
    EXPECT_LT(incidence_matrix.bad_leaf_count, choices * (choices - (c.q - 1)));
  }
}

// The same against the brute force: small codes with three zero columns, unfolded, have the
// monomial group of the folded code times what the zero coordinates add (3! (q - 1)^2), and
// disguised copies of them fall into their class.
TEST_F(ClassifyTest, UnfoldedZeroColumnsKeepTheMonomialGroupAndTheClasses) {
  std::mt19937 rng(14);
  const std::vector<std::vector<std::string>> codes = {{"101000", "011000"}, {"1001000", "0101000", "0011000"}};
  for (int q : {2, 3, 4, 5, 7}) {
    for (const auto& text : codes) {
      SCOPED_TRACE("q " + std::to_string(q) + " " + text[0]);
      const Matrix rows = RowsOf(text);
      const int n = static_cast<int>(rows[0].size());
      const long long order = monomial::KeyAndOrder(q, rows).order * 6 * (q - 1) * (q - 1);
      SetDefaultSearchSettings();
      real_automorphisms = true;
      type_isomorphism_info = true;
      const std::string output =
          Run(RecordText(Code{q, n, rows}, "c") + RecordText(Code{q, n, Disguised(q, rows, rng)}, "d"));
      const auto reports = SplitReports(output);
      ASSERT_EQ(reports.size(), 1u) << output;
      EXPECT_EQ(AutOrder(reports[0].aut_line), std::to_string(order));
      EXPECT_NE(output.find("2 --> 1"), std::string::npos) << output;
    }
  }
}

// Block mode steers the search; it does not change which codes are equivalent, and equal
// forms always stand for a monomial map. This GF(7) pair is equivalent by the brute force,
// though no map between the two fixes coordinate 1, whose multiples are the block columns
// 1..4. The first block is cut from a cell of auxiliary columns as its two lowest columns,
// and both codes get one form; cut from the order the refinement had left in that cell, the
// block differed and the pair fell apart into two classes.
TEST_F(ClassifyTest, BlockModeGroupsCodesAsTheBruteForceDoes) {
  const Matrix a = RowsOf({"153451", "154053", "015504"});
  const Matrix b = RowsOf({"510235", "300206", "022163"});
  const bool equivalent = monomial::KeyAndOrder(7, a).key == monomial::KeyAndOrder(7, b).key;
  EXPECT_TRUE(equivalent);
  const struct {
    Integer length, count;
  } settings[] = {{2, 2}, {2, 0}, {3, 1}};
  for (const auto& setting : settings)
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE("orbit length " + std::to_string(setting.length) + " count " + std::to_string(setting.count) +
                   (swapped ? ", b first" : ", a first"));
      SetDefaultSearchSettings();
      orbit_length = setting.length;
      orbit_count = setting.count;
      type_isomorphism_info = true;
      const Code first{7, 6, swapped ? b : a}, second{7, 6, swapped ? a : b};
      const std::string output = Run(RecordText(first, "first") + RecordText(second, "second"));
      EXPECT_EQ(SplitReports(output).size(), equivalent ? 1u : 2u) << output;
      EXPECT_EQ(output.find("2 --> 1") != std::string::npos, equivalent) << output;
    }
  SetDefaultSearchSettings();
}

// Coordinates covered only by words of weight 1, zero and repeated columns: each coordinate
// costs one search level at most, and every record is classified.
TEST_F(ExactEquivalenceTest, DegenerateCodesClassifyWithinTheSearchDepth) {
  const struct {
    int q;
    std::vector<std::vector<std::string>> codes;
  } cases[] = {
      {7, {{"1000", "0110"}, {"10000", "01000", "00100", "00010", "00001"}, {"100", "000"}, {"1100", "0011"}}},
      {5, {{"10000", "01100"}, {"1000", "0100", "0010", "0001"}, {"10200", "01000"}, {"11000", "00111"}}},
      {4, {{"1000", "0100", "0010", "0001"}, {"1200", "0010"}, {"10000", "01230"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("q " + std::to_string(c.q));
    std::vector<Matrix> codes;
    for (const auto& rows : c.codes) codes.push_back(RowsOf(rows));
    ExpectExact(c.q, codes);
  }
}

}  // namespace
}  // namespace morvane::test
