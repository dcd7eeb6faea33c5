// Many quotients and square roots at once, each the exact operation's bits.
#include "tovel/data/quotients_each.h"

#include <cstddef>

#include "ps2f_lanes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace tovel::ps2f {

void div_each(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::span<std::uint32_t> out) {
  if (a.size() != b.size() || a.size() != out.size()) fatal("div_each was given spans of different lengths");
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = quotient(a[i], b[i]);
}

}  // namespace tovel::ps2f

namespace tovel::libm {

namespace {

// Positive patterns of exponents 1 to 254: IEEE normals whose host root is the library's.
bool host_root_takes(std::uint32_t x) { return x - 0x00800000u < 0x7F000000u - 0x00800000u; }

// The host's root rounds as the library's only in the default rounding direction.
bool host_rounds_to_nearest() { return ps2f::lanes::rounds_to_nearest(); }

}  // namespace

std::uint32_t root(std::uint8_t sel, std::uint32_t x) {
#if defined(__SSE2__)
  if (sel < 2 && host_root_takes(x) && host_rounds_to_nearest()) {
    const __m128 r = _mm_sqrt_ss(_mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int>(x))));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(r)));
  }
#endif
  return sqrtf_sel(sel, x);
}

void sqrtf_sel_each(std::uint8_t sel, std::span<const std::uint32_t> x, std::span<std::uint32_t> out) {
  if (x.size() != out.size()) fatal("sqrtf_sel_each was given spans of different lengths");
  std::size_t i = 0;
#if defined(__SSE2__)
  if (sel < 2 && host_rounds_to_nearest()) {
    const __m128i span = _mm_set1_epi32(static_cast<int>((0x7F000000u - 0x00800000u) ^ 0x80000000u));
    for (; i + 4 <= x.size(); i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x.data() + i));
      // Unsigned x - 2^23 < 254 binades, as a signed comparison of sign-flipped words.
      const __m128i shifted = _mm_xor_si128(_mm_sub_epi32(v, _mm_set1_epi32(0x00800000)), _mm_set1_epi32(static_cast<int>(0x80000000u)));
      const __m128i inside = _mm_cmplt_epi32(shifted, span);
      // A zero exponent is its own root; the host root takes 1.0 in its place, which
      // keeps the lane clear of the slow path for subnormals.
      const __m128i kept = _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(0x7F800000)), _mm_setzero_si128());
      if (_mm_movemask_epi8(_mm_or_si128(inside, kept)) == 0xFFFF) {
        const __m128i taken = _mm_or_si128(_mm_andnot_si128(kept, v), _mm_and_si128(kept, _mm_set1_epi32(0x3F800000)));
        const __m128i r = _mm_castps_si128(_mm_sqrt_ps(_mm_castsi128_ps(taken)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i),
                         _mm_or_si128(_mm_andnot_si128(kept, r), _mm_and_si128(kept, v)));
        continue;
      }
      for (std::size_t k = i; k < i + 4; ++k) out[k] = root(sel, x[k]);
    }
  }
#endif
  for (; i < x.size(); ++i) out[i] = sqrtf_sel(sel, x[i]);
}

}  // namespace tovel::libm
