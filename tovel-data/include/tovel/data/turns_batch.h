#pragma once
// Sine-cosine pairs and arc tangents for code that turns dozens of segments a frame
// (bolts, rings): the same bits as ps2f::sin_cos and libm::atan2f, dozens at a time in
// the host's widest vector lanes.
#include <cstdint>
#include <span>

#include "tovel/data/ps2f_vec.h"

namespace tovel::ps2f {

/// sin_cos(angles[i]) into out[i] for every i, bit for bit. Up to 64 angles go through the
/// lanes at a time, eight to a register where the host has such registers, sixteen at a
/// time two to a register elsewhere, and a tail of any length in pairs; only an angle the
/// lanes cannot take (magnitude 4 or more) takes the scalar chain. The spans have one
/// length.
void sin_cos_batch(std::span<const std::uint32_t> angles, std::span<SinCos> out);
/// The same through two-lane registers only, as hosts without the wider ones run it.
void sin_cos_batch_pairs(std::span<const std::uint32_t> angles, std::span<SinCos> out);

}  // namespace tovel::ps2f

namespace tovel::libm {

/// atan2f(y[i], x[i]) into out[i] for every i, bit for bit: as atan2f_each, but eight
/// points to a register and up to 64 at a time where the host has the wider registers.
/// The spans have one length.
void atan2f_batch(std::span<const std::uint32_t> y, std::span<const std::uint32_t> x, std::span<std::uint32_t> out);

}  // namespace tovel::libm
