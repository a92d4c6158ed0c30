/*
 * Carries out one step of the length program's depth-first search, working on shared globals: the
 * `step` state, `work_matrix`, `backup_matrix`, `alive_table`, the level counters and the working
 * files in `run_files`. `ExtendLengthLevel` reads the alive table of level L and the last
 * unprocessed record of the level file. It then groups the columns into blocks under r rows and r
 * - 1 rows, and builds the block and position tables. Each incomplete row and each alive weight
 * then goes to `SearchRowAndWeight`, which feeds every previous partial-solution record through
 * `SetCaps` into `EnumerateLengthRowCounts`. `SetBlockRecords` must run before `SetPositions`,
 * because position kinds are read from the block records.
 */
#include "lengthext/len_level.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <string>

#include "build_config.hpp"
#include "common/console_helpers.hpp"
#include "common/work_files.hpp"
#include "lengthext/extl.hpp"
#include "lengthext/len_candidates.hpp"

namespace morvane {

namespace {

constexpr Integer q = build.q;
constexpr int kSolutionRecordBytes = constants::PartialSolutionRecordBytes(build);
constexpr int kSolutionHeaderBytes = constants::PartialSolutionHeaderBytes(build);
constexpr int kAliveRecordBytes = constants::AliveTableRecordBytes(build);
// The `fread` calls fill `parent_counts` and the alive table as raw bytes, so both must match the
// record sizes of the files exactly.
static_assert(sizeof(length_step_state::parent_counts) == kSolutionRecordBytes);
static_assert(sizeof(alive_table) == kAliveRecordBytes);

// A working file emptied for writing: made once in the run, then emptied in place.
std::FILE* Rewrite(const std::string& name) { return run_files[name].Rewrite(); }

std::FILE* OpenToRead(const std::string& name, WorkFile*& own) { return run_files.OpenToRead(name, own); }
void Done(std::FILE* f, WorkFile* own) { WorkFileSet::DoneReading(f, own); }

// The alive table handed on by the step that made the code at hand; missing: the table in
// memory stays.
void ReadAliveTable(const std::string& name) {
  WorkFile* own = nullptr;
  std::FILE* f = OpenToRead(name, own);
  if (f == nullptr) return;
  Byte buffer[kAliveRecordBytes];
  // A short read is told apart from an I/O error by `ferror`, taken before the file is handed
  // back, so `RaiseReadFailure` can report which one happened.
  const bool complete = std::fread(buffer, 1, kAliveRecordBytes, f) == static_cast<std::size_t>(kAliveRecordBytes);
  const bool failed = std::ferror(f) != 0;
  Done(f, own);
  if (!complete) RaiseReadFailure(failed, name);
  // The file is weight-major, kAliveRows bytes per weight. Entry (w, i) sits at kAliveRows * (w -
  // 1) + (i - 1); for example, with kAliveRows = 8, (2, 3) is byte 10.
  for (Integer w = 1; w <= kAliveWeights; ++w)
    for (Integer i = 1; i <= kAliveRows; ++i) alive_table[w][i] = buffer[kAliveRows * (w - 1) + (i - 1)];
}

void WriteAliveTable(const std::string& name) {
  Byte buffer[kAliveRecordBytes];
  for (Integer w = 1; w <= kAliveWeights; ++w)
    for (Integer i = 1; i <= kAliveRows; ++i) buffer[kAliveRows * (w - 1) + (i - 1)] = alive_table[w][i];
  std::FILE* f = Rewrite(name);
  if (std::fwrite(buffer, 1, kAliveRecordBytes, f) != static_cast<std::size_t>(kAliveRecordBytes))
    RunTimeError(kDiskWriteError, "Disk write error", name);
  // Flushing makes the whole table reach the file before the next step reopens it for
  // `ReadAliveTable`.
  run_files[name].Flush();
}

Integer ReadRecordInteger(std::istream& f, const std::string& name) {
  Integer v = 0;
  if (!(f >> v)) {
    // A stream error is reported as a read failure; any other extraction failure, including end of
    // file, counts as a malformed number.
    if (f.bad()) RaiseReadFailure(true, name);
    RunTimeError(kInvalidNumericFormat, "Invalid numeric format", name);
  }
  return v;
}

// Reads records 1..record_number of the level file; the last one stays in work_matrix.
void TakeLevelRecord(const std::string& name, Integer record_number) {
  WorkFile* own = nullptr;
  std::FILE* file = OpenToRead(name, own);
  if (file == nullptr) RunTimeError(kFileNotFound, "File not found", name);
  // Hands the file back on every exit, including the throws from `RunTimeError` while parsing.
  struct Closer {
    std::FILE* file;
    WorkFile* own;
    ~Closer() { Done(file, own); }
  } closer{file, own};
  StreamReader reader(file);
  std::istream f(&reader);
  // Every record before the wanted one is parsed and range-checked too, and each one overwrites
  // `out_k`, `fixed_rows`, `record_columns`, `code_tag` and `work_matrix`, so only the last one
  // read is left.
  for (Integer i = 1; i <= record_number; ++i) {
    int ch = f.get();
    while (ch != EOF && ch != code_marker) ch = f.get();
    if (ch == EOF) RaiseReadFailure(f.bad(), name);
    const Integer k = ReadRecordInteger(f, name);
    const Integer rows = ReadRecordInteger(f, name);
    const Integer columns = ReadRecordInteger(f, name);
    // The rule rows < k keeps at least one row unfinished. The column count must be n' plus one
    // label column.
    if (k < 1 || k > kAliveRows || rows < 1 || rows >= k || columns != out_n + 1)
      RunTimeError(kInputRefused, "Error in input file", name + ": level record header");
    out_k = k;
    fixed_rows = rows;
    record_columns = columns;
    f.get();  // separator
    std::getline(f, code_tag);
    // Drops a carriage return, so files with CRLF line ends give the same tag.
    if (!code_tag.empty() && code_tag.back() == '\r') code_tag.pop_back();
    for (Integer r = 1; r <= k; ++r) {
      std::string line;
      if (!std::getline(f, line)) RaiseReadFailure(f.bad(), name);
      if (static_cast<Integer>(line.size()) < columns)
        RunTimeError(kInputRefused, "Error in input file", name + ": short row line");
      for (Integer c = 1; c <= columns; ++c) {
        // Each entry is one character minus 48, so '0' becomes 0. Only the first `columns`
        // characters of a line are used.
        const Integer v = static_cast<unsigned char>(line[static_cast<std::size_t>(c - 1)]) - 48;
        // Entries are field elements (they index the field tables); the label is a row number.
        if (c < columns ? v < 0 || v >= q : v < 1 || v > k)
          RunTimeError(kInputRefused, "Error in input file", name + ": entry out of range");
        work_matrix[r][c] = v;
      }
    }
  }
}

// Block records: parent, place inside the parent, last block of a parent, whole parent.
void SetBlockRecords() {
  length_step_state& S = step;
  const Integer count = step_blocks.count;
  for (Integer i = 1; i <= count; ++i) {
    // These defaults stand for "not the last sub-block" (-1), "narrower than its parent" (1), no
    // parent, and first place. With r <= 1 they are left unchanged, because there are no parent
    // blocks.
    S.blocks_in_parent[i] = -1;
    S.equals_parent[i] = 1;
    S.parent_block[i] = 0;
    S.ordinal[i] = 1;
  }
  if (fixed_rows <= 1) return;
  Integer j = 1;
  for (Integer i = 1; i <= count; ++i) {
    while (step_blocks.runs[i].first > parent_blocks.runs[j].last) ++j;
    if (j > parent_blocks.count) RunTimeError(kRangeCheckError, "Range check error", "column blocks");
    S.parent_block[i] = j;
    S.ordinal[i] = i > 1 && S.parent_block[i - 1] == j ? S.ordinal[i - 1] + 1 : 1;
  }
  for (Integer i = 1; i <= count; ++i) {
    if (i < count && S.parent_block[i + 1] == S.parent_block[i]) continue;
    // Only the last block of a parent stores the parent's count of blocks. In the example,
    // `blocks_in_parent` becomes -1,2,1, and block 3, just as wide as its parent, gets
    // `equals_parent` 3.
    S.blocks_in_parent[i] = S.ordinal[i];
    const column_run& block = step_blocks.runs[i];
    const column_run& parent = parent_blocks.runs[S.parent_block[i]];
    if (block.last - block.first == parent.last - parent.first) S.equals_parent[i] = 3;
  }
}

void SetPositions() {
  length_step_state& S = step;
  // Each block has q positions, one per part t, numbered p = q * (i - 1) + t. With q = 3, block 2
  // owns positions 4, 5 and 6.
  S.position_count = q * step_blocks.count;
  S.free_count = 0;
  S.last_free = 0;
  for (Integer i = 1; i <= step_blocks.count; ++i) {
    const Integer length = step_blocks.runs[i].last - step_blocks.runs[i].first + 1;
    for (Integer t = 1; t <= q; ++t) {
      const Integer p = q * (i - 1) + t;
      S.position_block[p] = i;
      S.position_part[p] = t;
      S.position_length[p] = length;
      // Later tests override earlier ones. An inherited (unsplit) block wins over the last
      // sub-block, which wins over the remainder part t = q; every other position is free.
      Integer kind = kFreePosition;
      if (t == q) kind = kRemainderPosition;
      if (S.blocks_in_parent[i] != -1) kind = kLastSubBlock;
      if (S.equals_parent[i] == 3) kind = kInheritedPosition;
      S.position_kind[p] = kind;
      if (kind == kFreePosition) {
        // `free_positions` lists the free positions in increasing order, `free_index` is its
        // inverse, and `last_free` ends as the highest free position (0 when there is none).
        S.free_positions[++S.free_count] = p;
        S.free_index[p] = S.free_count;
        S.last_free = p;
      }
    }
  }
}

// Caps of the free positions: min(mm, length), and with a parent record also the parent's
// count of the part.
void SetCaps() {
  length_step_state& S = step;
  for (Integer p = 1; p <= S.position_count; ++p) {
    if (S.position_kind[p] != kFreePosition) {
      S.position_cap[p] = 0;
      continue;
    }
    // The part index of the parent record uses the parent block of this position's block together
    // with the same part t.
    Integer cap = std::min(S.mm, S.position_length[p]);
    if (S.has_parent_record)
      cap = std::min(cap, S.parent_counts[q * (S.parent_block[S.position_block[p]] - 1) + S.position_part[p]]);
    S.position_cap[p] = cap;
  }
}

long FileSize(std::FILE* f) {
  struct stat st {};
  // A failing `fstat` gives 0, which makes the record count 0 and triggers the count mismatch
  // message when the header expected records.
  if (fstat(fileno(f), &st) != 0) return 0;
  return static_cast<long>(st.st_size);
}

// The partial-solution header of the previous level for (w, label): its record count, or -1
// when there is none.
Integer ReadPreviousHeader(const std::string& name) {
  WorkFile* own = nullptr;
  std::FILE* f = OpenToRead(name, own);
  if (f == nullptr) return -1;
  Byte buffer[kSolutionHeaderBytes];
  const bool complete = std::fread(buffer, 1, kSolutionHeaderBytes, f) == static_cast<std::size_t>(kSolutionHeaderBytes);
  const bool failed = std::ferror(f) != 0;
  Done(f, own);
  if (!complete) RaiseReadFailure(failed, name);
  Integer count = 0;
  // Only the first Integer of the header is used: the record count that `WriteSolutionHeader` puts
  // first.
  std::memcpy(&count, buffer, sizeof count);
  return count;
}

void WriteSolutionHeader(const std::string& name) {
  Byte buffer[kSolutionHeaderBytes] = {};
  Integer at = 0;
  auto put = [&](Integer v) {
    std::memcpy(buffer + at, &v, sizeof v);
    // Every field takes 4 bytes. Block slots past `step_blocks.count`, up to `build.nmax`, are
    // written as zero pairs.
    at += 4;
  };
  put(records_written);
  put(step_blocks.count);  // the byte count and three zero bytes
  for (Integer i = 1; i <= build.nmax; ++i) {
    put(i <= step_blocks.count ? step_blocks.runs[i].first : 0);
    put(i <= step_blocks.count ? step_blocks.runs[i].last : 0);
  }
  std::FILE* f = Rewrite(name);
  if (std::fwrite(buffer, 1, kSolutionHeaderBytes, f) != static_cast<std::size_t>(kSolutionHeaderBytes))
    RunTimeError(kDiskWriteError, "Disk write error", name);
  run_files[name].Flush();
}

// Searches row dim + 1 for weight index w.
void SearchRowAndWeight(Integer dim, Integer w) {
  length_step_state& S = step;
  const Integer r = fixed_rows;
  // The last column of row dim + 1 holds a row label. The row with that label is the one searched,
  // and it is also placed at position r + 1 of `backup_matrix`.
  const Integer label = work_matrix[dim + 1][out_n + 1];
  if (label < 1 || label > out_k) RunTimeError(kRangeCheckError, "Range check error", "row label");
  backup_matrix[r + 1] = work_matrix[label];
  S.candidate_row = work_matrix[label];
  S.natural = label == r + 1;
  S.weight_index = w;

  // The files of level r - 1 for this weight and label hold the count vectors handed on by the
  // step that made the current code.
  const std::string previous_header = SolutionHeaderName(w, r - 1, label);
  const std::string previous_file = SolutionFileName(w, r - 1, label);
  const Integer header_count = ReadPreviousHeader(previous_header);
  S.has_parent_record = header_count >= 0;
  // Below the first level every live (row, weight) pair has the records of the step that
  // made the code; without them the parts of the sub-blocks are unknown.
  if (!S.has_parent_record && r > 1) RunTimeError(kFileNotFound, "File not found", previous_header);
  Integer previous_records = 0;
  // The previous level's records are counted and read through one opening.
  std::FILE* previous = nullptr;
  WorkFile* own_previous = nullptr;
  if (S.has_parent_record) {
    previous = OpenToRead(previous_file, own_previous);
    if (previous == nullptr) RunTimeError(kFileAccessDenied, "File access denied", previous_file);
    // The record count comes from the file size and is only compared with the header. The loop
    // below reads the number found in the file.
    previous_records = static_cast<Integer>(FileSize(previous) / kSolutionRecordBytes);
    if (previous_records != header_count) {
      WriteConsole("Eroor read " + Dec(header_count) + " <> " + Dec(previous_records) + "\n");
      WaitForEnter();
      WaitForEnter();
    }
  }

  records_written = 0;
  // The partial solutions of the natural row are never read: the codes made from this step
  // have that row complete (at the last step it is the only row). They are counted, for the
  // alive table, but not stored.
  const bool store = !S.natural;
  const std::string new_file = SolutionFileName(w, r, label);
  S.solution_file = store ? Rewrite(new_file) : nullptr;
  // Without a parent record, caps come from `mm` and block lengths alone, and one enumeration is
  // run.
  if (!S.has_parent_record) {
    SetCaps();
    EnumerateLengthRowCounts();
  } else {
    for (Integer i = 1; i <= previous_records; ++i) {
      if (std::fread(S.parent_counts.data(), kSolutionRecordBytes, 1, previous) != 1) {
        const bool failed = std::ferror(previous) != 0;
        Done(previous, own_previous);
        RaiseReadFailure(failed, previous_file);
      }
      SetCaps();
      EnumerateLengthRowCounts();
    }
    Done(previous, own_previous);
  }
  if (S.solution_file != nullptr) run_files[new_file].Flush();
  S.solution_file = nullptr;
  // A (row, weight) pair that yields nothing is marked dead, so later steps skip it. Weights past
  // `kAliveWeights` have no table entry and are always searched.
  if (records_written == 0 && w <= kAliveWeights) alive_table[w][dim + 1] = 0;
  // The header is written after the records, because it carries the final `records_written`.
  if (store) WriteSolutionHeader(SolutionHeaderName(w, r, label));
}

}  // namespace

void PassCompleteStartCode() {
  for (Integer w = 1; w <= build.nmax; ++w) weight_allowed[w] = 0;
  for (Integer i = 1; i <= weight_count; ++i) weight_allowed[weight_list[i]] = 1;
  // Every nonzero word is a multiple of row 1: its weight, its inner product with itself.
  Integer weight = 0;
  Byte square = 0;
  for (Integer c = 1; c <= out_n; ++c) {
    const Integer v = work_matrix[1][c];
    if (v != 0) ++weight;
    // The sum over c of v·v in GF(q) is the word's inner product with itself, which
    // self-orthogonality needs to be 0.
    square = gf_add[square][gf_mul[v][v]];
  }
  bool pass = weight >= 1 && weight <= build.nmax && weight_allowed[weight] == 1;
  if (self_orthogonal == 1 && square != 0) pass = false;
  // For q = 2, a self-complementary run needs the all-ones word, so row 1 must have weight n'.
  if (build.q == 2 && self_complementary == 1 && weight != out_n) pass = false;
  std::string text;
  if (pass) {
    text += code_marker;
    // The tag gets "_" and the row count appended. The single row is written with all
    // `record_columns` entries, including its label.
    text += Dec(out_k) + " " + Dec(fixed_rows) + " " + Dec(record_columns) + " " + code_tag + "_" + Dec(fixed_rows) + "\n";
    for (Integer c = 1; c <= record_columns; ++c) text.push_back(EntryChar(work_matrix[1][c]));
    text.push_back('\n');
  }
  // The candidate file is rewritten even when the code fails, so it is left empty rather than
  // holding an earlier step's candidates.
  std::FILE* f = Rewrite(kCandidateFileName);
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
    RunTimeError(kDiskWriteError, "Disk write error", kCandidateFileName);
  run_files[kCandidateFileName].Flush();
}

void ExtendLengthLevel() {
  length_step_state& S = step;
  const Integer L = level;
  ReadAliveTable(AliveFileName(L));
  // After the decrement, `level_count[L] + 1` is the old count, so the last unprocessed record of
  // level L is taken, and level L loses it.
  level_count[L] = level_count[L] - 1;
  level = L + 1;
  level_count[L + 1] = 0;
  for (Integer w = 1; w <= build.nmax; ++w) weight_allowed[w] = 0;
  for (Integer i = 1; i <= weight_count; ++i) weight_allowed[weight_list[i]] = 1;
  TakeLevelRecord(LevelFileName(L), level_count[L] + 1);
  const Integer r = fixed_rows;
  S.mm = max_multiplicity[r + 1];

  // The codeword table is built only when q^r words fit in `build.max_codewords`.
  S.use_table = PowerOfQ(q, r) <= build.max_codewords;
  if (S.use_table) EnumerateLengthCodewords(work_matrix, codeword_table, r, record_columns);

  GroupEqualColumns(work_matrix, step_blocks, record_columns, r, first_input_column);
  // With r > 1 the parent blocks are the column groups under r - 1 rows. Each r-row block lies
  // inside one of them, which `SetBlockRecords` relies on.
  if (r > 1)
    GroupEqualColumns(work_matrix, parent_blocks, record_columns, r - 1, first_input_column);
  else
    parent_blocks.count = 0;
  SetBlockRecords();
  SetPositions();

  S.candidate_file = Rewrite(kCandidateFileName);
  // Keeps the taken code, because `SearchRowAndWeight` overwrites row r + 1 of `backup_matrix` for
  // each search.
  for (Integer i = 1; i <= out_k; ++i) backup_matrix[i] = work_matrix[i];
  natural_written = 0;
  bool stop = false;
  for (Integer dim = r; dim <= out_k - 1 && !stop; ++dim) {
    for (Integer w = 1; w <= weight_count; ++w) {
      if (w <= kAliveWeights && alive_table[w][dim + 1] == 0) continue;
      // Once rows up to r + 1 are done, a step whose natural row gave no candidate searches no
      // further rows. The test comes before a search, so it applies at the first alive weight of
      // that row.
      if (dim == r + 1 && natural_written == 0) {
        stop = true;
        break;
      }
      SearchRowAndWeight(dim, w);
    }
  }
  run_files[kCandidateFileName].Flush();
  S.candidate_file = nullptr;
  WriteAliveTable(AliveFileName(L + 1));
}

}  // namespace morvane
