#include "canon/fold_readers.hpp"

#include <cstdint>
#include <string>

#include "field/u111p.hpp"

namespace morvane {

#if !MORVANE_PROGRAM_TOOLS
Integer completed_rows;
#endif

namespace {

#if MORVANE_PROGRAM_TOOLS
constexpr bool kFoldingSwitch = true;  // real_automorphisms may switch folding off
#else
constexpr bool kFoldingSwitch = false;
#endif

// ---- Reading ------------------------------------------------------------------------

[[noreturn]] void Refuse(const std::string& where) {
  RunTimeError(kInputRefused, kInputFileError, where);
}

// At the end of what a read gave: a read that failed is no end of the file, and the record
// is not damaged but unread. Raises the run-time error report ("Disk read error").
void RefuseFailedRead(const std::istream& F, const char* where) {
  if (F.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", where);
}

bool IsBlank(int ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// One integer of a record header: blanks and line ends before it are passed over; the
// number must end at a blank, a line end or the end of the file.
Integer ReadHeaderInteger(std::istream& F, const char* where) {
  int ch = F.get();
  while (ch != EOF && IsBlank(ch)) ch = F.get();
  if (ch == EOF) {
    RefuseFailedRead(F, where);
    RunTimeError(kReadBeyondEnd, "Read beyond end of file", where);
  }
  bool negative = false;
  if (ch == '+' || ch == '-') {
    negative = ch == '-';
    ch = F.get();
  }
  if (ch < '0' || ch > '9') {
    if (ch == EOF) RefuseFailedRead(F, where);
    RunTimeError(kInvalidNumericFormat, "Invalid numeric format", where);
  }
  std::int64_t value = 0;
  while (ch >= '0' && ch <= '9') {
    value = value * 10 + (ch - '0');
    if (value > std::int64_t{INT32_MAX} + 1)
      RunTimeError(kInvalidNumericFormat, "Invalid numeric format", where);
    ch = F.get();
  }
  if (ch == EOF) RefuseFailedRead(F, where);
  if (negative) value = -value;
  if (value > INT32_MAX) RunTimeError(kInvalidNumericFormat, "Invalid numeric format", where);
  if (ch != EOF) {
    if (!IsBlank(ch)) RunTimeError(kInvalidNumericFormat, "Invalid numeric format", where);
    F.unget();
  }
  return static_cast<Integer>(value);
}

// The rest of the line (the line end passed over, a carriage return before it dropped),
// into a buffer kept between records so that reading a record allocates nothing.
const std::string& ReadRestOfLine(std::istream& F) {
  static std::string s;
  s.clear();
  int ch = F.get();
  while (ch != EOF && ch != '\n') {
    s.push_back(static_cast<char>(ch));
    ch = F.get();
  }
  RefuseFailedRead(F, "record header line");
  if (!s.empty() && s.back() == '\r') s.pop_back();
  F.clear(F.rdstate() & ~std::ios::failbit);
  return s;
}

void SkipRestOfLine(std::istream& F) {
  int ch = F.get();
  while (ch != EOF && ch != '\n') ch = F.get();
  RefuseFailedRead(F, "end of a record line");
  F.clear(F.rdstate() & ~std::ios::failbit);
}

bool IsFieldSize(Integer q) {
  switch (q) {
    case 2: case 3: case 4: case 5: case 7: case 9: case 11: case 13: case 16: return true;
    default: return false;
  }
}

// Reads entries 1..n of row r into dst[0..n-1]: each must be the character '0' + v with
// 0 <= v <= max_value. On anything else the record is refused; with matrix_message the
// matrix reader's message and two waits come first.
void ReadEntryRow(std::istream& F, Byte* dst, Integer n, Integer max_value, Integer r,
                  const char* kind, bool matrix_message) {
  for (Integer c = 1; c <= n; ++c) {
    const int ch = F.get();
    std::string fault;
    if (ch == EOF) {
      if (F.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", std::string(kind) + ", row " + std::to_string(r));
      fault = "end of file after " + std::to_string(c - 1) + " of " + std::to_string(n) + " entries";
    } else if (ch == '\n' || ch == '\r') {
      fault = "the line holds " + std::to_string(c - 1) + " entries, " + std::to_string(n) +
              " needed";
    } else {
      const int v = ch - '0';
      if (v >= 0 && v <= max_value) {
        dst[c - 1] = static_cast<Byte>(v);
        continue;
      }
      fault = "column " + std::to_string(c) + ": character '" + std::string(1, static_cast<char>(ch)) +
              "' is not a digit 0.." + std::to_string(max_value);
    }
    if (matrix_message) {
      PrintLine(kInputFileError);
      WaitForEnter();
      WaitForEnter();
    }
    Refuse(std::string(kind) + ", row " + std::to_string(r) + ": " + fault);
  }
  SkipRestOfLine(F);
}

// ---- Folding ------------------------------------------------------------------------
// Columns are compared in normalised form: every entry multiplied by the inverse of the
// column's first nonzero entry (0 for a zero column), so that two columns are proportional
// exactly when their normalised forms agree. A hash of the normalised column leads to the
// candidate classes through an open-addressing table; since proportionality is an
// equivalence, the class found is the only, hence the first, class that matches.

constexpr int kSlotCount = 4096;  // power of two, above three times the column capacity
static_assert(kSlotCount > 3 * lib_nmax);

struct ColumnClasses {
  Integer count;
  Array<Integer, 1, lib_nmax> representative;  // first column of class i, in reading order
  Array<Integer, 1, lib_nmax> multiplicity;    // columns in class i
};

ColumnClasses classes;
std::uint64_t column_hash[lib_nmax + 1];
Byte column_scale[lib_nmax + 1];  // inverse of the first nonzero entry; 0 for a zero column
Integer slot_class[kSlotCount];
std::uint32_t slot_stamp[kSlotCount];
std::uint32_t current_stamp;

// row(r) gives a pointer to columns 1..n of row r (column t at index t - 1).
template <class RowAt>
bool SameNormalised(RowAt row, Integer rows, Integer a, Integer b, bool scaled) {
  const Byte sa = column_scale[a], sb = column_scale[b];
  for (Integer r = 1; r <= rows; ++r) {
    const Byte* p = row(r);
    const Byte x = p[a - 1], y = p[b - 1];
    if (scaled) {
      if (gf_mul[sa][x] != gf_mul[sb][y]) return false;
    } else if (x != y) {
      return false;
    }
  }
  return true;
}

// Splits columns 1..n into classes of proportional (scaled) or equal columns; with fold
// false every column is a class of its own.
template <class RowAt>
void FoldColumns(RowAt row, Integer rows, Integer n, bool scaled, bool fold) {
  classes.count = 0;
  if (!fold) {
    for (Integer t = 1; t <= n; ++t) {
      classes.representative[t] = t;
      classes.multiplicity[t] = 1;
    }
    classes.count = n;
    return;
  }
  for (Integer t = 1; t <= n; ++t) {
    column_hash[t] = 0x9E3779B97F4A7C15ull;
    column_scale[t] = scaled ? 0 : 1;
  }
  for (Integer r = 1; r <= rows; ++r) {
    const Byte* p = row(r);
    for (Integer t = 1; t <= n; ++t) {
      const Byte x = p[t - 1];
      if (scaled && column_scale[t] == 0 && x != 0) column_scale[t] = gf_inv[x];
      const Byte v = scaled ? gf_mul[column_scale[t]][x] : x;
      column_hash[t] = (column_hash[t] ^ (v + 1u)) * 0x100000001B3ull;
    }
  }
  if (++current_stamp == 0) {  // the stamps went round: clear the table once
    for (auto& s : slot_stamp) s = 0;
    current_stamp = 1;
  }
  for (Integer t = 1; t <= n; ++t) {
    const std::uint64_t h = column_hash[t];
    std::uint32_t slot = static_cast<std::uint32_t>(h ^ (h >> 29)) & (kSlotCount - 1);
    Integer found = 0;
    while (slot_stamp[slot] == current_stamp) {
      const Integer i = slot_class[slot];
      const Integer a = classes.representative[i];
      if (column_hash[a] == h && SameNormalised(row, rows, a, t, scaled)) {
        found = i;
        break;
      }
      slot = (slot + 1) & (kSlotCount - 1);
    }
    if (found != 0) {
      ++classes.multiplicity[found];
    } else {
      const Integer i = ++classes.count;
      classes.representative[i] = t;
      classes.multiplicity[i] = 1;
      slot_stamp[slot] = current_stamp;
      slot_class[slot] = i;
    }
  }
}

// Code records: read, fold, compact, colour. mark(rep) tells whether a class is marked.
template <class Marked>
Integer FoldCode(genmat& folded, const genmat& full, Marked marked) {
  const Integer k = full.k, n = full.n;
  bool fold = true;
#if MORVANE_PROGRAM_TOOLS
  if (kFoldingSwitch && real_automorphisms) fold = false;
#endif
  FoldColumns([&](Integer r) { return full.rows[r].data(); }, k, n, true, fold);
  for (Integer r = 1; r <= k; ++r) {
    const Byte* src = full.rows[r].data();
    Byte* dst = folded.rows[r].data();
    for (Integer i = 1; i <= classes.count; ++i) dst[i - 1] = src[classes.representative[i] - 1];
  }
  folded.n = classes.count;
  Integer marked_count = 0;
  for (Integer i = 1; i <= classes.count; ++i) {
    const bool m = marked(classes.representative[i]);
    if (m) ++marked_count;
    folded.rows[0][i] = ClassColourByte(classes.multiplicity[i], m);
    column_colour[i] = ClassColour(classes.multiplicity[i], m);
  }
  folded.code_ok = 1;
  folded.store_words = 1;
  return marked_count;
}

void ReadCodeRows(std::istream& F, genmat& full, Integer q) {
  for (Integer r = 1; r <= full.k; ++r)
    ReadEntryRow(F, full.rows[r].data(), full.n, q - 1, r, "code record", false);
}

void SetRecordField(Integer q) {
  field_q = q;
  SetFieldTables(q);
  field_q2 = q;
}

#if !MORVANE_PROGRAM_TOOLS
// The extension programs' form; returns the number of marked classes.
Integer ReadExtensionCode(std::istream& F, genmat& folded, genmat& full, Integer colour_threshold,
                          Integer q) {
  const Integer k = ReadHeaderInteger(F, "code record header: k");
  completed_rows = ReadHeaderInteger(F, "code record header: completed rows");
  const Integer columns = ReadHeaderInteger(F, "code record header: n + 1");
  const std::string& comment = ReadRestOfLine(F);
  if (k == completed_rows) colour_threshold = 0;
  if (k > maxdim || columns > lib_nmax) {
    PrintLine(kReaderSizeMessage);
    Refuse("code record: k = " + std::to_string(k) + ", n + 1 = " + std::to_string(columns) +
           " (k <= " + std::to_string(maxdim) + ", n + 1 <= " + std::to_string(lib_nmax) + ")");
  }
  if (k < 0 || columns < 1)
    Refuse("code record: k = " + std::to_string(k) + ", n + 1 = " + std::to_string(columns));
  if (!IsFieldSize(q)) Refuse("code record: q = " + std::to_string(q) + " is no field size");
  const Integer n = columns - 1;
  full.k = folded.k = k;
  full.n = folded.n = n;
  full.comment = folded.comment = comment;
  full.q = folded.q = q;
  SetRecordField(q);
  ReadCodeRows(F, full, q);  // the row tag goes with the rest of each line
  const std::int64_t first_marked = std::int64_t{n} - colour_threshold;
  return FoldCode(folded, full, [&](Integer rep) { return rep > first_marked; });
}
#endif

}  // namespace

#if MORVANE_PROGRAM_TOOLS
void ReadCodeFoldColumns(std::istream& F, genmat& folded, genmat& full, Integer colour_threshold) {
  const Integer k = ReadHeaderInteger(F, "code record header: k");
  const Integer n = ReadHeaderInteger(F, "code record header: n");
  const Integer q = ReadHeaderInteger(F, "code record header: q");
  const std::string& comment = ReadRestOfLine(F);
  full.k = folded.k = k;
  full.n = folded.n = n;
  full.comment = folded.comment = comment;
  full.q = folded.q = q;
  if (k > maxdim || n > lib_nmax - 1) {
    PrintLine(kReaderSizeMessage);
    Refuse("code record: k = " + std::to_string(k) + ", n = " + std::to_string(n) +
           " (k <= " + std::to_string(maxdim) + ", n + 1 <= " + std::to_string(lib_nmax) + ")");
  }
  if (k < 0 || n < 0) Refuse("code record: k = " + std::to_string(k) + ", n = " + std::to_string(n));
  if (!IsFieldSize(q)) Refuse("code record: q = " + std::to_string(q) + " is no field size");
  SetRecordField(q);
  ReadCodeRows(F, full, q);
  FoldCode(folded, full, [&](Integer rep) { return rep >= colour_threshold; });
}

void ReadBinaryMatrix(std::istream& F, genmatl& folded, genmatl& full) {
  const Integer rows = ReadHeaderInteger(F, "matrix record header: rows");
  const Integer n = ReadHeaderInteger(F, "matrix record header: columns");
  const Integer q = ReadHeaderInteger(F, "matrix record header: q");
  const std::string& comment = ReadRestOfLine(F);
  full.count = folded.count = rows;
  full.width = folded.width = n;
  full.comment = folded.comment = comment;
  full.q = folded.q = q;
  if (rows > list_rows || n > lib_nmax - 1) {
    PrintLine(kReaderSizeMessage);
    Refuse("matrix record: " + std::to_string(rows) + " rows, " + std::to_string(n) +
           " columns (rows <= " + std::to_string(list_rows) + ", columns + 1 <= " +
           std::to_string(lib_nmax) + ")");
  }
  if (rows < 0 || n < 0)
    Refuse("matrix record: " + std::to_string(rows) + " rows, " + std::to_string(n) + " columns");
  if (!IsFieldSize(q)) Refuse("matrix record: q = " + std::to_string(q) + " is no field size");
  SetRecordField(q);
  for (Integer r = 1; r <= rows; ++r)
    ReadEntryRow(F, full.rows[r].data(), n, 1, r, "matrix record", true);
  FoldColumns([&](Integer r) { return full.rows[r].data(); }, rows, n, false, !real_automorphisms);
  for (Integer r = 1; r <= rows; ++r) {
    const Byte* src = full.rows[r].data();
    Byte* dst = folded.rows[r].data();
    for (Integer i = 1; i <= classes.count; ++i) dst[i - 1] = src[classes.representative[i] - 1];
  }
  folded.width = classes.count;
  for (Integer i = 1; i <= classes.count; ++i) {
    folded.rows[0][i] = ClassColourByte(classes.multiplicity[i], false);
    incidence_colour[i] = ClassColour(classes.multiplicity[i], false);
  }
}

void WriteMatrixWithOrder(std::ostream& F, const genmatl& list) {
  F << '?' << list.count << ' ' << list.width << "  2 " << list.comment << '\n';
  for (Integer r = 1; r <= list.count; ++r) {
    std::string line;
    for (Integer j = 1; j <= list.width; ++j) line += EntryChar(list.rows[r][j]);
    F << line << '\n';
  }
  F << "AUT: " << GroupOrderText(list) << '\n' << '\n';
  if (!F) RunTimeError(kDiskWriteError, "Disk write error", "matrix with group order");
}

#elif MORVANE_PROGRAM_DIMEXT
void ReadCodeFoldColumns(std::istream& F, genmat& folded, genmat& full, Integer colour_threshold,
                         Integer q) {
  (void)ReadExtensionCode(F, folded, full, colour_threshold, q);
}
#else
void ReadCodeFoldColumns(std::istream& F, genmat& folded, genmat& full, Integer colour_threshold,
                         Integer& marked_classes, Integer q) {
  marked_classes = 0;
  marked_classes = ReadExtensionCode(F, folded, full, colour_threshold, q);
}
#endif

}  // namespace morvane
