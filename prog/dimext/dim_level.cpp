#include "dimext/dim_level.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <string>
#include <vector>

#include "common/console_helpers.hpp"
#include "common/work_files.hpp"
#include "dimext/extl.hpp"

namespace morvane {

dimension_step_state step;
WorkFileSet dim_run_files;
HeldAppendFile dim_result_file;

namespace {

constexpr Integer q = build.q;

std::string SolutionName(Integer w, Integer h, Integer label, const char* extension) {
  return PartialSolutionFileName(w, h, label, extension);
}

// What the run knows of its work files (see BeginDimensionWorkFiles).
struct work_file_knowledge {
  bool known = false;  // the run's first deletion is done
  // Partial solutions made since the last deletion, by (w, h, label): the .PAP file and, in
  // memory, the record count that its header would hold.
  Array<Array<Array<bool, 0, build.kmax>, 0, build.kmax>, 0, kWeightListSize> made;
  Array<Array<Array<Integer, 0, build.kmax>, 0, build.kmax>, 0, kWeightListSize> header_count;
  std::vector<std::array<Integer, 3>> made_list;
  Array<bool, 0, build.kmax> alive_made;  // L "bulf" made in the run
  Integer alive_in_memory = 0;  // the level whose alive table file holds alive_table, or 0
};
work_file_knowledge work_files;

bool PartialMade(Integer w, Integer h, Integer label) {
  return w >= 0 && w <= kWeightListSize && h >= 0 && h <= build.kmax && label >= 0 && label <= build.kmax &&
         work_files.made[w][h][label];
}

void NotePartialMade(Integer w, Integer h, Integer label, Integer count) {
  if (w < 0 || w > kWeightListSize || h < 0 || h > build.kmax || label < 0 || label > build.kmax)
    RunTimeError(kRangeCheckError, "Range check error", "partial solution " + Decimal(w) + " " + Decimal(h));
  work_files.header_count[w][h][label] = count;
  if (work_files.made[w][h][label]) return;
  work_files.made[w][h][label] = true;
  work_files.made_list.push_back({w, h, label});
}

void ForgetPartialSolutions() {
  for (const auto& [w, h, label] : work_files.made_list) work_files.made[w][h][label] = false;
  work_files.made_list.clear();
}

bool IsAlive(Integer w, Integer row) { return w > kAliveWeights || alive_table[w][row] != 0; }

// Parses the header of a level record: marker, fixed rows, k', columns, separator, tag.
void ReadLevelHeader(const std::string& line, const std::string& file_name, Integer& k, char& separator) {
  std::size_t pos = 1;
  auto Number = [&]() {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::size_t end = pos;
    if (end < line.size() && line[end] == '-') ++end;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    Integer v = 0;
    if (!ParseIntegerToken(std::string_view(line).substr(pos, end - pos), v))
      RunTimeError(kInvalidNumericFormat, "Invalid numeric format", file_name);
    pos = end;
    return v;
  };
  if (line.empty()) RunTimeError(kReadBeyondEnd, "Read beyond end of file", file_name);
  record_marker = line[0];
  fixed_rows = Number();
  k = Number();
  record_columns = Number();
  separator = pos < line.size() ? line[pos++] : ' ';
  code_tag = pos < line.size() ? line.substr(pos) : std::string();
  if (fixed_rows < 1 || k < 1 || k > build.kmax - 1 || record_columns < 1 || record_columns > build.nmax)
    RunTimeError(kRangeCheckError, "Error in input file", file_name);
}

// Takes the code: records 1..count of the level file, the last one read staying.
void TakeLevelCode(const std::string& file_name, Integer count, char& separator) {
  WorkFileInput input(dim_run_files, file_name);
  std::istream& in = input.Stream();
  std::string line;
  for (Integer i = 1; i <= count; ++i) {
    if (!std::getline(in, line)) RaiseReadFailure(in.bad(), file_name);
    Integer k = 0;
    ReadLevelHeader(line, file_name, k, separator);
    for (Integer r = 1; r <= k; ++r) {
      if (!std::getline(in, line) || static_cast<Integer>(line.size()) < record_columns)
        RaiseReadFailure(in.bad(), file_name);
      for (Integer c = 1; c <= record_columns; ++c)
        work_matrix[r][c] = static_cast<unsigned char>(line[c - 1]) - 48;
    }
  }
}

// Block records of step 8: parent, ordinal inside the parent, last block, whole parent.
void BuildBlockRecords(Integer h) {
  dimension_step_state& s = step;
  for (Integer i = 1; i <= s.blocks.count; ++i) s.block_records[i] = block_record{-1, 0, 0, 1};
  if (h <= 1) return;
  Integer j = 1;
  Integer ordinal = 0;
  for (Integer i = 1; i <= s.blocks.count; ++i) {
    const column_run& run = s.blocks.runs[i];
    while (j < s.parent_blocks.count && s.parent_blocks.runs[j].last < run.first) {
      ++j;
      ordinal = 0;
    }
    const column_run& parent = s.parent_blocks.runs[j];
    ++ordinal;
    block_record& rec = s.block_records[i];
    rec.parent_block = j;
    rec.ordinal = ordinal;
    rec.blocks_in_parent = run.last == parent.last ? ordinal : -1;
    rec.equals_parent = (run.last - run.first == parent.last - parent.first) ? 3 : 1;
  }
}

// Kinds of the positions and the free list. Without parent counts every block is searched
// on its own: parts 1..q - 1 free, part q the remainder.
void SetPositionKinds(bool with_parents) {
  dimension_step_state& s = step;
  s.free_count = 0;
  s.last_free = 0;
  for (Integer p = 1; p <= s.position_count; ++p) {
    const Integer t = s.position_part[p];
    const block_record& rec = s.block_records[s.position_block[p]];
    Integer kind = kPositionFree;
    if (t == q) kind = kPositionRemainder;
    if (with_parents && rec.blocks_in_parent != -1) kind = kPositionLastSubBlock;
    if (with_parents && rec.equals_parent == 3) kind = kPositionInherited;
    s.position_kind[p] = kind;
    if (kind == kPositionFree) {
      s.free_positions[++s.free_count] = p;
      s.free_index[p] = s.free_count;
      s.last_free = p;
    }
  }
}

// Caps of the free positions, from the parent record when there is one.
void SetCaps(bool with_parent_counts) {
  dimension_step_state& s = step;
  for (Integer p = 1; p <= s.position_count; ++p) {
    if (s.position_kind[p] != kPositionFree) {
      s.position_cap[p] = 0;
      continue;
    }
    Integer cap = std::min(s.mm, s.position_length[p]);
    if (with_parent_counts) {
      const block_record& rec = s.block_records[s.position_block[p]];
      cap = std::min(cap, s.parent_counts[q * (rec.parent_block - 1) + s.position_part[p]]);
    }
    s.position_cap[p] = cap;
  }
}

Integer FileSize(std::FILE* f, const std::string& name) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || st.st_size < 0) RunTimeError(kReadBeyondEnd, "Disk read error", name);
  if (st.st_size > 0x7fffffff) RunTimeError(kRangeCheckError, "Error in input file", name);
  return static_cast<Integer>(st.st_size);
}

// Searches one row (template label) for one weight index, from the parent records if any.
void SearchRowWeight(Integer w, Integer h, Integer row, Integer label) {
  dimension_step_state& s = step;
  s.weight_index = w;
  s.has_parent_record = false;
  Integer parent_records = 0;
  // The previous level's records are counted and read through one opening. Their header
  // (the record count of the .PAP file and the blocks of its step) is small and read by
  // this step alone: it is kept in memory, no .PAH file is made.
  dim_file& records = s.parent_file;
  if (h > 1 && PartialMade(w, h - 1, label)) {
    s.has_parent_record = true;
    const Integer header_count = work_files.header_count[w][h - 1][label];
    const std::string parent_name = SolutionName(w, h - 1, label, ".PAP");
    // A file the run did not make (a test's) is opened by name, as the alive table is.
    WorkFile* own = dim_run_files.Find(parent_name);
    if (!(own != nullptr ? records.Use(*own, 'r') : records.TryOpen(parent_name, "rb")))
      RunTimeError(kFileNotFound, "File not found", parent_name);
    parent_records = FileSize(records.f, records.name) / kPartialRecordBytes;
    if (header_count != parent_records) {
      PrintLine("Eroor read " + Decimal(header_count) + " <> " + Decimal(parent_records));
      WaitForEnter();
      WaitForEnter();
    }
  }
  s.records_written = 0;
  // The partial solutions of the natural row are never read: the code passed on has that row
  // fixed (at the last step it is the only row). They are counted, for the alive table, but
  // not stored.
  // The new .PAP file is made with its first record (OpenPartialFile).
  const bool store = !s.natural;
  s.partial_rows = h;
  s.partial_label = label;
  SetPositionKinds(s.has_parent_record);
  if (!s.has_parent_record) {
    SetCaps(false);
    EnumerateDimensionRowCounts();
  } else {
    for (Integer i = 1; i <= parent_records; ++i) {
      ReadBytesOrFail(records.f, s.parent_counts.data(), kPartialRecordBytes, records.name);
      SetCaps(true);
      EnumerateDimensionRowCounts();
    }
    records.Close();
  }
  // A pair without records that the alive table marks dead is never searched again in this
  // input code: its files would be read by no one and are not made. Beyond the alive table
  // an empty pair is still searched from its (empty) files.
  const bool dead = s.records_written == 0 && w <= kAliveWeights;
  if (dead) alive_table[w][row] = 0;
  if (store && !dead) {
    if (s.partial_file.f == nullptr) OpenPartialFile();
    s.partial_file.Close();
    NotePartialMade(w, h, label, s.records_written);
  }
  s.partial_file.Close();
}

}  // namespace

void ExtendDimensionLevel() {
  dimension_step_state& s = step;
  const Integer L = level;
  // 1. Alive table of the level, when its file is there. Not read back when the run knows
  // that the file holds the table in memory (written by the step before) or is not there.
  const bool alive_known =
      work_files.known && (work_files.alive_in_memory == L || L < 1 || L > build.kmax || !work_files.alive_made[L]);
  if (!alive_known) {
    dim_file f;
    const std::string alive_name = Decimal(L) + "bulf";
    WorkFile* own = dim_run_files.Find(alive_name);
    if (own != nullptr ? f.Use(*own, 'r') : f.TryOpen(alive_name, "rb")) {
      f.Unbuffered();
      ReadBytesOrFail(f.f, alive_table.data(), kAliveRecordBytes, f.name);
      f.Close();
    }
  }
  // 2. Level bookkeeping.
  level_count[L] -= 1;
  level = L + 1;
  level_count[L + 1] = 0;
  // 3. Permitted weights.
  for (Integer w = 0; w <= build.nmax; ++w) s.weight_allowed[w] = 0;
  for (Integer i = 1; i <= weight_count; ++i)
    if (weight_list[i] >= 1 && weight_list[i] <= build.nmax) s.weight_allowed[weight_list[i]] = 1;
  // 4. The code: the last unprocessed record of the level file.
  char separator = ' ';
  TakeLevelCode(Decimal(L) + "b", level_count[L] + 1, separator);
  const Integer h = fixed_rows;
  // 5. A pass-through step passes the code on with one more fixed row. The record goes
  // straight into the next level file (the hand-off makes no copy of it).
  s.last_step = fixed_rows >= in_k;
  if (!s.last_step) {
    dim_file f;
    f.Use(dim_run_files[Decimal(L + 1) + "b"], 'w');
    std::string text = std::string(1, record_marker) + Decimal(fixed_rows + 1) + " " + Decimal(out_k) + " " +
                       Decimal(record_columns) + " " + separator + code_tag + "\n";
    for (Integer r = 1; r <= out_k; ++r) {
      for (Integer c = 1; c <= record_columns; ++c) text += EntryChar(work_matrix[r][c]);
      text += '\n';
    }
    f.Write(text);
    f.Close();
  }
  // 6. Codewords of the fixed rows.
  s.large = PowerOfQ(q, h) > build.max_codewords;
  s.codeword_count = 0;
  if (!s.large) EnumerateDimensionCodewords(work_matrix, codeword_table, h, record_columns);
  // 7. Blocks of equal A columns over the fixed rows and over one row fewer.
  GroupEqualColumns(work_matrix, s.blocks, record_columns, h, first_added_column);
  s.parent_blocks.count = 0;
  if (h > 1) GroupEqualColumns(work_matrix, s.parent_blocks, record_columns, h - 1, first_added_column);
  // 8. Block records; 9. positions.
  BuildBlockRecords(h);
  s.mm = max_multiplicity[h + 1];
  s.position_count = q * s.blocks.count;
  for (Integer i = 1; i <= s.blocks.count; ++i) {
    for (Integer t = 1; t <= q; ++t) {
      const Integer p = q * (i - 1) + t;
      s.position_block[p] = i;
      s.position_part[p] = t;
      s.position_length[p] = s.blocks.runs[i].last - s.blocks.runs[i].first + 1;
    }
  }
  for (Integer p = 0; p <= kPositions; ++p) s.row_counts[p] = 0;
  // 10. Candidate file of the last step.
  if (s.last_step) {
    WorkFile& candidates = dim_run_files["b.res"];
    candidates.UseLargeBuffer();
    s.candidate_file.Use(candidates, 'w');
  }
  for (Integer r = 1; r <= out_k; ++r) backup_matrix[r] = work_matrix[r];
  s.natural_written = 0;
  // 11. Rows and weights. The later rows are searched even when the natural row got no
  // candidate: without their partial solutions the next level would search them afresh,
  // under that level's cap alone, and the caps of the lower dimensions would be lost.
  for (Integer r = h; r <= out_k - 1; ++r) {
    for (Integer w = 1; w <= weight_count; ++w) {
      if (!IsAlive(w, r + 1)) continue;
      const Integer label = work_matrix[r + 1][out_n + 1];
      if (label < 1 || label > out_k) RunTimeError(kRangeCheckError, "Error in input file", Decimal(L) + "b");
      backup_matrix[h + 1] = work_matrix[label];
      s.candidate_row = work_matrix[label];
      s.natural = label == h + 1;
      SearchRowWeight(w, h, r + 1, label);
    }
  }
  // 12. Close the candidates; the alive table of the next level.
  if (s.last_step) s.candidate_file.Close();
  dim_file f;
  const bool alive_level = L + 1 >= 1 && L + 1 <= build.kmax;
  f.Use(dim_run_files[Decimal(L + 1) + "bulf"], 'w');
  f.WriteBytes(alive_table.data(), kAliveRecordBytes);
  f.Close();
  if (work_files.known && alive_level) {
    work_files.alive_made[L + 1] = true;
    work_files.alive_in_memory = L + 1;
  }
}

void OpenPartialFile() {
  dimension_step_state& s = step;
  const Integer w = s.weight_index, h = s.partial_rows, label = s.partial_label;
  WorkFile& file = dim_run_files[SolutionName(w, h, label, ".PAP")];
  file.UseLargeBuffer();
  s.partial_file.Use(file, 'w');
}

void BeginDimensionWorkFiles() {
  work_files.known = false;
  ForgetPartialSolutions();
  for (Integer j = 0; j <= build.kmax; ++j) work_files.alive_made[j] = false;
  work_files.alive_in_memory = 0;
}

void DeleteDimensionWorkFiles(bool with_alive_files) {
  work_files.alive_in_memory = 0;  // a new input code starts with a fresh table
  if (!work_files.known) {
    // The first deletion of the run: whatever an earlier run left.
    for (Integer j = 1; j <= out_k && with_alive_files; ++j) DeleteFileIfExists(NumberedFileName(j, kAliveTableSuffix));
    DeletePartialSolutionFiles(weight_count, out_k);
    ForgetPartialSolutions();
    for (const char* name : kOldCandidateFileNames) DeleteFileIfExists(name);
    DeleteFileIfExists(kCandidateFileName);
    // Only a deletion that took the alive tables leaves every work file known.
    work_files.known = with_alive_files;
    return;
  }
  for (const auto& [w, h, label] : work_files.made_list)
    if (WorkFile* file = dim_run_files.Find(SolutionName(w, h, label, ".PAP"))) file->Forget();
  ForgetPartialSolutions();
  // "b.res" is made by the last step of every input code and by the merge at the end of a
  // run; "b", "b.pap" and "bb.pap" are never made.
  if (WorkFile* file = dim_run_files.Find(kCandidateFileName)) file->Forget();
}

void EndDimensionWorkFiles() { dim_run_files.ReleaseAll(false); }

}  // namespace morvane
