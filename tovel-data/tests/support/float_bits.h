#pragma once
// Floats of the tests as the bit patterns the console-float code takes, and back.
#include <bit>
#include <cstdint>

namespace tovel::test {

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline float real(std::uint32_t b) { return std::bit_cast<float>(b); }

}  // namespace tovel::test
