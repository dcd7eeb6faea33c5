// Vorrakh's set-up, his pattern codes, his idle act and the system phases around his act
// machine: defeat and drain, the wave's speed, the protect countdown and his hit reaction.
#include "boss/vorrakh/detail.h"
#include <cstdlib>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/vorrakh.h"
#include "tovel/battle/param.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/boss/group.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::vorrakh {

namespace {

using namespace detail;
using boss_detail::bits;
constexpr std::uint32_t kLowered = bits(500.0f);

constexpr std::uint32_t kNear = bits(200.0f), kFar = bits(1000.0f), kDefeatReach = bits(2000.0f);
constexpr std::int16_t kDrainedHealth = 4500;
constexpr std::uint32_t kWaveSpeed = 512;

using Owner = boss::FightOwner<VorrakhSystem, pattern_step, restart_pattern>;



// Index 0 is the opening list, 1 the one from half gauge on and 2 the drained one.
// part.pattern_set holds the index plus one.
std::span<const std::int32_t> acts_list(const BattleCtx& ctx, std::size_t i) {
  return boss::list_at(ctx.combat_tables().vorrakh_acts, i);
}

// Codes 9, 10 and 11: a target by the mode (or the one he has), a skill on it or on
// himself, then the wait until his action has ended. The list goes on after the code's
// operands; without a target it waits 30 frames and tries the same code again, so that
// the codes after a cast are reached and no operand is ever read as a code.
std::int32_t use_skill(VorrakhSystem& system, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                       std::int32_t code, std::int32_t position, std::int32_t next) {
  Chara& self = me(ctx);
  std::int32_t q = next;
  std::optional<Slot> target;
  // Codes 9 and 10 carry a mode as first operand, and 9 and 11 carry a skill number. With next at
  // 5, code 9 therefore returns 7, while 10 and 11 return 6.
  if (code == 9 || code == 10) {
    target = part.choose_target(ctx, boss::word_at(codes, q), kReach);
    me(ctx).target = target;
    ++q;
  } else {
    target = self.target;
  }
  if (!ctx.target_alive(target)) {
    // A dead or empty target gets one more choice by mode 3 before the code is put off.
    target = part.choose_target(ctx, 3, kReach);
    me(ctx).target = target;
    if (!ctx.target_alive(target)) {
      (void)pattern_step(system, part, ctx, boss::pattern::kThirtyFrames, 0);
      // Returning the code's own position, not q, is what makes the list read this code again
      // after the wait.
      return position;
    }
  }
  part.track_target(ctx);
  std::int32_t skill = 0;
  if (code == 10) {
    const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
    // The remainder by 3 made positive gives an index from 0 to 2; a draw of 8 gives 2. The abs is
    // applied after the remainder, since abs of the lowest 32-bit value would overflow.
    skill = boss::word_at(ctx.combat_tables().vorrakh_rand_skills, std::abs(signed_remainder(r, 3)));
  } else {
    skill = boss::word_at(codes, q++);
  }
  // Code 11 aims at himself, yet the check above still demands a living target for it.
  const Slot skill_target = code == 11 ? ctx.current : *target;
  // A skill of -1 starts nothing, but the wait below is set all the same. That nested pattern_step
  // also replaces part.pattern_code with the waiting list's code.
  if (skill != -1 && ctx.tables != nullptr) {
    const std::optional<SkillStart> start =
        skill::start(ctx.tables->skills, *ctx.scene, ctx.current, skill_target, skill, kPlainStart, false, ctx.random());
    if (start) ctx.push_command(boss::skill_started(*start, 0, skill, kPlainStart, skill_target));
  }
  (void)pattern_step(system, part, ctx, boss::pattern::kUntilTheSkillEnds, 0);
  return q;
}

// Act 14: off the lists, the remains left, and 30 frames after the clip the body stops.
void defeat(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      part.speed = 0;
      part.act_vector = {};
      // Undoes the enlist made in setup.
      ctx.scene->delist(ctx.current);
      ctx.push_command(cmd::Kind17{});
      system.gaze = boss::ObjectRef::to(part.defeat(ctx, kDefeatReach, kDefeatReach));
      boss::set_stage(part, 1, part.act_counter());
      return;
    case 1:
      // Two waits in a row: first the object stored in gaze must be gone, then his motion must
      // have ended.
      if (system.gaze.live(part.pool)) return;
      system.gaze.presence = 0;
      if (part.motion_ended != 0) boss::set_stage(part, 2, part.act_counter());
      return;
    default:
      // Stages 0 and 1 pass the counter on without advancing it, so the 30 frames run in this
      // stage.
      if (boss::count_up(part) >= 30) part.hold = 1;
      return;
  }
}

// Act 11: drained, he walks the epitaph list.
void drain(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  // Runs from phase 2 of system_step and leaves act 11 at its end, so it happens once per drain.
  part.tough = 0;
  part.pattern_set = 3;
  part.pattern_position = 0;
  part.pattern_position = pattern_step(system, part, ctx, acts_list(ctx, 2), 0);
  system.pattern_stage = 2;
  // Set after pattern_step on purpose: act 12 then stands whatever act the first code of the list
  // chose.
  part.set_act(ctx, 12, kHeld, true);
  part.speed = 0;
}

// Handles a hit in three steps: the hit itself, the change to the second list, and the new health
// when he is drained.
void react(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  // Read before take_hit, so the tests further down use the kind that arrived, whatever the hit
  // does to the slot.
  const std::uint16_t kind = self.affect_kind;
  // Kind 21 gets through even when he is locked or defeated; other kinds need a lock other than 2
  // and no defeat.
  if (kind == 21 || (part.act_lock != 2 && part.defeated == 0)) part.take_hit(ctx);
  // Only stage 0 can change to the second list, so the switch happens once and cannot follow a
  // drain, which sets stage 2.
  if ((kind == 1 || kind == 3) && system.pattern_stage == 0 && boss::gauge_half_full(ctx)) {
    part.pattern_set = 2;
    part.pattern_position = 0;
    part.pattern_position = pattern_step(system, part, ctx, acts_list(ctx, 1), 0);
    system.pattern_stage = 1;
  }
  // Written after the hit, so health is exactly 4500 whatever the hit took away.
  if (kind == 21) {
    me(ctx).hp = kDrainedHealth;
    me(ctx).max_hp = kDrainedHealth;
  }
}

// The sword's mode: 2 while the blow of act 3 runs, 1 otherwise (stopped in act 3 too).
void prepare(BossSystem& /*system*/, Boss& body, BattleCtx& /*ctx*/) {
  const std::uint32_t mode = body.part.act == 3 && body.part.hold == 0 ? 2 : 1;
  body.requests.push_back({"OBJ_ex11swd", {mode}});
  body.requests.push_back({"DMY_xdummy_w01", {}});
  body.requests.push_back({"DMY_xdummy_w02", {}});
}

}  // namespace

const BossSystemOps kOps{prepare, boss::step_own<VorrakhSystem, system_step>, nullptr};

// Each field that should count for the state hash has to be listed here by hand, while same
// compares VorrakhWords as a whole.
void hash_value(StateHash& h, const VorrakhWords& w) {
  h.add(w.bolt, w.burst, w.gaze, w.fade_tween, w.tint, w.pattern_stage, w.weave_heading);
}

void VorrakhSystem::hash(StateHash& h) const { h.add(static_cast<const VorrakhWords&>(*this)); }

bool VorrakhSystem::same(const SystemState& other) const {
  return boss::same_words<VorrakhSystem, VorrakhWords>(*this, other);
}

// Builds the part first, then the body around it. The first pattern step comes late because it
// needs the system taken from the body's own list.
Boss setup(BattleCtx& ctx, const ps2f::Vec4& placement, const ps2f::Vec4& rotation, const ps2f::Vec4& aim,
           const BossDef* def) {
  // 1.
  BossPart part = BossPart::reset();
  part.tint_switch = 1;
  part.tough = 1;
  part.hold = 0;
  part.shown = 1;
  part.collision = 1;
  part.act_table = boss::clip_table(ctx.combat_tables().vorrakh_anims);
  // 2.
  ps2f::Vec4 at = placement;
  // The y value goes down by 500, so a placement at y 100 starts at -400.
  at.y = ps2f::sub(at.y, kLowered);
  me(ctx).pos = at;
  part.rotation = rotation;
  // 3.
  part.set_act(ctx, 0, 0, true);
  ctx.scene->enlist(ctx.current);
  part.wait = 0;
  part.wait_counter = 0;
  part.pattern_set = 1;
  part.pattern_position = 0;
  // 4.
  Boss::begin_fight(part, ctx, kNear, kFar);
  // 5.
  Boss body;
  body.def = def != nullptr ? def : boss_def(0);
  body.systems = systems::from_kinds(body.def->kinds);
  // The local part has been moved from after this line, so everything below works on body.part.
  body.part = std::move(part);
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, 1);
  auto* system = own ? dynamic_cast<VorrakhSystem*>(own->state) : nullptr;
  // Reached when the definition has no system of kind 1 or when that system is of another type.
  if (system == nullptr) tovel::fatal("Vorrakh's def has him");
  // 6.
  body.part.pattern_position = pattern_step(*system, body.part, ctx, acts_list(ctx, 0), 0);
  system->pattern_stage = 0;
  // 7.
  body.part.aim_point = {aim.x, aim.y, aim.z, ps2f::kOne};
  body.part.aim_image = ctx.image(body.part.aim_point);
  // 8.
  ctx.push_command(cmd::Instruction::plain(0));
  ctx.push_command(cmd::Instruction::with_byte(0));
  return body;
}

Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args) {
  return setup(ctx, args.slot_position, args.starter, args.encounter);
}

// Reads one code, starts its act or wait and returns the position to go on from. Codes with no
// case here go to the shared interpreter.
std::int32_t pattern_step(VorrakhSystem& system, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position) {
  const std::optional<boss::CodeAt> at = boss::code_at(codes, position);
  // Nothing at this position: he idles with code 0, and the position still moves on by one.
  if (!at) {
    part.pattern_code = 0;
    part.speed = 0;
    part.act_vector = {};
    boss::plain_idle(part, ctx);
    return position + 1;
  }
  const std::int32_t code = at->code, next = at->next;
  part.pattern_code = code;
  switch (code) {
    case 1:
      part.set_act(ctx, part.second_phase != 0 ? 13 : 4, kHeld, true);
      return next;
    case 2: return boss::wait_code(part, ctx, codes, next);
    case 9:
    case 10:
    case 11:
      return use_skill(system, part, ctx, codes, code, position, next);
    case 14: part.set_act(ctx, 3, kHeld, true); return next;
    case 15: part.set_act(ctx, 5, kHeld, true); return next;
    case 16: part.set_act(ctx, 6, kHeld, true); return next;
    default: {
      // The shared interpreter leaves the fourth lane 1.0 itself.
      part.speed = 0;
      part.act_vector = {};
      Owner owner(system);
      // Gets position and not next, because the shared interpreter reads the code itself.
      return boss::pattern::step(owner, part, ctx, codes, position);
    }
  }
}

std::int32_t restart_pattern(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  const std::uint8_t set = part.pattern_set;
  // Sets 1 to 3 map to lists 0 to 2; any other set gives an empty list.
  const boss::PatternList list = set >= 1 && set <= 3 ? acts_list(ctx, set - 1u) : boss::PatternList{};
  Owner owner(system);
  const std::int32_t p = boss::restart_pattern(owner, part, ctx, list);
  part.act_vector = {};
  return p;
}

// Tells whether the wait set by the list still holds: a positive value counts calls, -2 lasts
// while his skill is running, and -1 holds until something else changes it.
bool still_waiting(BossPart& part, BattleCtx& ctx) {
  const std::int32_t wait = part.wait;
  if (wait > 0) {
    // The counter is compared before it goes up, so a wait of 30 with the counter at 0 holds for
    // 31 calls and ends on the next.
    if (wait >= part.wait_counter++) return true;
    part.wait = 0;
  } else if (wait == -2) {
    if (me(ctx).skill != 0) return true;
    part.wait = 0;
  } else if (wait == -1) {
    return true;
  }
  return false;
}

// Act 0: keeps turning toward the target while waiting. Once the wait is over it tries on each
// call to find a target, and restarts the list when it has one in the scene.
void idle(BossPart& part, VorrakhSystem& system, BattleCtx& ctx) {
  part.speed = 0;
  part.act_vector = {};
  part.turn_toward(part.target_heading);
  if (still_waiting(part, ctx)) return;
  const std::optional<Slot> t = part.choose_target(ctx, 0, kReach);
  me(ctx).target = t;
  if (!t || !ctx.scene->contains(*t)) return;
  part.track_target(ctx);
  (void)restart_pattern(system, part, ctx);
}

// The per-frame phases of the fight. The act runs in phase 1, so an act 11 or 14 set there is
// picked up by phase 2 straight after.
void system_step(VorrakhSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (phase) {
    case 1:
      run_act(system, part, others, ctx);
      return;
    case 2:
      if (part.act == 14) defeat(system, part, ctx);
      if (part.act == 11) drain(system, part, ctx);
      return;
    case 6:
      if (part.shown != 0 && (part.act == 4 || part.act == 13)) wave_of(others).speed = kWaveSpeed;
      return;
    case 8:
      // Grab does not read its stage, so moving it from 0 to 1 here leaves its timing alone, and
      // the counter is kept.
      if (part.act == 3 && part.act_step() == 0) boss::set_stage(part, 1, part.act_counter());
      boss::hold_protect_countdown(part, ctx);
      return;
    case 9:
      react(system, part, ctx);
      return;
    default:
      return;
  }
}

}  // namespace tovel::battle::vorrakh
