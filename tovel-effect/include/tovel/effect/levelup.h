#pragma once
// The level-up mark: a sign that shows 50 frames after a character gains a level, in
// front of the camera above the character, bouncing with a decaying swing and fading,
// while generators rise around the character and a sound plays. Floats are console bits.
#include <cstddef>
#include <cstdint>

#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::levelup {

inline constexpr EffectId kSign = 2;
inline constexpr std::uint32_t kSound = 84;
inline constexpr std::int32_t kShows = 50;
inline constexpr std::uint16_t kLayer = 60;

// The sign's character is `marked_chara`; the height above its feet is the third lane of
// `offset`, the bob's phase the element word 2 and its swing the work word 2, as the hit
// flashes keep theirs.
StartResult start(Elements& pool, EffectCx& cx, std::uint32_t chara);
bool step(Elements& pool, EffectCx& cx, std::size_t i);
void late_step(Elements& pool, EffectCx& cx, std::size_t i);

// The owner "levelup::start" (the character).
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::levelup
