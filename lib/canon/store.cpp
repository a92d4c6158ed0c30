#include "canon/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <iostream>

#include "field/file_access.hpp"

namespace morvane {

#if MORVANE_PROGRAM_TOOLS
store_file_rec store_file;
store_tables store_index;
#endif

namespace {

static_assert(std::endian::native == std::endian::little,
              "store words are written as the host's 32-bit little-endian integers");

// I/O goes through two chunks: one positioned read covers a whole record of up to
// kChunkWords words, and a record is written with one positioned write per chunk.
constexpr int kChunkWords = 16384;
std::uint32_t read_words[kChunkWords];
std::uint32_t write_words[kChunkWords];

// A record that runs past the end of the file, or a read that fails.
[[noreturn]] void ReadFailure(const store_file_rec& F, bool io_error = false) {
  RaiseReadFailure(io_error, "canonical store " + F.name);
}
[[noreturn]] void WriteFailure(const store_file_rec& F) {
  RunTimeError(kDiskWriteError, "Disk write error", "canonical store " + F.name);
}

// A seek that cannot be made (no open file, a position outside the file's range). The
// tools program writes "ERROR SEEK <kind> <pos>" and waits twice for Enter; the store is
// then no longer sound, so every program ends with the run-time error report.
[[noreturn]] void SeekFailure(const store_file_rec& F, int kind, Integer pos) {
#if MORVANE_PROGRAM_TOOLS
  std::cout << "ERROR SEEK " << kind << ' ' << pos << '\n';
  std::cout.flush();
  WaitForEnter();
  WaitForEnter();
#endif
  RunTimeError(kDiskWriteError, "Disk seek error",
               "canonical store " + F.name + ", seek " + std::to_string(kind) + " to position " +
                   std::to_string(pos));
}

void CheckSeek(const store_file_rec& F, int kind, Integer pos) {
  if (F.fd < 0 || pos < 0) SeekFailure(F, kind, pos);
}

off_t ByteOffset(std::int64_t word_pos) { return static_cast<off_t>(word_pos) * 4; }

void WriteAll(const store_file_rec& F, const std::uint32_t* words, std::int64_t count,
              std::int64_t word_pos) {
  const char* p = reinterpret_cast<const char*>(words);
  std::size_t left = static_cast<std::size_t>(count) * 4;
  off_t at = ByteOffset(word_pos);
  while (left > 0) {
    const ssize_t done = ::pwrite(F.fd, p, left, at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) WriteFailure(F);
    p += done;
    at += done;
    left -= static_cast<std::size_t>(done);
  }
}

// Reads up to count words at word_pos; returns the number of whole words read (fewer only
// at the end of the file).
std::int64_t ReadUpTo(const store_file_rec& F, std::uint32_t* words, std::int64_t count,
                      std::int64_t word_pos) {
  char* p = reinterpret_cast<char*>(words);
  std::size_t left = static_cast<std::size_t>(count) * 4;
  std::size_t got = 0;
  off_t at = ByteOffset(word_pos);
  while (left > 0) {
    const ssize_t done = ::pread(F.fd, p + got, left, at);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) ReadFailure(F, true);
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
    at += done;
    left -= static_cast<std::size_t>(done);
  }
  return static_cast<std::int64_t>(got / 4);
}

// Words of R's record: 7 + w + n + m*w. R's sizes are checked against the record's arrays.
std::int64_t RecordWords(const canonical_form_rec& R) {
  if (R.m < 0 || R.m > lib_rows) IndexOutOfRange(R.m, 0, lib_rows);
  if (R.words < 0 || R.words > packed_row_words) IndexOutOfRange(R.words, 0, packed_row_words);
  if (R.n < 0 || R.n > lib_nmax) IndexOutOfRange(R.n, 0, lib_nmax);
  return 7 + std::int64_t{R.words} + R.n + std::int64_t{R.m} * R.words;
}

// Sequential reader of one stored record: the first read covers R's whole record (or a
// chunk of it), later chunks only when the comparison gets that far.
struct RecordReader {
  const store_file_rec& F;
  std::int64_t next_pos;   // file word of the next chunk
  std::int64_t remaining;  // words still wanted after the current chunk
  std::int64_t available = 0, index = 0;
  bool at_end = false;

  std::uint32_t Word() {
    if (index == available) {
      if (at_end || remaining == 0) ReadFailure(F);
      const std::int64_t want = remaining < kChunkWords ? remaining : kChunkWords;
      available = ReadUpTo(F, read_words, want, next_pos);
      if (available < want) at_end = true;
      if (available == 0) ReadFailure(F);
      next_pos += available;
      remaining -= available;
      index = 0;
    }
    return read_words[index++];
  }
  Integer Int() { return static_cast<Integer>(Word()); }
};

// Appends words to the write chunk, writing it out when full.
struct RecordWriter {
  const store_file_rec& F;
  std::int64_t next_pos;
  std::int64_t fill = 0;

  void Put(std::uint32_t w) {
    write_words[fill++] = w;
    if (fill == kChunkWords) Flush();
  }
  void PutInt(Integer v) { Put(static_cast<std::uint32_t>(v)); }
  void Flush() {
    if (fill == 0) return;
    WriteAll(F, write_words, fill, next_pos);
    next_pos += fill;
    fill = 0;
  }
};

// FileSize + 1: where a new record goes.
Integer NewRecordPosition(const store_file_rec& F) { return CheckedAdd(F.size_words, 1); }

}  // namespace

void CreateStoreFile(store_file_rec& F, const std::string& name) {
  CloseStoreFile(F);
  F.name = name;
  // Made anew: deleted, then created. Truncating a store that holds data in place would make
  // a disk file system write it out and wait (where the name cannot be deleted, it is).
  CheckFileToWrite(name);
  (void)::unlink(name.c_str());
  F.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (F.fd < 0) RunTimeError(kFileAccessDenied, "File access denied", name);
  F.size_words = 0;
}

void CloseStoreFile(store_file_rec& F) {
  if (F.fd >= 0) ::close(F.fd);
  F.fd = -1;
}

void ClearStoreTables(store_tables& T) {
  for (Integer b = 1; b <= store_bucket_count; ++b) {
    T.bucket_head[b] = 0;
    T.bucket_count[b] = 0;
  }
  T.chain_next = 0;
  T.chain_position = 0;
  T.chain_last = 0;
  T.largest_known = false;
}

bool CompareStoreRecord(store_file_rec& F, const canonical_form_rec& R, canonical_form_rec& S,
                        Integer pos, Integer& next) {
  CheckSeek(F, 2, pos);
  RecordReader in{F, pos, RecordWords(R)};
  next = in.Int();
  S.m = in.Int();
  if (S.m != R.m) return false;
  S.words = in.Int();
  if (S.words != R.words) return false;
  S.n = in.Int();
  if (S.n != R.n) return false;
  S.flag = in.Int();
  if (S.flag != R.flag) return false;
  S.order = in.Int();
  S.ordinal = in.Int();
  const Integer w = R.words, n = R.n, m = R.m;
  for (Integer i = 1; i <= w; ++i) {
    S.reserved[i] = in.Int();
    if (S.reserved[i] != R.reserved[i]) return false;
  }
  for (Integer j = 1; j <= n; ++j) {
    S.colour[j] = in.Int();
    if (S.colour[j] != R.colour[j]) return false;
  }
  for (Integer r = 1; r <= m; ++r) {
    std::uint32_t* s = S.rows[r].data();
    const std::uint32_t* x = R.rows[r].data();
    for (Integer i = 0; i < w; ++i) {
      s[i] = in.Word();
      if (s[i] != x[i]) return false;
    }
  }
  return true;
}

void WriteStoreRecord(store_file_rec& F, const canonical_form_rec& R, Integer pos) {
  CheckSeek(F, 1, pos);
  const std::int64_t total = RecordWords(R);
  const Integer end = CheckedNarrow(std::int64_t{pos} + total);
  RecordWriter out{F, pos};
  out.Put(0);
  out.PutInt(R.m);
  out.PutInt(R.words);
  out.PutInt(R.n);
  out.PutInt(R.flag);
  out.PutInt(R.order);
  out.PutInt(R.ordinal);
  for (Integer i = 1; i <= R.words; ++i) out.PutInt(R.reserved[i]);
  for (Integer j = 1; j <= R.n; ++j) out.PutInt(R.colour[j]);
  for (Integer r = 1; r <= R.m; ++r) {
    const std::uint32_t* x = R.rows[r].data();
    for (Integer i = 0; i < R.words; ++i) out.Put(x[i]);
  }
  out.Flush();
  if (end > F.size_words) F.size_words = end;
}

void LookupOrInsertCanonical(store_file_rec& F, store_tables& T, bool& found, Integer hash,
                             Integer ordinal) {
  if (ordinal % 100 == 0) {
    // The table is read only while some bucket may hold more than 500 records.
    if (!T.largest_known) {
      T.largest_count = 0;
      for (Integer b = 1; b <= store_bucket_count; ++b)
        T.largest_count = std::max(T.largest_count, T.bucket_count[b]);
      T.largest_known = true;
    }
    bool wrote = false;
    for (Integer b = 1; b <= store_bucket_count && T.largest_count > 500; ++b) {
      if (T.bucket_count[b] > 500) {
        std::cout << " TT " << T.bucket_count[b] << ' ';
        wrote = true;
      }
    }
    if (wrote) std::cout.flush();
  }
  found = false;
  if (hash < 1 || hash > store_bucket_count) IndexOutOfRange(hash, 1, store_bucket_count);
  const canonical_form_rec& R = canonical_form;
  if (T.bucket_head[hash] == 0) {
    T.chain_position = NewRecordPosition(F);
    T.bucket_head[hash] = T.chain_position;
    WriteStoreRecord(F, R, T.chain_position);
    return;
  }
  T.chain_position = T.bucket_head[hash];
  for (;;) {
    T.chain_last = T.chain_position;
    if (CompareStoreRecord(F, R, canonical_buffer, T.chain_position, T.chain_next)) {
      found = true;
      return;
    }
    if (T.chain_next == 0) break;
    T.chain_position = T.chain_next;
  }
  // Append: the last record of the chain gets the new record's position as its next field.
  T.chain_position = NewRecordPosition(F);
  CheckSeek(F, 3, T.chain_last);
  const std::uint32_t link = static_cast<std::uint32_t>(T.chain_position);
  WriteAll(F, &link, 1, T.chain_last);
  WriteStoreRecord(F, R, T.chain_position);
  T.bucket_count[hash] = CheckedAdd(T.bucket_count[hash], 1);
  if (T.largest_known) T.largest_count = std::max(T.largest_count, T.bucket_count[hash]);
}

#if MORVANE_PROGRAM_TOOLS
void LookupOrInsertCanonical(bool& found, Integer hash, Integer ordinal) {
  LookupOrInsertCanonical(store_file, store_index, found, hash, ordinal);
}
#endif

}  // namespace morvane
