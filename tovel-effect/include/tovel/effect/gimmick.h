#pragma once
// Gimmick effects and the effect commands' particle starts: a burst of particle starters
// with a scatter of spinning pieces, a puff that comes back twice, and pairs of
// generator rows at a point. Floats are console float bits.
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::gimmick {

inline constexpr EffectId kPuff = negative_id(4), kBurst = negative_id(5);
inline constexpr std::uint32_t kSound = 39;
// The burst's element word holding its starter kind.
inline constexpr std::size_t kStarterKind = 0;

// The burst at a point: `scatter` nonzero adds spinning pieces whose palette it asks for,
// `variant` picks generator row 110 + variant (none below 0).
StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, std::uint32_t scatter, std::int32_t variant);
// The puff at a point.
StartResult start_2(Elements& pool, EffectCx& cx, const ps2f::Vec4& point);
// `count` pieces of ids base to base + 2 flying out of `origin`; the last piece's slot.
StartResult scatter(Elements& pool, EffectCx& cx, std::uint8_t base, const ps2f::Vec4& origin,
                    const ps2f::Vec4& rotation, std::uint32_t speed, std::uint32_t distance, std::int32_t count,
                    std::uint32_t palette);

// After-draw steps of ids -5 and -4.
void step_burst(Elements& pool, EffectCx& cx, std::size_t i);
void step_puff(Elements& pool, EffectCx& cx, std::size_t i);

// The owners "gimmick::start", "gimmick::start_2", "particle::start", "particle::start_2"
// and "particle::start_3", reading their arguments' words in order (a point is four).
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::gimmick

namespace tovel::effect::particle {

// Generator rows 120 and 121, emitting while the host answers code 480 with `value`.
void start(EffectCx& cx, const ps2f::Vec4& point, std::uint32_t value);
// Generator rows 123 and 124.
void start_2(EffectCx& cx, const ps2f::Vec4& point);
// A scatter of pieces from `base` and generator row 110.
StartResult start_3(Elements& pool, EffectCx& cx, std::uint8_t base, const ps2f::Vec4& point, std::uint32_t palette);

}  // namespace tovel::effect::particle
