#include "tools/utilities.hpp"

#include <string>
#include <string_view>

#include "common/console_helpers.hpp"
#include "field/u111p.hpp"
#include "tools/random.hpp"
#include "tools/tool_files.hpp"
#include "weights/min_tup.hpp"

namespace morvane {

namespace {

// The matrix a tool writes, and the dual generator matrix in the systematic column order.
genmat utility_matrix;
genmat dual_matrix;

void WriteCount(Integer k) { WriteConsole(std::to_string(k) + "\n"); }

// Reads a record into full_code and its basis into utility_matrix; false when the reader
// refused the record.
bool ReadBasis(std::FILE* in) {
  Byte ok = 1;
  ReadCode(in, full_code, ok);
  if (ok == 0) return false;
  ExtractBasis(full_code, utility_matrix);
  SetFieldTables(utility_matrix.q);
  return true;
}

// utility_matrix becomes [I_k | P] with its columns permuted; column_permutation records how.
void ReduceBasis() {
  for (Integer j = 1; j <= utility_matrix.n; ++j) column_permutation[j] = static_cast<std::int16_t>(j);
  ReduceToSystematic(0, utility_matrix.k, utility_matrix.n, utility_matrix);
}

bool BasisRecord(std::FILE*& in, std::FILE*& out) {
  Byte ok = 1;
  ReadVectorList(in, incidence_matrix, ok);
  if (ok == 0) return false;
  // A list of more vectors than a matrix record holds may have a basis that does not fit it.
  if (incidence_matrix.count > genmat_rows && incidence_matrix.width > 0) {
    SetFieldTables(incidence_matrix.q);
    if (RankOfRows(incidence_matrix.count, incidence_matrix.width, incidence_matrix) > genmat_rows) {
      WriteConsole("\nERROR:THE BASIS HAS MORE THAN " + std::to_string(genmat_rows) + " ROWS; THE LIST IS SKIPPED\n");
      return true;
    }
  }
  BasisOfVectorList(incidence_matrix, utility_matrix);
  WriteConsole("\n");
  WriteCode(out, utility_matrix, 3);
  WriteCount(utility_matrix.k);
  return true;
}

bool SystematicRecord(std::FILE*& in, std::FILE*& out) {
  if (!ReadBasis(in)) return false;
  ReduceBasis();
  WriteConsole("\n");
  WriteCode(out, utility_matrix, 4);
  WriteCount(utility_matrix.k);
  return true;
}

bool DualRecord(std::FILE*& in, std::FILE*& out) {
  if (!ReadBasis(in)) return false;
  genmat& M = utility_matrix;
  genmat& H = dual_matrix;
  const Integer n = M.n;
  const Integer k = M.k;
  // The dual has n - k rows; a matrix record holds at most genmat_rows of them.
  if (n - k > genmat_rows) {
    WriteConsole("\nERROR:THE DUAL CODE HAS MORE THAN " + std::to_string(genmat_rows) +
                 " ROWS; THE CODE IS SKIPPED\n");
    return true;
  }
  basis_work.n = n;
  basis_work.k = k;
  basis_work.q = M.q;
  basis_work.comment = M.comment;
  for (Integer i = 1; i <= k; ++i)
    for (Integer j = 1; j <= n; ++j) basis_work.rows[i][j] = M.rows[i][j];

  ReduceBasis();
  // H = [-P transposed | I_(n-k)] in the permuted column order.
  H.n = n;
  H.k = n - k;
  H.q = M.q;
  H.comment = M.comment;
  for (Integer i = 1; i <= n - k; ++i) {
    for (Integer j = 1; j <= n; ++j) H.rows[i][j] = j == k + i ? 1 : 0;
    for (Integer j = 1; j <= k; ++j) H.rows[i][j] = gf_neg[M.rows[j][k + i]];
  }
  // Back to the code's own column order.
  M.k = n - k;
  M.n = n;
  M.q = H.q;
  M.comment = H.comment;
  for (Integer i = 1; i <= n - k; ++i)
    for (Integer j = 1; j <= n; ++j) M.rows[i][column_permutation[j]] = H.rows[i][j];

  // Every row of the code must be orthogonal to every dual row.
  for (Integer r = 1; r <= k; ++r) {
    for (Integer i = 1; i <= n - k; ++i) {
      Byte sum = 0;
      for (Integer j = 1; j <= n; ++j) sum = gf_add[sum][gf_mul[basis_work.rows[r][j]][M.rows[i][j]]];
      if (sum != 0) {
        WriteConsole("ERRor\n");
        WaitForEnter();
        WaitForEnter();
      }
    }
  }
  WriteConsole("\n");
  WriteCode(out, M, 4);
  WriteCount(n - k);
  return true;
}

// One token of console input: blanks and line ends before it are skipped; it ends at the next
// character at or below the blank. line and pos carry the line being read between calls.
std::string NextToken(std::string& line, std::size_t& pos, bool& have_line) {
  for (;;) {
    if (!have_line) {
      line = ReadInputLine("console input of numbers");
      pos = 0;
      have_line = true;
    }
    while (pos < line.size() && static_cast<unsigned char>(line[pos]) <= ' ') ++pos;
    if (pos < line.size()) break;
    have_line = false;
  }
  const std::size_t start = pos;
  while (pos < line.size() && static_cast<unsigned char>(line[pos]) > ' ') ++pos;
  return line.substr(start, pos - start);
}

// Four integers; false when one of them does not parse. The rest of the last line read is
// dropped in either case.
bool ReadFourIntegers(Integer (&values)[4]) {
  std::string line;
  std::size_t pos = 0;
  bool have_line = false;
  for (Integer& v : values) {
    if (!ParseIntegerToken(NextToken(line, pos, have_line), v)) return false;
  }
  return true;
}

}  // namespace

void ReadRandomCodeParameters(Integer& n, Integer& m, Integer& q, Integer& num) {
  const std::string prompt = "Enter n m q num ( n<" + std::to_string(lib_nmax) + ", m<" + std::to_string(maxdim) +
                             ", q=2,3 or 4, num<10^7 ):";
  for (;;) {
    WriteConsole(prompt);
    Integer values[4] = {};
    if (!ReadFourIntegers(values)) continue;
    n = values[0];
    m = values[1];
    q = values[2];
    num = values[3];
    const bool within = n >= 1 && n < lib_nmax && m >= 1 && m < maxdim && (q == 2 || q == 3 || q == 4) &&
                        num < kRandomCountLimit;
    if (within) return;
    WriteConsole("\nERROR:n, m, q OR num OUTSIDE THE LIMITS\n");
  }
}

void FindBasis(std::FILE*& in, std::FILE*& out) { WalkRecords(in, out, BasisRecord); }

void ToSystematicForm(std::FILE*& in, std::FILE*& out) { WalkRecords(in, out, SystematicRecord, false); }

void DualCode(std::FILE*& in, std::FILE*& out) { WalkRecords(in, out, DualRecord, false); }

void RandomCodes(std::FILE*& in, std::FILE*& out) {
  Randomize();
  Integer n = 0, m = 0, q = 0, num = 0;
  ReadRandomCodeParameters(n, m, q, num);
  incidence_matrix.q = q;
  incidence_matrix.comment.clear();  // no text left over from a list read earlier
  for (Integer code = 1; code <= num; ++code) {
    incidence_matrix.width = n;
    incidence_matrix.count = m;
    for (Integer r = 1; r <= m; ++r)
      for (Integer c = 1; c <= n; ++c) incidence_matrix.rows[r][c] = static_cast<Byte>(RandomInt(q));
    BasisOfVectorList(incidence_matrix, utility_matrix);
    WriteConsole("\n");
    WriteCode(out, utility_matrix, 3);
    WriteCount(utility_matrix.k);
  }
  CloseToolFile(in);
  CloseToolFile(out);
  WriteAdditionalInfo(out_file_name);
}

}  // namespace morvane
