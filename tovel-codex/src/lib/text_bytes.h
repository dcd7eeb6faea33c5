#pragma once
// The byte work of reading the tables' texts: short copies and the search for the next
// escape or character past ASCII. Only the text parse uses them, thousands of times an
// open, so they are inline.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovel::codex::text_bytes {

// Up to 24 bytes copied with a few fixed moves, all read before any is written: the
// pieces of a name are short, and a call to memcpy costs more than the copy.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    char a[16], b[8];
    std::memcpy(a, from, 16);
    std::memcpy(b, from + n - 8, 8);
    std::memcpy(to, a, 16);
    std::memcpy(to + n - 8, b, 8);
  } else if (n >= 8) {
    char a[8], b[8];
    std::memcpy(a, from, 8);
    std::memcpy(b, from + n - 8, 8);
    std::memcpy(to, a, 8);
    std::memcpy(to + n - 8, b, 8);
  } else if (n >= 4) {
    char a[4], b[4];
    std::memcpy(a, from, 4);
    std::memcpy(b, from + n - 4, 4);
    std::memcpy(to, a, 4);
    std::memcpy(to + n - 4, b, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
  }
}

[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from, std::size_t n) {
  if (n <= 24) {
    copy_short(to, from, n);
  } else {
    std::memmove(to, from, n);
  }
}

#if defined(__SSE2__)
// One bit a byte of the sixteen at `at`: set for an escape or a byte of a character past
// ASCII. Exact for every byte, so the lowest bit set is the first such byte.
[[gnu::always_inline]] inline std::uint32_t marked_bits(const char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i escapes = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('%')));
  // The byte's own high bit marks the bytes past ASCII.
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(escapes, v)));
}

// The first byte from `from` on that is an escape or part of a character past ASCII; the
// text's size when there is none. Sixteen bytes are looked at a time, the text's last
// sixteen once more for what is left (a shorter rest through a copy padded with zeros,
// which mark nothing): plain text is most of every table.
[[gnu::always_inline]] inline std::size_t next_marked(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  std::size_t i = from;
  const auto found = [](std::size_t at, std::uint32_t bits) { return at + static_cast<std::size_t>(std::countr_zero(bits)); };
  for (; i + 16 <= n; i += 16)
    if (const std::uint32_t bits = marked_bits(text.data() + i)) return found(i, bits);
  if (i >= n) return n;
  std::uint32_t bits = 0;
  if (n >= 16) {
    const std::size_t start = n - 16;
    bits = marked_bits(text.data() + start) >> (i - start);
  } else {
    char padded[16] = {};
    copy_short(padded, text.data() + i, n - i);
    bits = marked_bits(padded);
  }
  return bits ? found(i, bits) : n;
}
#else
inline bool marked_byte(unsigned char b) { return b >= 0x80 || b == '#' || b == '%'; }

[[gnu::always_inline]] inline std::size_t next_marked(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (marked_byte(static_cast<unsigned char>(text[i]))) return i;
  return text.size();
}
#endif

}  // namespace tovel::codex::text_bytes
