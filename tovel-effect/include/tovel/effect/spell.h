#pragma once
// Spell effects: which system shows a spell, the tornado system's timeline of a cast
// (level, aura, flash, sound, pulses, screen requests, release), the summons system's
// timeline, and the two element helpers every spell system uses. Floats are console
// float bits.
#include <cstdint>
#include <optional>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
class Elements;
struct EffectCx;
struct SpellCast;
struct SpellTables;
}  // namespace tovel::effect

namespace tovel::effect::spell {

// The spell systems by class; every other spell has none.
inline constexpr std::uint8_t kFall = 0, kTornado = 1, kConvergence = 2, kUpheaval = 3, kSummons = 4, kNone = 255;

std::uint8_t system_of(std::int32_t spell);
// The element index 0 to 5 of an element word: its one set bit among bits 2 to 7.
std::optional<std::uint32_t> element_index(std::uint32_t word);

// The two aura generators of the element on the character; false for no element.
bool element_aura(EffectCx& cx, std::uint32_t chara, std::uint32_t word);
// The element's flash generator at the point, wrapped about the subject and pushed by
// `offset`, 40 up.
void element_flash(EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& offset, std::uint32_t word);
// The hit the battle takes for the cast, tagged with the caster's kind, at the point.
void push_hit(EffectCx& cx, const SpellCast& cast, const ps2f::Vec4& at);
// The caster may act again: only a cast with a caster released in mode 0 or 2.
void release_caster(const SpellCast& cast, EffectCx& cx);
// One frame of a tornado-class cast.
void step(Elements* pool, EffectCx& cx, std::size_t cast);
// One frame of a summons-class cast: the opening wave and column, then by spell and
// level the hit and end at fixed frames or the summoned body's end.
void step_summons(Elements* pool, EffectCx& cx, std::size_t cast);

// The owners "spell::system_of" (the class in the answer's slot) and "spell::step".
void add_starts(KindStarts& table);

}  // namespace tovel::effect::spell
