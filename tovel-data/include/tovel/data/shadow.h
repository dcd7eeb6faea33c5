#pragma once
// The shadow table of a QRS file, and the small console-float conversions that the model,
// animation and light readers and the vector-unit ports share. Floats are ps2f bit
// patterns; the conversions reproduce the vector units' FTOI4 and ITOF12, the perspective
// division and the game's own degree and angle helpers.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/qrs.h"

namespace tovel::shadow {

namespace chunk {
inline constexpr std::uint16_t kShadow = 0x1900;
}

// Object id to the shadow value kept with the object's loaded model part.
using ShadowTable = std::map<std::int32_t, std::int32_t>;

// Every shadow chunk before the frame stream; a later chunk of an id replaces an earlier one.
DataResult<ShadowTable> read_shadows(const qrs::QrsIndex& index);

/// The game's float-to-integer conversion: truncation toward zero; positive values of 2^31
/// and more give 0x7FFFFFFF, negative ones beyond -2^31 give 0 (-2^31 itself converts).
std::int32_t truncate(std::uint32_t x);
/// x with its exponent moved by `by`: a zero exponent gives a signed zero, a result past
/// 255 the largest magnitude and one below 1 a signed zero, each with x's sign.
std::uint32_t shift_exponent(std::uint32_t x, int by);
/// An unsigned integer as a value, the low bits dropped above 2^24.
std::uint32_t from_u32(std::uint32_t n);
/// The value as a host double, exactly (exponent 255 included; a zero exponent is 0).
double to_double(std::uint32_t x);

/// x × 16 to a 12.4 fixed-point integer, saturating both ways.
std::int32_t ftoi4(std::uint32_t x);
/// n / 4096.
std::uint32_t itof12(std::int32_t n);
/// (x·r, y·r, z·r, w) with r = 1 / w.
ps2f::Vec4 perspective_divide(const ps2f::Vec4& v);
/// a.x·b.y − b.x·a.y.
std::uint32_t cross2(const std::array<std::uint32_t, 2>& a, const std::array<std::uint32_t, 2>& b);
/// cross2 of the steps from a to b and from b to c in x and y, each step a sub: which way
/// a projected triangle turns, for every triangle of every shadow volume.
std::uint32_t turn(const ps2f::Vec4& a, const ps2f::Vec4& b, const ps2f::Vec4& c);
/// Degrees to radians, each (angle × pi) / 180.
std::array<std::uint32_t, 3> rotation_of(const std::array<std::uint32_t, 3>& degrees);
/// acc + v·s per lane; an acc lane with a zero exponent counts as +0.
ps2f::Vec4 vec4_madd(const ps2f::Vec4& acc, const ps2f::Vec4& v, std::uint32_t s);
/// Zero-exponent lanes become +0.
ps2f::Vec4 flush_lanes(const ps2f::Vec4& v);
/// Degrees to radians through a signed 16-bit angle: wraps at ±180 degrees and keeps
/// 1/65536 of a turn.
std::uint32_t angle16(std::uint32_t degrees);
/// (x × k1) × k2.
std::uint32_t sin_cos_term(std::uint32_t x, std::uint32_t k1, std::uint32_t k2);
/// (n / 16) × k with n / 16 exact.
std::uint32_t vertex_lane(std::int16_t n, std::uint32_t k);
/// truncate(float(n) × k).
std::int32_t scaled_i16(std::int16_t n, std::uint32_t k);
/// The low bytes of the three truncated values as r | g << 8 | b << 16.
std::uint32_t pack_rgb24(std::uint32_t r, std::uint32_t g, std::uint32_t b);

/// References to the elements a table row's indices name. The generated tables never hold
/// an index past their list, so one stops the program with the table's name.
template <class T, std::size_t N>
std::array<const T*, N> table_refs(std::string_view table, const std::array<std::uint32_t, N>& row,
                                   std::span<const T> list) {
  std::array<const T*, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (row[i] >= list.size())
      fatal(fmt::format("{}: index {} is past its list of {}", table, row[i], list.size()));
    out[i] = &list[row[i]];
  }
  return out;
}

}  // namespace tovel::shadow
