/*
 * Applies one effect (damage, healing, drain, revival and so on) to a battle slot and records what
 * has to be shown as notes. inflict stores the effect on the character first; the handlers then
 * read it back from there, chosen by the slot's reaction: apply_effect for foes, react_party for
 * members and the player. Going down and getting up span several calls through the state field: a
 * lethal hit sets 2, a revival sets 5, and settle_state turns these into 4 (lying) and 0
 * (standing).
 */
#include "tovel/battle/affect.h"

#include <algorithm>

#include "tovel/battle/refresh.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kRed = 0xFF;
constexpr std::uint32_t kGreen = 0xD0FF60;
// The bits of 0.5 as a single-precision float; down_level holds float bits, not a number.
constexpr std::uint32_t kHalfFloat = 0x3F000000u;
// The highest exp that can still be brought down: at 999 a hit to 0 HP ends in go_down, at 1000
// the character stays up with 0 HP.
constexpr std::uint16_t kNeverDown = 999;

// Works in 32 bits and stops at 0, so less(50, 80) is 0. A negative `by` raises the value, which
// is why the upper end is held at INT16_MAX too.
std::int16_t less(std::int16_t value, std::int32_t by) {
  const std::int32_t left = value - by;
  return left <= 0 ? std::int16_t{0} : static_cast<std::int16_t>(std::min<std::int32_t>(left, INT16_MAX));
}

// The sum is made in 32 bits before clamping, so a large gain cannot wrap: more(9000, 30000, 9999)
// is 9999. A value already above max comes back as max.
std::int16_t more(std::int16_t value, std::int32_t by, std::int16_t max) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(value + by, INT16_MIN, max));
}

Who by_of(const Chara& c) { return c.cause ? Who::chara(*c.cause) : Who::target(); }

// The party position of a character id: the first of the party's ids that equals it.
std::int32_t position_of(const Party* party, std::int16_t char_id) {
  return party == nullptr ? -1 : party->position_of(static_cast<std::uint16_t>(char_id));
}

// A magic skill: a row of the list whose kind bits say so.
bool magic_skill(const std::vector<SkillRow>& skills, std::int16_t skill) {
  // Id 1 never counts as magic, whatever its row says, and an id outside the list is refused
  // before the row is read.
  if (skill < 0 || skill == 1 || static_cast<std::size_t>(skill) >= skills.size()) return false;
  return (skills[static_cast<std::size_t>(skill)].flags & 0x70003u) == 2;
}

// Only adds a note; the HP loss itself is not changed here. Immunity bit 1 goes with base value 5
// for magic skills, bit 0 with base value 1 for the rest. The note appears only while the current
// value is not below the row's base, so a foe whose value has been lowered gives none.
void resistant_shield(const std::vector<SkillRow>& skills, Scene& scene, Slot slot, Notes& notes) {
  const Chara& c = scene.at(slot);
  const FoeRecord* foe = c.foe();
  if (foe == nullptr) return;
  const FoeStats* stats = scene.shared_param(slot);
  if (stats == nullptr) return;
  const ParamBlock& base = foe->row.base;
  const Who on = Who::chara(slot);
  if (magic_skill(skills, c.affect_skill)) {
    if ((foe->row.immunity & 2) != 0 && stats->current[5] >= base[5]) notes.push_back(note::ResistantShield{1, on});
  } else if ((foe->row.immunity & 1) != 0 && stats->current[1] >= base[1]) {
    notes.push_back(note::ResistantShield{0, on});
  }
}

struct CauseView {
  std::int16_t char_id = 0;
  bool present = false;
  bool listed = false;
  bool foe_side = false;
};

// Starts the fall but leaves HP and SP alone: react_party zeroes its working copies afterwards and
// stores them. The state is 2 from here until settle_state or a revival moves it on.
void go_down(Chara& c, Slot slot, bool member, Notes& notes) {
  const Who on = Who::chara(slot);
  c.motion = 9;
  c.motion_flags = (c.motion_flags & ~0x818u) | (member ? 0x11u : 0x14u);
  if (member) {
    c.motion_flags &= ~0x80Cu;
    c.motion_arg = 0;
  }
  c.skill = 0;
  c.skill_mode = 0;
  c.down_aux = 0;
  c.down_clock = 90;
  c.state = 2;
  c.up = 0;
  notes.push_back(note::HitDisable{on});
  clear_motion(c);
  // Has to follow clear_motion's reset of the conditions as a separate step, since clear_motion
  // does not touch look.
  c.look = -1;
  notes.push_back(note::ClearConditionEffect{on});
  if (member) notes.push_back(note::ChatResurrectPlz{on});
  notes.push_back(note::SysMsgDown{c.ai != 0 ? c.msg_id : std::int16_t{-1}, on});
}

// Works on copies of HP and SP that are written back only at the end, so until then c.hp is still
// the value before the effect. The notes rely on this: a healing message carries the old HP in
// c.hp and the new one in hp. `member` separates party members from the player, whose rules differ
// in several cases.
void react_party(Scene& scene, const AffectEnv& env, Slot slot, bool member, Rand& rand, Notes& notes) {
  Chara& c = scene.at(slot);
  CauseView cause;
  if (c.cause) {
    cause.present = true;
    cause.listed = scene.contains(*c.cause);
    const Chara& by = scene.at(*c.cause);
    cause.char_id = by.head().char_id;
    cause.foe_side = (by.flags() & kFoeBits) != 0;
  }
  const bool other_cause = cause.present && cause.char_id != c.head().char_id;
  const std::int32_t position = position_of(env.party, c.head().char_id);
  const std::uint32_t action = env.current_action ? env.current_action(slot) : 0;
  const Who on = Who::chara(slot);
  const Who by = by_of(c);
  const std::uint16_t kind = c.affect_kind;
  const std::int16_t amount = c.affect_amount;
  std::int16_t hp = c.hp, sp = c.sp;

  // With no_loss set, a lower value is dropped while a higher one still goes through, so healing
  // works and damage does not. Every case reaches this, because each one leaves by break and none
  // by return.
  auto store = [&] {
    if (c.no_loss == 0 || hp > c.hp) c.hp = hp;
    if (c.no_loss == 0 || sp > c.sp) c.sp = sp;
  };

  switch (kind) {
    case 0:
      if (member && c.ai == 1) notes.push_back(note::TalkOff{on});
      break;
    case kHpLoss:
    case kHpTick: {
      notes.push_back(note::FlyFont{2, amount, on});
      // An amount of -1 only shows its note: no mark, no loss, no stagger.
      if (amount == -1) break;
      notes.push_back(note::HitMark{on, by});
      if (member) {
        hp = less(c.hp, amount);
        if (env.hit_notes) notes.push_back(note::NoteHit{c.ai, amount, on});
        // A member's loss is worked out before this check, so it is stored even when the state is
        // not 0. On the player's branch the check comes first and nothing is lost.
        if (c.state != 0) break;
        if (c.party_bits != 0 && env.panel_shake) notes.push_back(note::PanelBure{position, 10});
        // Only a direct hit draws a member's target to its cause, and only while bit 1 is clear.
        // Once set, the bit keeps later hits from changing the target; ticks never do.
        if (kind == kHpLoss && (c.aggro_flags & 2) == 0) {
          c.aggro_flags = static_cast<std::uint8_t>((c.aggro_flags & ~3u) | 2u);
          c.target = c.cause;
        }
      } else {
        notes.push_back(note::DamageActuate{static_cast<std::uint16_t>(c.motion), amount});
        if (c.party_bits != 0 && c.motion != 14 && env.panel_shake) notes.push_back(note::PanelBure{0, 10});
        if (c.state != 0) break;
        hp = less(c.hp, amount);
        if (env.hit_notes) notes.push_back(note::NoteHit{c.ai, amount, on});
      }
      // A tick that leaves HP neither cancels the attack nor staggers. One that brings HP to 0
      // goes on like a hit and can bring the character down.
      if (kind == kHpTick && hp != 0) break;
      if (action == 1) notes.push_back(note::CancelAttack{on});
      if (hp == 0 && c.head().exp <= kNeverDown && c.no_loss == 0) {
        go_down(c, slot, member, notes);
        hp = 0;
        sp = 0;
        break;
      }
      // Motions from 7 up are not interrupted, so a second hit does not restart a stagger. The
      // random number is drawn only here; moving the draw would shift the sequence for every later
      // user of the generator.
      if (kind == kHpLoss && c.motion < 7) {
        c.motion = (rand.next_u32() & 8) != 0 ? 8 : 7;
        if (!member) {
          c.motion_flags = (c.motion_flags & ~0x81Cu) | 0x14u;
          break;
        }
        c.motion_flags = (c.motion_flags & ~0x819u) | 0x11u;
      }
      if (!member) break;
      if (cause.foe_side && c.ai != 0) notes.push_back(note::ChatDamage{c.hp, amount, on});
      break;
    }
    case kSpLoss:
    case kSpTick:
      notes.push_back(note::FlyFont{3, amount, on});
      if (amount == -1) break;
      notes.push_back(note::HitMark{on, by});
      if (c.state == 0) sp = less(c.sp, amount);
      break;
    case kHpGain:
    case kHpRegen:
      if (c.state != 0) {
        notes.push_back(note::FlyFont{20, -1, on});
        break;
      }
      notes.push_back(note::FlyFont{20, amount, on});
      if (amount == -1) break;
      hp = more(c.hp, amount, c.max_hp);
      if (member && other_cause) notes.push_back(note::AffectMessages{c.hp, kind, hp, on, by});
      break;
    case kSpGain:
    case kSpRegen:
      if (c.state != 0) {
        notes.push_back(note::FlyFont{5, -1, on});
        break;
      }
      notes.push_back(note::FlyFont{5, amount, on});
      if (amount != -1) sp = more(c.sp, amount, c.max_sp);
      break;
    case kDrain:
      notes.push_back(note::AfterDrain{on});
      notes.push_back(note::DrainCtrl{0, 5, 3, by, on});
      notes.push_back(note::DrainCtrl{1, 5, 3, by, on});
      c.sp_drain_timer = 5400;
      c.cond_a_timer = 450;
      c.cond_b_timer = 300;
      c.cond_c_timer = 300;
      c.poison_timer = 5400;
      c.cond_d_timer = 450;
      c.speed_timer = 900;
      c.speed = kSlow;
      c.look = 1;
      // Caps rather than halves: with a maximum of 300, an HP of 250 becomes 150 and an HP of 100
      // stays.
      hp = std::min<std::int16_t>(c.hp, static_cast<std::int16_t>(c.max_hp / 2));
      sp = std::min<std::int16_t>(c.sp, static_cast<std::int16_t>(c.max_sp / 2));
      if (member && env.hit_notes && cause.listed && other_cause) {
        notes.push_back(note::AffectMessages{c.hp, kind, c.affect_skill, on, by});
      }
      break;
    case 14:
    case 15:
      if (member) notes.push_back(note::Greeting{static_cast<std::uint32_t>(kind - 14), on, by});
      break;
    case 16:
    case 17:
    case 18:
      if (member && cause.listed && other_cause) {
        notes.push_back(note::AffectMessages{c.hp, kind, kind == 18 ? c.affect_skill : 0, on, by});
      }
      break;
    case kRevive:
      // Someone standing, or already getting up, is not revived again. The HP is not filled here:
      // state 5 leaves that to settle_state.
      if (c.state == 0 || c.state == 5) break;
      if (c.motion == 9 || c.motion == 10) {
        c.motion = 2;
        c.motion_sub = -1;
      }
      c.skill = 0;
      c.skill_mode = 0;
      c.state = 5;
      c.up = 1;
      notes.push_back(note::HitEnable{on});
      c.down_clock = 0;
      c.down_level = 0;
      if (member && cause.listed && other_cause) notes.push_back(note::AffectMessages{c.hp, kind, 0, on, by});
      notes.push_back(note::SysMsgUp{c.ai != 0 ? c.msg_id : std::int16_t{-1}, on});
      break;
    default:
      break;
  }
  store();
}

}  // namespace

bool apply_effect(const std::vector<SkillRow>& skills, Scene& scene, Slot slot, Notes& notes) {
  std::uint32_t cause_flags = 0, cause_bits = 0;
  bool attacker = false;
  // What is needed of the cause is copied out, and the view of it ends with this block, before the
  // target is changed.
  if (const std::optional<Slot> cause = scene.at(slot).cause) {
    const Scene::LentView by = scene.lent_copy(*cause);
    cause_flags = by->flags();
    cause_bits = by->party_bits;
    attacker = true;
  }
  Chara& c = scene.at(slot);
  const Who on = Who::chara(slot);
  std::int16_t amount = c.affect_amount;
  // A negative amount shows its number and moves nothing.
  const bool moves = amount >= 0;
  switch (c.affect_kind) {
    case kHpLoss:
    case kHpTick:
      notes.push_back(note::FlyFont{2, amount, on});
      notes.push_back(note::HitMark{on, by_of(c)});
      if (moves) {
        // The number was already noted above, so a cause with flag 4 and no party bits shows its
        // damage but takes no HP.
        if (attacker && (cause_flags & 4) != 0 && cause_bits == 0) amount = 0;
        // This flag cuts damage to a tenth and never leaves HP under half the maximum: with 600 of
        // 1000 HP, a hit of 2000 gives 600 - 200 = 400, held at 500.
        if ((c.react_flags & 0x40) != 0) {
          const auto left = static_cast<std::int16_t>(c.hp - static_cast<std::uint16_t>(amount) / 10);
          c.hp = std::max(left, static_cast<std::int16_t>(c.max_hp / 2));
        } else {
          c.hp = less(c.hp, amount);
        }
      }
      notes.push_back(note::EnemyRetarget{on});
      break;
    case kSpTick:
      notes.push_back(note::FlyFont{3, amount, on});
      if (moves) c.sp = less(c.sp, amount);
      break;
    case kHpGain:
    case kHpRegen:
      notes.push_back(note::FlyFont{20, amount, on});
      if (moves) c.hp = more(c.hp, amount, c.max_hp);
      break;
    case kSpRegen:
      notes.push_back(note::FlyFont{5, amount, on});
      if (moves) c.sp = more(c.sp, amount, c.max_sp);
      break;
    case kDrain:
      // Changes no values; true tells inflict to set react flag 4 on the foe.
      return true;
    case kRevive:
      if (c.state == 2) {
        c.hp = c.max_hp;
        c.sp = 0;
      }
      break;
    default:
      break;
  }
  if (c.affect_kind == kHpLoss) resistant_shield(skills, scene, slot, notes);
  return false;
}

// Resets conditions, their timers, speed and stat changes, but no motion field; go_down and
// settle_state set those themselves. A foe's changes sit in its shared block, so they are skipped
// when it has none.
void clear_motion(Chara& c) {
  c.event_mark = 0;
  c.guard = {};
  c.sp_regen_timer = c.sp_drain_timer = c.cond_a_timer = c.cond_b_timer = c.cond_c_timer = 0;
  c.hp_regen_timer = c.poison_timer = c.cond_d_timer = c.speed_timer = 0;
  c.speed = ps2f::kOne;
  if (Param* p = c.member()) {
    p->mods = {};
    p->mod_timers = {};
  } else if (FoeRecord* f = c.foe(); f != nullptr && f->shared.state != SharedState::None) {
    FoeStats& s = f->shared.write();
    s.mods = {};
    s.mod_timers = {};
    s.protect = 0;
    s.protect_break = 0;
  }
}

// Finishes a pending change of state: 5 becomes 0 with full HP and no SP, 2 to 4 become 4 with
// both at 0, and other states are left alone. Calling it again in state 4 gives the same values
// but adds the notes again.
void settle_state(Chara& c, Who subject, Notes& notes) {
  if (c.state == 5) {
    c.hp = c.max_hp;
    c.sp = 0;
    c.up = 1;
    notes.push_back(note::HitEnable{subject});
    c.state = 0;
    c.motion_flags &= ~0x44u;
    c.down_clock = 0;
    c.down_level = ps2f::kOne;
    if (c.motion != 2) {
      c.motion = 2;
      c.motion_sub = -1;
    }
  } else if (c.state >= 2 && c.state <= 4) {
    c.hp = 0;
    c.sp = 0;
    c.up = 0;
    notes.push_back(note::HitDisable{subject});
    clear_motion(c);
    c.look = -1;
    notes.push_back(note::ClearConditionEffect{subject});
    c.state = 4;
    c.motion_flags = (c.motion_flags & ~0x84Cu) | 0x40u;
    c.down_clock = 0;
    c.down_level = kHalfFloat;
    if (c.motion == 9 || c.motion == 10) {
      c.motion = 2;
      c.motion_sub = -1;
    }
  }
}

namespace affect {

void inflict(const std::vector<SkillRow>& skills, Scene& scene, const AffectEnv& env, Slot slot,
             std::optional<Slot> cause, std::uint16_t kind, EffectPayload payload, Rand& rand, Notes& notes) {
  if (!scene.contains(slot)) return;
  Chara& c = scene.at(slot);
  // A drained foe takes no further effects.
  if ((c.flags() & kFoeBits) != 0 && c.affect_kind == kDrain) return;
  if (kind == kIgnored) return;
  // Handled before the reaction check, so even a slot with no reaction gets its mark, and the last
  // recorded effect stays as it was.
  if (kind == kEventMark) {
    c.event_mark = 1;
    return;
  }
  if (c.reaction == kNoReaction) return;
  c.cause = cause;
  c.affect_kind = kind;
  c.affect_amount = payload.amount;
  c.affect_skill = payload.skill;
  c.affect_extra = payload.extra;
  c.flash_colour = 0;
  // Both tests need the kind constants to stay in order, with the losses in one unbroken run and
  // the gains in another.
  const bool red = kind >= kHpLoss && kind <= kSpTick;
  const bool green = kind >= kHpGain && kind <= kSpRegen;
  if (red || green) {
    c.flash_step = red ? -10 : -5;
    c.flash_level = red ? 70 : 65;
    c.flash_colour = red ? kRed : kGreen;
    c.flash_clock = 0;
    c.flash_frames = 12;
    c.flash_spare = 0;
  }
  // Comes after the recording, so a muted kind still leaves its cause, amount and flash and only
  // its result is dropped. The bound keeps the shift within the 32 bits a mask can hold.
  if (kind < 32 && (c.muted_kinds >> kind & 1u) != 0) return;
  switch (c.reaction) {
    case kFoeReaction:
      c.motion_flags |= 8;
      if (apply_effect(skills, scene, slot, notes)) scene.at(slot).react_flags |= 4;
      break;
    case kMemberReaction:
      react_party(scene, env, slot, true, rand, notes);
      break;
    case kPlayerReaction:
      react_party(scene, env, slot, false, rand, notes);
      break;
    case kHitFlagOnly:
      c.motion_flags |= 8;
      break;
    case kBossPartReaction:
      boss_part_react(scene, slot, env, rand, notes);
      break;
    default:
      break;
  }
}

}  // namespace affect
}  // namespace tovel::battle
