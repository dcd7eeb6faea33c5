// Quaternion spin and the double-precision sine and cosine behind it.
#include "tovel/effect/particle/dmath.h"

#include <bit>
#include <cmath>
#include <limits>

#include "tovel/data/ps2f.h"

namespace tovel::effect::particle::dmath {
namespace {

// Computes sine and cosine in doubles, and turns an axis and angle into a quaternion and a
// quaternion into a matrix. Small angles go straight to a kernel; larger ones pass through
// rem_pio2, which gives a count of quarter turns and a remainder split in y0 and y1, and the
// count's low two bits pick kernel and sign. Ranges are chosen by a double's high word, which
// holds sign, exponent and top fraction bits. Vectors and matrices carry float bits.
std::int32_t high_word(double x) { return std::int32_t(std::bit_cast<std::uint64_t>(x) >> 32); }

double with_high_word(std::uint32_t hi) { return std::bit_cast<double>(std::uint64_t(hi) << 32); }

// sin(x + y) on [-pi/4, pi/4]; iy 0 when y is known to be zero.
double kernel_sin(double x, double y, int iy) {
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const std::int32_t ix = high_word(x) & 0x7FFFFFFF;
  // Below 2^-27 the cubic term is too small to change x.
  if (ix < 0x3E400000 && int(x) == 0) return x;
  const double z = x * x, v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  if (iy == 0) return x + v * (S1 + z * r);
  // The tail adds about y * cos(x), taken here as y - 0.5 * z * y.
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) on [-pi/4, pi/4].
double kernel_cos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const std::int32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix < 0x3E400000 && int(x) == 0) return 1.0;
  const double z = x * x;
  const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  if (ix < 0x3FD33333) return 1.0 - (0.5 * z - (z * r - x * y));
  // Taking 0x00200000 off the high word divides by four, so qx is about x/4 with few bits and 1 -
  // qx is exact. For x = 0.5, qx is 0.125, a is 0.875 and hz is 0.
  const double qx = ix > 0x3FE90000 ? 0.28125 : with_high_word(std::uint32_t(ix - 0x00200000));
  const double hz = 0.5 * z - qx, a = 1.0 - qx;
  return a - (hz - (z * r - x * y));
}

// The high words of n pi/2 for n = 1 to 32: a reduction near one of them loses bits and
// needs the finer parts of pi/2.
constexpr std::int32_t kNpio2Hw[32] = {
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C, 0x4025FDBB, 0x402921FB,
    0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C, 0x40346B9C, 0x4035FDBB, 0x40378FDB, 0x403921FB,
    0x403AB41B, 0x403C463A, 0x403DD85A, 0x403F6A7A, 0x40407E4C, 0x4041475C, 0x4042106C, 0x4042D97C,
    0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB, 0x4046C6CB, 0x40478FDB, 0x404858EB, 0x404921FB,
};

// pi/2 in pieces: the low bits of kPio2_1 are zero, so moderate whole multiples are exact, and
// kPio2_1t is the rest. The later pairs split that rest further.
constexpr double kInvPio2 = 6.36619772367581382433e-01, kPio2_1 = 1.57079632673412561417e+00,
                 kPio2_1t = 6.07710050650619224932e-11, kPio2_2 = 6.07710050630396597660e-11,
                 kPio2_2t = 2.02226624879595063154e-21, kPio2_3 = 2.02226624871116645580e-21,
                 kPio2_3t = 8.47842766036889956997e-32;

Reduced near_quarter(double x, std::int32_t hx, std::int32_t ix) {
  // One quarter turn off; at the high word of pi/2 itself the finer part keeps the bits.
  const double sign = hx > 0 ? 1.0 : -1.0;
  double z = x - sign * kPio2_1;
  Reduced r;
  r.n = hx > 0 ? 1 : -1;
  if (ix != 0x3FF921FB) {
    r.y0 = z - sign * kPio2_1t;
    // y1 keeps what rounding took from y0. For x = 2.0, n is 1 and y0 about 0.4292.
    r.y1 = (z - r.y0) - sign * kPio2_1t;
  } else {
    z -= sign * kPio2_2;
    r.y0 = z - sign * kPio2_2t;
    r.y1 = (z - r.y0) - sign * kPio2_2t;
  }
  return r;
}

Reduced medium(double x, std::int32_t hx, std::int32_t ix) {
  const double t0 = std::fabs(x);
  // Nearest whole number of quarter turns: 5.0 gives 3.18 + 0.5, cut to 3, and a remainder of
  // about 0.2876.
  const auto n = std::int32_t(t0 * kInvPio2 + 0.5);
  const double fn = double(n);
  double r = t0 - fn * kPio2_1;
  double w = fn * kPio2_1t;
  double y0 = r - w;
  // n is at least 1 here and n >= 32 is tested first, so the index stays inside the table.
  if (n >= 32 || ix == kNpio2Hw[n - 1]) {
    const std::int32_t j = ix >> 20;
    // The drop in exponent from x to y0 counts the bits that cancelled. Past 16 the second piece
    // of pi/2 comes in, past 49 the third; the mask removes y0's sign.
    if (j - ((high_word(y0) >> 20) & 0x7FF) > 16) {
      double t = r;
      w = fn * kPio2_2;
      r = t - w;
      w = fn * kPio2_2t - ((t - r) - w);
      y0 = r - w;
      if (j - ((high_word(y0) >> 20) & 0x7FF) > 49) {
        t = r;
        w = fn * kPio2_3;
        r = t - w;
        w = fn * kPio2_3t - ((t - r) - w);
        y0 = r - w;
      }
    }
  }
  const double y1 = (r - y0) - w;
  // The work was done on |x|, so a negative x flips the count and both parts.
  if (hx < 0) return {-n, -y0, -y1};
  return {n, y0, y1};
}

// Beyond the table: one division, rounded half away from zero.
Reduced large(double x) {
  constexpr double kPio2 = 1.5707963267948966;
  const double d = std::round(x / kPio2);
  Reduced r;
  // Converting NaN or an out-of-range double to int32 is undefined in C++, so the count is
  // clamped, which begins near |x| = 3.4e9.
  if (std::isnan(d))
    r.n = 0;
  else if (d >= 2147483647.0)
    r.n = std::numeric_limits<std::int32_t>::max();
  else if (d <= -2147483648.0)
    r.n = std::numeric_limits<std::int32_t>::min();
  else
    r.n = std::int32_t(d);
  r.y0 = x - d * kPio2;
  return r;
}

}  // namespace

Reduced rem_pio2(double x) {
  const std::int32_t hx = high_word(x), ix = hx & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) return {0, x, 0};
  if (ix < 0x4002D97C) return near_quarter(x, hx, ix);
  // The bound is about 2^20 quarter turns, which keeps fn * kPio2_1 exact.
  if (ix <= 0x413921FB) return medium(x, hx, ix);
  return large(x);
}

double sin(double x) {
  const std::int32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) return kernel_sin(x, 0, 0);
  // Infinity and NaN both give NaN.
  if (ix >= 0x7FF00000) return x - x;
  const Reduced r = rem_pio2(x);
  // The mask works for negative counts too: -1 becomes 3, and sin(y - pi/2) is -cos(y).
  switch (r.n & 3) {
    case 0: return kernel_sin(r.y0, r.y1, 1);
    case 1: return kernel_cos(r.y0, r.y1);
    case 2: return -kernel_sin(r.y0, r.y1, 1);
    default: return -kernel_cos(r.y0, r.y1);
  }
}

double cos(double x) {
  const std::int32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) return kernel_cos(x, 0);
  if (ix >= 0x7FF00000) return x - x;
  const Reduced r = rem_pio2(x);
  switch (r.n & 3) {
    case 0: return kernel_cos(r.y0, r.y1);
    case 1: return -kernel_sin(r.y0, r.y1, 1);
    case 2: return -kernel_cos(r.y0, r.y1);
    default: return kernel_sin(r.y0, r.y1, 1);
  }
}

ps2f::Vec4 quat_from_axis_angle(const ps2f::Vec4& axis, std::uint32_t angle) {
  const std::uint32_t h = ps2f::mul(0x3F000000u, angle);
  // A half angle with a zero exponent field counts as zero: the axis is scaled by a zero of the
  // same sign and w is 1, which is no rotation.
  if ((h & 0x7F800000u) == 0) {
    ps2f::Vec4 q = ps2f::Vec4::scale(axis, h & 0x80000000u);
    q.w = ps2f::kOne;
    return q;
  }
  const double x = double(std::bit_cast<float>(h));
  ps2f::Vec4 q = ps2f::Vec4::scale(axis, std::bit_cast<std::uint32_t>(float(sin(x))));
  q.w = std::bit_cast<std::uint32_t>(float(cos(x)));
  return q;
}

ps2f::Mat4 quat_matrix(const ps2f::Vec4& q) {
  using ps2f::add, ps2f::mul, ps2f::sub;
  const std::uint32_t x = q.x, y = q.y, z = q.z, w = q.w;
  const std::uint32_t n = add(add(add(mul(x, x), mul(y, y)), mul(z, z)), mul(w, w));
  // f is 2/n, so a quaternion of another length still gives a pure rotation. If n is zero,
  // denormal or negative, f is 0 and the matrix becomes the identity.
  const bool usable = (n & 0x7F800000u) != 0 && (n & 0x80000000u) == 0;
  const std::uint32_t f = usable ? ps2f::div(0x40000000u, n) : 0;
  const std::uint32_t xx = mul(f, mul(x, x)), yy = mul(f, mul(y, y)), zz = mul(f, mul(z, z));
  const std::uint32_t xy = mul(f, mul(x, y)), xz = mul(f, mul(x, z)), yz = mul(f, mul(y, z));
  const std::uint32_t xw = mul(f, mul(x, w)), yw = mul(f, mul(y, w)), zw = mul(f, mul(w, z));
  ps2f::Mat4 m;
  // A quarter turn about z has z and w near 0.7071, so zz and zw are about 1: this row becomes 0,
  // -1, 0 and the next 1, 0, 0.
  m[0] = {sub(ps2f::kOne, add(yy, zz)), sub(xy, zw), add(xz, yw), 0};
  m[1] = {add(xy, zw), sub(ps2f::kOne, add(xx, zz)), sub(yz, xw), 0};
  m[2] = {sub(xz, yw), add(yz, xw), sub(ps2f::kOne, add(xx, yy)), 0};
  m[3] = {0, 0, 0, ps2f::kOne};
  return m;
}

}  // namespace tovel::effect::particle::dmath
