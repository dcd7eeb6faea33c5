// Four doubles to a register, each holding a console float's value exactly: the steps
// that the wide moves and the placed sprites share. Each keeps the console's bits the
// way the two-lane steps of ps2f_lanes.h do.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <cstdint>

namespace tovel::ps2f::wide::quads {

using Quad = __m256d;

// Drops the low bits a console float does not hold, toward zero.
__attribute__((target("avx2"))) inline Quad truncated(Quad x) {
  return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(~((std::uint64_t{1} << 29) - 1)))));
}

__attribute__((target("avx2"))) inline Quad mul(Quad x, Quad y) { return truncated(_mm256_mul_pd(x, y)); }

// lanes::sum in four lanes: add for any two operands of a chain, zeros included.
__attribute__((target("avx2"))) inline Quad sum(Quad x, Quad y) {
  const Quad s = _mm256_add_pd(x, y);
  const Quad zero = _mm256_setzero_pd();
  const Quad absorbed = _mm256_and_pd(_mm256_or_pd(_mm256_cmp_pd(s, x, _CMP_EQ_OQ), _mm256_cmp_pd(s, y, _CMP_EQ_OQ)),
                                      _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_NEQ_UQ), _mm256_cmp_pd(y, zero, _CMP_NEQ_UQ)));
  const __m256i signs = _mm256_shuffle_epi32(_mm256_srai_epi32(_mm256_castpd_si256(_mm256_xor_pd(x, y)), 31), 0xF5);
  const __m256i unit =
      _mm256_and_si256(_mm256_and_si256(_mm256_castpd_si256(absorbed), signs), _mm256_set1_epi64x(std::int64_t{1} << 29));
  return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(truncated(s)), unit));
}

}  // namespace tovel::ps2f::wide::quads

#endif
