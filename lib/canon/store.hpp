// The canonical-form store: every canonical form met in a run, in a file of 32-bit
// little-endian words, hashed into buckets whose records are chained through the file.
//
// A stored form at word position p (p >= 1; position 0 never starts a record, so 0 means
// "no record" in chains and bucket heads) is 7 + w + n + m*w words:
//   p: next record of the bucket (0 at the end), p+1: m, p+2: w, p+3: n, p+4: flag,
//   p+5: order, p+6: ordinal, then reserved words 1..w, colours 1..n, rows 1..m (w each).
// A new record is written at FileSize + 1 (FileSize in words); the skipped word reads 0.
#pragma once

#include <string>

#include "canon/canonical_form.hpp"
#include "field/tables.hpp"

namespace morvane {

inline constexpr int store_bucket_count = lib.store_buckets;  // B

// An open store file. size_words is FileSize: the file's length in words.
struct store_file_rec {
  int fd = -1;
  std::string name;
  Integer size_words = 0;
};

// The bucket tables of one store and the state of the last chain walk.
struct store_tables {
  Array<Integer, 1, store_bucket_count> bucket_head;   // first record of the bucket, 0 = empty
  Array<Integer, 1, store_bucket_count> bucket_count;  // records appended after the first
  Integer chain_next;      // next field last read
  Integer chain_position;  // position being written or compared
  Integer chain_last;      // position of the last record compared
  // The largest bucket count, once a report of crowded buckets has read the whole table;
  // kept up by LookupOrInsertCanonical, cleared with the tables. The counts are changed only
  // through these routines.
  bool largest_known;
  Integer largest_count;
};

// Creates the store file name anew (an old one is deleted first) in the current directory
// and opens it.
// A file that cannot be created raises the run-time error report.
void CreateStoreFile(store_file_rec& F, const std::string& name);
// Closes the file (nothing when it is not open).
void CloseStoreFile(store_file_rec& F);
// Empties the bucket tables and the walk state.
void ClearStoreTables(store_tables& T);

// Reads the record at pos into S while comparing it with R: m, w, n and flag, then (order
// and ordinal are read, not compared) the reserved words, colours and rows; false at the
// first difference. next receives the record's next field.
bool CompareStoreRecord(store_file_rec& F, const canonical_form_rec& R, canonical_form_rec& S,
                        Integer pos, Integer& next);
// Writes R at pos (0 as its next field).
void WriteStoreRecord(store_file_rec& F, const canonical_form_rec& R, Integer pos);

// Looks canonical_form up in bucket hash (1..B) of the store and appends it when it is new;
// found tells which. When ordinal mod 100 = 0 it first writes " TT <count> " for every
// bucket holding more than 500 appended records.
void LookupOrInsertCanonical(store_file_rec& F, store_tables& T, bool& found, Integer hash,
                             Integer ordinal);

#if MORVANE_PROGRAM_TOOLS
// The tools program's store: the file "onefres.TTT" and its tables.
inline const std::string kToolsStoreName = WorkFileName(StemFile::kInnerStore, "TTT");
extern store_file_rec store_file;
extern store_tables store_index;
// The tools program's form: the store above.
void LookupOrInsertCanonical(bool& found, Integer hash, Integer ordinal);
#endif

}  // namespace morvane
