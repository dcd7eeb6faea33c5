#pragma once
// The integer 8x8 inverse DCT the movie pictures are decoded with. Its arithmetic fixes
// every output sample, so the rounding below is part of what a picture looks like.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovel::mpeg {

// 64 coefficients in raster order: index 8 x row + column, row the vertical frequency.
using Block = std::array<std::int16_t, 64>;

// The row pass, in place.
void idct_rows(Block& block);
// Both passes, then the 8 x 8 samples stored at `offset` of the plane (clamped to 0..255).
void idct_put(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride);
// Both passes, then the samples added to those already in the plane (clamped to 0..255).
void idct_add(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride);
// The same two as plain loops, without the vector units the two above use where the
// machine has them: the reference the tests hold them to.
void idct_put_plain(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride);
void idct_add_plain(Block& block, std::span<std::uint8_t> plane, std::size_t offset, std::size_t stride);

}  // namespace tovel::mpeg
