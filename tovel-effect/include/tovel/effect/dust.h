#pragma once
// Dust: the cloud kicked up where something lands, falls or bursts. Each operation starts
// particles of a dust kind about a point, directly through the particle starter, each
// obeying the static smoke generator's force fields. Nothing is kept between calls.
// Floats are console float bits.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::dust {

// One particle of texture `kind` at `position` living `count` frames, the count shortened
// by up to half by a random roll. (false, 0) when the pool is full.
StartResult start(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity, std::uint32_t size,
                  std::int32_t count, std::int32_t kind, std::int16_t fade_in, std::int16_t fade_out,
                  bool distance_fade);
// One particle `offset` out from `centre` along the rotation's x, moving out at `speed`
// and up by a quarter of its size.
StartResult start_at(EffectCx& cx, const ps2f::Vec4& centre, const ps2f::Mat4& rotation, std::uint32_t offset,
                     std::uint32_t speed, std::uint32_t size, std::int32_t count, std::int32_t kind);
// Bursts about a centre: up to three at random angles, four or more evenly spaced.
void start_ring(EffectCx& cx, const ps2f::Vec4& centre, std::uint32_t size, std::uint32_t radius,
                std::int32_t bursts, std::int32_t count, std::int32_t kind);
// A ring at a point turned by `angles` and pushed by `offset`, wrapped to the subject.
void start_around(EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& angles, const ps2f::Vec4& offset,
                  std::uint32_t size, std::uint32_t radius, std::int32_t bursts, std::int32_t count,
                  std::int32_t kind);
// A puff on the lower of two points whose kind follows the ground there.
bool start_on_ground(EffectCx& cx, const ps2f::Vec4& first, const ps2f::Vec4& second, std::uint32_t angle,
                     std::uint32_t strength);

// The starter kind a ground word raises: 4, 133, or -1 for ground that raises none.
std::int32_t ground_kind(std::uint32_t ground);

// The owners "dust::start", "dust::start_at", "dust::start_ring", "dust::start_around"
// and "dust::start_on_ground" in a kind table; each reads the host's words, then the
// start function's own.
void add_starts(KindStarts& table);

}  // namespace tovel::effect::dust
