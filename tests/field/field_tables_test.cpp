// Field tables against arithmetic written independently here: carry-less products for the
// binary extension fields, Gaussian-style pairs for GF(9), residues for prime fields.
#include <gtest/gtest.h>

#include <cstring>

#include "field/u111p.hpp"

namespace morvane {
namespace {

// Each element is an integer code: for q = 4 and 16 its bits are polynomial coefficients over
// GF(2), so addition is XOR; for q = 9 the code a stands for a%3 + (a/3)x with digits added mod 3,
// e.g. 5 + 7 = (2+1x) + (1+2x) = 0; any other q is treated as prime.
int Add(int q, int a, int b) {
  switch (q) {
    case 4: case 16: return a ^ b;
    case 9: return ((a % 3 + b % 3) % 3) + 3 * ((a / 3 + b / 3) % 3);
    default: return (a + b) % q;
  }
}

int Mul(int q, int a, int b) {
  switch (q) {
    case 4: case 16: {
      // m is the extension degree; modulus holds the reducing polynomial, x^2+x+1 for GF(4) and
      // x^4+x+1 for GF(16).
      const int m = q == 4 ? 2 : 4;
      const int modulus = q == 4 ? 0b111 : 0b10011;
      int r = 0;
      // Shift-and-XOR product without reduction; its degree is at most 2m-2.
      for (int i = 0; i < m; ++i)
        if (b >> i & 1) r ^= a << i;
      // Clears each bit from the top down to degree m by XORing a shifted modulus, e.g. in GF(4)
      // 2*2 gives 0b100, and bit 2 XOR 0b111 leaves 0b011 = 3.
      for (int i = 2 * m - 2; i >= m; --i)
        if (r >> i & 1) r ^= modulus << (i - m);
      return r;
    }
    case 9: {  // (a0 + a1 x)(b0 + b1 x) with x^2 = -1
      const int a0 = a % 3, a1 = a / 3, b0 = b % 3, b1 = b / 3;
      // The + 3 before the last % 3 keeps c0 non-negative, since % in C++ keeps the sign of a
      // negative left operand; e.g. 3*3 is x*x: c0 = (0 - 1) % 3 = -1, lifted to 2.
      const int c0 = ((a0 * b0 - a1 * b1) % 3 + 3) % 3;
      const int c1 = (a0 * b1 + a1 * b0) % 3;
      return c0 + 3 * c1;
    }
    // Operands stay below 16 here, so the product cannot overflow int.
    default: return a * b % q;
  }
}

class FieldTablesTest : public ::testing::TestWithParam<int> {};

TEST_P(FieldTablesTest, TablesAreTheFieldArithmetic) {
  const Integer q = GetParam();
  // SetFieldTables fills the shared tables gf_add, gf_mul, gf_neg and gf_inv for the given size;
  // only entries below q are checked.
  SetFieldTables(q);
  for (int a = 0; a < q; ++a) {
    for (int b = 0; b < q; ++b) {
      ASSERT_EQ(gf_add[a][b], Add(q, a, b)) << a << "+" << b;
      ASSERT_EQ(gf_mul[a][b], Mul(q, a, b)) << a << "*" << b;
    }
    // Negatives and inverses are checked through the tables themselves rather than against a
    // formula.
    EXPECT_EQ(gf_add[a][gf_neg[a]], 0);
    if (a != 0) {
      EXPECT_EQ(gf_mul[a][gf_inv[a]], 1);
    }
  }
}

TEST_P(FieldTablesTest, FieldAxiomsHold) {
  const Integer q = GetParam();
  SetFieldTables(q);
  for (int a = 0; a < q; ++a) {
    EXPECT_EQ(gf_add[a][0], a);
    EXPECT_EQ(gf_mul[a][1], a);
    EXPECT_EQ(gf_mul[a][0], 0);
    for (int b = 0; b < q; ++b) {
      EXPECT_EQ(gf_add[a][b], gf_add[b][a]);
      EXPECT_EQ(gf_mul[a][b], gf_mul[b][a]);
      if (a != 0 && b != 0) {
        // A zero product of two nonzero elements would mean the tables do not describe a field.
        EXPECT_NE(gf_mul[a][b], 0) << "zero divisor";
      }
      for (int c = 0; c < q; ++c) {
        // The innermost checks use ASSERT so a broken table stops the test instead of reporting up
        // to q^3 failures.
        ASSERT_EQ(gf_add[gf_add[a][b]][c], gf_add[a][gf_add[b][c]]);
        ASSERT_EQ(gf_mul[gf_mul[a][b]][c], gf_mul[a][gf_mul[b][c]]);
        ASSERT_EQ(gf_mul[a][gf_add[b][c]], gf_add[gf_mul[a][b]][gf_mul[a][c]]);
      }
    }
  }
}

// The nine sizes are the primes up to 13 and the prime powers 4, 9 and 16.
INSTANTIATE_TEST_SUITE_P(EverySupportedField, FieldTablesTest,
                         ::testing::Values(2, 3, 4, 5, 7, 9, 11, 13, 16));

TEST(FieldTables, SampleEntries) {
  SetFieldTables(4);
  EXPECT_EQ(gf_mul[2][2], 3);
  EXPECT_EQ(gf_mul[2][3], 1);
  EXPECT_EQ(gf_mul[3][3], 2);
  EXPECT_EQ(gf_inv[2], 3);
  EXPECT_EQ(gf_inv[3], 2);
  SetFieldTables(9);
  EXPECT_EQ(gf_mul[3][3], 2);
  EXPECT_EQ(gf_mul[4][5], 1);
  EXPECT_EQ(gf_add[5][7], 0);
  // Negation works digit by digit mod 3, so 1 maps to 2 and 3 (x) maps to 6 (2x).
  const int neg9[9] = {0, 2, 1, 6, 8, 7, 3, 5, 4};
  for (int a = 0; a < 9; ++a) EXPECT_EQ(gf_neg[a], neg9[a]);
  SetFieldTables(16);
  EXPECT_EQ(gf_mul[8][2], 3);
  EXPECT_EQ(gf_mul[15][15], 10);
  // 2 * 9 is x(x^3+1) = x^4 + x, which x^4 + x + 1 reduces to 1.
  EXPECT_EQ(gf_inv[2], 9);
}

TEST(FieldTables, EveryCallWritesTheEntriesOfItsField) {
  // Entries overwritten between two calls for the same field are written anew.
  SetFieldTables(3);
  // Overwritten with a value no field entry can hold, so the checks below show the second call
  // rewrote them.
  gf_add[1][1] = 77;
  gf_mul[2][2] = 77;
  gf_neg[1] = 77;
  gf_inv[2] = 77;
  SetFieldTables(3);
  // GF(3) values: 1+1 = 2, 2*2 = 4 mod 3 = 1, -1 = 2, and 2 is its own inverse.
  EXPECT_EQ(gf_add[1][1], 2);
  EXPECT_EQ(gf_mul[2][2], 1);
  EXPECT_EQ(gf_neg[1], 2);
  EXPECT_EQ(gf_inv[2], 2);
}

TEST(FieldTables, SmallerFieldLeavesHigherEntriesAlone) {
  SetFieldTables(16);
  SetFieldTables(2);
  EXPECT_EQ(gf_add[1][1], 0);
  EXPECT_EQ(gf_mul[1][1], 1);
  // 5 XOR 3 = 6; the GF(2) call wrote only rows and columns 0 and 1.
  EXPECT_EQ(gf_add[5][3], 6);  // still the GF(16) value
}

TEST(FieldTables, UnsupportedSizesChangeNothing) {
  SetFieldTables(3);
  // Copies sized 16 by 16 match the largest supported field; the call for 3 sets a known starting
  // state.
  Byte add[16][16], mul[16][16], neg[16], inv[16];
  std::memcpy(add, gf_add, sizeof add);
  std::memcpy(mul, gf_mul, sizeof mul);
  std::memcpy(neg, gf_neg, sizeof neg);
  std::memcpy(inv, gf_inv, sizeof inv);
  // Zero, one, negatives, composites, and primes or prime powers outside the supported list such
  // as 8, 17 and 256.
  for (Integer q : {0, 1, 6, 8, 10, 12, 14, 15, 17, 256, 258, -2}) {
    SetFieldTables(q);
    EXPECT_EQ(std::memcmp(add, gf_add, sizeof add), 0) << q;
    EXPECT_EQ(std::memcmp(mul, gf_mul, sizeof mul), 0) << q;
    EXPECT_EQ(std::memcmp(neg, gf_neg, sizeof neg), 0) << q;
    EXPECT_EQ(std::memcmp(inv, gf_inv, sizeof inv), 0) << q;
  }
}

}  // namespace
}  // namespace morvane
