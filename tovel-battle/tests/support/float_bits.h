#pragma once
// A float as the word the console keeps it in, for test records that hold floats as
// their bit patterns.
#include <bit>
#include <cstdint>

namespace tovel::battle::testkit {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

}  // namespace tovel::battle::testkit
