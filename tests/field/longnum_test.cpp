// Long integers against GMP: conversions, arithmetic, the boundaries of the range,
// aliasing, and the messages with the input lines they consume.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "field/longnum.hpp"
#include "field/runtime.hpp"

namespace morvane {
namespace {

// 135 bytes of two's complement: values run from kMin = -2^1079 to kMax = 2^1079 - 1, and
// arithmetic wraps modulo kModulus.
const mpz_class kModulus = mpz_class(1) << 1080;  // 2^(8 * 135)
const mpz_class kMax = (mpz_class(1) << 1079) - 1;
const mpz_class kMin = -(mpz_class(1) << 1079);

// Two's complement bytes of v (which must lie in range), built without the module.
long_num FromGmp(const mpz_class& v) {
  long_num a{};
  mpz_class m = v;
  // A negative value is stored as its residue v + 2^1080, e.g. -1 becomes 2^1080 - 1, all bytes
  // 0xFF.
  if (m < 0) m += kModulus;
  std::size_t count = 0;
  // Order -1 with one-byte words puts the least significant byte at b[0]; mpz_export writes only
  // the significant bytes, so the rest stay zero from a{}, and zero writes none.
  mpz_export(a.b, &count, -1, 1, 0, 0, m.get_mpz_t());
  return a;
}

mpz_class ToGmp(const long_num& a) {
  mpz_class m;
  // Reads all 135 bytes least significant first; a set top bit in the last byte marks a negative
  // value, taken back by subtracting 2^1080.
  mpz_import(m.get_mpz_t(), kLongNumBytes, -1, 1, 0, 0, a.b);
  if (a.b[kLongNumBytes - 1] & 0x80) m -= kModulus;
  return m;
}

// v reduced into the range as 135-byte two's complement arithmetic wraps it.
mpz_class Wrapped(const mpz_class& v) {
  mpz_class m;
  // mpz_fdiv_r leaves a remainder in 0..2^1080 - 1; the upper half is moved down, so kMax + 1
  // becomes kMin.
  mpz_fdiv_r(m.get_mpz_t(), v.get_mpz_t(), kModulus.get_mpz_t());
  if (m > kMax) m -= kModulus;
  return m;
}

bool InRange(const mpz_class& v) { return v >= kMin && v <= kMax; }

mpz_class Pow2(unsigned e) { return mpz_class(1) << e; }

// Standard input and output redirected to strings for the life of the object.
class Console {
 public:
  // The original buffers are saved so the destructor can restore them; the stream members are
  // declared first, so in_ holds the input before std::cin is pointed at it.
  explicit Console(const std::string& input = "") : in_(input) {
    old_in_ = std::cin.rdbuf(in_.rdbuf());
    old_out_ = std::cout.rdbuf(out_.rdbuf());
  }
  ~Console() {
    std::cin.rdbuf(old_in_);
    std::cout.rdbuf(old_out_);
    // Reads that hit the end of the string set eofbit or failbit on std::cin, which would
    // otherwise carry into later tests.
    std::cin.clear();
    std::cout.clear();
  }
  std::string Output() const { return out_.str(); }
  // Everything the code under test left unread, used to see how many input lines a message
  // consumed.
  std::string RestOfInput() {
    return std::string(std::istreambuf_iterator<char>(in_.rdbuf()), {});
  }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  std::streambuf* old_in_;
  std::streambuf* old_out_;
};

// Random values with sizes spread over the whole range and byte patterns that stress
// carries, borrows and the quotient estimate (runs of 0x00, 0xFF, 0x80, 0x7F).
class RandomValues {
 public:
  explicit RandomValues(std::uint64_t seed) : rng_(seed) {}
  mpz_class Magnitude(int max_bytes) {
    // The byte count is uniform from 0 to max_bytes, so short values are as common as full-width
    // ones.
    const int bytes = std::uniform_int_distribution<int>(0, max_bytes)(rng_);
    mpz_class m = 0;
    // Style 0, a quarter of the draws, keeps uniform bytes; the other styles replace about a third
    // of the bytes with a special value.
    const int style = std::uniform_int_distribution<int>(0, 3)(rng_);
    for (int i = 0; i < bytes; ++i) {
      unsigned byte = std::uniform_int_distribution<unsigned>(0, 255)(rng_);
      if (style > 0 && std::uniform_int_distribution<int>(0, 2)(rng_) == 0) {
        static const unsigned kSpecial[] = {0x00, 0xFF, 0x80, 0x7F, 0x01};
        byte = kSpecial[std::uniform_int_distribution<int>(0, 4)(rng_)];
      }
      // Bytes are appended most significant first.
      m = (m << 8) + byte;
    }
    return m;
  }
  // A value in range with at most max_bytes significant bytes, sign at random.
  mpz_class Value(int max_bytes = kLongNumBytes) {
    mpz_class m = Magnitude(max_bytes);
    const bool negative = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
    // A magnitude up to 2^1079 is negated in range, 2^1079 itself giving kMin; a larger one is
    // wrapped instead, which leaves its sign to the wrap.
    if (negative) {
      if (m > -kMin) m = Wrapped(m);
      else m = -m;
    } else if (m > kMax) {
      // Magnitude(135) can reach 2^1080 - 1, beyond kMax, hence the wrap.
      m = Wrapped(m);
    }
    return m;
  }
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  std::mt19937_64& engine() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

// A fixed seed makes every run draw the same values; the traces print it with each failure.
constexpr std::uint64_t kSeed = 20261212;

// Values every operation is also tried on: zero, small, the boundaries, powers of 256.
std::vector<mpz_class> EdgeValues() {
  std::vector<mpz_class> v = {0, 1, -1, 2, -2, 99, 100, 255, 256, -256, 65535, 65536,
                              kMax, kMin, kMax - 1, kMin + 1, Pow2(1078), -Pow2(1078),
                              Pow2(600), -Pow2(600), Pow2(539), Pow2(540), -Pow2(540)};
  // Values straddling 64-bit word boundaries and the top bytes of the width: 2^1072 is 256^134.
  for (unsigned e : {8u, 63u, 64u, 127u, 128u, 1071u, 1072u}) {
    v.push_back(Pow2(e) - 1);
    v.push_back(-Pow2(e));
  }
  // Decimal lengths from 274 digits up to the longest, 325 digits and a sign.
  for (unsigned e : {273u, 274u, 300u, 324u}) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, e);
    // 10^e - 1, 10^e and 10^e + 1 sit on either side of a change in digit count; 10^324 has 325
    // digits.
    for (const mpz_class& x : {mpz_class(p - 1), p, mpz_class(p + 1)}) {
      v.push_back(x);
      v.push_back(-x);
    }
  }
  return v;
}

// Every routine in these tests must run without a message: standard input is empty, so a
// message would end in RunTimeFailure at its wait, and standard output must stay empty.
class LongNumTest : public ::testing::Test {
 protected:
  // Checked before the fixture is destroyed, while console_ still captures standard output.
  void TearDown() override { EXPECT_EQ(console_.Output(), ""); }
  Console console_;
};

TEST_F(LongNumTest, LengthIsSetByStartUp) {
  InitLongnum();
  // num_len is a run-time value set by InitLongnum and must agree with the size of long_num.
  EXPECT_EQ(num_len, 135);
  EXPECT_EQ(sizeof(long_num), 135u);
}

TEST_F(LongNumTest, DecimalRoundTripsAgainstGmp) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  RandomValues random(kSeed);
  std::vector<mpz_class> values = EdgeValues();
  for (int i = 0; i < 3000; ++i) values.push_back(random.Value());
  for (const mpz_class& v : values) {
    SCOPED_TRACE(v.get_str());
    const long_num a = FromGmp(v);
    // A preset string shows NumToStr replaces the text rather than appending to it.
    std::string text = "garbage";
    NumToStr(a, text);
    EXPECT_EQ(text, v.get_str());
    long_num back;
    // The 0x5A fill shows StrToNum writes every byte, sign extension included.
    std::memset(back.b, 0x5A, sizeof back.b);
    StrToNum(v.get_str(), back);
    EXPECT_EQ(ToGmp(back), v);
  }
}

TEST_F(LongNumTest, StrToNumAndNumToStrEdgeCases) {
  struct Case {
    const char* text;
    const char* value;
  };
  // Leading zeros and a minus on zero are accepted and give the plain value.
  const Case cases[] = {
      {"-000", "0"}, {"7", "7"},     {"0", "0"},       {"-0", "0"},     {"00", "0"},
      {"000123", "123"}, {"-0042", "-42"}, {"100", "100"}, {"256", "256"}, {"-1", "-1"},
      {"99", "99"},  {"12345", "12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    long_num a;
    StrToNum(c.text, a);
    EXPECT_EQ(ToGmp(a), mpz_class(c.value));
  }
  // Text longer than 255 characters: every character is read.
  long_num a;
  StrToNum(std::string(400, '0') + "31", a);
  EXPECT_EQ(ToGmp(a), 31);
  // -2^1079 is the one value whose magnitude has the sign bit set.
  StrToNum(kMin.get_str(), a);
  EXPECT_EQ(ToGmp(a), kMin);
  StrToNum(kMax.get_str(), a);
  EXPECT_EQ(ToGmp(a), kMax);

  struct Out {
    mpz_class value;
    const char* text;
  };
  // Zero, minus one, and values whose decimal forms end in zeros.
  const Out outs[] = {{0, "0"}, {-1, "-1"}, {100, "100"}, {256, "256"}, {10, "10"}, {1, "1"}};
  for (const Out& o : outs) {
    std::string s;
    NumToStr(FromGmp(o.value), s);
    EXPECT_EQ(s, o.text);
  }
}

TEST_F(LongNumTest, IntToNumEqualsTheDecimalRoute) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937 rng(kSeed);
  std::vector<Integer> values = {0, 1, -1, 255, 256, -256, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  // Raw 32-bit draws cast to Integer cover negative values as well.
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<Integer>(rng()));
  for (Integer i : values) {
    long_num direct, by_text;
    // The 0xA5 fill and the byte-wise compare demand that IntToNum writes all 135 bytes exactly as
    // StrToNum does for the same number.
    std::memset(direct.b, 0xA5, sizeof direct.b);
    IntToNum(i, direct);
    StrToNum(std::to_string(i), by_text);
    ASSERT_EQ(0, std::memcmp(direct.b, by_text.b, kLongNumBytes)) << i;
    EXPECT_EQ(ToGmp(direct), i);
  }
}

TEST_F(LongNumTest, SignCompareNegateAgainstGmp) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  RandomValues random(kSeed + 1);
  std::vector<mpz_class> values = EdgeValues();
  for (int i = 0; i < 400; ++i) values.push_back(random.Value());
  // Close pairs: equal, and differing in one low byte.
  for (int i = 0; i < 100; ++i) {
    const mpz_class v = random.Value();
    values.push_back(v);
    // v + k for k in -3..3, wrapped back into range, gives neighbours differing in the low byte.
    values.push_back(Wrapped(v + random.Int(-3, 3)));
  }
  for (const mpz_class& x : values) {
    const long_num a = FromGmp(x);
    EXPECT_EQ(SignNum(a), sgn(x)) << x.get_str();
    // kMin has no negation in range, so NegNum would write a message; only NegNumPlain is tried on
    // it below.
    if (x != kMin) {
      long_num n = a;
      NegNum(n);
      EXPECT_EQ(ToGmp(n), -x);
      long_num p = a;
      NegNumPlain(p);
      EXPECT_EQ(ToGmp(p), -x);
    }
  }
  long_num m = FromGmp(kMin);
  NegNumPlain(m);  // no check: wraps to itself
  EXPECT_EQ(ToGmp(m), kMin);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Each value is compared with itself and the next 39, which keeps the close pairs together and
    // bounds the number of compares.
    for (std::size_t j = i; j < values.size() && j < i + 40; ++j) {
      const mpz_class &x = values[i], &y = values[j];
      // CompareNum gives 0 for equal, 1 when the first is greater and 2 when it is smaller;
      // swapping the arguments turns 1 into 2 and 2 into 1.
      const Integer expected = x == y ? 0 : (x > y ? 1 : 2);
      EXPECT_EQ(CompareNum(FromGmp(x), FromGmp(y)), expected) << x << " " << y;
      EXPECT_EQ(CompareNum(FromGmp(y), FromGmp(x)), expected == 0 ? 0 : 3 - expected);
    }
  }
  EXPECT_EQ(CompareNum(FromGmp(-1), FromGmp(0)), 2);
  EXPECT_EQ(CompareNum(FromGmp(0), FromGmp(-1)), 1);
  EXPECT_EQ(CompareNum(FromGmp(3), FromGmp(3)), 0);
  EXPECT_EQ(CompareNum(FromGmp(kMin), FromGmp(kMax)), 2);
}

TEST_F(LongNumTest, AddAndMultiplyAgainstGmpInRange) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  RandomValues random(kSeed + 2);
  int tried_add = 0, tried_mul = 0;
  for (int i = 0; i < 4000; ++i) {
    const mpz_class x = random.Value(), y = random.Value();
    // Only sums and products that fit are checked, since an overflow would write a message and
    // then throw on the empty input.
    if (InRange(x + y)) {
      long_num c;
      AddNum(FromGmp(x), FromGmp(y), c);
      ASSERT_EQ(ToGmp(c), x + y) << x << " + " << y;
      ++tried_add;
    }
    // Factors whose byte counts add up to at most the width, so most products fit.
    const int bytes = random.Int(1, kLongNumBytes);
    const mpz_class u = random.Value(bytes), v = random.Value(kLongNumBytes + 1 - bytes);
    if (InRange(u * v)) {
      long_num c;
      MulNum(FromGmp(u), FromGmp(v), c);
      ASSERT_EQ(ToGmp(c), u * v) << u << " * " << v;
      ++tried_mul;
    }
  }
  // The counters show the range filters left enough cases.
  EXPECT_GT(tried_add, 1000);
  EXPECT_GT(tried_mul, 1000);
  // The boundaries themselves.
  struct Case {
    mpz_class a, b;
  };
  // -2^540 * 2^539 and 2^1078 * -2 both reach kMin exactly; (2^539 - 1)(2^540 + 1) = 2^1079 -
  // 2^539 - 1 stays just inside, and 2^536 * (2^542 - 1) is positive and below 2^1078.
  const Case mul_cases[] = {{kMin, 1},          {1, kMin},         {kMax, 1},  {kMax, -1},
                            {-Pow2(540), Pow2(539)}, {Pow2(539), -Pow2(540)}, {kMin, 0},
                            {0, kMax},          {Pow2(1078), -2},  {Pow2(539) - 1, Pow2(540) + 1},
                            {-(Pow2(536)), -(Pow2(542) - 1)}};
  for (const Case& c : mul_cases) {
    long_num r;
    MulNum(FromGmp(c.a), FromGmp(c.b), r);
    EXPECT_EQ(ToGmp(r), c.a * c.b) << c.a << " * " << c.b;
  }
  // kMax + kMin = -1, 2^1078 + (2^1078 - 1) = kMax, and -2^1078 - 2^1078 = kMin.
  const Case add_cases[] = {{kMax, 0}, {kMin, 0}, {kMax, kMin}, {kMax - 1, 1}, {kMin + 1, -1},
                            {-1, 1},   {Pow2(1078), Pow2(1078) - 1}, {-Pow2(1078), -Pow2(1078)}};
  for (const Case& c : add_cases) {
    long_num r;
    AddNum(FromGmp(c.a), FromGmp(c.b), r);
    EXPECT_EQ(ToGmp(r), c.a + c.b) << c.a << " + " << c.b;
  }
}

TEST_F(LongNumTest, TruncatedDivisionAgainstGmp) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  RandomValues random(kSeed + 3);
  std::vector<std::pair<mpz_class, mpz_class>> pairs;
  const std::vector<mpz_class> edges = EdgeValues();
  // Every edge pair except a zero divisor and kMin div -1, whose quotient 2^1079 does not fit.
  for (const mpz_class& a : edges)
    for (const mpz_class& b : edges)
      if (b != 0 && !(a == kMin && b == -1)) pairs.push_back({a, b});
  for (int i = 0; i < 6000; ++i) {
    mpz_class a = random.Value(), b = random.Value(random.Int(1, kLongNumBytes));
    // Every third divisor has at most three bytes.
    if (i % 3 == 0) b = random.Value(random.Int(1, 3));  // short and two-byte divisors
    if (i % 7 == 0) {
      // Dividend close to a multiple of the divisor: stresses the quotient estimate.
      const mpz_class m = random.Value(random.Int(1, 60));
      b = random.Value(random.Int(2, 70));
      // m * b plus an offset in -2..2 lands next to a multiple of b.
      a = Wrapped(m * b + random.Int(-2, 2));
    }
    if (b == 0 || (a == kMin && b == -1)) continue;
    pairs.push_back({a, b});
  }
  for (const auto& [a, b] : pairs) {
    mpz_class q, r;
    // mpz_tdiv_qr truncates the quotient toward zero and gives the remainder the dividend's sign,
    // e.g. -7 by 2 gives -3 and -1; DivModNum must match.
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    long_num qn, rn;
    DivModNum(FromGmp(a), FromGmp(b), qn, rn);
    ASSERT_EQ(ToGmp(qn), q) << a << " div " << b;
    ASSERT_EQ(ToGmp(rn), r) << a << " mod " << b;
  }
}

TEST_F(LongNumTest, DivisionEdgeCases) {
  struct Case {
    mpz_class a, b, q, r;
  };
  // kMin = -kMax - 1, so kMin div kMax is -1 with remainder -1; kMax div 256 leaves 255 because
  // the low byte of kMax is 0xFF.
  const Case cases[] = {
      {-7, 2, -3, -1}, {7, -2, -3, 1},  {-7, -7, 1, 0},  {5, 9, 0, 5},   {-5, 9, 0, -5},
      {7, 7, 1, 0},    {7, -7, -1, 0},  {0, 5, 0, 0},    {0, -5, 0, 0},  {kMin, 1, kMin, 0},
      {kMin, kMin, 1, 0}, {kMax, kMin, 0, kMax}, {kMin, kMax, -1, -1},   {kMin, 2, -Pow2(1078), 0},
      {kMax, -1, -kMax, 0}, {kMax, 256, kMax / 256, 255},
  };
  for (const Case& c : cases) {
    long_num q, r;
    DivModNum(FromGmp(c.a), FromGmp(c.b), q, r);
    EXPECT_EQ(ToGmp(q), c.q) << c.a << " div " << c.b;
    EXPECT_EQ(ToGmp(r), c.r) << c.a << " mod " << c.b;
  }
}

TEST_F(LongNumTest, OutputsMayBeTheInputs) {
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  RandomValues random(kSeed + 4);
  for (int i = 0; i < 300; ++i) {
    // At most 67 bytes each, below 2^536, so sums and products (below 2^1072) stay in range.
    const mpz_class x = random.Value(67), y = random.Value(67);
    long_num a = FromGmp(x), b = FromGmp(y);
    AddNum(a, a, a);  // a := a + a
    EXPECT_EQ(ToGmp(a), 2 * x);
    a = FromGmp(x);
    AddNum(a, b, b);  // b := a + b
    EXPECT_EQ(ToGmp(b), x + y);
    b = FromGmp(y);
    MulNum(a, a, a);  // a := a * a
    EXPECT_EQ(ToGmp(a), x * x);
    a = FromGmp(x);
    MulNum(a, b, b);  // b := a * b
    EXPECT_EQ(ToGmp(b), x * y);
    // A zero divisor would write a message.
    if (y == 0) continue;
    mpz_class q, r;
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
    a = FromGmp(x);
    b = FromGmp(y);
    DivModNum(a, b, a, b);  // quotient into the dividend, remainder into the divisor
    EXPECT_EQ(ToGmp(a), q);
    EXPECT_EQ(ToGmp(b), r);
    a = FromGmp(x);
    b = FromGmp(y);
    DivModNum(a, b, b, a);  // and the other way round
    EXPECT_EQ(ToGmp(b), q);
    EXPECT_EQ(ToGmp(a), r);
    // 0 div 0 would write a message.
    if (x == 0) continue;
    a = FromGmp(x);
    long_num rem;
    DivModNum(a, a, a, rem);  // a := a div a
    EXPECT_EQ(ToGmp(a), 1);
  }
}

// One message case: the call, the message, and what the outputs hold afterwards.
struct MessageCase {
  const char* name;
  const char* message;
  std::function<void(long_num& out)> call;  // leaves its result in out
  mpz_class after;                          // value of out after the message
};

std::vector<MessageCase> MessageCases() {
  // 4242 in the after field means the call left out as it was.
  const mpz_class unchanged = 4242;  // out starts as this value
  // s is captured by value, so each case keeps its own text.
  auto str = [](std::string s) { return [s](long_num& out) { StrToNum(s, out); }; };
  // A failed StrToNum leaves 0; an overflowing AddNum leaves the wrapped sum, e.g. kMax + 1 gives
  // kMin and kMin + kMin gives 0; NegNum of kMin leaves kMin; MulNum and DivModNum leave their
  // outputs untouched. 2^1079 is refused while -2^1079 is accepted.
  return {
      {"empty string", "Incorrect string in StrToNum", str(""), 0},
      {"minus only", "Incorrect string in StrToNum", str("-"), 0},
      {"letter", "Incorrect chararter in StrToNum", str("12a4"), 0},
      {"plus sign", "Incorrect chararter in StrToNum", str("+5"), 0},
      {"blank", "Incorrect chararter in StrToNum", str("5 "), 0},
      {"second minus", "Incorrect chararter in StrToNum", str("--5"), 0},
      {"needs 136 bytes", "Owerflow in StrToNum", str(Pow2(1080).get_str()), 0},
      {"400 digits", "Owerflow in StrToNum", str(std::string(400, '9')), 0},
      {"2^1079", "Owerflow in StrToNum", str(Pow2(1079).get_str()), 0},
      {"2^1080 - 1", "Owerflow in StrToNum", str(mpz_class(Pow2(1080) - 1).get_str()), 0},
      {"-(2^1079 + 1)", "Owerflow in StrToNum", str(mpz_class(-Pow2(1079) - 1).get_str()), 0},
      {"-(2^1080 - 1)", "Owerflow in StrToNum", str(mpz_class(1 - Pow2(1080)).get_str()), 0},
      {"negate -2^1079", "Overflow in NegNum",
       [](long_num& out) {
         // kMin is the one value without an in-range negation.
         out = FromGmp(kMin);
         NegNum(out);
       },
       kMin},
      {"max + 1", "Overflow in AddNum",
       [](long_num& out) { AddNum(FromGmp(kMax), FromGmp(1), out); }, kMin},
      {"min + min", "Overflow in AddNum",
       [](long_num& out) { AddNum(FromGmp(kMin), FromGmp(kMin), out); }, 0},
      {"min - 1", "Overflow in AddNum",
       [](long_num& out) { AddNum(FromGmp(kMin), FromGmp(-1), out); }, kMax},
      {"2^600 * 2^600", "Overflow in MulNum",
       [](long_num& out) { MulNum(FromGmp(Pow2(600)), FromGmp(Pow2(600)), out); }, unchanged},
      {"2^540 * 2^539 sets the sign", "Overflow in MulNum",
       [](long_num& out) { MulNum(FromGmp(Pow2(540)), FromGmp(Pow2(539)), out); }, unchanged},
      {"-2^1079 * -1", "Overflow in MulNum",
       [](long_num& out) { MulNum(FromGmp(kMin), FromGmp(-1), out); }, unchanged},
      {"carry out of the last byte", "Overflow in MulNum",
       [](long_num& out) {
         // The magnitude (2^544 - 1)^2 is near 2^1088, beyond all 135 bytes.
         MulNum(FromGmp(Pow2(544) - 1), FromGmp(-(Pow2(544) - 1)), out);
       },
       unchanged},
      {"product near 2^1080", "Overflow in MulNum",
       [](long_num& out) {
         // (2^544 - 1)(2^536 - 1) is just below 2^1080: it fits the bytes as unsigned but lies
         // above kMax.
         MulNum(FromGmp(Pow2(544) - 1), FromGmp(-(Pow2(536) - 1)), out);
       },
       unchanged},
      {"-(2^540 + 1) * 2^539", "Overflow in MulNum",
       [](long_num& out) { MulNum(FromGmp(-Pow2(540) - 1), FromGmp(Pow2(539)), out); },
       unchanged},
      {"divide by zero", "Division by zero in DivModNum",
       [](long_num& out) {
         long_num r = FromGmp(77);
         DivModNum(FromGmp(5), FromGmp(0), out, r);
         EXPECT_EQ(ToGmp(r), 77);  // the remainder is left as it was too
       },
       unchanged},
      {"-2^1079 div -1", "Overflow in DivModNum",
       [](long_num& out) {
         long_num r = FromGmp(77);
         DivModNum(FromGmp(kMin), FromGmp(-1), out, r);
         EXPECT_EQ(ToGmp(r), 77);
       },
       unchanged},
  };
}

class LongNumMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LongNumMessageTest, WritesTheMessageAndConsumesOneLine) {
  const MessageCase& c = GetParam();
  // Two lines of input, of which the message wait must take exactly the first.
  Console console("first line\nsecond line\n");
  long_num out = FromGmp(4242);
  c.call(out);
  // The prompt ends without a newline.
  EXPECT_EQ(console.Output(), std::string(c.message) + "\nPress Enter...");
  EXPECT_EQ(ToGmp(out), c.after);
  EXPECT_EQ(console.RestOfInput(), "second line\n");
}

TEST_P(LongNumMessageTest, EndOfInputAtTheWaitRaisesTheReport) {
  const MessageCase& c = GetParam();
  // With empty input the wait fails, but the message and prompt are already written.
  Console console("");
  long_num out = FromGmp(4242);
  EXPECT_THROW(c.call(out), RunTimeFailure);
  EXPECT_EQ(console.Output(), std::string(c.message) + "\nPress Enter...");
}

INSTANTIATE_TEST_SUITE_P(Messages, LongNumMessageTest, ::testing::ValuesIn(MessageCases()),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                           // gtest accepts only letters, digits and underscores in names, so every
                           // other character becomes '_'; the index keeps names unique, and the
                           // cast to unsigned char keeps isalnum defined for negative char values.
                           std::string name;
                           for (char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name + "_" + std::to_string(info.index);
                         });

// Each error path writes exactly one message, however many bad pairs the text holds.
TEST(LongNumMessages, OneMessagePerCall) {
  Console console("a\nb\nc\n");
  long_num out;
  // Three bad characters, yet one message and one consumed line, leaving b and c.
  StrToNum("1x2y3z", out);
  EXPECT_EQ(console.Output(), "Incorrect chararter in StrToNum\nPress Enter...");
  EXPECT_EQ(console.RestOfInput(), "b\nc\n");
}

}  // namespace
}  // namespace morvane
