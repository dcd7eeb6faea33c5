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

// The first `Head` and the last `Tail` bytes of `n` (at least `Head`, at most
// `Head + Tail`), every byte read before any is written, so the two moves may overlap.
template <std::size_t Head, std::size_t Tail>
[[gnu::always_inline]] inline void copy_ends(char* to, const char* from, std::size_t n) {
  char a[Head], b[Tail];
  std::memcpy(a, from, Head);
  std::memcpy(b, from + n - Tail, Tail);
  std::memcpy(to, a, Head);
  std::memcpy(to + n - Tail, b, Tail);
}

// Up to 24 bytes copied with a few fixed moves: the pieces of a name are short, and a
// call to memcpy costs more than the copy.
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    copy_ends<16, 8>(to, from, n);
  } else if (n >= 8) {
    copy_ends<8, 8>(to, from, n);
  } else if (n >= 4) {
    copy_ends<4, 4>(to, from, n);
  } else if (n >= 2) {
    copy_ends<2, 2>(to, from, n);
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

// A text of at most 32 bytes' marks from loads of its first and last bytes alone:
// nothing is read outside the text, and nothing goes through memory on the way (a load
// of bytes just stored in pieces waits for them). The low half has one bit a byte for
// the escapes, the high half one bit a byte for the bytes past ASCII: both come from the
// same loads, and a text with none of the second kind is read by a simpler step.
[[gnu::always_inline]] inline std::uint64_t short_marked_bits(std::string_view text) {
  const std::size_t n = text.size();
  const char* const data = text.data();
#if defined(__SSE2__)
  const auto mask_of = [](__m128i v) {
    const __m128i escapes = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('%')));
    return static_cast<std::uint64_t>(_mm_movemask_epi8(escapes)) |
           static_cast<std::uint64_t>(_mm_movemask_epi8(v)) << 32;
  };
  const auto load = [data](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  if (n >= 16) return mask_of(load(0)) | mask_of(load(n - 16)) << (n - 16);
  if (n >= 8) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, data, 8);
    std::memcpy(&b, data + n - 8, 8);
    const std::uint64_t m = mask_of(_mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a)));
    constexpr std::uint64_t kLow = 0x000000FF000000FF;
    return (m & kLow) | (m >> 8 & kLow) << (n - 8);
  }
  if (n >= 4) {
    std::uint32_t a = 0, b = 0;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + n - 4, 4);
    const std::uint64_t m = mask_of(_mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a)));
    constexpr std::uint64_t kLow = 0x0000000F0000000F;
    return (m & kLow) | (m >> 4 & kLow) << (n - 4);
  }
#endif
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const auto b = static_cast<unsigned char>(data[k]);
    if (b == '#' || b == '%') bits |= std::uint64_t{1} << k;
    if (b >= 0x80) bits |= std::uint64_t{1} << (k + 32);
  }
  return bits;
}

// A text of at most 32 bytes' escapes, one bit a byte, and whether any of its bytes is
// past ASCII, from the same loads as `short_marked_bits`. The step for ASCII texts walks
// the escapes alone, and one with a byte past ASCII finds its own marks: so the common
// case asks one "or" of its bytes, not a second mask of them.
struct ShortEscapes {
  std::uint32_t escapes;
  bool past_ascii;
};

[[gnu::always_inline]] inline ShortEscapes short_escapes(std::string_view text) {
  const std::size_t n = text.size();
  const char* const data = text.data();
#if defined(__SSE2__)
  const auto escapes_of = [](__m128i v) {
    const __m128i escapes = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('%')));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(escapes));
  };
  if (n >= 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 16));
    return {escapes_of(a) | escapes_of(b) << (n - 16), _mm_movemask_epi8(_mm_or_si128(a, b)) != 0};
  }
  if (n >= 8) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, data, 8);
    std::memcpy(&b, data + n - 8, 8);
    const std::uint32_t m = escapes_of(_mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a)));
    return {(m & 0xFF) | (m >> 8) << (n - 8), ((a | b) & 0x8080808080808080) != 0};
  }
  if (n >= 4) {
    std::uint32_t a = 0, b = 0;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + n - 4, 4);
    const std::uint32_t m = escapes_of(_mm_set_epi32(0, 0, static_cast<int>(b), static_cast<int>(a)));
    return {(m & 0xF) | (m >> 4 & 0xF) << (n - 4), ((a | b) & 0x80808080) != 0};
  }
#endif
  ShortEscapes out{0, false};
  for (std::size_t k = 0; k < n; ++k) {
    const auto b = static_cast<unsigned char>(data[k]);
    if (b == '#' || b == '%') out.escapes |= std::uint32_t{1} << k;
    if (b >= 0x80) out.past_ascii = true;
  }
  return out;
}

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
