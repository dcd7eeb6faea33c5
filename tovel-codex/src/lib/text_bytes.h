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
  } else if (n >= 2) {
    char a[2], b[2];
    std::memcpy(a, from, 2);
    std::memcpy(b, from + n - 2, 2);
    std::memcpy(to, a, 2);
    std::memcpy(to + n - 2, b, 2);
  } else if (n == 1) {
    to[0] = from[0];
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
#else
[[gnu::always_inline]] inline std::uint32_t marked_bits(const char* at) {
  std::uint32_t bits = 0;
  for (int k = 0; k < 16; ++k) {
    const auto b = static_cast<unsigned char>(at[k]);
    if (b >= 0x80 || b == '#' || b == '%') bits |= std::uint32_t{1} << k;
  }
  return bits;
}
#endif

// The escapes and the bytes of characters past ASCII of a text, found sixty-four bytes
// at a time: a name is read once to know every mark in it, and each later look for the
// next mark is a shift of the bits already read. Plain text is most of every table.
class Marks {
 public:
  explicit Marks(std::string_view text) : text_(text) { load(0); }

  // The first marked byte from `from` on; the text's size when there is none. Each call
  // starts at or after the one before.
  [[gnu::always_inline]] std::size_t next(std::size_t from) {
    const std::size_t n = text_.size();
    for (;;) {
      if (from >= n) return n;
      if (from >= base_ + 64) load(from);
      if (const std::uint64_t left = bits_ >> (from - base_))
        return from + static_cast<std::size_t>(std::countr_zero(left));
      from = base_ + 64;
    }
  }

 private:
  // The window of sixty-four bytes from `at`; bits past the text's end are clear. The
  // last piece shorter than sixteen is read as the text's last sixteen bytes, or through
  // a copy padded with zeros (which mark nothing) when the text is shorter than that.
  [[gnu::always_inline]] void load(std::size_t at) {
    const std::size_t n = text_.size();
    const char* const data = text_.data();
    base_ = at;
    bits_ = 0;
    for (std::size_t k = 0; k < 64 && at + k < n; k += 16) {
      const std::size_t from = at + k;
      std::uint64_t bits = 0;
      if (from + 16 <= n) {
        bits = marked_bits(data + from);
      } else if (n >= 16) {
        bits = marked_bits(data + n - 16) >> (from + 16 - n);
      } else {
        char padded[16] = {};
        copy_short(padded, data + from, n - from);
        bits = marked_bits(padded);
      }
      bits_ |= bits << k;
    }
  }

  std::string_view text_;
  std::size_t base_ = 0;
  std::uint64_t bits_ = 0;
};

}  // namespace tovel::codex::text_bytes
