/*
 * Reads code records. NextRecord scans to the marker and takes the rest of that line as the
 * header, HeaderNumbers parses the header's first two integers, and ReadRows reads the k row lines
 * into a flat k-by-n buffer that Entry indexes. Every report goes through CheckRead, which first
 * runs the caller's hook and then turns a bad stream into a disk read error, so a failed read is
 * never reported as a damaged record. RefuseUnlessCodeOfRun checks the rows read last against the
 * run's dimension and minimum distance.
 */
#include "common/code_records.hpp"

#include <utility>

#include "build_config.hpp"
#include "common/console_helpers.hpp"
#include "field/tables.hpp"
#include "field/u111p.hpp"
#include "weights/basis.hpp"
#include "weights/block_enum.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

CodeRecordReader::CodeRecordReader(std::istream& in, std::string file_name, char marker,
                                   std::function<void()> before_report)
    : in_(in), file_name_(std::move(file_name)), marker_(marker), before_report_(std::move(before_report)) {}

// The caller's hook runs before anything else. Only bad() is treated as a read failure, not eof or
// a parse fault.
void CodeRecordReader::CheckRead() {
  if (before_report_) before_report_();
  if (in_.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", file_name_);
}

void CodeRecordReader::RefuseAt(const std::string& where) {
  CheckRead();
  RunTimeError(kInputRefused, "Error in input file", where);
}

void CodeRecordReader::Refuse(const std::string& why) { RefuseAt(RecordPlace(file_name_, record_) + ": " + why); }

bool CodeRecordReader::NextRecord() {
  using traits = std::istream::traits_type;
  const auto marker = traits::to_int_type(marker_);
  for (;;) {
    const auto c = in_.get();
    if (c == traits::eof()) {
      // A failed read is no end of the file: the codes after it would be lost unsaid.
      CheckRead();
      return false;
    }
    if (c == marker) break;
  }
  ++record_;
  // Only bad() is checked here. A header cut short by the end of the file still opens a record,
  // and ReadRows then reports the missing row.
  std::getline(in_, header_);
  if (in_.bad()) CheckRead();
  return true;
}

bool CodeRecordReader::HeaderNumbers(Integer& first, Integer& second) const {
  std::size_t pos = 0;
  // Each call skips blanks and tabs, takes the token up to the next blank, tab or carriage return,
  // and parses it. A missing token is empty, and ParseIntegerToken refuses it. Example: the header
  // "3 7 extra" gives 3 and 7.
  const auto next = [&](Integer& value) {
    while (pos < header_.size() && (header_[pos] == ' ' || header_[pos] == '\t')) ++pos;
    std::size_t end = pos;
    while (end < header_.size() && header_[end] != ' ' && header_[end] != '\t' && header_[end] != '\r') ++end;
    const bool parsed = ParseIntegerToken(std::string_view(header_).substr(pos, end - pos), value);
    pos = end;
    return parsed;
  };
  return next(first) && next(second);
}

void CodeRecordReader::ReadRows(Integer k, Integer n, bool exact_rows) {
  n_ = n;
  // The buffer is resized, not cleared: each of the k * n cells is written below, or the record is
  // refused.
  entries_.resize(static_cast<std::size_t>(k * n));
  // The place of a fault, built only when one is reported.
  const auto at = [&](Integer r, Integer c) {
    return RecordPlace(file_name_, record_) + ", row " + std::to_string(r) + ", column " + std::to_string(c);
  };
  for (Integer r = 1; r <= k; ++r) {
    if (!std::getline(in_, line_))
      RefuseAt(RecordPlace(file_name_, record_) + " cut short: row " + std::to_string(r) + " missing");
    if (in_.bad()) CheckRead();
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    const Integer length = static_cast<Integer>(line_.size());
    Integer* row = entries_.data() + static_cast<std::size_t>((r - 1) * n);
    for (Integer c = 1; c <= n; ++c) {
      if (c > length) RefuseAt(at(r, c) + ": the row ends before its " + std::to_string(n) + " entries");
      const char entry = line_[static_cast<std::size_t>(c - 1)];
      // The byte is read as unsigned, so any character below '0' or at or above '0' + q is
      // refused. Example, q = 3: '2' gives 2, but '3' is refused.
      const int v = static_cast<unsigned char>(entry) - '0';
      if (v < 0 || v >= build.q) {
        // RefuseRecordEntry reports directly, so the read checks run here first.
        CheckRead();
        RefuseRecordEntry(file_name_, record_, r, c, entry, build.q);
      }
      row[c - 1] = v;
    }
    // Without exact_rows, characters past column n are ignored.
    if (exact_rows && length > n) RefuseAt(at(r, n + 1) + ": the row goes on past its " + std::to_string(n) + " entries");
  }
}

void RefuseUnlessCodeOfRun(CodeRecordReader& reader, Integer k, Integer n, Integer d) {
  // Tables of the library's routines: one code and its reduced copy, made at first need.
  static genmat code, reduced;
  SetFieldTables(build.q);
  code.k = reduced.k = k;
  code.n = reduced.n = n;
  code.q = reduced.q = build.q;
  for (Integer r = 1; r <= k; ++r)
    for (Integer c = 1; c <= n; ++c) code.rows[r][c] = reduced.rows[r][c] = static_cast<Byte>(reader.Entry(r, c));
  if (!IncreasesRank(k - 1, k, n, reduced))
    reader.Refuse("rows linearly dependent, no code of the run's dimension " + std::to_string(k));
  // Rank k: every nonzero word has weight at least 1.
  if (d <= 1 || HasNoWordLighterThan(code, d, scratch_list)) return;
  // A lighter word: the report names the minimum distance.
  PrepareInformationSets(code, code.block_count);
  code.store_words = 0;
  code.code_ok = 1;
  Integer distance = 0, count = 0;
  MinimumDistance(code, distance, count, scratch_list);
  reader.Refuse("a code of minimum distance " + std::to_string(distance) + ", below the run's " + std::to_string(d));
}

}  // namespace morvane
