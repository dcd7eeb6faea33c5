#pragma once
// Blows and their damage. One routine decides every blow between two slots: whether it
// lands, how much it takes, which immunities stop it, how far it fills a foe's protect
// gauge and which of the attacker's five hit abilities fire. Around it sit the estimate
// the party chooses its skills by, the immunity and lowered-stat questions of party chat
// and the status view, and the entry points that apply a skill to the scene: one target,
// or everyone of a side within the skill's range around a point.
#include <cstdint>

#include "tovel/battle/chara.h"
#include "tovel/battle/note.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// What the caller lets a hit do to a protect gauge: a non-zero `no_gauge` keeps this hit
// from filling one; `gauge` enables the gauge stage at all.
struct HitOptions {
  std::uint16_t no_gauge = 0;
  std::uint8_t gauge = 0;
  bool operator==(const HitOptions&) const = default;
};

// How a hit's roll is found: drawn here, sure (100, not counted as rolled), given by the
// caller and counted as rolled, or given and not counted. Only a counted roll goes on to
// the protect gauge and the hit abilities.
enum class HitType : std::uint8_t { Rolled = 0, Sure = 1, Given = 2, GivenUnrolled = 3 };

struct HitOutcome {
  std::uint32_t rolled = 0;
  std::int32_t roll = 0;
  std::uint32_t tested = 0;
  std::int32_t hit = 0;
  std::uint32_t gauge_filled = 0;
  std::int32_t gauge_amount = 0;
  // -1: no damage applies (not resolved, a miss, a skill of neither kind, a defender of
  // no side).
  std::int32_t damage = -1;
  std::int32_t absorb = 0;
  bool operator==(const HitOutcome&) const = default;
};

// The multipliers the damage code passes.
inline constexpr std::uint32_t kHalf = 0x3F000000u;
inline constexpr std::uint32_t kDouble = 0x40000000u;

// One blow of `skill` by the attacker on the defender. Changes nothing but the
// defender's protect gauge; the rest comes back in the outcome and as notes naming the
// attacker as `me` and the defender as `target`. A foe defender whose shared block is
// not here stops the process.
HitOutcome resolve_hit(const Tables& tables, const Chara& attacker, Chara& defender, const SkillRow& skill,
                       std::uint32_t multiplier, HitType type, std::int32_t given_roll, bool active, bool self_hit,
                       Rand& rand, const HitOptions& options, Notes& notes);

// The damage the skill would do, for choosing and reporting attacks: the low 32 bits
// times the skill's hit count, bit 32 when the skill's element is the one the defender
// is weak to (and the hit doubled), bit 40 when it is the defender's own; 0 for an
// invalid skill or an unlisted or inactive defender. Changes neither slot and draws no
// random value.
std::uint64_t skill_hit(const Tables& tables, const Chara& attacker, const Chara& defender, std::int32_t skill,
                        bool attacker_listed, bool defender_listed, const HitOptions& options);
inline constexpr std::uint64_t kWeakElement = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kOwnElement = std::uint64_t{1} << 40;

// The attributes (bit k for attribute k) a listed foe is immune to against the skill, or
// every attribute it is immune to for skill 0xFFFFFFFF; 0 for anything else.
std::uint32_t foe_immunities(const Tables& tables, const Scene& scene, Slot slot, std::uint32_t skill);
// Bit k set when the foe's current value of attribute k's parameter is below its row's.
std::uint8_t lowered_stats_mask(const Scene& scene, Slot slot);

// value times the multiplier, both as console floats, back to an integer.
std::int32_t scale_to_int(std::int32_t value, std::uint32_t multiplier);
// A console float truncated toward zero, saturating; a zero exponent gives 0.
std::int32_t float_to_int(std::uint32_t x);
// How many times a magic skill strikes: 1 for most.
std::int32_t magic_hit_count(std::int32_t skill);

// One hit of the attacker slot on the target slot: the attacker read with its shared
// block filled in, the target lent, the notes' subjects made slots.
HitOutcome hit_one(const Tables& tables, Scene& scene, Slot attacker, Slot target, const SkillRow& skill,
                   std::uint32_t multiplier, HitType type, std::int32_t given_roll, Rand& rand,
                   const HitOptions& options, Notes& notes);

// A skill struck at a target, or, for a skill with a range, at everyone of the target's
// side around it. `counter` is the running action's hit counter. The characters hit.
std::uint32_t strike_damage(const Tables& tables, Scene& scene, Slot attacker, Slot target, const SkillRow& skill,
                            std::int16_t& counter, std::int32_t skill_index, Rand& rand, const HitOptions& options,
                            Notes& notes);

// What subject_damage is handed besides its slots, centre and side mask.
struct SubjectHit {
  const SkillRow& skill;
  std::int16_t& counter;
  std::int32_t skill_index = 0;
  Rand& rand;
  HitOptions options;
  Notes& notes;
};
// A skill landing on a chosen target, or on everyone of the mask's side around the
// centre; a skill centred on its user moves the caller's centre there.
std::uint32_t subject_damage(const Tables& tables, Scene& scene, Slot attacker, Slot target, ps2f::Vec4& centre,
                             std::uint8_t side_mask, const SubjectHit& hit);

// A skill landing on everyone of the mask's side around a point; nothing for a skill
// without a range.
std::uint32_t point_damage(const Tables& tables, Scene& scene, Slot attacker, ps2f::Vec4& centre,
                           std::uint8_t side_mask, const SkillRow& skill, std::int32_t skill_index, Rand& rand,
                           const HitOptions& options, Notes& notes);

// The planar distance from the character's point to (x, y) less its radius.
std::uint32_t edge_distance(std::uint8_t sqrt_sel, const Chara& chara, std::uint32_t x, std::uint32_t y);

// From the third volume on, an area aimed at any foe without a party bit reaches every foe.
std::uint8_t widened_mask(const Tables& tables, std::uint8_t mask);
// Whether an area of that radius around the centre reaches the slot: it shares a side of
// the mask, is active and stands within the radius of its edge.
bool skill_in_range(const Tables& tables, const Chara& c, std::uint8_t mask, std::uint32_t radius, ps2f::Vec4 centre);
// The slots of the mask's list an area reaches, in list order.
std::vector<Slot> skill_targets_in_range(const Tables& tables, const Scene& scene, std::uint8_t mask,
                                         std::uint32_t radius, ps2f::Vec4 centre);

}  // namespace tovel::battle
