#pragma once
// The cut-scene world's own effects: a flash of three elements at a point, and the step
// every cut-scene element runs after its draw, which plays the rising rings and the
// spawner that sends them out before its sparkle. Floats are console float bits.
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::strfx {

inline constexpr EffectId kSpawner = negative_id(2), kHit = negative_id(1), kChild = 2;
inline constexpr std::size_t kGeneratorRow = 82;

// The flash: whether its second element was placed, and where.
StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                  std::uint16_t priority_flag, std::uint16_t priority);
// The cut-scene kind step of the element at `i`, by its effect id.
void step(Elements& pool, EffectCx& cx, std::size_t i);

// The owner "strfx::start": position, rotation, priority flag, priority.
void add_starts(KindStarts& table);
void add_steps(StreamSteps& stream);

}  // namespace tovel::effect::strfx
