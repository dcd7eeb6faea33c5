// seen_chain in four-lane registers, two to the eight particles: the same operations in
// the same order as lanes8.h's pairs, so the same bits, with half the instructions and
// the chain's values kept in registers rather than spilled. Built by itself for those
// registers (see CMakeLists.txt), it only runs on hosts that have them.
#include "seen_chain.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace tovel::effect::particle {

#if defined(__AVX2__)

namespace {

struct Wide {
  struct L {
    __m256d q[2];
  };

  template <typename F, typename... A>
  static L each(F f, const A&... a) {
    return {{f(a.q[0]...), f(a.q[1]...)}};
  }

  static __m256d truncated(__m256d x) {
    return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(~((1ull << 29) - 1)))));
  }

  // A column as lanes, its lanes outside lanes8's range (exponents 90 to 170, or a clean
  // zero) as +0; `good` loses those lanes. Gathered word by word, as lanes8::wide does,
  // for the stores still in flight.
  static L wide(const SeenColumn& a, unsigned& good) {
    L r;
    for (int h = 0; h < 2; ++h) {
      const auto word = [&a, h](int i) { return static_cast<int>(a[4 * h + i]); };
      const __m128i v = _mm_set_epi32(word(3), word(2), word(1), word(0));
      const __m128i m = _mm_and_si128(v, _mm_set1_epi32(0x7FFFFFFF));
      const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(m, _mm_set1_epi32(int(90u << 23) - 1)),
                                           _mm_cmplt_epi32(m, _mm_set1_epi32(int(171u << 23))));
      const __m128i ok = _mm_or_si128(inside, _mm_cmpeq_epi32(m, _mm_setzero_si128()));
      good &= unsigned(_mm_movemask_ps(_mm_castsi128_ps(ok))) << (4 * h) | ~(0xFu << (4 * h));
      r.q[h] = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_and_si128(v, ok)));
    }
    return r;
  }

  static void narrow(const L& x, SeenColumn& out) {
    for (int h = 0; h < 2; ++h)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * h), _mm_castps_si128(_mm256_cvtpd_ps(x.q[h])));
  }

  static L splat(std::uint32_t pattern) {
    const __m256d v = _mm256_set1_pd(double(__builtin_bit_cast(float, pattern)));
    return {{v, v}};
  }

  // lanes8::sum2: add for any two operands of the chain.
  static __m256d sum2(__m256d x, __m256d y) {
    const __m256d s = _mm256_add_pd(x, y), zero = _mm256_setzero_pd();
    const __m256d absorbed =
        _mm256_and_pd(_mm256_or_pd(_mm256_cmp_pd(s, x, _CMP_EQ_OQ), _mm256_cmp_pd(s, y, _CMP_EQ_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_NEQ_UQ), _mm256_cmp_pd(y, zero, _CMP_NEQ_UQ)));
    const __m256i differ = _mm256_shuffle_epi32(_mm256_srai_epi32(_mm256_castpd_si256(_mm256_xor_pd(x, y)), 31), 0xF5);
    const __m256i unit = _mm256_and_si256(_mm256_and_si256(_mm256_castpd_si256(absorbed), differ),
                                          _mm256_set1_epi64x(std::int64_t{1} << 29));
    return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(truncated(s)), unit));
  }

  static L sum(const L& x, const L& y) { return each(sum2, x, y); }
  static L mul(const L& x, const L& y) {
    return each([](__m256d a, __m256d b) { return truncated(_mm256_mul_pd(a, b)); }, x, y);
  }
  static L quotient(const L& x, const L& y) {
    return each([](__m256d a, __m256d b) { return truncated(_mm256_div_pd(a, b)); }, x, y);
  }
  static L below(const L& x, const L& y) {
    return each([](__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }, x, y);
  }
  static L select(const L& flags, const L& yes, const L& no) {
    return each([](__m256d f, __m256d a, __m256d b) { return _mm256_or_pd(_mm256_and_pd(f, a), _mm256_andnot_pd(f, b)); },
                flags, yes, no);
  }
  static bool any(const L& flags) { return _mm256_movemask_pd(_mm256_or_pd(flags.q[0], flags.q[1])) != 0; }
  static unsigned bits(const L& flags) {
    return unsigned(_mm256_movemask_pd(flags.q[0])) | unsigned(_mm256_movemask_pd(flags.q[1])) << 4;
  }

  // lanes8::plus, minus and from: against a zero the double sum is add's own, and adding
  // -0 leaves x as it was.
  static L plus(const L& x, std::uint32_t c) {
    if (c == 0) return each([](__m256d a) { return _mm256_add_pd(a, _mm256_setzero_pd()); }, x);
    if (c == 0x80000000u) return x;
    return sum(x, splat(c));
  }
  static L minus(const L& x, std::uint32_t c) { return plus(x, c ^ 0x80000000u); }
  static L from(std::uint32_t c, const L& x) {
    return plus(each([](__m256d a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }, x), c);
  }

  // libm::root of the volume: the first two volumes round to nearest in single precision.
  static L root(const L& x, std::uint8_t volume) {
    if (volume < 2) return each([](__m256d a) { return _mm256_cvtps_pd(_mm_sqrt_ps(_mm256_cvtpd_ps(a))); }, x);
    return each([](__m256d a) { return truncated(_mm256_sqrt_pd(a)); }, x);
  }
};

}  // namespace

bool seen_wide_available() { return __builtin_cpu_supports("avx2"); }

unsigned seen_chain_wide(const SeenInputs& in, const SeenConstants& f, SeenOutputs& out) {
  return seen_chain<Wide>(in, f, out);
}

#else

bool seen_wide_available() { return false; }
unsigned seen_chain_wide(const SeenInputs&, const SeenConstants&, SeenOutputs&) { return 0; }

#endif

}  // namespace tovel::effect::particle
