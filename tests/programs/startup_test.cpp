// Start-up of every deliverable: the bit-count table must be present and whole before any menu.
#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(EveryDeliverable, StartUp, ::testing::ValuesIn(kDeliverables),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace morvane
