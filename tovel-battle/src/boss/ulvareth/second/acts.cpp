// The second form's pattern codes, its resume rule and its act machine: idle, the
// flinches, the charge and the walk, with the roots' own frame beside them. The barrier,
// the weakening and the defeat are in staged.cpp.
#include <array>
#include <cstring>

#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
// Turns pattern codes into acts and runs the current act one frame at a time. think dispatches on
// part.act; the idle act works through an Owner, which carries pattern_step and resume_entry as
// its hooks, and pattern_step either starts one of the form's own acts or leaves the code to the
// shared interpreter. The charge and the walk finish in resume_rule, which chooses between the
// barrier, the defeat act and the pattern. run_roots borrows ctx.current for each root, because
// me(ctx) and the frame helpers work on whichever slot it names.
constexpr std::uint32_t kChargeTop = bits(50.0f), kChargeNear = bits(200.0f), kWalkSpeed = bits(30.0f);
constexpr std::uint32_t kArenaHalf = bits(1000.0f), kShake = bits(30.0f), kRootFade = bits(1.0f / 15.0f);
constexpr std::int16_t kRootStunFrames = 61;

// The act a code of the form's own sets; none for the interpreter's codes.
std::optional<std::int16_t> own_act(std::int32_t code) {
  switch (code) {
    case 1: return kWaveAct;
    case 14: return kSkillAct;
    case 15: return kStardustAct;
    case 16: return kImagesAct;
    case 17: return kEveryMemberAct;
    case 18: return kRootsAct;
    case 19: return kBarrierAct;
    default: return std::nullopt;
  }
}

void second_idle(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  Owner owner(form);
  boss::idle_turn(part, owner, ctx, false);
}

void charge(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  // A floor rather than a cap: a slower part is lifted to 50 and a faster one keeps its speed.
  if (ps2f::lt(part.speed, kChargeTop)) part.speed = kChargeTop;
  const ps2f::Vec4 at = me(ctx).pos;
  switch (part.act_step()) {
    case 0:
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      boss::set_stage(part, 1);
      ctx.push_command(cmd::CueAt{at, 229});
      return;
    case 1: {
      const std::uint16_t n = boss::count_up(part);
      if (n % 4 == 3) ctx.push_command(cmd::Kind0{});
      if (n == 3) {
        ctx.push_command(cmd::CueAtByte{at, 57, 55});
        ctx.push_command(cmd::CueAt{at, 57});
      }
      const ps2f::Vec4 to = ctx.image(part.move_destination);
      part.move_heading = heading(me(ctx).center, to);
      part.rotation.z = part.move_heading;
      // Two ways out: closer than 200 to the destination, or the count reaching 120. The second
      // keeps a charge that never arrives from running for ever with its hits disabled.
      if (ps2f::lt(ctx.distance_2d(me(ctx).center, to), kChargeNear) || n + 1 >= 121) boss::set_stage(part, 2);
      return;
    }
    default:
      // Undoes what step 0 set up, hits first and then kind 8, before resume_rule can start
      // another act.
      part.enable_hits(ctx);
      ctx.push_command(cmd::Kind8{0});
      resume_rule(part, form, ctx);
      return;
  }
}

void walk(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const std::uint16_t old = boss::count_up(part);
  part.speed = kWalkSpeed;
  std::uint32_t& direction = part.move_extra.x;
  if (old % 32 == 0) {
    // Picks a side step at a right angle to the target heading, held in move_extra.x for 32
    // frames. With target heading -2.0 and aim heading -2.5 the difference is 0.5, so a quarter
    // turn is taken off: -3.5708, which lies below -pi and becomes 2.7124.
    const bool wide = !ps2f::lt(ps2f::sub(part.target_heading, part.aim_heading), boss_detail::kHalfPi);
    direction = ps2f::add(part.target_heading, wide ? boss_detail::kHalfPi : boss_detail::kNegHalfPi);
    if (ps2f::lt(direction, ps2f::neg(boss_detail::kPiBits))) direction = ps2f::add(direction, bits(6.2831855f));
  }
  part.move_heading = turn_toward(part.move_heading, direction, 256);
  const ps2f::Vec4& c = me(ctx).center;
  const bool inside = in_arena(part.aim_image.x, part.aim_image.y, c.x, c.y);
  // The turn for this frame is already made, so the new direction takes effect on the next one. It
  // is written again on every frame spent outside, overriding the side step.
  if (!inside) direction = part.aim_heading;
  if (part.act_step() == 0) {
    part.retarget(ctx, 0);
    if (!ctx.target_alive(me(ctx).target)) {
      no_target(form, part, ctx);
      return;
    }
    part.track_target(ctx);
    if (!inside) part.move_heading = part.aim_heading;
    // Hands the count on as old + 1, so that entering step 1 does not restart the 32-frame and
    // 300-frame counts.
    boss::set_stage(part, 1, static_cast<std::uint16_t>(old + 1));
    return;
  }
  if (old == 300) {
    resume_rule(part, form, ctx);
    return;
  }
  // Stops the part for this frame only, since the speed is set afresh above on each call. The
  // count runs on, so a stun uses up walking time.
  if (part.stun != 0 || me(ctx).event_mark != 0) part.speed = 0;
  part.rotation.z = part.move_heading;
}

void push_root_effect(BattleCtx& ctx, const ps2f::Vec4& point) {
  std::array<std::uint8_t, 48> out{};
  const std::uint32_t effect = 8;
  std::memcpy(out.data(), &effect, 4);
  const std::array<std::uint32_t, 4> lanes{point.x, point.y, point.z, point.w};
  std::memcpy(out.data() + 16, lanes.data(), 16);
  ctx.push_effect(out, 0);
}

void root_frame(BossPart& root, Root& state, BattleCtx& ctx) {
  frame::aim(root, ctx);
  if (root.stun == 0) {
    root.stun_counter = 0;
  } else {
    root.speed = 0;
    // A root's stun wears off by itself: the 61st stunned frame in a row clears it along with the
    // counter.
    if (++root.stun_counter >= kRootStunFrames) {
      root.stun_counter = 0;
      root.stun = 0;
    }
  }
  if (root.act == kDefeatAct) {
    root.fade = ps2f::sub(root.fade, kRootFade);
    root.fade_base = ps2f::sub(root.fade_base, kRootFade);
    // hold makes run_roots skip this root's frame from now on. A fade that starts at 1 gets here
    // after about 15 frames.
    if (!ps2f::lt(0, root.fade)) root.hold = 1;
  } else if (root.act == 3 && root.motion_ended != 0) {
    // motion_ended was set at the end of an earlier frame, so the effect follows the finished
    // motion by one frame. run_roots counts this timer down and shakes the view meanwhile.
    state.timer = 30;
    push_root_effect(ctx, me(ctx).pos);
    root.set_act(ctx, 0, 3, true);
  }
  (void)root.report_state(ctx, static_cast<std::uint16_t>(ctx.situation->defeat_value));
  frame::move_part(root, ctx);
  if (root.motion.name) {
    root.motion_ended = root.motion.step() ? 1 : 0;
    (void)root.update_view(ctx);
  }
}

}  // namespace

bool in_arena(std::uint32_t arena_x, std::uint32_t arena_y, std::uint32_t x, std::uint32_t y) {
  // Both comparisons are strict: with the arena's centre at 0, an x of 999 is inside and 1000 is
  // outside.
  return ps2f::lt(ps2f::abs(ps2f::sub(x, arena_x)), kArenaHalf) && ps2f::lt(ps2f::abs(ps2f::sub(y, arena_y)), kArenaHalf);
}

std::int32_t pattern_step(SecondForm& form, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position) {
  part.speed = 0;
  part.act_vector = second_unit_w();
  Owner owner(form);
  const std::optional<boss::CodeAt> at = boss::code_at(codes, position);
  if (!at) {
    part.pattern_code = 0;
    return boss::pattern::step(owner, part, ctx, codes, position);
  }
  part.pattern_code = at->code;
  if (const std::optional<std::int16_t> act = own_act(at->code)) {
    part.set_act(ctx, *act, kSecondHeld, true);
    // An own act skips the interpreter, so the position after this code is returned here for the
    // pattern to go on from.
    return at->next;
  }
  return boss::pattern::step(owner, part, ctx, codes, position);
}

std::int32_t run_code(SecondForm& form, BossPart& part, BattleCtx& ctx, std::int32_t code, std::int32_t argument) {
  // Wraps the single code as a list closed by -1, the shape the interpreter reads. Own codes
  // return before it is used.
  const std::array<std::int32_t, 5> list{code, argument, 0, 0, -1};
  if (const std::optional<std::int16_t> act = own_act(code)) {
    part.pattern_code = code;
    part.set_act(ctx, *act, kSecondHeld, true);
    return 1;
  }
  Owner owner(form);
  return boss::pattern::step(owner, part, ctx, list, 0);
}

void start_pattern_set(BossPart& part, SecondForm& form, BattleCtx& ctx, std::int32_t set) {
  // Stored one higher than the set's number, and restart reads it that way: set 0 becomes 1 for
  // the normal list and set 1 becomes 2 for the super list. Other values give restart an empty
  // list.
  part.pattern_set = static_cast<std::uint8_t>(set + 1);
  part.pattern_position = 0;
  form.pattern_set = set;
  const auto& tables = ctx.combat_tables();
  const boss::PatternList list = set == 0 ? boss::PatternList(tables.ulvareth_b_normal) : boss::PatternList(tables.ulvareth_b_super);
  part.pattern_position = pattern_step(form, part, ctx, list, 0);
}

std::int32_t restart(SecondForm& form, BossPart& part, BattleCtx& ctx) {
  const auto& tables = ctx.combat_tables();
  const boss::PatternList list = part.pattern_set == 1   ? boss::PatternList(tables.ulvareth_b_normal)
                                 : part.pattern_set == 2 ? boss::PatternList(tables.ulvareth_b_super)
                                                         : boss::PatternList();
  Owner owner(form);
  return boss::restart_pattern(owner, part, ctx, list);
}

std::int32_t detail::resume_entry(SecondForm& form, BossPart& part, BattleCtx& ctx) {
  resume_rule(part, form, ctx);
  return part.pattern_position;
}

void resume_rule(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  // The order is the priority: a wanted barrier goes before a timer that has run out, and both
  // before the pattern. A request made while a barrier is up stays set and is served at a later
  // resume. Each flag is cleared as it is taken, so it starts its act once.
  if (form.barrier_wanted != 0 && form.barrier_up == 0) {
    form.barrier_wanted = 0;
    part.speed = 0;
    part.act_vector = second_unit_w();
    part.pattern_code = 19;
    part.set_act(ctx, kBarrierAct, kSecondHeld, true);
  } else if (form.barrier_up != 0 && form.timer_out != 0) {
    form.timer_out = 0;
    part.set_act(ctx, kDefeatAct, 2, true);
  } else {
    (void)restart(form, part, ctx);
  }
}

void detail::run_roots(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const Slot was = ctx.current;
  for (boss::LentPart& root : form.roots.entries) {
    if (root.slot >= ctx.scene->slot_count()) tovel::fatal("a root slot past the scene");
    auto* state = dynamic_cast<Root*>(root.own.owned.get());
    if (state == nullptr) tovel::fatal("a root's own state");
    BossPart& rp = root.body->part;
    ctx.current = root.slot;
    if (rp.hold == 0) root_frame(rp, *state, ctx);
    // Given back before the shake, which belongs to the boss and not to the root.
    ctx.current = was;
    // Counts even for a held root. A timer of 30 set in root_frame above is first used in this
    // same pass, giving 30 frames of shaking while the boss has a camera.
    if (state->timer > 0) {
      --state->timer;
      if (camera_on(part)) {
        part.shake_drawn(ctx, kShake, kShake, 0);
      }
    }
  }
  ctx.current = was;
}

void think(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  switch (part.act) {
    case 0: second_idle(part, form, ctx); return;
    case 1:
    case 2:
      part.act_lock = 0;
      part.act = 0;
      part.act_timer = 0;
      return;
    case kWaveAct: wave(part, form, ctx); return;
    case kImagesAct: images_attack(part, form, ctx); return;
    case kRootsAct: roots_attack(part, form, ctx); return;
    case kStardustAct: stardust_attack(part, form, ctx); return;
    case kDanceAct: dance(part, form, ctx); return;
    case kSkillAct: skill_attack(part, form, ctx); return;
    case kEveryMemberAct: every_member(part, form, ctx); return;
    case kChargeAct: charge(part, form, ctx); return;
    case kDefeatAct: defeat(part, form, ctx); return;
    case kWalkAct: walk(part, form, ctx); return;
    case kBarrierAct: raise_barrier(part, form, ctx); return;
    case kWeakenAct: weaken(part, form, ctx); return;
    // An act without a handler here falls back to act 0 instead of leaving the form stuck.
    default: part.set_act(ctx, 0, 1, true); return;
  }
}

}  // namespace tovel::battle::ulvareth::second
