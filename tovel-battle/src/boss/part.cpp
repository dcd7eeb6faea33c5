// The small operations every boss body acts through: acts and their clips, targets,
// turning and speed, hittable or withdrawn, blows on the party, hits taken, defeat and
// its report.
#include <algorithm>
#include <bit>
#include <cstring>

#include "boss/boss_detail.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/lists.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

using namespace boss_detail;

// The starting distance for the farthest-member search, so a member at no distance at all is not
// chosen.
constexpr std::uint32_t kSmallestNormal = 0x00800000u;
constexpr std::uint32_t kRetargetReach = bits(999999.0f);
// Bit 13 centres an attack on the attacker; bit 15 halves it beside the target.
constexpr std::uint32_t kCentredOnAttacker = 0x2000u, kHalfBeside = 0x8000u;
// Both acts are set with mode 2, which locks them against ordinary act changes and further hits.
constexpr std::int16_t kDefeatAct = 14, kDrainedAct = 11;
constexpr std::uint16_t kStateActive = 0, kStateWithdrawn = 1;
constexpr std::uint8_t kRemainsObject = 7;

Chara& acting(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// The six condition words a target choice reads; the slow counts only while it slows.
std::array<std::int16_t, 6> condition_words(const Chara& c) {
  // A speed of one or more is no slow, so a timer left running beside it does not count as a
  // condition.
  const std::int16_t slow = ps2f::lt(c.speed, ps2f::kOne) ? c.speed_timer : 0;
  return {c.cond_a_timer, c.cond_b_timer, c.cond_c_timer, c.cond_d_timer, c.poison_timer, slow};
}

// Within reach: the plane gap to the member's unwrapped position less its body radius.
bool within_reach(const BattleCtx& ctx, const ps2f::Vec4& point, const Chara& member, std::uint32_t r) {
  // A member 120 away with a body radius of 30 has a gap of 90 and is still reached by a range of
  // 90.
  const std::uint32_t gap = ps2f::sub(ctx.distance_2d(point, member.center), member.head().body_radius);
  return ps2f::le(gap, r);
}

// Rolls the blow with hit_one, then passes the damage on through ctx.inflict. Halving comes after
// the roll, so 80 rolled becomes 40.
void hit_slot(BattleCtx& ctx, Slot member, const SkillRow& attack, bool half) {
  const HitOutcome out = hit_one(*ctx.tables, *ctx.scene, ctx.current, member, attack, ps2f::kOne, HitType::Rolled, 0,
                                 ctx.random(), HitOptions{0, 1}, ctx.notes);
  std::int32_t value = out.damage;
  if (half) value = float_to_int(ps2f::mul(ps2f::from_i32(value), 0x3F000000u));
  ctx.inflict(member, 1, static_cast<std::uint16_t>(value));
}

// The party members a blow can reach: present, listed and active.
template <class F>
std::uint32_t each_live_member(BattleCtx& ctx, F&& hit) {
  // The callback decides whether a member was struck, and only a true answer is counted, so the
  // total is of blows landed and not of members looked at.
  std::uint32_t count = 0;
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (!m || !ctx.scene->contains(*m) || ctx.scene->at(*m).state != kStateActive) continue;
    if (hit(*m)) ++count;
  }
  return count;
}

void own_set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) {
  part.set_act(ctx, act, mode, animate);
}

}  // namespace

// A skill number past the table gives a default row instead of a read outside it.
SkillRow attack_from_skill(const BattleCtx& ctx, std::uint64_t skill) {
  if (skill >= ctx.tables->skills.size()) return SkillRow{};
  return ctx.tables->skills[skill];
}

// The mode settles who wins over a running act. Mode 0 gives way to a lock, mode 1 clears the
// lock, and modes 2 and 3 replace it with their own number; another mode changes nothing. After
// set_act with act 14 and mode 2, a call with mode 0 is ignored until something clears act_lock.
void BossPart::set_act(BattleCtx& ctx, std::int16_t new_act, std::uint16_t mode, bool animate) {
  switch (mode) {
    case 2:
    case 3:
      act_lock = static_cast<std::uint8_t>(mode);
      break;
    case 1:
      act_lock = 0;
      break;
    case 0:
      if (act_lock != 0) return;
      break;
    default:
      return;
  }
  act = new_act;
  act_timer = 0;
  // An act with no entry in the table still takes effect, but the motion already playing carries
  // on.
  if (act >= 0 && animate && static_cast<std::size_t>(act) < act_table.size() && act_table[act]) {
    motion.set(*act_table[act], ctx.anim_lookup);
  }
  if (act == 12 && second_phase == 0) second_phase = 1;
}

// Mode 0 leaves the choice to the scene and mode 1 takes the farthest active member. Modes 2 to 11
// come in pairs over health and four parameter values, the even mode taking the highest and the
// odd one the lowest. Modes 12 and 13 go by condition words. No choice is made for a mode outside
// 0 to 13.
std::optional<Slot> BossPart::choose_target(BattleCtx& ctx, std::int32_t mode, std::uint32_t max_distance) {
  const Scene& scene = *ctx.scene;
  const std::vector<Slot> list = scene.party.items();
  // With a lone member who is not active there is nobody to face, so both headings are set to the
  // body's present facing and it keeps its direction.
  if (list.size() == 1 && scene.at(list[0]).state != kStateActive) {
    target_heading = rotation.z;
    move_heading = rotation.z;
    return std::nullopt;
  }
  const Chara& me = scene.at(ctx.current);
  std::optional<Slot> found;
  if (mode == 0) {
    found = scene.find_target(ctx.player, ctx.volume(), ctx.current, 3, 0, max_distance);
  } else if (mode == 1) {
    std::uint32_t best = kSmallestNormal;
    for (const Slot s : list) {
      const Chara& c = scene.at(s);
      if (c.state != kStateActive) continue;
      const std::uint32_t d = ctx.distance_2d(me.center, c.center);
      if (ps2f::lt(best, d)) {
        best = d;
        found = s;
      }
    }
  } else if (mode >= 2 && mode <= 13) {
    std::int32_t best = 0;
    for (const Slot s : list) {
      const Chara& c = scene.at(s);
      // These modes ask for health left, where mode 1 asks for the active state.
      if (c.hp < 1) continue;
      const ParamBlock& p = *scene.param(s).block;
      const auto words = condition_words(c);
      std::int32_t value = 0;
      bool highest = true;
      switch (mode) {
        case 2: case 3: value = c.hp; break;
        case 4: case 5: value = p[0]; break;
        case 6: case 7: value = p[1]; break;
        case 8: case 9: value = p[4]; break;
        case 10: case 11: value = p[5]; break;
        default: break;
      }
      if (mode == 12) {
        // There is no comparison here, so each match replaces the one before and the last member
        // free of conditions is chosen.
        if (std::all_of(words.begin(), words.end(), [](std::int16_t w) { return w == 0; })) found = s;
        continue;
      }
      // Mode 13 keeps highest true and so picks the member with the most conditions. If nobody has
      // one, the first living member is taken.
      if (mode == 13) value = static_cast<std::int32_t>(std::count_if(words.begin(), words.end(), [](std::int16_t w) { return w != 0; }));
      if (mode <= 11) highest = (mode % 2) == 0;
      // The comparison is strict, so a tie keeps the earlier member: in mode 3, healths of 120, 80
      // and 80 choose the second.
      if (!found || (highest ? value > best : value < best)) {
        best = value;
        found = s;
      }
    }
  }
  if (!found) return std::nullopt;
  // A limit of 0 means no limit. A choice that lies too far away is dropped without trying the
  // next best, and the distance is measured from the body's position, not from its centre as in
  // mode 1.
  if (max_distance != 0 && !ps2f::le(ctx.distance_2d(ctx.image(me.pos), scene.at(*found).center), max_distance)) {
    return std::nullopt;
  }
  return found;
}

// A failed choice is stored too, so the old target is cleared and not kept.
void BossPart::retarget(BattleCtx& ctx, std::int32_t mode) {
  const std::optional<Slot> t = choose_target(ctx, mode, kRetargetReach);
  acting(ctx).target = t;
}

void BossPart::track_target(BattleCtx& ctx) {
  const Chara& me = acting(ctx);
  // With no target, or one gone from the scene, the last known position, heading and distance stay
  // as they were.
  if (!me.target || !ctx.scene->contains(*me.target)) return;
  const Chara& t = ctx.scene->at(*me.target);
  target_pos = t.pos;
  target_center = t.center;
  target_heading = heading(me.center, t.center);
  target_distance = ctx.distance_2d(me.center, t.center);
}

void BossPart::turn_toward(std::uint32_t angle) { rotation.z = boss::turned_toward(rotation.z, angle); }

namespace boss {

// Works in 16-bit angles, 65536 to a full turn, so the subtraction wraps by itself. From 60000 to
// 4000 the way round is 9536, a sixteenth of that is 596, and the new facing is 60596.
std::uint32_t turned_toward(std::uint32_t facing, std::uint32_t goal) {
  auto f = static_cast<std::uint16_t>(radians_to_angle(facing));
  const auto g = static_cast<std::uint16_t>(radians_to_angle(goal));
  if (f == g) return facing;
  // d is the way round in the positive sense: up to half a turn that way is the shorter
  // (or an equal) way, beyond it the other way is shorter.
  const auto d = static_cast<std::uint16_t>(g - f);
  const bool positive = d <= 32768;
  auto step = static_cast<std::uint16_t>(positive ? d / 16 : (65536 - d) / 16);
  // A gap under 16 would divide to 0 and the turn would stop short of its goal, so it closes by at
  // least one unit a call.
  if (step == 0) step = 1;
  f = positive ? static_cast<std::uint16_t>(f + step) : static_cast<std::uint16_t>(f - step);
  return angle_to_radians(static_cast<std::int16_t>(f));
}

}  // namespace boss

// Sizes are compared without sign, but step is added as it stands, so step and limit need the sign
// of the wanted direction. From 9 with a step of 2 and a limit of 10, the speed lands on 10 and
// not 11.
void BossPart::accelerate(std::uint32_t limit, std::uint32_t step) {
  if (ps2f::abs(speed) >= ps2f::abs(limit)) return;
  speed = ps2f::add(speed, step);
  if (ps2f::abs(speed) >= ps2f::abs(limit)) speed = limit;
}

// The mirror of accelerate: step carries the sign of the present speed, and a step that passes the
// limit is set to it. From 3 with a step of 2 and a limit of 2, the result is 2.
void BossPart::decelerate(std::uint32_t limit, std::uint32_t step) {
  if (ps2f::abs(limit) >= ps2f::abs(speed)) return;
  speed = ps2f::sub(speed, step);
  if (ps2f::abs(speed) <= ps2f::abs(limit)) speed = limit;
}

void BossPart::enable_hits(BattleCtx& ctx) {
  // A held body stays as it is, whoever asks.
  if (hold != 0) return;
  if (ctx.scene->contains(ctx.current)) acting(ctx).state = kStateActive;
  // Collision comes back only if it was on when disable_hits put it aside.
  if (saved_collision != 0) {
    collision = 1;
    saved_collision = 0;
  }
  withdrawn = 0;
}

void BossPart::disable_hits(BattleCtx& ctx) {
  Chara& me = acting(ctx);
  // A repeated call stops here. Going on would save the collision already set to 0 and lose the
  // real one.
  if (me.state != kStateActive || !ctx.scene->contains(ctx.current)) return;
  me.state = kStateWithdrawn;
  saved_collision = collision;
  collision = 0;
  withdrawn = 1;
}

// The sign of the range chooses the reach: zero strikes nobody, a negative range strikes every
// live member, and a positive one strikes those within it of the centre. There is no main target
// here, so the halving flag applies to all who are struck within a positive range.
std::uint32_t BossPart::hit_area(BattleCtx& ctx, const ps2f::Vec4& centre, const SkillRow& attack) const {
  if (!ctx.scene->contains(ctx.current)) return 0;
  const ps2f::Vec4 at = (attack.flags & kCentredOnAttacker) ? acting(ctx).center : ctx.image(centre);
  const std::uint32_t r = attack.range();
  if (is_zero(r)) return 0;
  const bool everyone = ps2f::lt(r, 0);
  const bool half = (attack.flags & kHalfBeside) != 0;
  return each_live_member(ctx, [&](Slot m) {
    if (!everyone && !within_reach(ctx, at, ctx.scene->at(m), r)) return false;
    hit_slot(ctx, m, attack, half && !everyone);
    return true;
  });
}

std::uint32_t BossPart::strike_area(BattleCtx& ctx, const ps2f::Vec4& centre, const SkillRow& attack) {
  // Read before enable_hits, which sets withdrawn to 0.
  const bool was_withdrawn = withdrawn != 0;
  if (hold == 0 && ctx.scene->contains(ctx.current)) enable_hits(ctx);
  const std::uint32_t count = hit_area(ctx, centre, attack);
  // The body is withdrawn again only if it was so before and is still active after the blow.
  if (was_withdrawn && ctx.scene->contains(ctx.current) && acting(ctx).state == kStateActive) disable_hits(ctx);
  return count;
}

// With a centre the work goes to hit_area. Without one the attacker must be active, and the range
// decides: negative strikes all live members, zero the target alone, positive everyone within
// range of the target.
std::uint32_t Boss::hit_party(BattleCtx& ctx, std::optional<Slot> target, std::optional<ps2f::Vec4> centre,
                              std::uint64_t skill) {
  const SkillRow attack = attack_from_skill(ctx, skill);
  Scene& scene = *ctx.scene;
  // The attacker must be active for its blow to land.
  const bool was_withdrawn = part.withdrawn != 0;
  if (part.hold == 0 && scene.contains(ctx.current)) part.enable_hits(ctx);
  std::uint32_t count = 0;
  if (centre) {
    count = part.hit_area(ctx, *centre, attack);
  } else if (scene.contains(ctx.current) && scene.at(ctx.current).state == kStateActive) {
    const std::uint32_t r = attack.range();
    const bool half = (attack.flags & kHalfBeside) != 0;
    if (ps2f::lt(r, 0)) {
      count = each_live_member(ctx, [&](Slot m) {
        hit_slot(ctx, m, attack, false);
        return true;
      });
    } else if (target && scene.contains(*target) && scene.at(*target).state == kStateActive) {
      if (is_zero(r)) {
        hit_slot(ctx, *target, attack, false);
        count = 1;
      } else {
        const ps2f::Vec4 at = scene.at(*target).center;
        count = each_live_member(ctx, [&](Slot m) {
          if (!within_reach(ctx, at, scene.at(m), r)) return false;
          // The target takes the full blow, and the halving flag touches only the others caught in
          // the range.
          hit_slot(ctx, m, attack, half && m != *target);
          return true;
        });
      }
    }
  }
  if (was_withdrawn && scene.contains(ctx.current) && scene.at(ctx.current).state == kStateActive) {
    part.disable_hits(ctx);
  }
  return count;
}

void BossPart::take_hit(BattleCtx& ctx) { take_hit(ctx, own_set_act); }

// Carries out the affect kind and amount already written on the acting character. The act changes
// go through set, so a caller can put its own act rule in place of the part's.
void BossPart::take_hit(BattleCtx& ctx, ActSetter set) {
  Scene& scene = *ctx.scene;
  Chara& me = scene.at(ctx.current);
  const std::uint16_t kind = me.affect_kind;
  const std::int32_t amount = me.affect_amount;
  // A drain ends the fight's gauges whatever holds the body: a tenth of the health stays.
  if (kind == 21) {
    // Health is set to the new maximum even when it was lower: 40 out of 1000 becomes 100 out of
    // 100.
    me.max_hp = static_cast<std::int16_t>(me.max_hp / 10);
    me.hp = me.max_hp;
    if (FoeRecord* foe = me.foe()) {
      SharedParam* shared = &foe->shared;
      // A body whose stats are held by another foe has to write to that holder's record, or the
      // change would miss the copy in use.
      if (shared->state == SharedState::Elsewhere) {
        FoeRecord* owner = scene.at(shared->slot).foe();
        if (owner == nullptr) tovel::fatal("a shared param written without Scene::lend");
        shared = &owner->shared;
      }
      FoeStats& stats = shared->write();
      stats.protect = -1;
      stats.protect_break = 0;
    }
    return;
  }
  if (act_lock == 2 || defeated != 0 || kind < 1 || kind > 13) return;
  switch (kind) {
    case 1:
    case 3: {
      if (ctx.party_all_down() || ctx.suppress != 0) return;
      ctx.push_command(cmd::NumberShown{2, amount});
      // A negative amount has its number shown but gives no spark and takes no health.
      if (amount < 0) return;
      ctx.push_command(cmd::HitSpark{me.cause});
      const std::int32_t hp = me.hp, max = me.max_hp;
      // A tough body takes a tenth of the blow and is held at half its maximum. With 520 of 1000
      // left, a blow of 300 would leave 490, so 500 is kept.
      const std::int32_t left = tough != 0 ? std::max(max / 2, hp - amount / 10) : hp - amount;
      if (left <= 0) {
        ctx.push_command(cmd::SlotDefeated{});
        boss::clear_conditions(me);
        set(*this, ctx, kDefeatAct, 2, true);
        // Health is written after the setter has run and through a fresh lookup, since the setter
        // was given the whole context and could have changed the scene.
        ctx.scene->at(ctx.current).hp = 0;
        return;
      }
      if (kind == 1) {
        // An odd reaction word gives act 1 and an even one act 2. Mode 0 lets a locked act go on
        // undisturbed, though the health is still lost. Kind 3 skips the reaction altogether.
        const auto reaction = static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1));
        set(*this, ctx, reaction, 0, true);
      }
      ctx.scene->at(ctx.current).hp = static_cast<std::int16_t>(left);
      return;
    }
    case 5:
      stun = 1;
      return;
    case 6:
      stun = 0;
      return;
    case 7:
    case 9: {
      ctx.push_command(cmd::NumberShown{20, amount});
      // The sum is made in 32 bits and capped before it is narrowed, so a large heal cannot wrap
      // round.
      me.hp = static_cast<std::int16_t>(std::min<std::int32_t>(me.hp + amount, me.max_hp));
      return;
    }
    case 13:
      set(*this, ctx, kDrainedAct, 2, true);
      // Cleared so that the same drain is not taken up again on a later call.
      ctx.scene->at(ctx.current).affect_kind = 0;
      return;
    default:
      return;
  }
}

// Puts the camera at a point ahead of and above the body, looking at its position, and marks the
// part defeated. Setting defeat_state to 1 is what lets report_state announce the defeat later.
// The answer is the pool index of the remains, or -1 if the pool is full.
std::int32_t BossPart::defeat(BattleCtx& ctx, std::uint32_t ahead, std::uint32_t height) {
  const Chara& me = acting(ctx);
  const ps2f::Vec4 point = ctx.wrap(add_xyz(me.center, turned({ahead, 0, height, ps2f::kOne}, rotation.z)));
  const ps2f::Vec4 look_at = me.pos;
  const std::int32_t kind_word = me.head().kind_source;
  reset_camera(ctx.settings);
  {
    auto context = ctx.boss_camera_write();
    context->camera.selector = 3;
    context->camera.presets[2].eye = point;
    context->camera.presets[2].target = look_at;
  }
  if (kind_word != 7 && kind_word != 8 && kind_word != 9) ctx.push_command(cmd::DefeatFrames{30});
  defeat_situation = ctx.situation->defeat_value;
  defeated = 1;
  defeat_state = 1;
  defeat_flag = 0;
  // The remains: a stateless object of the body's pool, announced to world combat.
  return pool.spawn_at(ctx, PoolBlueprint::of_type(kRemainsObject), look_at, rotation);
}

std::int32_t BossPart::spawn_object(BattleCtx& ctx, const PoolBlueprint& blueprint) {
  return pool.spawn_at(ctx, blueprint, acting(ctx).pos, rotation);
}

// Sends a defeat report once, then sets defeat_state to 0. While defeated it inflicts on the
// listed party members at each call and returns false, even on the call that reports. It returns
// true only when a state of -1 is reported.
bool BossPart::report_state(BattleCtx& ctx, std::uint16_t busy_word) {
  if (defeated != 0) {
    for (const std::optional<Slot>& m : ctx.party->members) {
      if (m && ctx.scene->contains(*m)) ctx.inflict(*m, 5, 0x7FFF);
    }
    // The report waits until the caller is not busy and no event is running, with defeat_state
    // left at 1 so a later call tries again.
    if (busy_word == 0 && defeat_state == 1 && ctx.situation->event_word == -1) {
      ctx.push_command(cmd::DefeatState{1, static_cast<std::uint8_t>(defeat_flag != 0)});
      defeat_state = 0;
      defeat_flag = 0;
    }
    return false;
  }
  if (defeat_state == -1 && ctx.situation->event_word == -1) {
    ctx.push_command(cmd::DefeatState{0, 0});
    defeat_state = 0;
    defeat_flag = 0;
    return true;
  }
  return false;
}

void BossPart::collect_notes(BattleCtx& ctx, Notes pending) {
  for (BattleNote& n : pending) {
    // This has to come before the comparison, which looks for the current slot by number and would
    // miss a note that still says "me".
    resolve_me(n, ctx.current);
    if (const auto* a = std::get_if<note::Affect>(&n); a != nullptr && a->on == Who::chara(ctx.current)) {
      kept_hits.push_back({static_cast<std::int16_t>(a->kind), a->p.amount, static_cast<std::int16_t>(a->p.extra),
                           ctx.current});
      continue;
    }
    ctx.notes.push_back(std::move(n));
  }
}

// Works on the image of the point, steps the distance along the heading to aim_image, and wraps
// the result back into the arena.
ps2f::Vec4 BossPart::point_toward(BattleCtx& ctx, const ps2f::Vec4& point, std::uint32_t distance) const {
  const ps2f::Vec4 from = ctx.image(point);
  const std::uint32_t angle = heading(from, aim_image);
  return ctx.wrap(add_xyz(from, turned({distance, 0, 0, ps2f::kOne}, angle)));
}

ps2f::Vec4 boss::offset_point(BattleCtx& ctx, const ps2f::Vec4& point, std::uint32_t angle, const ps2f::Vec4& offset) {
  return ctx.wrap(add_xyz(ctx.image(point), turned(offset, angle)));
}

std::vector<cmd::Instruction> Boss::take_instructions() {
  std::vector<cmd::Instruction> out;
  // The qualifier is needed: a plain call would find this member function and not the free one.
  battle::take_instructions(part.kept_commands, out);
  return out;
}

std::optional<std::uint16_t> Boss::def_number() const {
  // A number of its own comes first. The second and third forms are known by the address of their
  // definition, so a copy of either would have no number.
  if (def == nullptr) return std::nullopt;
  if (def->number) return def->number;
  if (def == &second_form_def()) return 8;
  if (def == &third_form_def()) return 9;
  return std::nullopt;
}

}  // namespace tovel::battle
