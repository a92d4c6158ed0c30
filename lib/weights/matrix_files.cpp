#include "weights/matrix_files.hpp"

#if MORVANE_PROGRAM_TOOLS

#include <iostream>

#include "weights/block_enum.hpp"

namespace morvane {

std::string result_time_text;

namespace {

// The text integer reader: blanks and line ends (every character up to ' ') are skipped, an
// optional sign and digits follow, and the number ends at the first character not above the
// blank, which stays unread. False for a missing or malformed number or one beyond 32 bits.
bool ReadHeaderInteger(std::FILE* F, long long& value) {
  int c = std::fgetc(F);
  while (c != EOF && c <= ' ') c = std::fgetc(F);
  if (c == EOF) return false;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::fgetc(F);
  }
  if (c < '0' || c > '9') return false;
  long long v = 0;
  while (c >= '0' && c <= '9') {
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return false;
    c = std::fgetc(F);
  }
  if (c != EOF && c > ' ') return false;
  if (c != EOF) std::ungetc(c, F);
  value = negative ? -v : v;
  return value >= INT32_MIN && value <= INT32_MAX;
}

bool FieldOfMatrixFiles(long long q) { return q == 2 || q == 3 || q == 4 || q == 5 || q == 7; }

// The three numbers and the comment (rest of the line, without its line end; a carriage
// return before the line end belongs to the line end). False when a number did not read.
bool ReadHeader(std::FILE* F, long long& rows, long long& n, long long& q, std::string& comment) {
  const bool numbers = ReadHeaderInteger(F, rows) && ReadHeaderInteger(F, n) && ReadHeaderInteger(F, q);
  comment.clear();
  if (!numbers) return false;
  int c = std::fgetc(F);
  while (c != EOF && c != '\n') {
    comment.push_back(static_cast<char>(c));
    c = std::fgetc(F);
  }
  if (!comment.empty() && comment.back() == '\r') comment.pop_back();
  return true;
}

void HeaderFailure(Byte& ok) {
  std::cout << "Parameters in infile are wrong\n" << "Prsee enter and see infile\n";
  WaitForEnter();
  ok = 0;
}

void MatrixFailure(Byte& ok) {
  std::cout << "Form of matrices are wrong\n" << "Prsee enter and see infile\n";
  WaitForEnter();
  ok = 0;
}

// Reads one row line into row[1..n]. Entries past the end of a short line (or of the file)
// are 0; the rest of the line and its line end are passed over. False at a character that is
// not an entry of GF(q): digits above q - 1 and every character below '0' but the blank.
bool ReadRow(std::FILE* F, MatrixRow& row, Integer n, Integer q) {
  bool line_done = false;  // the line end (or the end of the file) has been read
  for (Integer j = 1; j <= n; ++j) {
    if (line_done) {
      row[j] = 0;
      continue;
    }
    int c = std::fgetc(F);
    if (c == '\r') {
      const int next = std::fgetc(F);
      if (next == '\n' || next == EOF) c = '\n';
      else std::ungetc(next, F);
    }
    if (c == EOF || c == '\n') {
      line_done = true;
      row[j] = 0;
    } else if (c == ' ') {
      row[j] = 0;
    } else if (c >= '0' && c - '0' <= q - 1) {
      row[j] = static_cast<Byte>(c - '0');
    } else {
      return false;
    }
  }
  if (!line_done) {
    int c = std::fgetc(F);
    while (c != EOF && c != '\n') c = std::fgetc(F);
  }
  return true;
}

// A read that failed is no end of the record: the rows after it would be taken as zeros, or
// the record as damaged. Raises the run-time error report ("Disk read error").
void RefuseFailedRead(std::FILE* F, const char* kind, Integer row) {
  if (std::ferror(F) == 0) return;
  RunTimeError(kReadBeyondEnd, "Disk read error",
               std::string(kind) + (row == 0 ? std::string(" header") : ", row " + std::to_string(row)));
}

// Passes over one line and its line end.
void SkipLine(std::FILE* F) {
  int c = std::fgetc(F);
  while (c != EOF && c != '\n') c = std::fgetc(F);
}

}  // namespace

void ReadCode(std::FILE* F, genmat& code, Byte& ok) {
  gl_k_count = 0;
  gl_lk_count = 0;
  ok = 1;
  long long k = 0, n = 0, q = 0;
  std::string comment;
  // A negative length describes no code: no tool can take it.
  const bool header_read = ReadHeader(F, k, n, q, comment);
  RefuseFailedRead(F, "code record", 0);
  if (!header_read || k > maxdim || n < 0 || n > lib_nmax || !FieldOfMatrixFiles(q)) {
    HeaderFailure(ok);
    return;
  }
  code.k = static_cast<Integer>(k);
  code.n = static_cast<Integer>(n);
  code.q = static_cast<Integer>(q);
  code.comment = comment;
  for (Integer i = 1; i <= code.k; ++i) {
    if (code.n <= 0) {
      SkipLine(F);
      RefuseFailedRead(F, "code record", i);
      continue;
    }
    const bool row_read = ReadRow(F, code.rows[i], code.n, code.q);
    RefuseFailedRead(F, "code record", i);
    if (!row_read) {
      MatrixFailure(ok);
      return;
    }
  }
  code.code_ok = 1;
  code.store_words = 1;
}

void ReadVectorList(std::FILE* F, genmatl& list, Byte& ok) {
  ok = 1;
  long long count = 0, n = 0, q = 0;
  std::string comment;
  const bool header_read = ReadHeader(F, count, n, q, comment);
  RefuseFailedRead(F, "vector list", 0);
  if (!header_read || count > list_rows || n > lib_nmax || !FieldOfMatrixFiles(q)) {
    HeaderFailure(ok);
    return;
  }
  list.count = static_cast<Integer>(count);
  list.width = static_cast<Integer>(n);
  list.q = static_cast<Integer>(q);
  list.comment = comment;
  for (Integer i = 1; i <= list.count; ++i) {
    if (list.width <= 0) {
      SkipLine(F);
      RefuseFailedRead(F, "vector list", i);
      continue;
    }
    const bool row_read = ReadRow(F, list.rows[i], list.width, list.q);
    RefuseFailedRead(F, "vector list", i);
    if (!row_read) {
      MatrixFailure(ok);
      return;
    }
  }
}

void WriteCode(std::FILE* F, const genmat& code, Integer mode) {
  std::string text = "\n?";
  text += std::to_string(code.k) + ' ' + std::to_string(code.n) + ' ' + std::to_string(code.q) + ' ' +
          code.comment + '\n';
  for (Integer i = 1; i <= code.k; ++i) {
    for (Integer j = 1; j <= code.n; ++j) text += EntryChar(code.rows[i][j]);
    text += '\n';
  }
  switch (mode) {
    case 1:
      text += '$';
      for (Integer w = 0; w <= code.n; ++w) {
        if (weight_distribution[w] <= 0) continue;
        if (w > 0) text += '+';
        text += std::to_string(weight_distribution[w]) + "z^{" + std::to_string(w) + '}';
      }
      text += " GL-K:" + std::to_string(gl_k_count) + " GL-LK:" + std::to_string(gl_lk_count) + "$\\\\\n";
      text += result_time_text + '\n';
      break;
    case 2:
      text += "$ minimal weight:" + std::to_string(code.min_weight) + '\n' + result_time_text + '\n';
      break;
    case 3:
      text += "$ Rank:" + std::to_string(code.k) + "$\\\\\n";
      break;
    default:
      break;
  }
  std::fwrite(text.data(), 1, text.size(), F);
}

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
