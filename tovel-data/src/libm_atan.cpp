// The library's arc tangents, arc cosine, remainder and square roots. The single-precision routines
// run on console floats; atan and atan2 are the double-precision originals and stay in
// IEEE doubles.
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "libm_ops.h"
#include "tovel/data/libm.h"

namespace tovel::libm {

using namespace ops;

std::uint32_t atanf(std::uint32_t x) {
  constexpr std::uint32_t kAtanHi[4] = {0x3EED6338, 0x3F490FDA, 0x3F7B985E, 0x3FC90FDA};
  constexpr std::uint32_t kAtanLo[4] = {0x31AC3769, 0x33222168, 0x33140FB4, 0x33A22168};
  constexpr std::uint32_t aT[11] = {0x3EAAAAAB, 0xBE4CCCCD, 0x3E124925, 0xBDE38E38,
                                    0x3DBA2E6E, 0xBD9D8795, 0x3D886B35, 0xBD6EF16B,
                                    0x3D4BDA59, 0xBD15A221, 0x3C8569D7};
  constexpr std::uint32_t kHuge = 0x7149F2CA, kOneHalf = 0x3FC00000;
  const auto hx = static_cast<std::int32_t>(x);
  const std::uint32_t ix = x & kMag;
  if (ix >= 0x50800000) {
    if (hx > 0) return add(kAtanHi[3], kAtanLo[3]);
    return sub(ps2f::neg(kAtanHi[3]), kAtanLo[3]);
  }
  int id;
  if (ix < 0x3EE00000) {
    if (ix < 0x31000000 && ps2f::lt(kOne, add(kHuge, x))) return x;
    id = -1;
  } else {
    x = ps2f::abs(x);
    if (ix < 0x3F300000) {
      id = 0;
      x = div(sub(mul(kTwo, x), kOne), add(kTwo, x));
    } else if (ix < 0x3F980000) {
      id = 1;
      x = div(sub(x, kOne), add(x, kOne));
    } else if (ix < 0x401C0000) {
      id = 2;
      x = div(sub(x, kOneHalf), add(kOne, mul(kOneHalf, x)));
    } else {
      id = 3;
      x = div(ps2f::neg(kOne), x);
    }
  }
  const std::uint32_t z = mul(x, x);
  const std::uint32_t w = mul(z, z);
  const std::uint32_t s1 =
      mul(z, add(aT[0], mul(w, add(aT[2], mul(w, add(aT[4], mul(w, add(aT[6], mul(w, add(aT[8], mul(w, aT[10])))))))))));
  const std::uint32_t s2 =
      mul(w, add(aT[1], mul(w, add(aT[3], mul(w, add(aT[5], mul(w, add(aT[7], mul(w, aT[9])))))))));
  if (id < 0) return sub(x, mul(x, add(s1, s2)));
  const std::uint32_t r = sub(kAtanHi[id], sub(sub(mul(x, add(s1, s2)), kAtanLo[id]), x));
  return hx < 0 ? ps2f::neg(r) : r;
}

std::uint32_t atan2f_steps(std::uint32_t y, std::uint32_t x) {
  // The runtime's pi is the single just below pi, with its own tail.
  constexpr std::uint32_t kPi = 0x40490FDA, kPiLo = 0x34222168, kPiO2 = 0x3FC90FDB;
  if (x == kOne) return atanf(y);
  const std::uint32_t m = (y >> 31) + 2 * (x >> 31);
  if (((y >> 23) & 0xFF) == 0) {
    if (m < 2) return y;
    return m == 2 ? kPi : ps2f::neg(kPi);
  }
  if (((x >> 23) & 0xFF) == 0) return (y & 0x80000000u) | kPiO2;
  const std::int32_t k = static_cast<std::int32_t>(y & kMag) - static_cast<std::int32_t>(x & kMag);
  std::uint32_t z;
  if (k >= 0x1E800000) {
    z = 0x3FC90FDC;
  } else if ((x >> 31) != 0 && k < -0x1E000000) {
    z = 0;
  } else {
    z = atanf(ps2f::abs(div(y, x)));
  }
  switch (m) {
    case 0: return z;
    case 1: return ps2f::neg(z);
    case 2: return sub(kPi, sub(z, kPiLo));
    default: return sub(sub(z, kPiLo), kPi);
  }
}

std::uint32_t fmodf(std::uint32_t x, std::uint32_t y) {
  // The library's (x*y)/(x*y) for a zero divisor is a zero over a zero on the console.
  if (((y >> 23) & 0xFF) == 0) return 0x7FFFFFFF;
  const std::uint32_t sx = x & 0x80000000u;
  const std::uint32_t ax = x & kMag, ay = y & kMag;
  if (ax < ay) return x;
  if (ax == ay) return sx;
  std::int32_t ix = static_cast<std::int32_t>(ax >> 23) - 127;
  std::int32_t iy = static_cast<std::int32_t>(ay >> 23) - 127;
  std::int32_t hx = static_cast<std::int32_t>((ax & 0x7FFFFF) | 0x800000);
  const std::int32_t hy = static_cast<std::int32_t>((ay & 0x7FFFFF) | 0x800000);
  // Shift-and-subtract, one bit of the quotient per binade between the two.
  for (std::int32_t n = ix - iy; n > 0; --n) {
    const std::int32_t hz = hx - hy;
    if (hz < 0) {
      hx += hx;
    } else {
      if (hz == 0) return sx;
      hx = hz + hz;
    }
  }
  const std::int32_t hz = hx - hy;
  if (hz >= 0) hx = hz;
  if (hx == 0) return sx;
  while (hx < 0x800000) {
    hx += hx;
    --iy;
  }
  if (iy >= -126) {
    return sx | (static_cast<std::uint32_t>(iy + 127) << 23) | static_cast<std::uint32_t>(hx - 0x800000);
  }
  return sx | static_cast<std::uint32_t>(hx >> (-126 - iy));
}

AsinKernel asinf_kernel(std::uint32_t z) {
  constexpr std::uint32_t pS0 = 0x3E2AAAAB, pS1 = 0xBEA6B090, pS2 = 0x3E4E0AA8, pS3 = 0xBD241146,
                          pS4 = 0x3A4F7F04, pS5 = 0x3811EF08;
  constexpr std::uint32_t qS1 = 0xC019D139, qS2 = 0x4001572D, qS3 = 0xBF303361, qS4 = 0x3D9DC62E;
  const std::uint32_t p4 = add(pS4, mul(z, pS5));
  const std::uint32_t p = mul(z, add(pS0, mul(z, add(pS1, mul(z, add(pS2, mul(z, add(pS3, mul(z, p4)))))))));
  const std::uint32_t q = add(kOne, mul(z, add(qS1, mul(z, add(qS2, mul(z, add(qS3, mul(z, qS4))))))));
  return {p, q};
}

std::uint32_t asinf(std::uint32_t x) {
  constexpr std::uint32_t kPio2Hi = 0x3FC90FDA, kPio2Lo = 0x33A22168, kPio4Hi = 0x3F490FDB;
  constexpr std::uint32_t kHuge = 0x7149F2CA;
  const auto hx = static_cast<std::int32_t>(x);
  const std::uint32_t ix = x & kMag;
  if (ix == 0x3F800000) return add(mul(x, kPio2Hi), mul(x, kPio2Lo));
  if (ix > 0x3F800000) return div(sub(x, x), sub(x, x));  // outside [-1, 1]: the largest number
  if (ix < 0x3F000000) {
    // Tiny arguments are their own arc sine; the sum only stands for the inexact flag.
    if (ix < 0x32000000 && ps2f::lt(kOne, add(kHuge, x))) return x;
    const auto [p, q] = asinf_kernel(mul(x, x));
    return add(x, mul(x, div(p, q)));
  }
  const std::uint32_t w = mul(sub(kOne, x & kMag), kHalf);
  const auto [p, q] = asinf_kernel(w);
  const std::uint32_t s = sqrtf(w);
  std::uint32_t t;
  if (ix > 0x3F799999) {
    t = sub(kPio2Hi, sub(mul(kTwo, add(s, mul(s, div(p, q)))), kPio2Lo));
  } else {
    // Near 0.5 the root is split into a head of its top twelve fraction bits and a tail.
    const std::uint32_t df = s & 0xFFFFF000u;
    const std::uint32_t c = div(sub(w, mul(df, df)), add(s, df));
    const std::uint32_t pp = sub(mul(mul(kTwo, s), div(p, q)), sub(kPio2Lo, mul(kTwo, c)));
    const std::uint32_t qq = sub(kPio4Hi, mul(kTwo, df));
    t = sub(kPio4Hi, sub(pp, qq));
  }
  return hx > 0 ? t : ps2f::neg(t);
}

std::uint32_t acosf(std::uint32_t x) {
  constexpr std::uint32_t kPi = 0x40490FDA, kPio2Hi = 0x3FC90FDA, kPio2Lo = 0x33A22168;
  // The rational approximation p(z) / q(z) of the arc sine's odd part.
  const auto ratio = [](std::uint32_t z) {
    const auto [p, q] = asinf_kernel(z);
    return div(p, q);
  };
  const auto hx = static_cast<std::int32_t>(x);
  const std::uint32_t ix = x & kMag;
  if (ix == 0x3F800000) return hx > 0 ? 0 : add(kPi, mul(kTwo, kPio2Lo));
  if (ix > 0x3F800000) return div(sub(x, x), sub(x, x));  // outside [-1, 1]: the largest number
  if (ix < 0x3F000000) {
    if (ix <= 0x23000000) return add(kPio2Hi, kPio2Lo);
    const std::uint32_t r = ratio(mul(x, x));
    return sub(kPio2Hi, sub(x, sub(kPio2Lo, mul(x, r))));
  }
  if (hx < 0) {
    const std::uint32_t z = mul(add(kOne, x), kHalf);
    const std::uint32_t s = ieee754_sqrtf(z);
    const std::uint32_t w = sub(mul(ratio(z), s), kPio2Lo);
    return sub(kPi, mul(kTwo, add(s, w)));
  }
  // Above 0.5 the root is split into a head of its top twelve fraction bits and a tail.
  const std::uint32_t z = mul(sub(kOne, x), kHalf);
  const std::uint32_t s = ieee754_sqrtf(z);
  const std::uint32_t df = s & 0xFFFFF000u;
  const std::uint32_t c = div(sub(z, mul(df, df)), add(s, df));
  const std::uint32_t w = add(mul(ratio(z), s), c);
  return mul(kTwo, add(df, w));
}

std::uint32_t ieee754_sqrtf(std::uint32_t x) {
  if (((x >> 23) & 0xFF) == 0) return x;
  if (x & 0x80000000u) return 0x7FFFFFFF;  // (x-x)/(x-x) on the console
  std::int32_t m = static_cast<std::int32_t>((x >> 23) & 0xFF) - 127;
  // The library's routine found the root one bit at a time, 25 steps; every point light
  // of a lit model takes one. The same 25-bit root, its last bit the rounding bit, is
  // floor(sqrt(n)) for the significand moved up by 25 (26 for an odd exponent), and it is
  // rounded up from an odd last bit when the root is inexact, as the routine did. The
  // double root is only an estimate that the integer checks correct, so no host rounding
  // mode changes the result; n < 2^50, so the squares fit.
  const std::uint64_t n = std::uint64_t{(x & 0x7FFFFFu) | 0x800000u} << (25 + (m & 1));
  m >>= 1;
  auto q = static_cast<std::uint64_t>(__builtin_sqrt(static_cast<double>(n)));
  if (q * q > n) --q;
  if ((q + 1) * (q + 1) <= n) ++q;
  if (q * q != n) q += q & 1;
  return static_cast<std::uint32_t>(q >> 1) + 0x3F000000u + (static_cast<std::uint32_t>(m) << 23);
}

std::uint32_t sqrtf(std::uint32_t x) { return ieee754_sqrtf(x); }

std::uint32_t sqrtf_sel(std::uint8_t sel, std::uint32_t x) {
  return sel < 2 ? ieee754_sqrtf(x) : ps2f::sqrt(x);
}

std::uint32_t sqrtf_sel_native(std::uint8_t sel, std::uint32_t x) {
  if (sel >= 2) return ps2f::sqrt(x);
  const __m128 v = _mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int>(x)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(_mm_sqrt_ss(v))));
}

namespace {

std::uint32_t high_word(double d) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(d) >> 32); }
std::uint32_t low_word(double d) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(d)); }

}  // namespace

double atan(double x) {
  static constexpr double kAtanHi[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                        9.82793723247329054082e-01, 1.57079632679489655800e+00};
  static constexpr double kAtanLo[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                        1.39033110312309984516e-17, 6.12323399573676603587e-17};
  static constexpr double aT[11] = {
      3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
      -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
      6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
      -3.65315727442169155270e-02, 1.62858201153657823623e-02};
  constexpr double kOneD = 1.0, kHugeD = 1.0e300;
  const auto hx = static_cast<std::int32_t>(high_word(x));
  const std::uint32_t ix = static_cast<std::uint32_t>(hx) & 0x7FFFFFFFu;
  if (ix >= 0x44100000) {
    if (ix > 0x7FF00000 || (ix == 0x7FF00000 && low_word(x) != 0)) return x + x;
    if (hx > 0) return kAtanHi[3] + kAtanLo[3];
    return -kAtanHi[3] - kAtanLo[3];
  }
  int id;
  if (ix < 0x3FDC0000) {
    if (ix < 0x3E200000 && kHugeD + x > kOneD) return x;
    id = -1;
  } else {
    x = std::fabs(x);
    if (ix < 0x3FF30000) {
      if (ix < 0x3FE60000) {
        id = 0;
        x = (2.0 * x - kOneD) / (2.0 + x);
      } else {
        id = 1;
        x = (x - kOneD) / (x + kOneD);
      }
    } else if (ix < 0x40038000) {
      id = 2;
      x = (x - 1.5) / (kOneD + 1.5 * x);
    } else {
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const double r = kAtanHi[id] - ((x * (s1 + s2) - kAtanLo[id]) - x);
  return hx < 0 ? -r : r;
}

double atan2(double y, double x) {
  constexpr double kTiny = 1.0e-300, kPiO4 = 7.8539816339744827900e-01,
                   kPiO2 = 1.5707963267948965580e+00, kPi = 3.1415926535897931160e+00,
                   kPiLo = 1.2246467991473531772e-16;
  const auto hx = static_cast<std::int32_t>(high_word(x));
  const std::uint32_t lx = low_word(x);
  const std::uint32_t ix = static_cast<std::uint32_t>(hx) & 0x7FFFFFFFu;
  const auto hy = static_cast<std::int32_t>(high_word(y));
  const std::uint32_t ly = low_word(y);
  const std::uint32_t iy = static_cast<std::uint32_t>(hy) & 0x7FFFFFFFu;
  if ((ix | ((lx | (0u - lx)) >> 31)) > 0x7FF00000u || (iy | ((ly | (0u - ly)) >> 31)) > 0x7FF00000u) {
    return x + y;  // NaN
  }
  if (((static_cast<std::uint32_t>(hx) - 0x3FF00000u) | lx) == 0) return atan(y);
  const int m = static_cast<int>(((static_cast<std::uint32_t>(hy) >> 31) & 1) |
                                 ((static_cast<std::uint32_t>(hx) >> 30) & 2));
  if ((iy | ly) == 0) {
    switch (m) {
      case 0:
      case 1: return y;
      case 2: return kPi + kTiny;
      default: return -kPi - kTiny;
    }
  }
  if ((ix | lx) == 0) return hy < 0 ? -kPiO2 - kTiny : kPiO2 + kTiny;
  if (ix == 0x7FF00000) {
    if (iy == 0x7FF00000) {
      switch (m) {
        case 0: return kPiO4 + kTiny;
        case 1: return -kPiO4 - kTiny;
        case 2: return 3.0 * kPiO4 + kTiny;
        default: return -3.0 * kPiO4 - kTiny;
      }
    }
    switch (m) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return kPi + kTiny;
      default: return -kPi - kTiny;
    }
  }
  if (iy == 0x7FF00000) return hy < 0 ? -kPiO2 - kTiny : kPiO2 + kTiny;
  // More than 60 binades apart, the quotient's arc tangent is pi/2 or 0 to the last bit.
  const std::int32_t k = static_cast<std::int32_t>(iy) - static_cast<std::int32_t>(ix);
  double z;
  if (k >= 0x3D00000) {
    z = kPiO2 + 0.5 * kPiLo;
  } else if (hx < 0 && k < -0x3C00000) {
    z = 0.0;
  } else {
    z = atan(std::fabs(y / x));
  }
  switch (m) {
    case 0: return z;
    case 1: return -z;
    case 2: return kPi - (z - kPiLo);
    default: return (z - kPiLo) - kPi;
  }
}

}  // namespace tovel::libm
