#pragma once
// The console game's C maths library: its single-precision sine, cosine, tangent, arc
// tangents, arc cosine, remainder and square root with every float operation done as the console FPU
// does it (ps2f), and the double-precision arc tangents it computed in IEEE doubles.
// Values are ps2f bit patterns unless a signature says double. Exponent-255 patterns go
// through the ordinary paths as large numbers; nothing here fails.
#include <cstdint>
#include <span>

namespace tovel::libm {

/// x ≈ n·pi/2 + y0 + y1: the quadrant count and the reduced argument as head and tail.
struct RemPio2 {
  std::int32_t n = 0;
  std::uint32_t y0 = 0, y1 = 0;
  friend bool operator==(const RemPio2&, const RemPio2&) = default;
};

std::uint32_t sinf(std::uint32_t x);
std::uint32_t cosf(std::uint32_t x);
/// sinf(x) and cosf(x) together, bit for bit, the argument reduced once for both.
struct SineCosine {
  std::uint32_t sin = 0, cos = 0;
  friend bool operator==(const SineCosine&, const SineCosine&) = default;
};
SineCosine sincosf(std::uint32_t x);
std::uint32_t tanf(std::uint32_t x);

/// Reduction by pi/2: in console floats up to |x| = 0x43490F80, in IEEE doubles above
/// (there n keeps only its low 31 bits, which still give the quadrant of a negative x).
RemPio2 rem_pio2f(std::uint32_t x);
/// sin(x + y) for |x| up to about pi/4; iy = 0 when y is known to be zero.
std::uint32_t kernel_sinf(std::uint32_t x, std::uint32_t y, std::int32_t iy);
/// cos(x + y) for |x| up to about pi/4.
std::uint32_t kernel_cosf(std::uint32_t x, std::uint32_t y);
/// tan(x + y) for k = 1, -1/tan(x + y) for k = -1, |x| up to about pi/4.
std::uint32_t kernel_tanf(std::uint32_t x, std::uint32_t y, std::int32_t k);

/// Arc tangent in radians.
std::uint32_t atanf(std::uint32_t x);
/// The angle of the point (x, y), from -pi to pi.
std::uint32_t atan2f(std::uint32_t y, std::uint32_t x);
/// atan2f(y[i], x[i]) into out[i] for every i, bit for bit the same as one call each, worked
/// out two at a time in the host's vector lanes where they can take them. The spans have
/// one length.
void atan2f_each(std::span<const std::uint32_t> y, std::span<const std::uint32_t> x, std::span<std::uint32_t> out);
/// The arc sine's rational kernel: p(z) and q(z), whose quotient is its odd part.
struct AsinKernel {
  std::uint32_t p = 0, q = 0;
};
AsinKernel asinf_kernel(std::uint32_t z);
/// Arc sine in radians, -pi/2 to pi/2; outside [-1, 1] the largest number (0x7FFFFFFF).
std::uint32_t asinf(std::uint32_t x);
/// Arc cosine in radians, 0 to pi; outside [-1, 1] the largest number (0x7FFFFFFF).
std::uint32_t acosf(std::uint32_t x);
/// Remainder of x / y with x's sign; a zero-exponent y gives 0x7FFFFFFF.
std::uint32_t fmodf(std::uint32_t x, std::uint32_t y);

/// The library's bit-by-bit square root (round to nearest): a zero-exponent x comes back
/// unchanged, a negative x gives 0x7FFFFFFF.
std::uint32_t ieee754_sqrtf(std::uint32_t x);
/// The same as ieee754_sqrtf.
std::uint32_t sqrtf(std::uint32_t x);
/// The square root a volume used: selectors 0 and 1 (the first two volumes) take the
/// library root, 2 and above the FPU's truncated root (ps2f::sqrt).
std::uint32_t sqrtf_sel(std::uint8_t sel, std::uint32_t x);
/// As sqrtf_sel, but selectors 0 and 1 take the host's IEEE single root of x read as an
/// IEEE single (round to nearest; a negative x gives the default NaN 0xFFC00000).
std::uint32_t sqrtf_sel_native(std::uint8_t sel, std::uint32_t x);

/// The double-precision arc tangents, in IEEE double arithmetic.
double atan(double x);
double atan2(double y, double x);

}  // namespace tovel::libm
