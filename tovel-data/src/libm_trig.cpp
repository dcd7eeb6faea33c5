// The library's single-precision sine, cosine and tangent: its kernels and its reduction
// by pi/2, every float step done as the console FPU does it. The order and grouping of
// each expression is the library's own; changing it changes the truncated bits.
#include <bit>
#include <cmath>

#include "libm_ops.h"
#include "ps2f_lanes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::libm {

using namespace ops;

std::uint32_t kernel_cosf(std::uint32_t x, std::uint32_t y) {
  constexpr std::uint32_t C1 = 0x3D2AAAAB, C2 = 0xBAB60B61, C3 = 0x37D00D01, C4 = 0xB493F27C,
                          C5 = 0x310F74F6, C6 = 0xAD47D74E;
  const std::uint32_t ix = x & kMag;
  if (ix < 0x32000000 && ps2f::to_i32(x) == 0) return kOne;
  const std::uint32_t z = mul(x, x);
  const std::uint32_t r =
      mul(z, add(C1, mul(z, add(C2, mul(z, add(C3, mul(z, add(C4, mul(z, add(C5, mul(z, C6)))))))))));
  if (ix < 0x3E99999A) return sub(kOne, sub(mul(kHalf, z), sub(mul(z, r), mul(x, y))));
  // x/4 by lowering the exponent by two, or 0.28125 once |x| passes 0.78125.
  const std::uint32_t qx = ix > 0x3F480000 ? 0x3E900000 : ix - 0x01000000;
  const std::uint32_t hz = sub(mul(kHalf, z), qx);
  const std::uint32_t a = sub(kOne, qx);
  return sub(a, sub(hz, sub(mul(z, r), mul(x, y))));
}

std::uint32_t kernel_sinf(std::uint32_t x, std::uint32_t y, std::int32_t iy) {
  constexpr std::uint32_t S1 = 0xBE2AAAAB, S2 = 0x3C088889, S3 = 0xB9500D01, S4 = 0x3638EF1B,
                          S5 = 0xB2D72F34, S6 = 0x2F2EC9D3;
  const std::uint32_t ix = x & kMag;
  if (ix < 0x32000000 && ps2f::to_i32(x) == 0) return x;
  const std::uint32_t z = mul(x, x);
  const std::uint32_t v = mul(z, x);
  const std::uint32_t r = add(S2, mul(z, add(S3, mul(z, add(S4, mul(z, add(S5, mul(z, S6))))))));
  if (iy == 0) return add(x, mul(v, add(S1, mul(z, r))));
  return sub(x, sub(sub(mul(z, sub(mul(kHalf, y), mul(v, r))), y), mul(v, S1)));
}

std::uint32_t kernel_tanf(std::uint32_t x, std::uint32_t y, std::int32_t k) {
  constexpr std::uint32_t T[13] = {0x3EAAAAAB, 0x3E088889, 0x3D5D0DD1, 0x3CB327A4, 0x3C11371F,
                                   0x3B6B6916, 0x3ABEDE48, 0x3A1A26C8, 0x398137B9, 0x38A3F445,
                                   0x3895C07A, 0xB79BAE5F, 0x37D95384};
  constexpr std::uint32_t kPio4 = 0x3F490FDA, kPio4Lo = 0x33222168;
  const auto hx = static_cast<std::int32_t>(x);
  const std::uint32_t ix = x & kMag;
  if (ix < 0x31800000 && ps2f::to_i32(x) == 0) {
    if (ix == 0 && k == -1) return div(kOne, ps2f::abs(x));
    return k == 1 ? x : div(ps2f::neg(kOne), x);
  }
  const bool folded = ix >= 0x3F2CA140;
  if (folded) {
    // Near pi/4 the series is taken at pi/4 - |x| instead.
    if (hx < 0) {
      x = ps2f::neg(x);
      y = ps2f::neg(y);
    }
    const std::uint32_t z = sub(kPio4, x);
    const std::uint32_t w = sub(kPio4Lo, y);
    x = add(z, w);
    y = 0;
  }
  std::uint32_t z = mul(x, x);
  std::uint32_t w = mul(z, z);
  std::uint32_t r =
      add(T[1], mul(w, add(T[3], mul(w, add(T[5], mul(w, add(T[7], mul(w, add(T[9], mul(w, T[11]))))))))));
  std::uint32_t v = mul(z, add(T[2], mul(w, add(T[4], mul(w, add(T[6], mul(w, add(T[8],
                                                     mul(w, add(T[10], mul(w, T[12])))))))))));
  std::uint32_t s = mul(z, x);
  r = add(y, mul(z, add(mul(s, add(r, v)), y)));
  r = add(r, mul(T[0], s));
  w = add(x, r);
  if (folded) {
    v = ps2f::from_i32(k);
    const std::uint32_t sign = ps2f::from_i32(1 - ((hx >> 30) & 2));
    return mul(sign, sub(v, mul(kTwo, sub(x, sub(div(mul(w, w), add(w, v)), r)))));
  }
  if (k == 1) return w;
  // -1/w, with the head of w and of the quotient split off to keep the tail's bits.
  z = w & 0xFFFFF000u;
  v = sub(r, sub(z, x));
  const std::uint32_t a = div(ps2f::neg(kOne), w);
  const std::uint32_t t = a & 0xFFFFF000u;
  s = add(kOne, mul(t, z));
  return add(t, mul(a, add(s, mul(t, v))));
}

namespace {

// Leading words of n·pi/2 for n = 1 to 32, low 8 bits cleared: a match means x is so
// close to a multiple that the reduction needs the longer constants.
constexpr std::uint32_t kNpio2Hw[32] = {
    0x3FC90F00, 0x40490F00, 0x4096CB00, 0x40C90F00, 0x40FB5300, 0x4116CB00, 0x412FED00,
    0x41490F00, 0x41623100, 0x417B5300, 0x418A3A00, 0x4196CB00, 0x41A35C00, 0x41AFED00,
    0x41BC7E00, 0x41C90F00, 0x41D5A000, 0x41E23100, 0x41EEC200, 0x41FB5300, 0x4203F200,
    0x420A3A00, 0x42108300, 0x4216CB00, 0x421D1400, 0x42235C00, 0x4229A500, 0x422FED00,
    0x42363600, 0x423C7E00, 0x4242C700, 0x42490F00};

std::int32_t exponent_field(std::uint32_t a) { return static_cast<std::int32_t>((a >> 23) & 0xFF); }

// Large arguments: the game's runtime reduced them in IEEE doubles, rounding to nearest.
RemPio2 rem_pio2_double(std::uint32_t x) {
  constexpr double kPio2 = 1.5707963267948966;
  const double c = static_cast<double>(std::bit_cast<float>(x));
  const double d = std::round(c / kPio2);
  const double product = kPio2 * d;
  const double r = c - product;
  const float y0 = static_cast<float>(r);
  const float y1 = static_cast<float>(r - static_cast<double>(y0));
  std::int64_t n = 0;
  if (std::isnan(d)) {
    n = 0;
  } else if (d >= 9223372036854775807.0) {
    n = INT64_MAX;
  } else if (d <= -9223372036854775808.0) {
    n = INT64_MIN;
  } else {
    n = static_cast<std::int64_t>(d);
  }
  return {static_cast<std::int32_t>(static_cast<std::uint64_t>(n) & 0x7FFFFFFFu), std::bit_cast<std::uint32_t>(y0),
          std::bit_cast<std::uint32_t>(y1)};
}

}  // namespace

RemPio2 rem_pio2f(std::uint32_t x) {
  constexpr std::uint32_t kInvPio2 = 0x3F22F984, kPio2_1 = 0x3FC90F80, kPio2_1t = 0x37354443,
                          kPio2_2 = 0x37354400, kPio2_2t = 0x2E85A308, kPio2_3 = 0x2E85A300,
                          kPio2_3t = 0x248D3132;
  const auto hx = static_cast<std::int32_t>(x);
  const std::uint32_t ix = x & kMag;
  if (ix <= 0x3F490FD8) return {0, x, 0};
  if (ix < 0x4016CBE4) {
    // |x| < 3pi/4: one step of pi/2, with the longer constant pair right at pi/2.
    const bool near_half_pi = (ix & 0xFFFFFFF0u) == 0x3FC90FD0;
    if (hx > 0) {
      std::uint32_t z = sub(x, kPio2_1);
      if (!near_half_pi) {
        const std::uint32_t y0 = sub(z, kPio2_1t);
        return {1, y0, sub(sub(z, y0), kPio2_1t)};
      }
      z = sub(z, kPio2_2);
      const std::uint32_t y0 = sub(z, kPio2_2t);
      return {1, y0, sub(sub(z, y0), kPio2_2t)};
    }
    std::uint32_t z = add(x, kPio2_1);
    if (!near_half_pi) {
      const std::uint32_t y0 = add(z, kPio2_1t);
      return {-1, y0, add(sub(z, y0), kPio2_1t)};
    }
    z = add(z, kPio2_2);
    const std::uint32_t y0 = add(z, kPio2_2t);
    return {-1, y0, add(sub(z, y0), kPio2_2t)};
  }
  if (ix > 0x43490F80) return rem_pio2_double(x);

  std::uint32_t t = ps2f::abs(x);
  const std::int32_t n = ps2f::to_i32(add(mul(t, kInvPio2), kHalf));
  const std::uint32_t fn = ps2f::from_i32(n);
  std::uint32_t r = sub(t, mul(fn, kPio2_1));
  std::uint32_t w = mul(fn, kPio2_1t);
  std::uint32_t y0;
  bool simple = false;
  if (n < 32) {
    if (n < 1) fatal("the pi/2 reduction produced a quadrant outside its table");
    simple = (ix & 0xFFFFFF00u) != kNpio2Hw[n - 1];
  }
  if (simple) {
    y0 = sub(r, w);
  } else {
    const std::int32_t j = static_cast<std::int32_t>(ix >> 23);
    y0 = sub(r, w);
    if (j - exponent_field(y0) > 8) {
      t = r;
      w = mul(fn, kPio2_2);
      r = sub(t, w);
      w = sub(mul(fn, kPio2_2t), sub(sub(t, r), w));
      y0 = sub(r, w);
      if (j - exponent_field(y0) > 25) {
        t = r;
        w = mul(fn, kPio2_3);
        r = sub(t, w);
        w = sub(mul(fn, kPio2_3t), sub(sub(t, r), w));
        y0 = sub(r, w);
      }
    }
  }
  const std::uint32_t y1 = sub(sub(r, y0), w);
  if (hx < 0) return {-n, ps2f::neg(y0), ps2f::neg(y1)};
  return {n, y0, y1};
}

std::uint32_t cosf(std::uint32_t x) {
  if ((x & kMag) < 0x3F490FD9) return kernel_cosf(x, 0);
  const RemPio2 r = rem_pio2f(x);
  switch (r.n & 3) {
    case 0: return kernel_cosf(r.y0, r.y1);
    case 1: return ps2f::neg(kernel_sinf(r.y0, r.y1, 1));
    case 2: return ps2f::neg(kernel_cosf(r.y0, r.y1));
    default: return kernel_sinf(r.y0, r.y1, 1);
  }
}

std::uint32_t sinf(std::uint32_t x) {
  if ((x & kMag) < 0x3F490FD9) return kernel_sinf(x, 0, 0);
  const RemPio2 r = rem_pio2f(x);
  switch (r.n & 3) {
    case 0: return kernel_sinf(r.y0, r.y1, 1);
    case 1: return kernel_cosf(r.y0, r.y1);
    case 2: return ps2f::neg(kernel_sinf(r.y0, r.y1, 1));
    default: return ps2f::neg(kernel_cosf(r.y0, r.y1));
  }
}

namespace {

#if defined(__SSE2__)
// kernel_sinf and kernel_cosf of one argument side by side, the sine's series in the low
// lane and the cosine's in the high one. Their Horner steps line up: four products by z
// and sums of a coefficient each, then the cosine's last two against the sine's z r and
// S1 (and, with a tail, the sine takes its r from the middle). The lanes take an argument
// from 2^-20 to below 1 in magnitude: every value of the two series then lies within the
// console's exponents, each coefficient well above the product added to it. The
// finishing steps, a few, and every step with the tail go through add and mul as the
// kernels write them.
bool kernels_lanes(std::uint32_t x, std::uint32_t y, std::int32_t iy, std::uint32_t& sine, std::uint32_t& cosine) {
  namespace lanes = ps2f::lanes;
  const std::uint32_t ix = x & kMag;
  if (ix < 0x35800000 || ix >= 0x3F800000) return false;
  if (!lanes::rounds_to_nearest()) return false;
  const std::uint32_t z = mul(x, x);
  const lanes::Pair zz = lanes::pair_of(z, z);
  auto coefficients = [](std::uint32_t s, std::uint32_t c) { return lanes::pair_of(s, c); };
  // S6..S2 in the low lane, C6..C2 in the high one.
  lanes::Pair t = lanes::mul(zz, coefficients(0x2F2EC9D3, 0xAD47D74E));
  t = lanes::sum(coefficients(0xB2D72F34, 0x310F74F6), t);
  t = lanes::mul(zz, t);
  t = lanes::sum(coefficients(0x3638EF1B, 0xB493F27C), t);
  t = lanes::mul(zz, t);
  t = lanes::sum(coefficients(0xB9500D01, 0x37D00D01), t);
  t = lanes::mul(zz, t);
  t = lanes::sum(coefficients(0x3C088889, 0xBAB60B61), t);
  std::uint32_t sin_r = 0, unused = 0;
  lanes::patterns_of(t, sin_r, unused);
  const std::uint32_t v = mul(z, x);
  // Then z r and S1 + z r, v times that, against z t, C1 + z t and z times that.
  t = lanes::mul(zz, t);
  t = lanes::sum(coefficients(0xBE2AAAAB, 0x3D2AAAAB), t);
  t = lanes::mul(lanes::pair_of(v, z), t);
  std::uint32_t sin_tail = 0, cos_r = 0;
  lanes::patterns_of(t, sin_tail, cos_r);
  sine = iy == 0 ? add(x, sin_tail)
                 : sub(x, sub(sub(mul(z, sub(mul(kHalf, y), mul(v, sin_r))), y), mul(v, 0xBE2AAAAB)));
  if (ix < 0x3E99999A) {
    cosine = sub(kOne, sub(mul(kHalf, z), sub(mul(z, cos_r), mul(x, y))));
  } else {
    const std::uint32_t qx = ix > 0x3F480000 ? 0x3E900000 : ix - 0x01000000;
    cosine = sub(sub(kOne, qx), sub(sub(mul(kHalf, z), qx), sub(mul(z, cos_r), mul(x, y))));
  }
  return true;
}
#endif

// kernel_sinf(x, y, iy) and kernel_cosf(x, y).
void kernels(std::uint32_t x, std::uint32_t y, std::int32_t iy, std::uint32_t& sine, std::uint32_t& cosine) {
#if defined(__SSE2__)
  if (kernels_lanes(x, y, iy, sine, cosine)) return;
#endif
  sine = kernel_sinf(x, y, iy);
  cosine = kernel_cosf(x, y);
}

}  // namespace

SineCosine sincosf(std::uint32_t x) {
  std::uint32_t s = 0, c = 0;
  if ((x & kMag) < 0x3F490FD9) {
    kernels(x, 0, 0, s, c);
    return {s, c};
  }
  const RemPio2 r = rem_pio2f(x);
  kernels(r.y0, r.y1, 1, s, c);
  switch (r.n & 3) {
    case 0: return {s, c};
    case 1: return {c, ps2f::neg(s)};
    case 2: return {ps2f::neg(s), ps2f::neg(c)};
    default: return {ps2f::neg(c), s};
  }
}

std::uint32_t tanf(std::uint32_t x) {
  if ((x & kMag) < 0x3F490FDB) return kernel_tanf(x, 0, 1);
  const RemPio2 r = rem_pio2f(x);
  return kernel_tanf(r.y0, r.y1, (r.n & 1) ? -1 : 1);
}

}  // namespace tovel::libm
