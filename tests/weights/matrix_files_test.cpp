// The tools program's matrix files: records read and written byte for byte, with the edge
// cases of the format (short rows, blank entries, a header over several lines, CR LF line
// ends, refused headers and entries with their console messages).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "canon/fold_readers.hpp"
#include "weights/weights_fixture.hpp"

namespace morvane {
namespace {

namespace oracle = test::oracle;

// A temporary C file holding text, positioned at its start.
class TextFile {
 public:
  explicit TextFile(const std::string& text) : f_(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), f_);
    std::rewind(f_);
  }
  TextFile() : f_(std::tmpfile()) {}
  ~TextFile() { std::fclose(f_); }
  std::FILE* get() { return f_; }
  // Passes over everything up to and including the next record marker.
  void SkipToMarker() {
    int c;
    while ((c = std::fgetc(f_)) != EOF && c != '?') {
    }
  }
  std::string Contents() {
    std::fflush(f_);
    std::rewind(f_);
    std::string s;
    int c;
    while ((c = std::fgetc(f_)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }
  std::string Rest() {
    std::string s;
    int c;
    while ((c = std::fgetc(f_)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }

 private:
  std::FILE* f_;
};

// Console of the readers: their messages and the answers to their waits.
class MatrixFilesTest : public test::WeightsTest {
 protected:
  void SetUp() override {
    old_out_ = std::cout.rdbuf(console_.rdbuf());
    old_in_ = std::cin.rdbuf(answers_.rdbuf());
    answers_.str("\n\n\n\n");
    result_time_text.clear();
  }
  void TearDown() override {
    std::cout.rdbuf(old_out_);
    std::cin.rdbuf(old_in_);
  }
  // Reads one record of text (marker included) into code.
  Byte Read(const std::string& text, genmat& code) {
    TextFile f(text);
    f.SkipToMarker();
    Byte ok = 7;
    ReadCode(f.get(), code, ok);
    rest_ = f.Rest();
    return ok;
  }
  std::string Write(const genmat& code, Integer mode) {
    TextFile f;
    WriteCode(f.get(), code, mode);
    return f.Contents();
  }
  std::string RowText(const genmat& code, Integer i) {
    std::string s;
    for (Integer j = 1; j <= code.n; ++j) s += static_cast<char>('0' + code.rows[i][j]);
    return s;
  }

  std::stringstream console_, answers_;
  std::streambuf* old_out_ = nullptr;
  std::streambuf* old_in_ = nullptr;
  std::string rest_;
};

constexpr const char* kHeaderMessage = "Parameters in infile are wrong\nPrsee enter and see infile\n";
constexpr const char* kMatrixMessage = "Form of matrices are wrong\nPrsee enter and see infile\n";

TEST_F(MatrixFilesTest, TextbookRecordsRoundTrip) {
  genmat& code = test::WorkCode();
  for (const auto& t : test::TextbookCodes()) {
    SCOPED_TRACE(t.name);
    code.code_ok = 0;
    code.store_words = 0;
    ASSERT_EQ(Read("\n" + t.record + "\n", code), 1);
    EXPECT_EQ(code.k, t.k);
    EXPECT_EQ(code.n, t.n);
    EXPECT_EQ(code.q, t.q);
    EXPECT_EQ(code.comment, " " + t.name);
    EXPECT_EQ(code.code_ok, 1);
    EXPECT_EQ(code.store_words, 1);
    std::string expected = "\n?" + std::to_string(t.k) + " " + std::to_string(t.n) + " " + std::to_string(t.q) +
                           "  " + t.name + "\n";
    for (int i = 0; i < t.k; ++i) {
      EXPECT_EQ(RowText(code, i + 1), t.rows[i]);
      expected += t.rows[i] + "\n";
    }
    const std::string written = Write(code, 4);
    EXPECT_EQ(written, expected);
    // Reading the written record again gives the same rows and one more leading blank.
    genmat& again = test::OtherCode();
    ASSERT_EQ(Read(written, again), 1);
    EXPECT_EQ(again.comment, "  " + t.name);
    for (int i = 1; i <= t.k; ++i) EXPECT_EQ(RowText(again, i), t.rows[i - 1]);
  }
  EXPECT_EQ(console_.str(), "");
}

// Codes over the fields above GF(7) reach WriteCode through the classification, whose reader
// takes them: every entry is written as the one character that reader takes back ('0' + v,
// ':' to '?' for 10 to 15), in every mode.
TEST_F(MatrixFilesTest, EntriesOfTheLargerFieldsReadBackAsWritten) {
  genmat& code = test::WorkCode();
  for (const Integer q : {9, 11, 13, 16}) {
    code.k = 2;
    code.n = q;
    code.q = q;
    code.comment = " every entry";
    for (Integer j = 1; j <= q; ++j) {
      code.rows[1][j] = static_cast<Byte>(j - 1);
      code.rows[2][j] = static_cast<Byte>(q - j);
    }
    for (const Integer mode : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "q " << q << " mode " << mode);
      const std::string written = Write(code, mode);
      std::string row;
      for (Integer j = 1; j <= q; ++j) row += static_cast<char>(48 + j - 1);
      EXPECT_NE(written.find("\n" + row + "\n"), std::string::npos) << written;
      std::istringstream in(written.substr(written.find('?') + 1));
      genmat& folded = test::OtherCode();
      genmat& read = full_code;
      ReadCodeFoldColumns(in, folded, read, 1000);
      ASSERT_EQ(read.k, 2);
      ASSERT_EQ(read.n, q);
      EXPECT_EQ(read.q, q);
      for (Integer i = 1; i <= 2; ++i)
        for (Integer j = 1; j <= q; ++j) EXPECT_EQ(read.rows[i][j], code.rows[i][j]) << i << ' ' << j;
    }
  }
}

TEST_F(MatrixFilesTest, ShortRowsBlankEntriesAndHeaderOverLines) {
  genmat& code = test::WorkCode();
  // Header split over three lines; row 1 ends early, row 2 has blanks, row 3 is empty, row 4
  // has characters after column n.
  ASSERT_EQ(Read("?4\n  4\n2 first code\n1\n1 1\n\n0110xyz\n?next", code), 1);
  EXPECT_EQ(code.k, 4);
  EXPECT_EQ(code.n, 4);
  EXPECT_EQ(code.q, 2);
  EXPECT_EQ(code.comment, " first code");
  EXPECT_EQ(code.comment.size(), 11u);
  EXPECT_EQ(RowText(code, 1), "1000");
  EXPECT_EQ(RowText(code, 2), "1010");
  EXPECT_EQ(RowText(code, 3), "0000");
  EXPECT_EQ(RowText(code, 4), "0110");
  EXPECT_EQ(rest_, "?next");
  EXPECT_EQ(Write(code, 4), "\n?4 4 2  first code\n1000\n1010\n0000\n0110\n");
}

TEST_F(MatrixFilesTest, FileEndingInsideTheRows) {
  genmat& code = test::WorkCode();
  ASSERT_EQ(Read("?3 3 5 five\n432\n1", code), 1);
  EXPECT_EQ(RowText(code, 1), "432");
  EXPECT_EQ(RowText(code, 2), "100");
  EXPECT_EQ(RowText(code, 3), "000");
}

TEST_F(MatrixFilesTest, CarriageReturnLineEnds) {
  genmat& code = test::WorkCode();
  ASSERT_EQ(Read("?2\r\n3 3 tern\r\n102\r\n0 1\r\n?", code), 1);
  EXPECT_EQ(code.comment, " tern");
  EXPECT_EQ(RowText(code, 1), "102");
  EXPECT_EQ(RowText(code, 2), "001");
  EXPECT_EQ(rest_, "?");
  // A short CR LF row and a header ended right after q.
  ASSERT_EQ(Read("?2 4 2\r\n11\r\n0001\r\n", code), 1);
  EXPECT_EQ(code.comment, "");
  EXPECT_EQ(RowText(code, 1), "1100");
  EXPECT_EQ(RowText(code, 2), "0001");
  EXPECT_EQ(console_.str(), "");
}

TEST_F(MatrixFilesTest, RefusedHeaders) {
  genmat& code = test::WorkCode();
  for (const char* text : {"?2 4 6 six\n1111\n", "?2 4 258 wraps to two\n1111\n", "?2 4 -5\n", "?163 4 2\n",
                           "?2 1201 2\n", "?2 -3 2 negative length\n1\n", "?a 4 2\n", "?2 4x 2\n", "?2 4 99999999999\n", "?2 4"}) {
    SCOPED_TRACE(text);
    console_.str("");
    answers_.clear();
    answers_.str("\n");
    code.k = 77;
    code.code_ok = 0;
    EXPECT_EQ(Read(text, code), 0);
    EXPECT_EQ(console_.str(), kHeaderMessage);
    EXPECT_EQ(code.k, 77);  // no row read, the record keeps its shape
    EXPECT_EQ(code.code_ok, 0);
  }
  // Every field of the matrix files is accepted.
  for (int q : {2, 3, 4, 5, 7}) {
    EXPECT_EQ(Read("?1 2 " + std::to_string(q) + "\n1" + std::to_string(q - 1) + "\n", code), 1);
    EXPECT_EQ(code.rows[1][2], q - 1);
  }
}

TEST_F(MatrixFilesTest, RefusedEntries) {
  genmat& code = test::WorkCode();
  struct Case {
    const char* text;
    const char* first_row;  // what stays in row 1
  };
  for (const Case c : {Case{"?2 3 3 x\n212\n203\n", "212"}, Case{"?2 3 2 x\n1\t1\n011\n", "100"},
                       Case{"?2 3 2 x\n101\n-11\n", "101"}, Case{"?2 3 2 x\n1\r1\n011\n", "100"},
                       Case{"?2 3 7 x\n606\n6a\n", "606"}}) {
    SCOPED_TRACE(c.text);
    console_.str("");
    answers_.clear();
    answers_.str("\n");
    for (int j = 1; j <= 3; ++j) code.rows[1][j] = 0;
    code.store_words = 0;
    EXPECT_EQ(Read(c.text, code), 0);
    EXPECT_EQ(console_.str(), kMatrixMessage);
    EXPECT_EQ(code.store_words, 0);
    EXPECT_EQ(RowText(code, 1), c.first_row);
  }
  // The rest of the record stays unread.
  console_.str("");
  answers_.clear();
  answers_.str("\n");
  EXPECT_EQ(Read("?2 3 3 x\n212\n203\n", code), 0);
  EXPECT_EQ(rest_, "\n");
}

// A C file that gives the first `good` bytes of its text and then fails to read, as a disk
// that cannot deliver the rest would.
class FailingFile {
 public:
  FailingFile(std::string text, std::size_t good) : text_(std::move(text)), good_(good) {
    f_ = fopencookie(this, "r", cookie_io_functions_t{&FailingFile::Read, nullptr, nullptr, nullptr});
  }
  ~FailingFile() { std::fclose(f_); }
  std::FILE* get() { return f_; }

 private:
  static ssize_t Read(void* cookie, char* buffer, std::size_t size) {
    auto* self = static_cast<FailingFile*>(cookie);
    if (self->at_ >= self->good_) {
      errno = EIO;
      return -1;
    }
    const std::size_t n = std::min(size, self->good_ - self->at_);
    std::memcpy(buffer, self->text_.data() + self->at_, n);
    self->at_ += n;
    return static_cast<ssize_t>(n);
  }
  std::string text_;
  std::size_t good_;
  std::size_t at_ = 0;
  std::FILE* f_;
};

// A read that fails inside a record is reported as such ("Disk read error"), wherever it
// fails: never as a wrong header, a wrong matrix, or a row that ends in zeros.
TEST_F(MatrixFilesTest, AReadErrorInsideARecordIsReportedAsADiskReadError) {
  const std::string record = "4 7 2 Hamming\n1000110\n0100101\n0010011\n0001111\n";
  for (const bool list : {false, true}) {
    for (std::size_t good : {0, 2, 5, 13, 14, 18, 22, 30, 44}) {
      SCOPED_TRACE((list ? "vector list, " : "code, ") + std::to_string(good) + " bytes read");
      console_.str("");
      answers_.clear();
      answers_.str("\n\n");
      FailingFile f(record, good);
      std::string failure;
      Byte ok = 7;
      try {
        if (list)
          ReadVectorList(f.get(), incidence_matrix, ok);
        else
          ReadCode(f.get(), test::WorkCode(), ok);
      } catch (const RunTimeFailure& e) {
        failure = e.name();
        EXPECT_EQ(e.code(), kReadBeyondEnd);
      }
      EXPECT_EQ(failure, "Disk read error") << console_.str();
      EXPECT_EQ(console_.str(), "");
    }
  }
}

TEST_F(MatrixFilesTest, NoRowsAndNoColumns) {
  genmat& code = test::WorkCode();
  ASSERT_EQ(Read("?0 5 2 empty\n11111\n", code), 1);
  EXPECT_EQ(code.k, 0);
  EXPECT_EQ(rest_, "11111\n");
  EXPECT_EQ(Write(code, 4), "\n?0 5 2  empty\n");
  EXPECT_EQ(Write(code, 3), "\n?0 5 2  empty\n$ Rank:0$\\\\\n");
  // n = 0: the row lines are passed over.
  ASSERT_EQ(Read("?2 0 3\nabc\ndef\n?", code), 1);
  EXPECT_EQ(rest_, "?");
}

TEST_F(MatrixFilesTest, ResultLines) {
  genmat& code = test::WorkCode();
  ASSERT_EQ(Read("?4 7 2 hamming\n1000110\n0100101\n0010011\n0001111\n", code), 1);
  const std::string matrix = "\n?4 7 2  hamming\n1000110\n0100101\n0010011\n0001111\n";
  for (int w = 0; w <= 7; ++w) weight_distribution[w] = 0;
  weight_distribution[0] = 1;
  weight_distribution[3] = 7;
  weight_distribution[4] = 7;
  weight_distribution[7] = 1;
  gl_k_count = 12;
  gl_lk_count = 3;
  result_time_text = "Computational time is 0:00:01";
  EXPECT_EQ(Write(code, 1),
            matrix + "$1z^{0}+7z^{3}+7z^{4}+1z^{7} GL-K:12 GL-LK:3$\\\\\nComputational time is 0:00:01\n");
  code.min_weight = 3;
  EXPECT_EQ(Write(code, 2), matrix + "$ minimal weight:3\nComputational time is 0:00:01\n");
  EXPECT_EQ(Write(code, 3), matrix + "$ Rank:4$\\\\\n");
  EXPECT_EQ(Write(code, 4), matrix);
  EXPECT_EQ(Write(code, 9), matrix);
  // ReadCode clears the statistics counters.
  ASSERT_EQ(Read("?1 1 2\n1\n", code), 1);
  EXPECT_EQ(gl_k_count, 0);
  EXPECT_EQ(gl_lk_count, 0);
}

TEST_F(MatrixFilesTest, VectorLists) {
  genmatl& list = incidence_matrix;
  TextFile f("?3 4 4 list\n0123\n3\n 2 2\n");
  f.SkipToMarker();
  Byte ok = 0;
  ReadVectorList(f.get(), list, ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.width, 4);
  EXPECT_EQ(list.q, 4);
  EXPECT_EQ(list.comment, " list");
  const auto rows = oracle::ListRows(list, 1, 3, 4);
  EXPECT_EQ(rows[0], (oracle::Word{0, 1, 2, 3}));
  EXPECT_EQ(rows[1], (oracle::Word{3, 0, 0, 0}));
  EXPECT_EQ(rows[2], (oracle::Word{0, 2, 0, 2}));
  // At most 50000 vectors.
  for (const char* text : {"?50001 4 2\n", "?2 4 9\n"}) {
    TextFile g(text);
    g.SkipToMarker();
    answers_.clear();
    answers_.str("\n");
    console_.str("");
    ReadVectorList(g.get(), list, ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(console_.str(), kHeaderMessage);
  }
  TextFile h("?2 3 3\n12\n1-1\n");
  h.SkipToMarker();
  answers_.clear();
  answers_.str("\n");
  console_.str("");
  ReadVectorList(h.get(), list, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(console_.str(), kMatrixMessage);
}

}  // namespace
}  // namespace morvane
