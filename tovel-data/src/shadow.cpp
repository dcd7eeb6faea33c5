// The shadow table and the console-float helpers.
#include "tovel/data/shadow.h"

#include <bit>

#include <cmath>

#include "tovel/data/ps2f.h"

#include "ps2f_lanes.h"

namespace tovel::shadow {
namespace {

using ps2f::kOne;
// Console floats are handled as raw bit patterns, so these are the patterns of pi, 180, 65536/360
// and pi/32768.
constexpr std::uint32_t kPi = 0x40490FDB, k180 = 0x43340000;
constexpr std::uint32_t kTurnPerDegree = 0x43360B61, kPiOver32768 = 0x38C90FDB;

constexpr std::uint32_t exponent(std::uint32_t x) { return (x >> 23) & 0xFF; }

}  // namespace

// Stops at the first stream chunk, so shadow chunks after it are not read. A repeated id keeps the
// last value, and one failed read discards the whole table.
DataResult<ShadowTable> read_shadows(const qrs::QrsIndex& index) {
  ShadowTable table;
  const ByteView b = index.bytes;
  for (const qrs::QrsChunk& c : qrs::scan_chunks(index).chunks) {
    if (c.in_stream || c.type() == qrs::chunk::kStream) break;
    if (c.type() != chunk::kShadow) continue;
    auto id = read_u32_at(b, std::size_t(c.offset + 8));
    if (!id) return std::unexpected(id.error());
    auto value = read_u32_at(b, std::size_t(c.offset + 12));
    if (!value) return std::unexpected(value.error());
    table[std::int32_t(*id)] = std::int32_t(*value);
  }
  return table;
}

std::int32_t truncate(std::uint32_t x) {
  const std::uint32_t e = exponent(x);
  // Negative values of magnitude 2^31 or more give 0, except -2^31 itself: 0xCF800000 (-2^32)
  // becomes 0.
  if (e >= 158 && (x & 0x80000000u)) return x == 0xCF000000u ? INT32_MIN : 0;
  return ps2f::to_i32(x);
}

// Scales by 2^by without touching the significand: 1.0 by 4 goes from exponent 127 to 131, which
// is 16.0. Overflow gives the largest magnitude and underflow a zero, both with the sign kept.
// Exponent 255 counts as an ordinary number.
std::uint32_t shift_exponent(std::uint32_t x, int by) {
  const std::uint32_t sign = x & 0x80000000u;
  const int e = int(exponent(x));
  if (e == 0) return sign;
  const int to = e + by;
  if (to >= 256) return sign | 0x7FFFFFFFu;
  if (to <= 0) return sign;
  return sign | (std::uint32_t(to) << 23) | (x & 0x7FFFFFu);
}

std::uint32_t from_u32(std::uint32_t n) {
  if (n < 0x80000000u) return ps2f::from_i32(std::int32_t(n));
  // The low 8 bits are dropped, not rounded: 0xFFFFFFFF gives 0x4F7FFFFF, just under 2^32.
  return (158u << 23) | ((n >> 8) & 0x7FFFFFu);  // 2^31 and above: bit 31 is the hidden bit
}

double to_double(std::uint32_t x) {
  const std::uint64_t sign = std::uint64_t{x >> 31} << 63;
  const std::uint64_t e = exponent(x);
  if (e == 0) return std::bit_cast<double>(sign);
  // The same sign and significand with the exponent moved to a double's bias: exact, and
  // the console's largest exponent stays an ordinary number. The collision queries read
  // every mesh's bounds through here, so it stays free of library calls.
  return std::bit_cast<double>(sign | (e + 1023 - 127) << 52 | std::uint64_t{x & 0x7FFFFFu} << 29);
}

// Fixed point with 4 fraction bits: 1.5 gives 24.
std::int32_t ftoi4(std::uint32_t x) { return ps2f::to_i32(shift_exponent(x, 4)); }

std::uint32_t itof12(std::int32_t n) { return shift_exponent(ps2f::from_i32(n), -12); }

// Multiplies by one truncated reciprocal, which can differ in the last bit from dividing each
// lane. ShadowProjector::project follows the same steps in its lanes, so the two must change
// together.
ps2f::Vec4 perspective_divide(const ps2f::Vec4& v) {
  const std::uint32_t r = ps2f::div(kOne, v.w);
  return {ps2f::mul(v.x, r), ps2f::mul(v.y, r), ps2f::mul(v.z, r), v.w};
}

std::uint32_t cross2(const std::array<std::uint32_t, 2>& a, const std::array<std::uint32_t, 2>& b) {
  return ps2f::sub(ps2f::mul(a[0], b[1]), ps2f::mul(b[0], a[1]));
}

// Crosses edge a to b with edge b to c: (0,0), (1,0), (1,1) gives 1. The scalar form takes over
// when the lanes decline; turns_negative relies on the sign.
std::uint32_t turn(const ps2f::Vec4& a, const ps2f::Vec4& b, const ps2f::Vec4& c) {
  std::uint32_t out = 0;
  if (ps2f::lanes::turn(a, b, c, out)) [[likely]] return out;
  return cross2({ps2f::sub(b.x, a.x), ps2f::sub(b.y, a.y)}, {ps2f::sub(c.x, b.x), ps2f::sub(c.y, b.y)});
}

std::array<std::uint32_t, 3> rotation_of(const std::array<std::uint32_t, 3>& d) {
  std::array<std::uint32_t, 3> out{};
  for (int i = 0; i < 3; ++i) out[i] = ps2f::div(ps2f::mul(d[i], kPi), k180);
  return out;
}

ps2f::Vec4 vec4_madd(const ps2f::Vec4& acc, const ps2f::Vec4& v, std::uint32_t s) {
  ps2f::Vec4 out;
  // An accumulator lane with a zero exponent, -0 included, enters the sum as +0.
  for (int i = 0; i < 4; ++i) out[i] = ps2f::add(exponent(acc[i]) ? acc[i] : 0, ps2f::mul(v[i], s));
  return out;
}

ps2f::Vec4 flush_lanes(const ps2f::Vec4& v) {
  ps2f::Vec4 out;
  for (int i = 0; i < 4; ++i) out[i] = exponent(v[i]) ? v[i] : 0;
  return out;
}

std::uint32_t angle16(std::uint32_t degrees) {
  // The 16-bit cast wraps the angle into half a turn either way: 270 degrees is 49152, read as
  // -16384, so the result is about -pi/2.
  const auto k = std::int16_t(std::uint16_t(std::uint32_t(truncate(ps2f::mul(degrees, kTurnPerDegree)))));
  return ps2f::mul(ps2f::from_i32(k), kPiOver32768);
}

std::uint32_t sin_cos_term(std::uint32_t x, std::uint32_t k1, std::uint32_t k2) {
  // Keep this order: each product is truncated, so combining k1 and k2 first could change the last
  // bit.
  return ps2f::mul(ps2f::mul(x, k1), k2);
}

std::uint32_t vertex_lane(std::int16_t n, std::uint32_t k) {
  return ps2f::mul(shift_exponent(ps2f::from_i32(n), -4), k);
}

std::int32_t scaled_i16(std::int16_t n, std::uint32_t k) { return truncate(ps2f::mul(ps2f::from_i32(n), k)); }

std::uint32_t pack_rgb24(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // Channels wrap instead of clamping: 300.0 leaves 44.
  auto low = [](std::uint32_t v) { return std::uint32_t(truncate(v)) & 0xFF; };
  return low(r) | low(g) << 8 | low(b) << 16;
}

}  // namespace tovel::shadow
