#pragma once
// Hit effects: what shows where a blow or a spell pulse lands. A mark on the struck
// character, a slash with a burst of sparks between attacker and target, flashes that
// bounce in front of the camera, and an impact at the struck point. Each start takes
// one free element slot; full pools and gone characters start nothing.
// Floats are console float bits.
#include <cstdint>
#include <span>
#include <utility>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::hit {

// Effect ids of the hit kinds.
inline constexpr EffectId kQuietMark = 19, kSoundedMark = 22, kSlash = 131, kCharaFlash = 169, kImpact = 170;
inline constexpr EffectId kSpark = negative_id(23);

// A generator row and whether it rises above the character's head.
using HitEntry = std::pair<std::uint32_t, bool>;

// The hit mark: `size` 0 to 2, or -1 to take it from the character's size class.
StartResult start(Elements& pool, EffectCx& cx, std::uint32_t chara, bool with_sound, std::int32_t size);
// The slash and its sparks from the attacker towards the target, on alternating sides.
StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t attacker, std::uint32_t target);
// The hit generators about the character and a flash `id` (150 to 154) over it.
StartResult start_3(Elements& pool, EffectCx& cx, EffectId id, std::uint32_t chara, std::span<const HitEntry> entries);
// The impact at the attacker. An impact that cannot play its clip is not started: it
// would never end, and its attacker could never be marked again.
StartResult start_4(Elements& pool, EffectCx& cx, std::uint32_t attacker, std::uint32_t target);
// The character hit flash in the character's element colours, with its generator.
StartResult start_5(Elements& pool, EffectCx& cx, std::uint32_t chara);

// Element steps, by the table's kinds and after-draw steps.
void mark_step(Elements& pool, EffectCx& cx, std::size_t i);
void spark_step(Elements& pool, EffectCx& cx, std::size_t i);
void spark_step_2(Elements& pool, EffectCx& cx, std::size_t i);
bool slash_step(Elements& pool, EffectCx& cx, std::size_t i);
bool flash_step(Elements& pool, EffectCx& cx, std::size_t i);
bool chara_flash_step(Elements& pool, EffectCx& cx, std::size_t i);

// Hidden until `delay`, then `size` across, fading in over three frames and out over the
// last five.
void fade_after(Element& e, std::int32_t delay, std::uint32_t size);
// In view and nearer the eye than 2000.0.
bool near_view(EffectCx& cx, const ps2f::Vec4& point);
// Places the element `distance` from the camera towards the point, bobbing by its bounce,
// the bounce damped by 0.7 each half turn and stopped below 0.5.
void camera_bounce(Element& e, const ps2f::Vec4& point, const ps2f::Vec4& camera, std::uint32_t distance);

// The owners "hit::start" to "hit::start_5" and "hit::near_view" in a kind table. Each
// reads the start function's own words, then the host's.
void add_starts(KindStarts& table);
// The hit kinds' steps into their rows, and the cut-scene path's slash.
void add_steps(StepTable& table);
void add_steps(StreamSteps& stream);

}  // namespace tovel::effect::hit
