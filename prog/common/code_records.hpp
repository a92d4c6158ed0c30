// The reader of the code records that both extension programs read: the codes of the input
// file and the codes of the previous results that a run keeps. A record opens at the record
// marker; the rest of that line is its header; then one line per row, entry v written as the
// character '0' + v. Text between records is passed over. A damaged record is refused with the
// run-time error report "Error in input file" at the file, the record's ordinal and, where they
// apply, its row and column; a read that fails is a "Disk read error", never an end of the file.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "field/runtime.hpp"

namespace morvane {

class CodeRecordReader {
 public:
  // before_report runs before a fault of the file is reported (and at its end): for an input
  // file the check that it is still the file whose codes were counted, so that a file changed
  // under the read is reported as such and not as a damaged one.
  CodeRecordReader(std::istream& in, std::string file_name, char marker, std::function<void()> before_report = {});

  // Passes over the text to the next record marker and reads the rest of its line as the
  // header. False at the end of the file.
  bool NextRecord();
  const std::string& header() const { return header_; }
  // Ordinal of the record at hand in the file (1 for the first).
  Integer record() const { return record_; }
  // The first two integers of the header (the dimension and the length of a result record);
  // false when they do not parse.
  bool HeaderNumbers(Integer& first, Integer& second) const;

  // Reads the k row lines of the record at hand, each holding n entries 0..q-1 of the build's
  // field. With exact_rows a row holds exactly n characters (a carriage return before the line
  // end aside); without, the rest of a row line is passed over.
  void ReadRows(Integer k, Integer n, bool exact_rows);
  // Entry of row r (1..k), column c (1..n) of the rows read last.
  Integer Entry(Integer r, Integer c) const { return entries_[static_cast<std::size_t>((r - 1) * n_ + c - 1)]; }

  // The record at hand refused: "Error in input file" at "<file>, record <ordinal>: " why.
  [[noreturn]] void Refuse(const std::string& why);

 private:
  // The checks that come before any report: the caller's, then a failed read.
  void CheckRead();
  [[noreturn]] void RefuseAt(const std::string& where);

  std::istream& in_;
  std::string file_name_;
  char marker_;
  std::function<void()> before_report_;
  Integer record_ = 0;
  std::string header_;
  std::string line_;
  std::vector<Integer> entries_;
  Integer n_ = 0;
};

// Refuses the record at hand of the previous results unless the rows that the reader read
// last (k rows of n entries) are a code of the run: linearly independent, and no nonzero word
// lighter than d. Uses the library's rank and minimum-distance routines (and their tables).
void RefuseUnlessCodeOfRun(CodeRecordReader& reader, Integer k, Integer n, Integer d);

}  // namespace morvane
