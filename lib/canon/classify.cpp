#include "canon/classify.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>

#include "canon/canonical_matrix.hpp"
#include "canon/fold_readers.hpp"
#include "canon/store.hpp"
#include "field/u111p.hpp"
#include "weights/min_tup.hpp"

namespace morvane {

#if MORVANE_PROGRAM_TOOLS

namespace {

// The tools program's colour threshold: no class of a code shorter than 1000 is marked.
constexpr Integer kToolsColourThreshold = 1000;

// The basis of the code as read, for its weight distribution (its rows may be dependent).
genmat full_basis;

// Per run: records read, classes found, and records left unclassified with the report of the
// first of them (and whether the later ones were left for the same reason).
Integer records_read;
Integer classes_found;
Integer records_unclassified;
UnclassifiedReason first_unclassified;
bool mixed_reasons;

// Columns of the record's structure that the report names: a code's list form (the columns
// that complete its incidence structure for q >= 4 follow them), every column of a matrix.
Integer reported_columns;

void CheckOutput(std::ostream& output) {
  if (!output) RunTimeError(kDiskWriteError, "Disk write error", "classification report");
}

void WriteConsoleText(const std::string& text) {
  std::cout << text << std::flush;
  if (!std::cout) RunTimeError(kDiskWriteError, "Disk write error", "console");
}

// Start of a run: the store emptied and its file rewritten, the counters cleared. Real
// automorphisms are forced by the orbit setting of this run: blocks count unfolded columns.
void StartRun() {
  ClearStoreTables(store_index);
  CloseStoreFile(store_file);
  CreateStoreFile(store_file, kToolsStoreName);
  records_read = 0;
  classes_found = 0;
  records_unclassified = 0;
  first_unclassified = UnclassifiedReason{};
  mixed_reasons = false;
  if (orbit_length > 1) real_automorphisms = true;
}

void EndRun() { CloseStoreFile(store_file); }

// The next record marker of the input: false at its end.
bool NextMarker(std::istream& input) {
  using traits = std::istream::traits_type;
  for (auto c = input.get(); c != traits::eof(); c = input.get())
    if (c == traits::to_int_type(code_marker)) return true;
  if (input.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", "classification input");
  return false;
}

// The report of records that the settings of the run cannot serve (made at its need: a string
// made before the program block would take memory from the heap where a failure to get it
// cannot be reported).
UnclassifiedReason SettingsDoNotFit() { return {kRangeCheckError, "Classification settings do not fit a record"}; }

// Names the record as not classified, and why, on the console and in the output; the run
// goes on with the next record and ends with the report of the unclassified records.
void NameAsUnclassified(std::ostream& output, const std::string& why, const UnclassifiedReason& reason) {
  if (records_unclassified == 0) {
    first_unclassified = reason;
  } else if (reason.name != first_unclassified.name) {
    mixed_reasons = true;
  }
  ++records_unclassified;
  const std::string line = "Record " + std::to_string(records_read) + " is not classified: " + why + "\n";
  WriteConsoleText("\n" + line);
  output << '\n' << line;
  CheckOutput(output);
}

// The orbit settings of the run, for a structure whose first `width` columns are the record's
// own: false (the record named as not classified) when the blocks do not fit them. The blocks
// cover those columns only.
bool SetSearchOrbits(std::ostream& output, Integer width) {
  incidence_matrix.search_orbit_length = orbit_length;
  incidence_matrix.search_orbit_count = orbit_count;
  reported_columns = width;
  const long long covered = static_cast<long long>(orbit_length) * orbit_count;
  if (orbit_length >= 1 && orbit_length <= width && orbit_count >= 0 && covered <= width) {
    if (orbit_count == 0 && width < incidence_matrix.width) incidence_matrix.search_orbit_count = width / orbit_length;
    return true;
  }
  NameAsUnclassified(output, "orbits of length " + std::to_string(orbit_length) + " and number " +
                                 std::to_string(orbit_count) + " do not fit its " + std::to_string(width) + " columns",
                     SettingsDoNotFit());
  return false;
}

// The fixed coordinates for a record of `columns` columns: false (the record named as not
// classified) when one lies beyond them.
bool FixedCoordinatesFit(std::ostream& output, Integer columns) {
  for (Integer e = 1; e <= fixed_coordinates.count; ++e) {
    const Integer c = fixed_coordinates.column[e];
    if (c < 1 || c > columns) {
      NameAsUnclassified(output,
                         "the fixed coordinate " + std::to_string(c) + " lies outside its " +
                             std::to_string(columns) + " columns",
                         SettingsDoNotFit());
      return false;
    }
  }
  return true;
}

// Console line of a record, and the line naming the earlier equal record.
void WriteRecordLines(std::ostream& output, bool found) {
  WriteConsoleText("  UUUU " + std::to_string(records_read) + "  " + std::to_string(classes_found) + "\n");
  if (type_isomorphism_info && found)
    output << '\n' << records_read << " --> " << canonical_buffer.ordinal << '\n';
}

// Steps 3 to 6 of a new class's report: orbits, search statistics, fixed coordinates and
// generators (for matrices every generator line starts with a line end of its own).
void WriteClassDetails(std::ostream& output, bool matrix_form) {
  const genmatl& M = incidence_matrix;
  const orbit_rec& orbits = search_orbits;
  if (orbits.orbit_total > 0) {
    output << '\n';
    Integer written = 0;
    for (Integer id = 1; written < orbits.orbit_total && id <= M.width; ++id) {
      bool any = false;
      for (Integer j = 1; j <= reported_columns; ++j) {
        if (orbits.orbit_id[j] != id) continue;
        if (!any) output << '(';
        any = true;
        output << j << ',';
      }
      if (any) {
        output << ')';
        ++written;
      }
    }
  }
  output << '\n';
  const std::string statistics =
      "  Bed L " + std::to_string(M.bad_leaf_count) + " MAX L " + std::to_string(M.max_level) + "\n";
  output << statistics;
  WriteConsoleText(statistics);
  WriteFixedCoordinates(output);
  if (type_generators && generator_count > 0) {
    output << "Authomorphisms" << '\n';
    for (Integer s = 1; s <= generator_count; ++s) {
      if (matrix_form) output << '\n';
      WriteAutomorphismCycles(output, generator_store[s]);
      output << '\n';
    }
    if (generator_count == max_generators)
      output << "we type first " << max_generators << " automorphisms;" << '\n';
    output << '\n';
  }
  CheckOutput(output);
}

// WriteCode writes to a C file: its text is taken from a memory file.
void WriteCodeTo(std::ostream& output, const genmat& code, Integer mode) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  if (f == nullptr) RunTimeError(kHeapOverflow, "Heap overflow", "classification report");
  WriteCode(f, code, mode);
  const bool failed = std::fclose(f) != 0;
  output.write(buffer, static_cast<std::streamsize>(size));
  std::free(buffer);
  if (failed) RunTimeError(kDiskWriteError, "Disk write error", "classification report");
}

// True when the record has columns; else it is named as not classified (what: "a code",
// "a matrix").
bool RecordHasColumns(std::ostream& output, Integer n, const char* what) {
  if (n >= 1) return true;
  NameAsUnclassified(output, std::string(what) + " without columns",
                     UnclassifiedReason{kRangeCheckError, "Record without columns"});
  return false;
}

// True when the structure of a code of n coordinates over GF(q) fits the incidence matrix;
// else the record is named as not classified. Real automorphisms or fixed coordinates leave
// the columns of a code unfolded, so a code the reader takes may still be too long for it.
bool StructureFits(std::ostream& output, Integer n, Integer q) {
  const long long width = q >= 4 ? constants::IncidenceWidth(n, q) : static_cast<long long>(n) * (q - 1);
  if (width <= lib_nmax) return true;
  const char* name = q >= 4 ? "Code too long for its incidence structure" : "Code too long for a vector list";
  NameAsUnclassified(output,
                     std::string(q >= 4 ? "its incidence structure" : "its list of vectors") + " needs " +
                         std::to_string(width) + " columns for n = " + std::to_string(n) + " over GF(" +
                         std::to_string(q) + "), at most " + std::to_string(lib_nmax),
                     UnclassifiedReason{kRangeCheckError, name});
  return false;
}

// Column j of incidence_matrix takes the class of fixed coordinate e: its entry in row 0 and
// its colour.
void MarkFixedColumn(Integer j, Integer e) {
  incidence_matrix.rows[0][j] = static_cast<Byte>(fixed_coordinates.class_of[e] & 0xFF);
  incidence_colour[j] = FixedCoordinateColour(fixed_coordinates.class_of[e]);
}

// The zero coordinates of the folded code (rows 1..k, columns 1..n over GF(q)) for the search:
// their list columns and, for q >= 4, their auxiliary columns.
void MarkZeroCoordinates(const genmat& code, Integer q) {
  const Integer listed = code.n * (q - 1);
  for (Integer t = 1; t <= code.n; ++t) {
    bool zero = true;
    for (Integer r = 1; r <= code.k && zero; ++r) zero = code.rows[r][t] == 0;
    if (!zero) continue;
    for (Integer c = 1; c <= q - 1; ++c) {
      const Integer column = (t - 1) * (q - 1) + c;
      zero_coordinate_of[column] = t;
      if (q >= 4) zero_coordinate_of[listed + column] = t;
    }
  }
}

// The all-zero columns of the 0/1 matrix in incidence_matrix, each a zero coordinate of its own.
void MarkZeroColumns() {
  const genmatl& M = incidence_matrix;
  for (Integer j = 1; j <= M.width; ++j) {
    bool zero = true;
    for (Integer r = 1; r <= M.count && zero; ++r) zero = M.rows[r][j] == 0;
    if (zero) zero_coordinate_of[j] = j;
  }
}

// A record whose automorphism group order is 2^1079 or more (beyond the long integers) is
// named on the console and in the output, not looked up and not counted as a class: its
// order cannot be written. Equivalent records have equal orders, so none of them is lost
// to an unwritten class. True when the record is such a one.
bool NamedAsUnclassified(std::ostream& output) {
  if (GroupOrderKnown(incidence_matrix)) return false;
  NameAsUnclassified(output, "its automorphism group order is 2^1079 or more",
                     UnclassifiedReason{kArithmeticOverflow, "Automorphism group order beyond 1079 bits"});
  return true;
}

// Looks the record's canonical form up in the store, inserting it when it is new, and writes
// the record's lines. True when the record starts a new class (then counted).
bool StartsNewClass(std::ostream& output, Integer hash) {
  canonical_form.ordinal = records_read;
  bool found = false;
  LookupOrInsertCanonical(found, hash, records_read);
  WriteRecordLines(output, found);
  if (found) return false;
  ++classes_found;
  return true;
}

// One code record; one that cannot be classified is named as such.
void ClassifyCodeRecord(std::istream& input, std::ostream& output) {
  ++records_read;
  gl_k_count = 0;
  gl_lk_count = 0;
  ReadCodeFoldColumns(input, folded_code, full_code, kToolsColourThreshold);

  // The folded code reduced to a basis (its colours in row 0 and column_colour stay).
  ExtractBasis(folded_code, basis_code);
  for (Integer r = 1; r <= basis_code.k; ++r)
    for (Integer t = 1; t <= basis_code.n; ++t) folded_code.rows[r][t] = basis_code.rows[r][t];
  folded_code.k = basis_code.k;
  folded_code.n = basis_code.n;
  const Integer q = folded_code.q;
  const Integer k = folded_code.k;
  const Integer n = folded_code.n;
  if (!RecordHasColumns(output, n, "a code")) return;
  if (!FixedCoordinatesFit(output, n)) return;
  if (!StructureFits(output, n, q)) return;

  const bool exhaustive = IntPower(q, k) < IntPower(2, 15);
  if (exhaustive)
    CollectSpanningWordsExhaustive(folded_code, incidence_matrix);
  else
    CollectSpanningMinWeightWords(folded_code, incidence_matrix);
  incidence_matrix.comment = folded_code.comment;
  SpreadColumnColours(n, q);
  for (Integer e = 1; e <= fixed_coordinates.count; ++e) {
    const Integer column = fixed_coordinates.column[e];
    for (Integer t = 1; t <= q - 1; ++t) MarkFixedColumn((column - 1) * (q - 1) + t, e);
  }
  if (!SetSearchOrbits(output, n * (q - 1))) return;
  MarkZeroCoordinates(folded_code, q);
  const Integer hash = CanonicalFormOfCode(n, q, store_bucket_count);
  if (NamedAsUnclassified(output)) return;

  // The weight distribution of the code as read (through a basis of it: its rows may be
  // dependent). Above the threshold it is not computed, and the enumerator line has no terms.
  // When no column was folded, the folded code is the code as read with its columns permuted
  // and scaled: the same weights, and the full enumeration that collected the spanning words
  // has left its distribution (every nonzero multiple counted, A_0 = 1) in place.
  Integer dd = 1;
  const Integer full_n = full_code.n;
  const bool distribution_left = exhaustive && n == full_n;
  if (!distribution_left)
    for (Integer w = 0; w <= full_n; ++w) weight_distribution[w] = 0;
  if (exhaustive) {
    ExtractBasis(full_code, full_basis);
    SetFieldTables(q);
    field_q = q;
    field_q2 = q;
    if (!distribution_left) {
      Integer d = 0;
      ProjectiveWeightDistribution(
          full_basis, std::span<Integer>(weight_distribution.at_unchecked(0), static_cast<std::size_t>(full_n) + 1), d);
      for (Integer w = 1; w <= full_n; ++w) weight_distribution[w] *= q - 1;
      weight_distribution[0] = 1;
    }
    dd = DualDistance(std::span<const Integer>(weight_distribution.at_unchecked(0), static_cast<std::size_t>(full_n) + 1),
                      full_n, full_basis.k);
  }

  if (!StartsNewClass(output, hash)) return;
  WriteCodeTo(output, full_code, 1);
  output << "AUT: " << GroupOrderText(incidence_matrix);
  if (exhaustive) output << " dd -" << dd;
  WriteClassDetails(output, false);
}

// One 0/1 matrix record; one that cannot be classified is named as such.
void ClassifyMatrixRecord(std::istream& input, std::ostream& output) {
  ++records_read;
  ReadBinaryMatrix(input, incidence_matrix, scratch_list);
  const Integer n = incidence_matrix.width;
  if (!RecordHasColumns(output, n, "a matrix")) return;
  if (!FixedCoordinatesFit(output, n)) return;
  for (Integer e = 1; e <= fixed_coordinates.count; ++e) MarkFixedColumn(fixed_coordinates.column[e], e);
  if (!SetSearchOrbits(output, n)) return;
  MarkZeroColumns();
  const Integer hash = CanonicalFormOfIncidence(0, store_bucket_count);
  if (NamedAsUnclassified(output)) return;
  if (!StartsNewClass(output, hash)) return;
  scratch_list.group_order = incidence_matrix.group_order;
  scratch_list.group_order_long = incidence_matrix.group_order_long;
  scratch_list.comment = incidence_matrix.comment;
  WriteMatrixWithOrder(output, scratch_list);
  WriteClassDetails(output, true);
}

template <class Record>
void RunClassification(std::istream& input, std::ostream& output, Record record) {
  StartRun();
  while (NextMarker(input)) record(input, output);
  output.flush();
  CheckOutput(output);
  EndRun();
}

}  // namespace


void WriteAutomorphismCycles(std::ostream& output, const automorphism_rec& g) {
  const Integer n = reported_columns > 0 && reported_columns < incidence_matrix.width ? reported_columns
                                                                                      : incidence_matrix.width;
  output << "aut-";
  for (Integer j = 1; j <= n; ++j) {
    if (g.image[j] == j) continue;
    // Written already when a lower column of its cycle was.
    bool written = false;
    for (Integer x = g.image[j]; x != j; x = g.image[x])
      if (x < j) {
        written = true;
        break;
      }
    if (written) continue;
    output << '(' << j << ',';
    for (Integer x = g.image[j]; x != j; x = g.image[x]) output << x << ',';
    output << ')';
  }
}

std::string FixedCoordinateSetsText() {
  fixed_coordinates_rec& F = fixed_coordinates;
  std::string text;
  for (Integer e = 1; e <= F.count; ++e) F.mark[e] = 0;
  for (Integer e = 1; e <= F.count; ++e) {
    if (F.mark[e] != 0) continue;
    text += '[';
    for (Integer f = e; f <= F.count; ++f) {
      if (F.class_of[f] != F.class_of[e]) continue;
      F.mark[f] = 1;
      text += std::to_string(F.column[f]) + ',';
    }
    text += ']';
  }
  return text;
}

void WriteFixedCoordinates(std::ostream& output) {
  if (fixed_coordinates.count <= 0) return;
  output << " Fixed coordinates " << '\n' << FixedCoordinateSetsText() << '\n';
}

void ClassifyCodes(std::istream& input, std::ostream& output) {
  RunClassification(input, output, ClassifyCodeRecord);
}

void ClassifyBinaryMatrices(std::istream& input, std::ostream& output) {
  RunClassification(input, output, ClassifyMatrixRecord);
}

Integer UnclassifiedRecords() { return records_unclassified; }

UnclassifiedReason UnclassifiedRecordsReason() {
  if (mixed_reasons) return UnclassifiedReason{first_unclassified.code, "Records not classified"};
  return first_unclassified;
}

#endif

}  // namespace morvane
