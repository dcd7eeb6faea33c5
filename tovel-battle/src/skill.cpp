/*
 * Starts skills and carries their effects to the slots they reach. A start writes the actor's
 * command, takes the SP and answers with what should follow; hits then roll and apply conditions
 * to the target or to those in its range. Marks and heals leave the scene unchanged and only push
 * notes. Chance comes from the Rand passed in, and draws are made only once the earlier conditions
 * hold, so the order of the tests is part of the random sequence.
 */
#include "tovel/battle/skill.h"

#include <algorithm>
#include <array>

#include "tovel/battle/affect.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/refresh.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

// The masks overlap on purpose of their bits: 0x10000 counts as free at start and as hitting now,
// 0x40000 only as free and 0x20000 only as hitting now. kTargetKinds is all three together.
constexpr std::uint32_t kFreeAtStart = 0x50000;
constexpr std::uint32_t kHitsNow = 0x30000;
constexpr std::uint32_t kTargetKinds = 0x70000;
constexpr std::uint32_t kSupportKinds = 0x1C00;
constexpr std::uint32_t kAroundActor = 0x2000;
constexpr std::uint8_t kSpenders = 0x05;

// Null for a negative or too large number; callers then work with flags of 0 or do nothing.
const SkillRow* skill_row_at(const std::vector<SkillRow>& skills, std::int32_t skill) {
  if (skill < 0 || static_cast<std::size_t>(skill) >= skills.size()) return nullptr;
  return &skills[static_cast<std::size_t>(skill)];
}

bool recovery_code(std::int32_t skill) { return skill >= kCure && skill <= kResurrect; }

// ps2f compares raw float bits, where 0 is the pattern of 0.0, so a row has an area when its range
// is above zero.
bool has_area(const SkillRow& row) { return ps2f::lt(0, row.range()); }

std::uint8_t sides(const Chara& c) { return static_cast<std::uint8_t>(c.flags()); }

// The element bonus: a foe target whose opposite element is the skill's, one draw in
// about three in four.
bool roll_element(const Scene& scene, Slot target, std::uint32_t flags, Rand& rand) {
  // Read through a lent copy so that a foe whose stats sit in another slot is judged by its
  // owner's values.
  const Scene::LentView t = scene.lent_copy(target);
  if ((t->flags() & kFoeBits) == 0) return false;
  if (const FoeRecord* foe = t->foe()) {
    const ParamBlock& now = foe->shared.read().current;
    const ParamBlock& base = foe->row.base;
    // This immunity holds only while the current value is at least the base one; once it has
    // dropped below, the bonus can be rolled again. The next line does the same for the second bit
    // and value 5.
    if ((flags & 1) != 0 && (foe->row.immunity & 1) != 0 && now[1] >= base[1]) return false;
    if ((flags & 2) != 0 && (foe->row.immunity & 2) != 0 && now[5] >= base[5]) return false;
  }
  const std::int32_t element = highest_element(flags);
  if (element < 0 || element != dominant_element(t.get(), true)) return false;
  // The shift keeps the sign, so half of the draws are negative and their remainder, 0 or less,
  // passes. Of the other half 50 in 100 pass, which makes 1/2 + 1/4 = 3/4. An unsigned draw would
  // pass only about half the time.
  const std::int32_t draw = static_cast<std::int32_t>(rand.next_u32()) >> 3;
  return draw % 100 <= 49;
}

ps2f::Vec4 centre_of(const Scene& scene, const SkillRow& row, Slot actor, const ps2f::Vec4& otherwise) {
  return (row.flags & kAroundActor) != 0 ? scene.at(actor).center : otherwise;
}

std::uint32_t mark_area(const Tables& tables, const Scene& scene, const SkillRow& row, Slot actor, std::uint8_t mask,
                        ps2f::Vec4 centre, Notes& notes) {
  std::uint32_t count = 0;
  for (const Slot m : skill_targets_in_range(tables, scene, mask, row.range(), centre)) {
    notes.push_back(note::Affect{kEventMark, {}, Who::chara(m), Who::chara(actor)});
    ++count;
  }
  return count;
}

// Codes 150 and 153 give 150, 151 and 154 give 400, 152 and 155 the healed slot's full HP. kHealX
// passes on the caller's amount, and other skills give 0.
std::int32_t heal_amount(const Scene& scene, Slot healed, std::int32_t skill, std::int32_t given) {
  switch (skill) {
    case 150:
    case 153:
      return 150;
    case 151:
    case 154:
      return 400;
    case 152:
    case 155:
      return scene.at(healed).max_hp;
    case kHealX:
      return given;
    default:
      return 0;
  }
}

}  // namespace

std::vector<WeaponGlow> weapon_glow_requests(const std::vector<SkillRow>& skills, const Chara& slot,
                                             WeaponGlowState& state, std::int32_t skill) {
  const SkillRow* row = skill_row_at(skills, skill);
  const std::uint32_t flags = row ? row->flags : 0;
  // Apart from the basic attack, only a skill with bit 1 and at least one of the support bits can
  // make a weapon glow.
  if (skill != kBasicAttack && ((flags & 1) == 0 || (flags & kSupportKinds) == 0)) return {};
  // The element's effect, by the lowest element bit; the sign bit glows as the last one.
  constexpr std::array<std::uint32_t, 7> kGlowBits = {0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x80000000u};
  constexpr std::array<std::uint32_t, 7> kGlowEffects = {40, 41, 42, 43, 44, 45, 45};
  std::uint32_t effect = 0;
  // The loop stops at the first bit found, so flags with both 0x04 and 0x10 ask for effect 40, not
  // 42.
  for (std::size_t i = 0; i < kGlowBits.size() && effect == 0; ++i) {
    if ((flags & kGlowBits[i]) != 0) effect = kGlowEffects[i];
  }
  if (effect == 0) {
    // A basic attack without an element ends the remembered glow, which lets a later skill ask for
    // one.
    if (skill == kBasicAttack) state.effect = 0;
    return {};
  }
  const Param* member = slot.member();
  // While an effect is remembered no second one is requested, whichever element comes next.
  // Characters that are no party member have no weapon class to go by.
  if (state.effect != 0 || member == nullptr) return {};
  std::vector<WeaponGlow> out;
  if (member->weapon_class == 0) {
    // The first weapon list is carried in pairs: each weapon glows at its own point.
    out = {{effect, 0, 2}, {effect, 1, 3}};
  } else if (member->weapon_class <= 5) {
    out = {{effect, 0, 1}};
  } else {
    return {};
  }
  // Stored only when a request goes out; the weapon classes turned away above leave the state
  // open.
  state.effect = effect;
  return out;
}

// The order of the tests decides when several bits are set: 0x40000 beats 0x10000, which beats
// 0x20000. Flags of 0x30002 therefore give 2, not -2.
std::int32_t skill_target_kind(const std::vector<SkillRow>& skills, std::int32_t skill) {
  if (skill == kBasicAttack) return 0;
  const SkillRow* row = skill_row_at(skills, skill);
  if (row == nullptr) return -1;
  const std::uint32_t f = row->flags;
  if ((f & 1) != 0) return (f & kSupportKinds) != 0 ? 0 : -1;
  if ((f & 2) == 0) return -1;
  if ((f & 0x40000) != 0) return 3;
  if ((f & 0x10000) != 0) return 2;
  if ((f & 0x20000) != 0) return -2;
  return 1;
}

namespace skill {

std::optional<SkillStart> start(const std::vector<SkillRow>& skills, Scene& scene, Slot actor, Slot target,
                                std::int32_t skill, std::uint8_t type, bool reset_basic, Rand& rand) {
  // Skill 0 starts nothing and touches nothing, not even a reset asked for.
  if (skill == 0) return std::nullopt;
  const SkillRow* row = skill_row_at(skills, skill);
  const std::uint32_t flags = row ? row->flags : 0;
  const bool free_at_start = (flags & kFreeAtStart) != 0;
  // Own starts are the actor's command or an item; only these can reset the basic attack, charge
  // SP, or roll for the element.
  const bool own = type == kOwnStart || type == kItemStart;
  SkillStart out;
  Chara& a = scene.at(actor);
  if (own) {
    if (reset_basic) {
      a.skill_mode = 0;
      out.reset_mark = 1;
    }
    // Items, skills below 2, recovery codes and rows that are free at start cost nothing here.
    if (skill >= 2 && type == kOwnStart && row && !free_at_start && !recovery_code(skill)) {
      // The clamp is to the 16-bit range, not to zero: 10 SP less a cost of 30 is stored as -20.
      a.sp = static_cast<std::int16_t>(std::clamp<std::int32_t>(a.sp - row->sp_cost, INT16_MIN, INT16_MAX));
    }
  }
  const bool listed = scene.contains(target);
  if (skill != kBasicAttack && target != actor && listed && !recovery_code(skill) && (flags & kHitsNow) == 0 && own) {
    out.entries.push_back({1, type == kItemStart ? 1 : 0, 1});
  }
  out.hits_now = (flags & kHitsNow) != 0 && !recovery_code(skill);
  // A plain start leaves the actor's skill and mode as they were, so it can run beside the actor's
  // own command.
  if (type == kPlainStart) {
    out.entries.push_back({0, 1, 0});
  } else {
    a.skill = static_cast<std::int16_t>(skill);
    a.skill_mode = type == kItemStart ? 9 : 1;
  }
  const bool marking = skill >= 6 && (flags & kTargetKinds) == 0;
  out.marks = marking;
  out.strong = marking && own;
  // The tests come before the call so that no random number is drawn unless a listed target and an
  // actor with a spender's side bit are there.
  if (skill != kBasicAttack && (flags & kTargetKinds) == 0 && own && (a.flags() & kSpenders) != 0 && listed) {
    out.element_hit = roll_element(scene, target, flags, rand);
  }
  return out;
}

bool hit_one(const Tables& tables, Scene& scene, Slot slot, std::int32_t skill, std::uint8_t type, bool no_roll,
             Rand& rand, FlowFrameOut& out) {
  // A sure hit skips the roll altogether and so draws nothing from rand.
  const bool sure = no_roll || (type == kPlainStart && (skill == 156 || skill == 162));
  if (!sure && !condition_roll(scene.lent_copy(slot).get(), skill, scene.contains(slot), rand)) {
    out.resisted.push_back(slot);
    return false;
  }
  // The caller's notes may already hold entries from earlier slots; only those added from this
  // index on are resolved to this slot.
  const std::size_t first = out.notes.size();
  // Lending lets the condition write to a shared stats block through the part, and the block goes
  // back to its owner afterwards.
  scene.lend(slot, [&](Chara& c) { apply_condition(tables, c, slot, skill, out.notes); });
  for (std::size_t i = first; i < out.notes.size(); ++i) resolve_me(out.notes[i], slot);
  out.hit.push_back(slot);
  return true;
}

std::uint32_t hit_targets(const Tables& tables, Scene& scene, std::optional<Slot>, Slot target, std::int32_t skill,
                          std::uint8_t type, bool no_roll, Rand& rand, FlowFrameOut& out) {
  const SkillRow* row = skill_row_at(tables.skills, skill);
  if (row == nullptr) return 0;
  if (!has_area(*row)) return hit_one(tables, scene, target, skill, type, no_roll, rand, out) ? 1 : 0;
  const Chara& t = scene.at(target);
  // The targets are collected before the first hit, so changes made by one hit do not alter who
  // else is reached.
  const std::vector<Slot> reached =
      skill_targets_in_range(tables, scene, widened_mask(tables, sides(t)), row->range(), t.center);
  std::uint32_t held = 0;
  // Counts the slots that took the condition; those that resisted are in out.resisted instead.
  for (const Slot m : reached) held += hit_one(tables, scene, m, skill, type, no_roll, rand, out) ? 1 : 0;
  return held;
}

std::uint32_t mark_targets(const Tables& tables, const Scene& scene, std::int32_t skill, Slot actor, Slot target,
                           Notes& notes) {
  const SkillRow* row = skill_row_at(tables.skills, skill);
  // Without a row or an area the target alone is marked. mark_around has only a point to work
  // from, so there the same case marks nobody.
  if (row == nullptr || !has_area(*row)) {
    notes.push_back(note::Affect{kEventMark, {}, Who::chara(target), Who::chara(actor)});
    return 1;
  }
  const Chara& t = scene.at(target);
  // The sides come from the target and are not widened, unlike in hit_targets.
  return mark_area(tables, scene, *row, actor, sides(t), centre_of(scene, *row, actor, t.center), notes);
}

std::uint32_t mark_around(const Tables& tables, const Scene& scene, std::int32_t skill, Slot actor,
                          std::uint32_t side_flags, ps2f::Vec4 point, Notes& notes) {
  const SkillRow* row = skill_row_at(tables.skills, skill);
  if (row == nullptr || !has_area(*row)) return 0;
  return mark_area(tables, scene, *row, actor, static_cast<std::uint8_t>(side_flags),
                   centre_of(scene, *row, actor, point), notes);
}

void heal_targets(const Tables& tables, const Scene& scene, Slot actor, Slot target, std::int32_t skill,
                  std::int32_t amount, Notes& notes) {
  // The actor must still be listed and have state 0, otherwise nobody is healed.
  if (!scene.contains(actor) || scene.at(actor).state != 0) return;
  const SkillRow* row = skill_row_at(tables.skills, skill);
  if (row == nullptr) return;
  auto heal = [&](Slot healed) {
    const auto x = static_cast<std::int16_t>(heal_amount(scene, healed, skill, amount));
    // HP is not changed here: each healed slot gets a gain note and then a skill note, in that
    // order.
    notes.push_back(note::Affect{kHpGain, {x, 0, 0}, Who::chara(healed), Who::chara(actor)});
    notes.push_back(note::HealSkill{skill, Who::chara(healed)});
  };
  if (!has_area(*row)) {
    heal(target);
    return;
  }
  const ps2f::Vec4 centre = centre_of(scene, *row, actor, scene.at(target).center);
  // The mask is built from the actor's sides, while the centre is the target's unless the row is
  // centred on the actor.
  const std::uint8_t mask = widened_mask(tables, sides(scene.at(actor)));
  for (const Slot m : skill_targets_in_range(tables, scene, mask, row->range(), centre)) heal(m);
}

}  // namespace skill
}  // namespace tovel::battle
