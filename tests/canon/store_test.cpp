// The canonical-form store: the file layout word by word, equal forms found, distinct and
// colliding forms kept, the bucket statistics line, failed seeks, and a round trip of many
// forms through a real file against an independent set and an independent chain walk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "canon/canonical_form.hpp"
#include "canon/store.hpp"
#include "programs/console_capture.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

using test::TypedInput;
using Words = std::vector<std::uint32_t>;

// A form in plain terms: the rows as packed words, the colours, order and ordinal.
struct Form {
  Integer n = 1;
  std::vector<Words> rows;
  std::vector<Integer> colours;
  Integer flag = 1, order = 0, ordinal = 0;
  Integer words() const { return n / 32 + 1; }
};

void Load(canonical_form_rec& R, const Form& f) {
  R.m = static_cast<Integer>(f.rows.size());
  R.words = f.words();
  R.n = f.n;
  R.flag = f.flag;
  R.order = f.order;
  R.ordinal = f.ordinal;
  for (Integer i = 1; i <= R.words; ++i) R.reserved[i] = 0;
  for (Integer j = 1; j <= R.n; ++j) R.colour[j] = f.colours[j - 1];
  for (Integer r = 1; r <= R.m; ++r)
    for (Integer i = 1; i <= R.words; ++i) R.rows[r][i] = f.rows[r - 1][i - 1];
}

// The words of the record the store writes for f (next field 0).
Words RecordOf(const Form& f) {
  Words w{0, static_cast<std::uint32_t>(f.rows.size()), static_cast<std::uint32_t>(f.words()),
          static_cast<std::uint32_t>(f.n), static_cast<std::uint32_t>(f.flag),
          static_cast<std::uint32_t>(f.order), static_cast<std::uint32_t>(f.ordinal)};
  for (Integer i = 0; i < f.words(); ++i) w.push_back(0);
  for (Integer c : f.colours) w.push_back(static_cast<std::uint32_t>(c));
  for (const auto& r : f.rows) w.insert(w.end(), r.begin(), r.end());
  return w;
}

Form RandomForm(std::mt19937& rng, int max_rows, int max_n) {
  Form f;
  f.n = 1 + static_cast<Integer>(rng() % max_n);
  const int m = 1 + static_cast<int>(rng() % max_rows);
  for (int r = 0; r < m; ++r) {
    Words row(f.words(), 0);
    for (Integer j = 0; j < f.n; ++j)
      if (rng() % 2) row[j / 32] |= 1u << (j % 32);
    f.rows.push_back(row);
  }
  for (Integer j = 0; j < f.n; ++j) f.colours.push_back(1 + static_cast<Integer>(rng() % 3));
  f.order = static_cast<Integer>(rng() % 65535);
  f.ordinal = static_cast<Integer>(rng() % 1000) + 1;
  return f;
}

// The identity of a form for the store: everything but order and ordinal.
Words Key(const Form& f) {
  Words w = RecordOf(f);
  w[5] = w[6] = 0;
  return w;
}

Words FileWords(const std::filesystem::path& p) {
  const std::string bytes = test::ReadFile(p);
  Words w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  EXPECT_EQ(bytes.size() % 4, 0u);
  return w;
}

store_tables tables;  // large: static storage
canonical_form_rec spare;

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "store.TTT";
    CreateStoreFile(file_, path_.string());
    ClearStoreTables(tables);
  }
  void TearDown() override { CloseStoreFile(file_); }

  bool Lookup(const Form& f, Integer hash) {
    Load(canonical_form, f);
    bool found = true;
    LookupOrInsertCanonical(file_, tables, found, hash, f.ordinal);
    return found;
  }

  test::TempDir dir_;
  std::filesystem::path path_;
  store_file_rec file_;
};

Form SmallForm() {
  Form f;
  f.n = 33;  // two words per row
  f.rows = {{0x80000001u, 1u}, {0x00000006u, 0u}};
  for (int j = 1; j <= 33; ++j) f.colours.push_back(j % 4 + 1);
  f.order = 168;
  f.ordinal = 7;
  return f;
}

TEST_F(StoreTest, FirstFormGoesToPositionOneWordByWord) {
  const Form f = SmallForm();
  EXPECT_FALSE(Lookup(f, 7));
  Words expected{0};  // position 0: the skipped word
  const Words record = RecordOf(f);
  expected.insert(expected.end(), record.begin(), record.end());
  ASSERT_EQ(expected.size(), 1u + 7 + 2 + 33 + 2 * 2);
  EXPECT_EQ(FileWords(path_), expected);
  EXPECT_EQ(file_.size_words, static_cast<Integer>(expected.size()));
  EXPECT_EQ(tables.bucket_head[7], 1);
  EXPECT_EQ(tables.bucket_count[7], 0);
}

TEST_F(StoreTest, EqualFormIsFoundAndLeavesTheFileUnchanged) {
  Form f = SmallForm();
  EXPECT_FALSE(Lookup(f, 3));
  const std::string before = test::ReadFile(path_);
  f.order = 12;     // order and ordinal take no part in the comparison
  f.ordinal = 99;
  EXPECT_TRUE(Lookup(f, 3));
  EXPECT_EQ(test::ReadFile(path_), before);
  EXPECT_EQ(canonical_buffer.order, 168);  // the stored record was read into the buffer
  EXPECT_EQ(canonical_buffer.ordinal, 7);
  EXPECT_EQ(tables.bucket_count[3], 0);
}

TEST_F(StoreTest, CollidingFormsAreChainedAndAllKept) {
  std::mt19937 rng(5);
  const Form a = SmallForm();
  Form b = a;
  b.rows[1][1] = 1u;  // differs in the last word only
  const Form c = RandomForm(rng, 5, 40);
  ASSERT_FALSE(Lookup(a, 5));
  const Integer after_a = file_.size_words;
  ASSERT_FALSE(Lookup(b, 5));
  const Integer pos_b = after_a + 1;
  Words w = FileWords(path_);
  EXPECT_EQ(w[1], static_cast<std::uint32_t>(pos_b));  // a's next field
  EXPECT_EQ(w[after_a], 0u);                           // the skipped word
  EXPECT_EQ(w[pos_b], 0u);                             // b ends the chain
  EXPECT_EQ(tables.bucket_count[5], 1);
  const Integer after_b = file_.size_words;
  ASSERT_FALSE(Lookup(c, 5));
  w = FileWords(path_);
  EXPECT_EQ(w[pos_b], static_cast<std::uint32_t>(after_b + 1));
  EXPECT_EQ(tables.bucket_count[5], 2);
  EXPECT_EQ(tables.bucket_head[5], 1);
  EXPECT_TRUE(Lookup(a, 5));
  EXPECT_TRUE(Lookup(b, 5));
  EXPECT_TRUE(Lookup(c, 5));
  EXPECT_FALSE(Lookup(a, 6));  // another bucket knows nothing of them
}

// Every field that the comparison reads tells two forms apart.
TEST_F(StoreTest, EveryComparedFieldSeparates) {
  const Form base = SmallForm();
  Load(spare, base);
  WriteStoreRecord(file_, spare, 1);
  struct Change { const char* what; void (*apply)(canonical_form_rec&); };
  const Change changes[] = {
      {"m", [](canonical_form_rec& R) { R.m = 1; }},
      {"words", [](canonical_form_rec& R) { R.words = 1; }},
      {"n", [](canonical_form_rec& R) { R.n = 32; }},
      {"flag", [](canonical_form_rec& R) { R.flag = 0; }},
      {"reserved", [](canonical_form_rec& R) { R.reserved[2] = 1; }},
      {"first colour", [](canonical_form_rec& R) { R.colour[1] = 9; }},
      {"last colour", [](canonical_form_rec& R) { R.colour[33] = 9; }},
      {"first row word", [](canonical_form_rec& R) { R.rows[1][1] ^= 1u; }},
      {"last row word", [](canonical_form_rec& R) { R.rows[2][2] ^= 1u << 31; }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    Load(canonical_form, base);
    change.apply(canonical_form);
    Integer next = -1;
    EXPECT_FALSE(CompareStoreRecord(file_, canonical_form, canonical_buffer, 1, next));
    EXPECT_EQ(next, 0);
  }
  Load(canonical_form, base);
  canonical_form.order = 1;
  canonical_form.ordinal = 2;
  Integer next = -1;
  EXPECT_TRUE(CompareStoreRecord(file_, canonical_form, canonical_buffer, 1, next));
}

TEST_F(StoreTest, BucketStatisticsLine) {
  tables.bucket_count[2] = 501;
  tables.bucket_count[9] = 500;
  tables.bucket_count[store_bucket_count] = 777;
  testing::internal::CaptureStdout();
  Form f = SmallForm();
  f.ordinal = 300;
  Lookup(f, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " TT 501  TT 777 ");
  testing::internal::CaptureStdout();
  f.ordinal = 301;
  Lookup(f, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(StoreTest, BucketStatisticsFollowTheInsertionsAfterAReport) {
  // A report with no crowded bucket, then 501 further forms appended to bucket 4: the next
  // report names it, and one more form raises the count it shows.
  Form f = SmallForm();
  f.ordinal = 100;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Lookup(f, 4));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (Integer i = 1; i <= 501; ++i) {
    f.rows[1][1] = static_cast<std::uint32_t>(i);
    f.ordinal = 100 + i % 99 + 1;  // no report while filling
    EXPECT_FALSE(Lookup(f, 4));
  }
  f.rows[1][1] = 0;  // the first form again
  f.ordinal = 700;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Lookup(f, 4));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " TT 501 ");
  f.rows[1][1] = 1000;
  f.ordinal = 101;
  EXPECT_FALSE(Lookup(f, 4));
  f.ordinal = 800;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Lookup(f, 4));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " TT 502 ");
}

TEST_F(StoreTest, HashOutsideTheBucketsIsRefused) {
  const Form f = SmallForm();
  EXPECT_THROW(Lookup(f, 0), RunTimeFailure);
  EXPECT_THROW(Lookup(f, store_bucket_count + 1), RunTimeFailure);
  EXPECT_NO_THROW(Lookup(f, store_bucket_count));
}

TEST_F(StoreTest, ReadingPastTheEndIsAnError) {
  Load(canonical_form, SmallForm());
  Integer next = 0;
  EXPECT_THROW(CompareStoreRecord(file_, canonical_form, canonical_buffer, 1, next), RunTimeFailure);
}

// A record that runs past the end of the file is read beyond its end; a read that fails (an
// I/O error, as a damaged disk gives: the store's descriptor set to /proc/self/mem, whose
// first pages read as EIO) is a disk read error.
TEST_F(StoreTest, AFailedReadIsADiskReadErrorAndAShortStoreReadsBeyondItsEnd) {
  const Form f = SmallForm();
  EXPECT_FALSE(Lookup(f, 7));
  const auto failure = [this](Integer pos) {
    Load(canonical_form, SmallForm());
    Integer next = 0;
    try {
      CompareStoreRecord(file_, canonical_form, canonical_buffer, pos, next);
    } catch (const RunTimeFailure& e) {
      EXPECT_EQ(e.where(), "canonical store " + path_.string());
      return e.name();
    }
    return std::string("none");
  };
  EXPECT_EQ(failure(1), "none");
  EXPECT_EQ(failure(file_.size_words), "Read beyond end of file");  // no word left to read
  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(mem, 0);
  ASSERT_EQ(::dup2(mem, file_.fd), file_.fd);
  ::close(mem);
  EXPECT_EQ(failure(1), "Disk read error");
}

// Records larger than one read chunk are compared to their last word.
TEST_F(StoreTest, LargeRecordsAreComparedToTheEnd) {
  Form f;
  f.n = lib_nmax;
  const int m = 40000 / f.words() + 1;  // above 40000 words of rows
  ASSERT_LE(m, lib_rows);
  std::mt19937 rng(11);
  for (int r = 0; r < m; ++r) {
    Words row(f.words());
    for (auto& x : row) x = static_cast<std::uint32_t>(rng());
    row.back() &= (1u << (f.n % 32)) - 1;
    f.rows.push_back(row);
  }
  f.colours.assign(f.n, 1);
  EXPECT_FALSE(Lookup(f, 11));
  EXPECT_TRUE(Lookup(f, 11));
  Form g = f;
  g.rows.back().front() ^= 1u;
  EXPECT_FALSE(Lookup(g, 11));
  EXPECT_TRUE(Lookup(g, 11));
  EXPECT_TRUE(Lookup(f, 11));
  EXPECT_EQ(tables.bucket_count[11], 1);
}

// Many forms through a real file: the store answers as a set does, and an independent walk
// of the file's chains finds every distinct form exactly once.
TEST_F(StoreTest, RoundTripOfManyForms) {
  const unsigned seed = 424242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<Form> pool;
  for (int i = 0; i < 600; ++i) pool.push_back(RandomForm(rng, 4, 40));
  // Near twins: same form with one row word or one colour changed.
  for (int i = 0; i < 200; ++i) {
    Form f = pool[rng() % pool.size()];
    if (rng() % 2) f.rows[rng() % f.rows.size()][0] ^= 1u;
    else f.colours[rng() % f.colours.size()] += 1;
    pool.push_back(f);
  }
  std::set<Words> reference;
  std::vector<std::pair<Words, Integer>> bucket_of;  // key -> hash used
  auto hash_of = [](const Words& key) {
    std::uint32_t h = 0;
    for (auto x : key) h = h * 31 + x;
    return static_cast<Integer>(1 + h % 40);  // 40 buckets: long chains
  };
  for (int step = 0; step < 3000; ++step) {
    Form f = pool[rng() % pool.size()];
    f.order = static_cast<Integer>(rng() % 100);
    f.ordinal = step + 1;
    const Words key = Key(f);
    const bool expected = reference.count(key) != 0;
    ASSERT_EQ(Lookup(f, hash_of(key)), expected) << "step " << step;
    reference.insert(key);
  }
  // Independent walk of every chain.
  const Words w = FileWords(path_);
  std::set<Words> stored;
  Integer records = 0;
  for (Integer b = 1; b <= 40; ++b) {
    Integer count = 0;
    for (std::uint32_t p = static_cast<std::uint32_t>(tables.bucket_head[b]); p != 0; p = w[p]) {
      ASSERT_LT(p + 7, w.size());
      const std::uint32_t m = w[p + 1], words = w[p + 2], n = w[p + 3];
      const std::size_t len = 7 + words + n + m * words;
      ASSERT_LE(p + len, w.size());
      Words key(w.begin() + p, w.begin() + p + len);
      key[0] = 0;
      key[5] = key[6] = 0;
      EXPECT_EQ(hash_of(key), b);
      EXPECT_TRUE(stored.insert(key).second);
      ++count;
      ++records;
    }
    EXPECT_EQ(tables.bucket_count[b], count > 0 ? count - 1 : 0);
  }
  EXPECT_EQ(stored, reference);
  EXPECT_EQ(records, static_cast<Integer>(reference.size()));
}

// A failed seek never goes on: the tools program shows its message and waits twice first.
TEST_F(StoreTest, FailedSeekEndsTheRun) {
  Load(canonical_form, SmallForm());
  struct Case { const char* what; int kind; Integer pos; };
  const Case cases[] = {{"compare", 2, -4}, {"write", 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TypedInput typed("\n\n");
    testing::internal::CaptureStdout();
    bool failed = false;
    try {
      Integer next = 0;
      if (c.kind == 2) CompareStoreRecord(file_, canonical_form, canonical_buffer, c.pos, next);
      else WriteStoreRecord(file_, canonical_form, c.pos);
    } catch (const RunTimeFailure& f) {
      failed = true;
      EXPECT_NE(f.where().find(std::to_string(c.pos)), std::string::npos);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failed);
#if MORVANE_PROGRAM_TOOLS
    EXPECT_EQ(out, "ERROR SEEK " + std::to_string(c.kind) + " " + std::to_string(c.pos) + "\n");
    EXPECT_EQ(typed.left(), 0u);
#else
    EXPECT_EQ(out, "");
    EXPECT_EQ(typed.left(), 2u);
#endif
  }
  // A store that is not open cannot be written either.
  CloseStoreFile(file_);
  TypedInput typed("\n\n");
  testing::internal::CaptureStdout();
  EXPECT_THROW(Lookup(SmallForm(), 1), RunTimeFailure);
  const std::string out = testing::internal::GetCapturedStdout();
#if MORVANE_PROGRAM_TOOLS
  EXPECT_EQ(out, "ERROR SEEK 1 1\n");
#else
  EXPECT_EQ(out, "");
#endif
}

#if MORVANE_PROGRAM_TOOLS
TEST(ToolsStore, UsesItsGlobalFileAndTables) {
  test::TempDir dir;
  CreateStoreFile(store_file, (dir / kToolsStoreName).string());
  ClearStoreTables(store_index);
  Load(canonical_form, SmallForm());
  bool found = true;
  LookupOrInsertCanonical(found, 17, 1);
  EXPECT_FALSE(found);
  LookupOrInsertCanonical(found, 17, 2);
  EXPECT_TRUE(found);
  EXPECT_EQ(store_index.bucket_head[17], 1);
  CloseStoreFile(store_file);
  EXPECT_EQ(std::string(kToolsStoreName), "onefres.TTT");
}
#endif

}  // namespace
}  // namespace morvane
