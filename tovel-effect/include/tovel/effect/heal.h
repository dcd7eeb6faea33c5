#pragma once
// Heals and cures: a flash of particles at a point that comes back once, a cure on a
// character that lets its generators go at fixed moments of its two seconds, and a
// column on a character that stretches, widens and fades while bursts rise through it.
// Floats are console float bits.
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::heal {

inline constexpr EffectId kFlash = negative_id(6), kColumn = 130, kBursts = negative_id(19);
inline constexpr std::uint32_t kSound = 75;

// The element words the heals keep: the flash's second texture, the bursts counted so
// far, and a cure's half height (the first of the four per-kind values).
inline constexpr std::size_t kTexture = 0, kBurstCount = 1, kHalfHeight = 2;

// The flash at a point; a texture of -1 takes the flash's own (101, then 118).
StartResult start(Elements& pool, EffectCx& cx, const ps2f::Vec4& point, std::int32_t texture1,
                  std::int32_t texture2);
// The cure on a character: `id` is -1, -2 or -3 and picks the cure rows' column.
StartResult start_2(Elements& pool, EffectCx& cx, std::uint32_t chara, EffectId id);
// The column and its bursts: only the low four bits of `variant` count, read signed, as
// the number of bursts. The answer is the burst element's slot.
StartResult start_3(Elements& pool, EffectCx& cx, std::uint32_t chara, std::uint32_t variant);

// The after-draw steps of the flash, the cures and the bursts, and the column's step.
void flash_late(Elements& pool, EffectCx& cx, std::size_t i);
void cure_late(Elements& pool, EffectCx& cx, std::size_t i);
void burst_late(Elements& pool, EffectCx& cx, std::size_t i);
bool step_column(Elements& pool, EffectCx& cx, std::size_t i);

// The owners "heal::start" (the point's four words, then both textures), "heal::start_2"
// and "heal::start_3" (the character, then the id or the variant).
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::heal
