#pragma once
// A summon's opening: the wave at the caster's feet and the column of light over it, both
// tinted by the spell's element, the wave's rings and its spray of element pieces, the
// flash, and the charge one summon gathers at its target (core, glyph, eight rings and
// the closing impact). Floats are console float bits.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct EffectCx;
}

namespace tovel::effect::summons {

// The summon modes the wave and the column are started with.
inline constexpr std::int32_t kElementSummon = 0, kCreatureSummon = 1, kChargeSummon = 2;

// The colour index of an element mask: water 0, fire 1, thunder 2, tree 3, dark 4,
// soil 6, and 5 for no element bit or several.
std::uint32_t colour_index(std::uint32_t mask);
// The palette swap from particle object `base` to `base` + the mask's colour; none for
// colour 0 (the models' own look) or an object that is not there.
OptionalClut tint(const EffectCx& cx, std::size_t base, std::uint32_t mask);

StartResult start_wave(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::uint32_t mask,
                       std::int32_t level, std::int32_t mode);
StartResult start_column(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::uint32_t size,
                         std::uint32_t heading, std::uint32_t mask, std::int32_t mode);
// Three inner rings and the outer one; the answer is the outer ring's.
StartResult start_wave_rings(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::uint32_t mask,
                             std::int8_t level);
StartResult start_flash(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, std::int32_t a);
// Every piece draws its direction word (and its id word where the element has one) even
// when no slot is free for it; the answer is the last piece's.
StartResult scatter_pieces(Elements& pool, EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                           std::uint32_t speed, std::int32_t count, std::uint32_t mask);

bool wave_step(Elements& pool, EffectCx& cx, std::size_t i);
void wave_late(Elements& pool, EffectCx& cx, std::size_t i);
bool column_step(Elements& pool, EffectCx& cx, std::size_t i);
bool ring_step(Elements& pool, EffectCx& cx, std::size_t i);
bool outer_ring_step(Elements& pool, EffectCx& cx, std::size_t i);
bool flash_step(Elements& pool, EffectCx& cx, std::size_t i);
void charge_late(Elements& pool, EffectCx& cx, std::size_t i);
bool core_step(Elements& pool, EffectCx& cx, std::size_t i);
bool glyph_step(Elements& pool, EffectCx& cx, std::size_t i);
bool charge_ring_step(Elements& pool, EffectCx& cx, std::size_t i);

// Up to five creatures in a ring round the target, as many as find a slot. On the first
// volume the caster's point is where each is built, and keeps the last one's.
void start_creatures(Elements& pool, EffectCx& cx, ps2f::Vec4& caster, const ps2f::Vec4& target,
                     std::int32_t size_class);
// True from the landing on: the element is neither drawn nor late-stepped again.
bool creature_step(Elements& pool, EffectCx& cx, std::size_t i);
// Takes the lent pose back and shows the creature's own model between frames.
void creature_late(Elements& pool, EffectCx& cx, std::size_t i);

// The element pieces other effects' debris takes its ids from, by a piece's word.
EffectId water_piece_id(std::uint32_t e);
EffectId fire_piece_id(std::uint32_t e);
EffectId tree_piece_id(std::uint32_t e);
EffectId thunder_piece_id(std::uint32_t e);
EffectId dark_piece_id(std::uint32_t e);

// "summons::start_wave" (point, mask, level, mode), "summons::start_column" (point,
// size, heading, mask, mode) and "summons::start_creatures" (cast index, caster point,
// target point, size class), which on the first volume writes the cast's caster point.
void add_starts(KindStarts& table);
void add_steps(StepTable& table);

}  // namespace tovel::effect::summons
