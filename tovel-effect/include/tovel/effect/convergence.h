#pragma once
// The convergence spells: at levels 1 and 2 a core on the target spawns shards that rise
// around it, gather and home in, and the spell hits when the first one lands; at levels 3
// and 4 a body task of element-draw parts glides out, gathers and strikes. The cast
// timeline runs once a frame of the cast. Floats are console bits.
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
struct SpellCast;
}

namespace tovel::effect::convergence {

inline constexpr EffectId kCore = negative_id(18);
inline constexpr EffectId kFirstShard = 102, kLastShard = 112;

// Where the cast keeps what the record has no field for: the core's presence and slot,
// the hit's goal, the release at frame 40 and whether the caster was let go.
inline constexpr std::size_t kCoreMade = 0, kCoreSlot = 1, kGoal = 2, kReleaseSent = 3;

// One frame of the cast at `cast` in the task table's casts.
void step_cast(Elements& pool, EffectCx& cx, std::size_t cast);

StartResult start_core(Elements& pool, EffectCx& cx, std::uint32_t target, std::uint32_t element, std::int32_t level);
// `centre` is moved onto the target's middle in the first volume.
StartResult spawn_shard(Elements& pool, EffectCx& cx, std::uint32_t target, ps2f::Vec4& centre, std::uint32_t t,
                        std::uint32_t element, std::size_t core, std::uint32_t wait);
void step_core(Elements& pool, EffectCx& cx, std::size_t slot);
bool step_shard(Elements& pool, EffectCx& cx, std::size_t slot);
void land_shard(Elements& pool, EffectCx& cx, std::size_t slot);

// The bit number of a single element among bits 2 to 7, else -1.
int single_bit(std::uint32_t value);
// Requests 2 and 5: a sound at the point, and one with its volume.
void sound_at(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code);
void sound_with(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code, std::uint32_t volume);

// The caster is let go once a cast, and only a character's in mode 0 or 2.
void release_once(EffectCx& cx, SpellCast& c);

// The owner "convergence::step_cast".
void add_starts(KindStarts& table);
// Ids 102 to 112 and -18.
void add_steps(StepTable& table);

}  // namespace tovel::effect::convergence
