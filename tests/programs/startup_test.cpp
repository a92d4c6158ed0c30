// Start-up of every deliverable: the bit-count table must be present and whole before any menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

namespace morvane {
namespace {

const char* const kDeliverables[] = {"lengthext2", "lengthext3", "lengthext4", "lengthext5", "dimext2",
                                     "dimext3",    "dimext4",    "dimext5",    "codetools"};

class StartUp : public ::testing::TestWithParam<const char*> {};

TEST_P(StartUp, MissingBitCountTableEndsWithTheReport) {
  test::TempDir dir;
  const auto r = test::RunDeliverable(GetParam(), dir.path(), "1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Runtime error 2: File not found\n  at tabbin.pas\n");
}

TEST_P(StartUp, ShortBitCountTableEndsWithTheReport) {
  test::TempDir dir;
  test::WriteFile(dir / "tabbin.pas", std::string(65534, '\1'));
  const auto r = test::RunDeliverable(GetParam(), dir.path(), "1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Runtime error 100: Read beyond end of file\n  at tabbin.pas\n");
}

// A table that cannot be read (a read that fails with an I/O error, as a damaged disk gives:
// /proc/self/mem at offset 0) is a disk read error, not a short file.
TEST_P(StartUp, UnreadableBitCountTableIsADiskReadError) {
  test::TempDir dir;
  std::filesystem::create_symlink("/proc/self/mem", dir / "tabbin.pas");
  const auto r = test::RunDeliverable(GetParam(), dir.path(), "1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Runtime error 100: Disk read error\n  at tabbin.pas\n");
}

// A table whose bytes are not the bit counts of their indices would make every weight wrong
// without a sign: it is refused at start-up, naming the first wrong entry (entry i at byte
// i - 1), before any file of the directory changes.
TEST_P(StartUp, WrongBitCountTableIsRefusedNamingTheFirstWrongEntry) {
  const struct {
    std::vector<std::pair<int, char>> changes;  // entry, new byte
    int first_wrong;
    int held, bits;
  } cases[] = {{{{15, 3}}, 15, 3, 4},
               {{{65535, 15}, {40000, 0}}, 40000, 0, 5},
               {{{1, 0}}, 1, 0, 1},
               {{{65535, 17}}, 65535, 17, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_wrong);
    test::TempDir dir;
    test::CopyBitCountTable(dir.path());
    std::string table = test::ReadFile(dir / "tabbin.pas");
    for (const auto& [entry, value] : c.changes) table[entry - 1] = value;
    test::WriteFile(dir / "tabbin.pas", table);
    test::WriteFile(dir / "conf0.TTT", "codes.txt\nout.txt\n?\n");
    const auto before = test::DirectoryFiles(dir.path());
    const auto r = test::RunDeliverable(GetParam(), dir.path(), "1\n");
    EXPECT_EQ(r.status, 1);
    const std::string entry = std::to_string(c.first_wrong);
    EXPECT_EQ(r.out, "tabbin.pas is not the bit-count table: entry " + entry + " holds " + std::to_string(c.held) +
                         ", the bit count of " + entry + " is " + std::to_string(c.bits) + "\n");
    EXPECT_EQ(r.err, "Runtime error 217: Wrong bit-count table\n  at tabbin.pas, entry " + entry + "\n");
    // Nothing but the lock of the directory is made, and nothing changes.
    auto after = test::DirectoryFiles(dir.path());
    std::erase_if(after, [](const auto& file) { return file.first == "morvane.lock"; });
    EXPECT_TRUE(after == before);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDeliverable, StartUp, ::testing::ValuesIn(kDeliverables),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace morvane
