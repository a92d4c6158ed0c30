#include "field/longnum.hpp"

#include <cstring>
#include <iostream>

#include "lib_config.hpp"

namespace morvane {

std::uint16_t num_len = kLongNumBytes;

void InitLongnum() { num_len = kLongNumBytes; }

namespace {

// Every routine works on all kLongNumBytes bytes; num_len holds the same value and never changes.
constexpr int kBytes = kLongNumBytes;

// Writes a long-integer message, then "Press Enter..." and waits for one input line.
void LongNumMessage(const char* text) {
  std::cout << text << '\n' << "Press Enter...";
#if !MORVANE_PROGRAM_TOOLS
  std::cout.flush();
  if (!std::cout) RunTimeError(kDiskWriteError, "Disk write error", "standard output");
#endif
  WaitForEnter();
}

inline bool IsNegative(const long_num& a) { return (a.b[kBytes - 1] & 0x80) != 0; }

inline void SetZero(long_num& a) { std::memset(a.b, 0, kBytes); }

// Index of the highest nonzero byte, -1 for zero (bytes read as an unsigned magnitude).
// Scans eight bytes at a time from the top: the values of the test are mostly short.
inline int TopByte(const long_num& a) {
  int i = kBytes;
  while (i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, a.b + i - 8, 8);
    if (word != 0) break;
    i -= 8;
  }
  for (--i; i >= 0; --i)
    if (a.b[i] != 0) return i;
  return -1;
}

// True for -2^1079: only the sign bit set.
bool IsMostNegative(const long_num& a) {
  if (a.b[kBytes - 1] != 0x80) return false;
  for (int i = 0; i < kBytes - 1; ++i)
    if (a.b[i] != 0) return false;
  return true;
}

// Compares two values as unsigned magnitudes: -1, 0 or 1. Equal runs of eight bytes are
// passed over at once.
int CompareMagnitude(const long_num& a, const long_num& b) {
  int i = kBytes;
  while (i >= 8 && std::memcmp(a.b + i - 8, b.b + i - 8, 8) == 0) i -= 8;
  for (--i; i >= 0; --i) {
    if (a.b[i] != b.b[i]) return a.b[i] > b.b[i] ? 1 : -1;
  }
  return 0;
}

}  // namespace

void StrToNum(const std::string& s, long_num& a) {
  const std::size_t len = s.size();
  const bool negative = len > 0 && s[0] == '-';
  const std::size_t start = negative ? 1 : 0;  // first digit, 0-based
  if (len <= start) {
    SetZero(a);
    LongNumMessage("Incorrect string in StrToNum");
    return;
  }
  // Leading zeros are skipped, but never the last character.
  std::size_t first = start;
  while (first < len - 1 && s[first] == '0') ++first;
  // An odd count of characters gets a '0' in front, so they go two at a time.
  const bool pad = ((len - first) % 2) != 0;
  auto digit_at = [&](std::size_t k) -> char {  // k-th character of the padded text
    if (pad) return k == 0 ? '0' : s[first + k - 1];
    return s[first + k];
  };
  const std::size_t padded = len - first + (pad ? 1 : 0);

  long_num w;
  SetZero(w);
  int top = 0;
  for (std::size_t k = 0; k < padded; k += 2) {
    const char hi = digit_at(k), lo = digit_at(k + 1);
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') {
      SetZero(a);
      LongNumMessage("Incorrect chararter in StrToNum");
      return;
    }
    const unsigned v = static_cast<unsigned>(hi - '0') * 10 + static_cast<unsigned>(lo - '0');
    if (k == 0) {
      w.b[0] = static_cast<Byte>(v);
      continue;
    }
    unsigned carry = v;
    for (int i = 0; i <= top; ++i) {
      const unsigned t = static_cast<unsigned>(w.b[i]) * 100 + carry;
      w.b[i] = static_cast<Byte>(t & 0xFF);
      carry = t >> 8;
    }
    if (carry != 0) {
      ++top;
      if (top >= kBytes) {
        SetZero(a);
        LongNumMessage("Owerflow in StrToNum");
        return;
      }
      w.b[top] = static_cast<Byte>(carry);
    }
  }
  // The magnitude must leave the sign bit clear, except for -2^1079 itself.
  if (IsNegative(w) && !(negative && IsMostNegative(w))) {
    SetZero(a);
    LongNumMessage("Owerflow in StrToNum");
    return;
  }
  if (negative) NegNumPlain(w);
  a = w;
}

void NumToStr(const long_num& a, std::string& s) {
  long_num w = a;
  const bool negative = IsNegative(w);
  if (negative) NegNumPlain(w);  // -2^1079 stays 0x80 00..00: read unsigned it is 2^1079
  int top = TopByte(w);
  if (top < 0) top = 0;
  // Filled from the end, two digits per division by 100. A magnitude below 2^(8 kBytes) has
  // at most 8 kBytes log10(2) + 1 decimal digits (326 for 135 bytes), rounded up to an even
  // count, plus the sign.
  constexpr int kMaxDigits = 8 * kBytes * 30103 / 100000 + 1;
  char text[kMaxDigits + 1 + 1];
  int pos = static_cast<int>(sizeof(text));
  while (top >= 0) {
    unsigned remainder = 0;
    for (int i = top; i >= 0; --i) {
      const unsigned t = remainder * 256 + w.b[i];
      w.b[i] = static_cast<Byte>(t / 100);
      remainder = t % 100;
    }
    text[--pos] = static_cast<char>('0' + remainder % 10);
    text[--pos] = static_cast<char>('0' + remainder / 10);
    while (top >= 0 && w.b[top] == 0) --top;
  }
  if (text[pos] == '0') ++pos;
  if (negative) text[--pos] = '-';
  s.assign(text + pos, text + sizeof(text));
}

void IntToNum(Integer i, long_num& a) {
  // Sign-extended two's complement: the same value as the decimal text of i read back.
  const std::uint64_t u = static_cast<std::uint64_t>(static_cast<std::int64_t>(i));
  for (int j = 0; j < 8; ++j) a.b[j] = static_cast<Byte>(u >> (8 * j));
  const Byte fill = i < 0 ? 0xFF : 0x00;
  for (int j = 8; j < kBytes; ++j) a.b[j] = fill;
}

Integer SignNum(const long_num& a) {
  if (IsNegative(a)) return -1;
  return TopByte(a) >= 0 ? 1 : 0;
}

Integer CompareNum(const long_num& a, const long_num& b) {
  const bool na = IsNegative(a), nb = IsNegative(b);
  if (na != nb) return na ? 2 : 1;
  const int c = CompareMagnitude(a, b);  // same sign: unsigned byte order is value order
  return c == 0 ? 0 : (c > 0 ? 1 : 2);
}

void NegNumPlain(long_num& a) {
  unsigned carry = 1;
  for (int i = 0; i < kBytes; ++i) {
    const unsigned t = (static_cast<unsigned>(a.b[i]) ^ 0xFFu) + carry;
    a.b[i] = static_cast<Byte>(t & 0xFF);
    carry = t >> 8;
  }
}

void NegNum(long_num& a) {
  const bool most_negative = IsMostNegative(a);
  NegNumPlain(a);
  if (most_negative) LongNumMessage("Overflow in NegNum");
}

void AddNum(const long_num& a, const long_num& b, long_num& c) {
  const bool na = IsNegative(a), nb = IsNegative(b);  // before c (maybe a or b) is written
  unsigned carry = 0;
  for (int i = 0; i < kBytes; ++i) {
    const unsigned t = static_cast<unsigned>(a.b[i]) + b.b[i] + carry;
    c.b[i] = static_cast<Byte>(t & 0xFF);
    carry = t >> 8;
  }
  if (na == nb && IsNegative(c) != na) LongNumMessage("Overflow in AddNum");
}

void MulNum(const long_num& a, const long_num& b, long_num& c) {
  long_num x = a, y = b;
  const bool na = IsNegative(x), nb = IsNegative(y);
  if (na) NegNumPlain(x);
  if (nb) NegNumPlain(y);
  const int ia = TopByte(x), ib = TopByte(y);
  if (ia + ib >= kBytes) {
    LongNumMessage("Overflow in MulNum");
    return;
  }
  if (ia < 0 || ib < 0) {
    SetZero(c);
    return;
  }
  long_num w;
  SetZero(w);
  for (int j = 0; j <= ib; ++j) {
    const unsigned yj = y.b[j];
    unsigned carry = 0;
    if (yj != 0) {
      for (int i = 0; i <= ia; ++i) {
        const unsigned t = w.b[i + j] + x.b[i] * yj + carry;
        w.b[i + j] = static_cast<Byte>(t & 0xFF);
        carry = t >> 8;
      }
    }
    if (ia + j + 1 < kBytes) {
      w.b[ia + j + 1] = static_cast<Byte>(carry);
    } else if (carry != 0) {
      LongNumMessage("Overflow in MulNum");
      return;
    }
  }
  if (na == nb) {
    if (IsNegative(w)) {
      LongNumMessage("Overflow in MulNum");
      return;
    }
  } else {
    NegNumPlain(w);
    if (!IsNegative(w)) {
      LongNumMessage("Overflow in MulNum");
      return;
    }
  }
  c = w;
}

void DivModNum(const long_num& a, const long_num& b, long_num& q, long_num& r) {
  long_num x = a, y = b;
  const bool nb = IsNegative(y);
  if (nb) NegNumPlain(y);
  const int ib = TopByte(y);
  if (ib < 0) {
    LongNumMessage("Division by zero in DivModNum");
    return;
  }
  const bool na = IsNegative(x);
  // -2^1079 div -1 = 2^1079 has no 135-byte value: refused like the other overflows.
  if (na && nb && IsMostNegative(x) && ib == 0 && y.b[0] == 1) {
    LongNumMessage("Overflow in DivModNum");
    return;
  }
  if (na) NegNumPlain(x);
  long_num qq, rr;
  SetZero(qq);
  SetZero(rr);

  const int order = CompareMagnitude(x, y);
  if (order == 0) {
    qq.b[0] = 1;
  } else if (order < 0) {
    rr = x;
  } else if (ib == 0) {
    // Short division by a one-byte divisor, from the top byte down.
    const unsigned d = y.b[0];
    unsigned remainder = 0;
    for (int i = TopByte(x); i >= 0; --i) {
      const unsigned t = remainder * 256 + x.b[i];
      qq.b[i] = static_cast<Byte>(t / d);
      remainder = t % d;
    }
    rr.b[0] = static_cast<Byte>(remainder);
  } else {
    // Long division base 256. Normalise: shift b left until bit 7 of its top byte is set,
    // and a by the same amount into one extra top byte.
    const int ia = TopByte(x);
    int shift = 0;
    while ((y.b[ib] << shift & 0x80) == 0) ++shift;
    Byte v[kBytes];
    Byte u[kBytes + 1];
    const int n = ib + 1;  // divisor bytes
    for (int i = n - 1; i >= 0; --i) {
      unsigned t = static_cast<unsigned>(y.b[i]) << shift;
      if (shift > 0 && i > 0) t |= static_cast<unsigned>(y.b[i - 1]) >> (8 - shift);
      v[i] = static_cast<Byte>(t & 0xFF);
    }
    u[ia + 1] = shift > 0 ? static_cast<Byte>(x.b[ia] >> (8 - shift)) : 0;
    for (int i = ia; i >= 0; --i) {
      unsigned t = static_cast<unsigned>(x.b[i]) << shift;
      if (shift > 0 && i > 0) t |= static_cast<unsigned>(x.b[i - 1]) >> (8 - shift);
      u[i] = static_cast<Byte>(t & 0xFF);
    }
    const unsigned v_top = v[n - 1];
    for (int j = ia + 1 - n; j >= 0; --j) {
      // The window u[j..j+n] is below b * 256, so its top byte is at most v_top.
      unsigned q_hat = u[j + n] == v_top
                           ? 255u
                           : (static_cast<unsigned>(u[j + n]) * 256 + u[j + n - 1]) / v_top;
      // window := window - q_hat * v
      unsigned carry = 0;
      int borrow = 0;
      for (int i = 0; i < n; ++i) {
        const unsigned p = q_hat * v[i] + carry;
        carry = p >> 8;
        const int t = static_cast<int>(u[i + j]) - static_cast<int>(p & 0xFF) - borrow;
        borrow = t < 0;
        u[i + j] = static_cast<Byte>(t & 0xFF);
      }
      {
        const int t = static_cast<int>(u[j + n]) - static_cast<int>(carry) - borrow;
        borrow = t < 0;
        u[j + n] = static_cast<Byte>(t & 0xFF);
      }
      // While the window went below zero, add v back and lower q_hat.
      while (borrow) {
        --q_hat;
        unsigned c = 0;
        for (int i = 0; i < n; ++i) {
          const unsigned t = static_cast<unsigned>(u[i + j]) + v[i] + c;
          u[i + j] = static_cast<Byte>(t & 0xFF);
          c = t >> 8;
        }
        const unsigned t = static_cast<unsigned>(u[j + n]) + c;
        u[j + n] = static_cast<Byte>(t & 0xFF);
        if (t > 0xFF) borrow = 0;  // the carry out cancels the borrow
      }
      qq.b[j] = static_cast<Byte>(q_hat);
    }
    // Remainder: the low n bytes of the window, shifted back right.
    for (int i = 0; i < n; ++i) {
      unsigned t = static_cast<unsigned>(u[i]) >> shift;
      if (shift > 0) t |= (static_cast<unsigned>(u[i + 1]) << (8 - shift)) & 0xFF;
      rr.b[i] = static_cast<Byte>(t & 0xFF);
    }
  }
  if (na != nb) NegNumPlain(qq);  // a zero quotient stays zero
  if (na) NegNumPlain(rr);         // the remainder takes the sign of a
  q = qq;
  r = rr;
}

}  // namespace morvane
