#pragma once
// Small console-float helpers the field modules share: constants written as floats, and
// the two sign tests the console's compares make.
#include <bit>
#include <cstdint>

namespace tovel::field {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }
constexpr bool zero_exponent(std::uint32_t a) { return (a & 0x7F800000u) == 0; }
// Below zero: the sign set on a value whose exponent is not 0.
constexpr bool negative(std::uint32_t a) { return !zero_exponent(a) && (a & 0x80000000u); }

}  // namespace tovel::field
