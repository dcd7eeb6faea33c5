#pragma once
// Sine-cosine pairs for code that turns dozens of segments a frame (bolts, rings): the
// same bits as ps2f::sin_cos, through a shorter chain in the host's vector lanes.
#include <cstdint>
#include <span>

#include "tovel/data/ps2f_vec.h"

namespace tovel::ps2f {

/// sin_cos(angles[i]) into out[i] for every i, bit for bit. Sixteen angles go through the
/// lanes at a time, four to a register where the host has such registers, two elsewhere,
/// and a tail of any length in pairs; only an angle the lanes cannot take (magnitude 4 or
/// more) takes the scalar chain. The spans have one length.
void sin_cos_batch(std::span<const std::uint32_t> angles, std::span<SinCos> out);
/// The same through two-lane registers only, as hosts without the wider ones run it.
void sin_cos_batch_pairs(std::span<const std::uint32_t> angles, std::span<SinCos> out);

}  // namespace tovel::ps2f
