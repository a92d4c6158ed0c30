// Signed integers of 135 bytes: little-endian base 256, two's complement, range
// -2^1079 .. 2^1079-1. Used for exact Krawtchouk values and MacWilliams sums.
// Errors print their message and "Press Enter...", wait for one line of input and return.
#pragma once

#include <string>

#include "field/runtime.hpp"

namespace morvane {

inline constexpr int kLongNumBytes = 135;

struct long_num {
  Byte b[kLongNumBytes];  // b[0] least significant; bit 7 of b[134] is the sign
};

extern std::uint16_t num_len;  // bytes every routine processes: 135

void StrToNum(const std::string& s, long_num& a);
void NumToStr(const long_num& a, std::string& s);
void IntToNum(Integer i, long_num& a);
Integer SignNum(const long_num& a);                       // -1, 0 or 1
Integer CompareNum(const long_num& a, const long_num& b); // 0 equal, 1 a > b, 2 a < b
void NegNumPlain(long_num& a);
void NegNum(long_num& a);
// Outputs may be the same variables as inputs.
void AddNum(const long_num& a, const long_num& b, long_num& c);
void MulNum(const long_num& a, const long_num& b, long_num& c);
void DivModNum(const long_num& a, const long_num& b, long_num& q, long_num& r);

// Module start-up: sets num_len.
void InitLongnum();

}  // namespace morvane
