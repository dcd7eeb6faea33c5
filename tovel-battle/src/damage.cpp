// A skill applied to the scene: who it reaches, each blow resolved with the defender's
// shared block lent, the blows' notes made to name real slots, and the notes that report
// the damage and a party member's hit to the party.
#include <optional>

#include "damage_detail.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kCentredOnUser = 0x2000;
constexpr std::uint32_t kOthersHalved = 0x8000;
constexpr std::uint8_t kPartyMask = 0x06;

bool has_range(const SkillRow& skill) { return ps2f::lt(0, skill.range()); }

// The note every blow leaves: its damage (-1 for a miss) on the slot hit, by the attacker.
void note_damage(Notes& notes, Slot on, Slot by, std::int32_t damage, std::int32_t skill_index) {
  notes.push_back(note::Affect{
      1, {static_cast<std::int16_t>(damage), static_cast<std::int16_t>(skill_index), 0}, Who::chara(on),
      Who::chara(by)});
}

// A party member's blow on a foe, for the member to talk about.
void note_party_hit(const Scene& scene, Slot attacker, Slot target, std::int32_t damage, std::int32_t skill_index,
                    Notes& notes) {
  const Chara& a = scene.at(attacker);
  if (!(a.flags() & kPartyMask) || a.head().char_id == 0 || a.party_bits == 0 || a.ai != 1) return;
  if (!(scene.at(target).flags() & kFoeBits)) return;
  notes.push_back(note::ChatAttack{static_cast<std::int16_t>(damage), skill_index, Who::chara(attacker),
                                   Who::chara(target)});
}

struct Strike {
  std::uint32_t multiplier = ps2f::kOne;
  HitType type = HitType::Rolled;
};

// What the action's hit counter makes of the blow on its chosen target: a bonus hit is
// announced, sure and doubled, and used up; any other set counter doubles the blow.
Strike chosen_strike(const Scene& scene, Slot attacker, Slot target, std::int16_t& counter, Notes& notes) {
  if (counter == 0) return {};
  if (counter != 1) return {kDouble, HitType::Rolled};
  notes.push_back(note::AttributeCriticalParticle{Who::chara(target)});
  if (scene.at(attacker).head().char_id != 0) notes.push_back(note::ChatAttributeCritical{Who::chara(attacker)});
  counter = -1;
  return {kDouble, HitType::Given};
}

// Runs f on each slot of the mask's list that shares its sides, is active and stands
// within the range of the centre, in list order; the number visited.
template <class F>
std::uint32_t each_in_range(const Tables& tables, const Scene& scene, std::uint8_t mask, ps2f::Vec4 centre,
                            std::uint32_t range, F&& f) {
  const std::optional<std::vector<Slot>> list = scene.members_of(mask);
  if (!list) return 0;
  std::uint32_t visited = 0;
  for (const Slot m : *list) {
    if (!skill_in_range(tables, scene.at(m), mask, range, centre)) continue;
    ++visited;
    f(m);
  }
  return visited;
}

// A single-target blow on the chosen target: the counter's say, the hit, its notes.
void strike_one(const Tables& tables, Scene& scene, Slot attacker, Slot target, const SkillRow& skill,
                std::int16_t& counter, std::int32_t skill_index, Rand& rand, const HitOptions& options, Notes& notes) {
  const Strike s = chosen_strike(scene, attacker, target, counter, notes);
  const HitOutcome out = hit_one(tables, scene, attacker, target, skill, s.multiplier, s.type, 100, rand, options, notes);
  note_damage(notes, target, attacker, out.damage, skill_index);
  note_party_hit(scene, attacker, target, out.damage, skill_index, notes);
}

// An area blow around the centre with a chosen target among those reached.
std::uint32_t strike_area(const Tables& tables, Scene& scene, Slot attacker, Slot target, ps2f::Vec4 centre,
                          std::uint8_t mask, const SkillRow& skill, std::int16_t& counter, std::int32_t skill_index,
                          Rand& rand, const HitOptions& options, Notes& notes) {
  // Once the bonus target is struck, it and everyone after it take the given roll of 100.
  bool given = false;
  return each_in_range(tables, scene, mask, centre, skill.range(), [&](Slot m) {
    std::uint32_t multiplier = ps2f::kOne;
    if (m == target && counter != 0) {
      const Strike s = chosen_strike(scene, attacker, target, counter, notes);
      multiplier = s.multiplier;
      given = given || s.type == HitType::Given;
    } else if (m != target && (skill.flags & kOthersHalved)) {
      multiplier = kHalf;
    }
    const HitType type = given ? HitType::Given : HitType::Rolled;
    const HitOutcome out = hit_one(tables, scene, attacker, m, skill, multiplier, type, 100, rand, options, notes);
    note_damage(notes, m, attacker, out.damage, skill_index);
    if (m == target) note_party_hit(scene, attacker, target, out.damage, skill_index, notes);
  });
}

}  // namespace

HitOutcome hit_one(const Tables& tables, Scene& scene, Slot attacker, Slot target, const SkillRow& skill,
                   std::uint32_t multiplier, HitType type, std::int32_t given_roll, Rand& rand,
                   const HitOptions& options, Notes& notes) {
  // 1. Both must take part.
  const bool active = scene.contains(attacker) && scene.contains(target);
  // 2. The attacker's values, read with its shared block lent in; lending the target can
  // take that block away again (two parts of one owner), so they are kept aside.
  const std::optional<ParamBlock> params = scene.lend(attacker, [](Chara& c) -> std::optional<ParamBlock> {
    if (!(c.flags() & (kPartyBits | kFoeBits))) return std::nullopt;
    if (const FoeRecord* f = c.foe(); f && f->shared.state != SharedState::Here) return std::nullopt;
    return c.params();
  });
  // 3. The blow on the lent target, its notes written straight after the caller's (a list
  // of their own would cost an allocation a blow).
  const std::size_t first = notes.size();
  const HitOutcome out = scene.lend(target, [&](Chara& defender) {
    return detail::resolve(tables, scene.at(attacker), params ? &*params : nullptr, defender, &defender, skill,
                           multiplier, type, given_roll, active, attacker == target, rand, options, notes);
  });
  // 4. The blow's notes name the two slots.
  for (std::size_t i = first; i < notes.size(); ++i) resolve_subjects(notes[i], attacker, target);
  return out;
}

std::uint32_t strike_damage(const Tables& tables, Scene& scene, Slot attacker, Slot target, const SkillRow& skill,
                            std::int16_t& counter, std::int32_t skill_index, Rand& rand, const HitOptions& options,
                            Notes& notes) {
  // 1. A fighting attacker and a listed target (on the first volume an active one).
  if (!scene.contains(attacker) || scene.at(attacker).state > 1 || !scene.contains(target)) return 0;
  if (tables.volume == 0 && scene.at(target).state != 0) return 0;
  // 2. The target's sides.
  const auto mask = widened_mask(tables, static_cast<std::uint8_t>(scene.at(target).flags()));
  // 3. The target alone.
  if (!has_range(skill)) {
    if (scene.at(target).state != 0) return 0;
    strike_one(tables, scene, attacker, target, skill, counter, skill_index, rand, options, notes);
    return 1;
  }
  // 4. Everyone of its sides around it, or around the attacker.
  const ps2f::Vec4 centre = (skill.flags & kCentredOnUser) ? scene.at(attacker).center : scene.at(target).center;
  return strike_area(tables, scene, attacker, target, centre, mask, skill, counter, skill_index, rand, options, notes);
}

std::uint32_t subject_damage(const Tables& tables, Scene& scene, Slot attacker, Slot target, ps2f::Vec4& centre,
                             std::uint8_t side_mask, const SubjectHit& hit) {
  // 1. A fighting attacker.
  if (!scene.contains(attacker) || scene.at(attacker).state > 1) return 0;
  // 2. A listed target alone, whatever it is doing.
  if (!has_range(hit.skill)) {
    if (!scene.contains(target)) return 0;
    strike_one(tables, scene, attacker, target, hit.skill, hit.counter, hit.skill_index, hit.rand, hit.options,
               hit.notes);
    return 1;
  }
  // 3. Everyone of the mask's sides around the centre, the caller's centre moved to the
  // attacker for a skill centred on its user.
  if (hit.skill.flags & kCentredOnUser) centre = scene.at(attacker).center;
  return strike_area(tables, scene, attacker, target, centre, widened_mask(tables, side_mask), hit.skill, hit.counter,
                     hit.skill_index, hit.rand, hit.options, hit.notes);
}

std::uint32_t point_damage(const Tables& tables, Scene& scene, Slot attacker, ps2f::Vec4& centre,
                           std::uint8_t side_mask, const SkillRow& skill, std::int32_t skill_index, Rand& rand,
                           const HitOptions& options, Notes& notes) {
  // 1. A fighting attacker and a skill that reaches around a point.
  if (!scene.contains(attacker) || scene.at(attacker).state > 1 || !has_range(skill)) return 0;
  // 2. A skill centred on its user moves the caller's centre there.
  if (skill.flags & kCentredOnUser) centre = scene.at(attacker).center;
  // 3. Everyone in range, with no chosen target.
  const std::uint32_t multiplier = (skill.flags & kOthersHalved) ? kHalf : ps2f::kOne;
  return each_in_range(tables, scene, widened_mask(tables, side_mask), centre, skill.range(), [&](Slot m) {
    const HitOutcome out =
        hit_one(tables, scene, attacker, m, skill, multiplier, HitType::Rolled, 100, rand, options, notes);
    note_damage(notes, m, attacker, out.damage, skill_index);
  });
}

std::uint8_t widened_mask(const Tables& tables, std::uint8_t mask) {
  if (tables.volume >= 2 && (mask & kFoeBits) && !(mask & kPartyMask)) return kFoeBits;
  return mask;
}

bool skill_in_range(const Tables& tables, const Chara& c, std::uint8_t mask, std::uint32_t radius, ps2f::Vec4 centre) {
  if (!(c.flags() & mask) || c.state != 0) return false;
  return ps2f::le(edge_distance(tables.volume, c, centre.x, centre.y), radius);
}

std::vector<Slot> skill_targets_in_range(const Tables& tables, const Scene& scene, std::uint8_t mask,
                                         std::uint32_t radius, ps2f::Vec4 centre) {
  std::vector<Slot> out;
  each_in_range(tables, scene, mask, centre, radius, [&](Slot m) { out.push_back(m); });
  return out;
}

std::uint32_t edge_distance(std::uint8_t sqrt_sel, const Chara& chara, std::uint32_t x, std::uint32_t y) {
  const ps2f::Vec4 to{x, y, 0, ps2f::kOne};
  return ps2f::sub(distance_2d(sqrt_sel, chara.center, to), chara.head().body_radius);
}

}  // namespace tovel::battle
