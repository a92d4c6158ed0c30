// Eight entries of a byte row to eight bits at a time: bit i of the result stands for entry
// i (the lowest address first). Used to pack incidence rows into bit rows.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "field/runtime.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane {

namespace detail {
// Bit 7 of every nonzero byte of x, the other bits 0.
inline std::uint64_t NonzeroByteHighBits(std::uint64_t x) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  return (((x & low7) + low7) | x) & ~low7;
}
// Bit 7 of byte i of high (every other bit 0) to bit i; the products do not carry into the
// top byte.
inline std::uint32_t GatherByteHighBits(std::uint64_t high) {
  return static_cast<std::uint32_t>(((high >> 7) * 0x0102040810204080ull) >> 56);
}
}  // namespace detail

// Bit i set where entries[i] != 0, i = 0..7.
inline std::uint32_t NonzeroBits8(const Byte* entries) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t x;
    std::memcpy(&x, entries, 8);
    return detail::GatherByteHighBits(detail::NonzeroByteHighBits(x));
  } else {
    std::uint32_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint32_t>(entries[i] != 0) << i;
    return bits;
  }
}

// Bit i set where entries[i] == 1, i = 0..7.
inline std::uint32_t OneBits8(const Byte* entries) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t x;
    std::memcpy(&x, entries, 8);
    const std::uint64_t ones = ~detail::NonzeroByteHighBits(x ^ 0x0101010101010101ull) & 0x8080808080808080ull;
    return detail::GatherByteHighBits(ones);
  } else {
    std::uint32_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint32_t>(entries[i] == 1) << i;
    return bits;
  }
}

// Sixteen entries at a time: bit i set where entries[i] != 0 (nonzero) and where entries[i] == 1
// (ones), i = 0..15.
inline void EntryBits16(const Byte* entries, std::uint32_t& nonzero, std::uint32_t& ones) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
  const __m128i zero = _mm_cmpeq_epi8(x, _mm_setzero_si128());
  nonzero = ~static_cast<std::uint32_t>(_mm_movemask_epi8(zero)) & 0xFFFFu;
  ones = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(1))));
#else
  nonzero = NonzeroBits8(entries) | NonzeroBits8(entries + 8) << 8;
  ones = OneBits8(entries) | OneBits8(entries + 8) << 8;
#endif
}

}  // namespace morvane
