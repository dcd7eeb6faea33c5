// Quillan's action words: one frame of the current word, until its own end.
#include <cstdlib>

#include "boss/quillan/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/param.h"
#include "tovel/battle/party.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::quillan {

namespace {

using namespace detail;
// These are floats held as their 32-bit patterns, the form ps2f works on, so they must go through
// ps2f::add, ps2f::lt and the like. A plain + or < would act on the patterns as integers.
constexpr std::uint32_t kFieldHeight = bits(200.0f), kEight = bits(8.0f), kFive = bits(5.0f);
constexpr std::uint32_t kSideSpeed = bits(150.0f), kChargeTop = bits(150.0f), kChargeStep = bits(50.0f);
constexpr std::uint32_t kChargeNear = bits(100.0f), kChargeFar = bits(900.0f), kRamReach = bits(2200.0f);
constexpr std::uint32_t kRamTop = bits(250.0f), kOrbitStep = 0x3E32B8C2u;  // pi / 18

// Words listed here make run_word raise the withdraw request and push Kind0 on its afterimage
// tick. A new word that moves the body needs an entry here as well as its case in run_word.
bool moving(std::int32_t word) {
  switch (word) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 19: return true;
    default: return false;
  }
}

// Reached through the default case of run_word. It frees the body without end_attack, and the
// withdraw request it raises is taken up at the end of the same run_word call.
void no_behaviour(QuillanState& state) {
  if (state.withdraw != -1) state.withdraw = 1;
  state.busy = 0;
  state.ready = kF1;
  state.interrupted = false;
}

// Spreads four effects over two calls: variants 2 and 3 at stage 0, then 0 and 1 at stage 1. Stage
// -1 matches neither branch, so nothing more is pushed until the stage is set back to 0.
void field_effects(QuillanState& state, BattleCtx& ctx) {
  const ps2f::Vec4 at{0, 0, kFieldHeight, kF1};
  if (state.field_stage == 0) {
    push_boss_effect(ctx, at, 0, 2);
    push_boss_effect(ctx, at, 0, 3);
    state.field_stage = 1;
  } else if (state.field_stage == 1) {
    push_boss_effect(ctx, at, 0, 0);
    push_boss_effect(ctx, at, 0, 1);
    state.field_stage = -1;
  }
}

// Leaving the arena sends the next word to a vanish, as words 3 and 13 do.
void vanish_next(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  // The word and its timer are written after end_attack, so 14 and 0 stand whatever end_attack
  // leaves in them.
  end_attack(part, state, ctx);
  state.preset_position = state.position;
  state.word = 14;
  state.word_timer = 0;
}

void approach(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  part.move_heading = part.target_heading;
  // The goal feeds on its own last value. With choice_distance 900 and a goal of 0 it runs 112.5,
  // 98.4, 100.2 and settles near 100, a ninth of the distance.
  state.approach_goal = ps2f::div(ps2f::sub(state.choice_distance, state.approach_goal), kEight);
  if (ps2f::lt(ps2f::abs(part.speed), ps2f::abs(state.approach_goal))) {
    part.speed = ps2f::add(part.speed, kFive);
    // The step of 5 can pass the goal, so the speed is cut back to it: at speed 98 with a goal of
    // 100, 103 becomes 100. A speed already past the goal in size is left as it is.
    if (!ps2f::lt(ps2f::abs(part.speed), ps2f::abs(state.approach_goal))) part.speed = state.approach_goal;
  }
  if (ps2f::lt(target_distance(ctx), kNear)) end_attack(part, state, ctx);
}

void charge(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  part.move_heading = part.target_heading;
  if (ps2f::lt(target_distance(ctx), kNear)) {
    end_attack(part, state, ctx);
    return;
  }
  // Two phases share the timer. Values 0 to 19 build speed towards 150. After that nothing changes
  // until the target is nearer than 900, when the top becomes 100. Setting 30 keeps the timer out
  // of the first phase.
  if (state.word_timer < 20) {
    part.accelerate(kChargeTop, kChargeStep);
    state.word_timer += 1;
  } else if (ps2f::lt(target_distance(ctx), kChargeFar)) {
    part.accelerate(kChargeNear, kChargeStep);
    state.word_timer = 30;
  }
}

void sidestep(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  // The side is chosen once per sidestep: an even draw adds kThirdPi to the camera yaw and an odd
  // one subtracts it. The start distance is fixed in the same step, for the end test below.
  if (state.heading_pending) {
    state.heading_pending = false;
    state.start_distance = target_distance(ctx);
    const std::int32_t d = draw(ctx);
    const std::uint32_t yaw = camera_yaw(ctx);
    part.move_heading = normalize_angle((d & 1) == 0 ? ps2f::add(yaw, kThirdPi) : ps2f::sub(yaw, kThirdPi));
  }
  part.accelerate(kSideSpeed, kFive);
  if (!in_arena(state, ctx)) {
    vanish_next(part, state, ctx);
    return;
  }
  // Ends once the target is more than 900 farther off than at the start: from 400, the word ends
  // past 1300.
  if (ps2f::lt(ps2f::abs(ps2f::add(kChargeFar, state.start_distance)), target_distance(ctx))) end_attack(part, state, ctx);
}

void wait_word(BossPart& part, QuillanState& state, std::int32_t frames, BattleCtx& ctx) {
  // The count goes up before the test, so from 0 a wait of 20 ends on the 21st call.
  state.word_frames += 1;
  if (part.withdrawn != 0) rejoin(part, state, ctx);
  if (state.word_frames > frames) end_attack(part, state, ctx);
}

void orbit(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  // The centre and pivot are taken once, so the circle stays put even if the target moves during
  // it. With no target the body circles the origin. Speed is zeroed because the position is
  // written directly below.
  if (state.first_frame) {
    part.speed = 0;
    part.move_heading = 0;
    state.spin_angle = 0;
    state.spin_total = 0;
    state.word_timer = draw(ctx) & 1;
    state.first_frame = false;
    state.orbit_centre = me(ctx).pos;
    const std::optional<Slot> t = me(ctx).target;
    state.orbit_pivot = t ? ctx.scene->at(*t).pos : ps2f::Vec4{0, 0, 0, kF1};
  }
  const std::uint32_t a = state.word_timer == 1 ? ps2f::add(state.spin_angle, kOrbitStep)
                                                : ps2f::sub(state.spin_angle, kOrbitStep);
  state.spin_angle = normalize_angle(a);
  // The total grows in both directions of turn, while spin_angle is normalized and cannot show a
  // finished circle. Steps of pi / 18 make a full turn in about 36 frames.
  state.spin_total = ps2f::add(state.spin_total, kOrbitStep);
  const bool ended = ps2f::lt(ps2f::abs(ps2f::sub(kTwoPi, kOrbitStep)), ps2f::abs(state.spin_total));
  if (ended) end_attack(part, state, ctx);
  // The arm is rebuilt from the stored centre every frame and turned by the whole angle, so
  // rounding does not pile up in the radius.
  const ps2f::Vec4 arm = ps2f::Vec4::sub(state.orbit_centre, state.orbit_pivot);
  ps2f::Vec4 at = plus_xyz(rz(state.spin_angle, arm), state.orbit_pivot);
  at.w = kF1;
  me(ctx).pos = at;
  me(ctx).center = at;
}

void ram(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  // First call only. Starting outside the arena turns the run around by kPi when the heading is
  // set below, and a target already beyond 2200 ends the word before any member is afflicted.
  if (state.word_frames == 0) {
    if (!in_arena(state, ctx)) {
      state.reverse = 1;
      state.word_timer = 35;
    }
    state.word_frames = 1;
    if (ps2f::lt(kRamReach, target_distance(ctx))) {
      end_attack(part, state, ctx);
      return;
    }
  }
  if (state.heading_pending) {
    state.heading_pending = false;
    state.start_distance = target_distance(ctx);
    const std::uint32_t yaw = camera_yaw(ctx);
    part.move_heading = normalize_angle(state.reverse != 0 ? ps2f::add(yaw, kPi) : yaw);
  }
  // Runs on every call that gets this far, including the one that then finds the target out of
  // reach. Empty party places and slots outside the scene are skipped.
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (m && ctx.scene->contains(*m)) ctx.inflict(*m, 5, 0xffff);
  }
  if (ps2f::lt(kRamReach, target_distance(ctx))) {
    // Out of reach, the word ends if the fight is not running or the view word is 0. Otherwise the
    // body stands at speed 0 and the same test is made on the next call.
    if (!fight_runs(part) || part.view.word == 0) {
      end_attack(part, state, ctx);
    } else {
      part.speed = 0;
    }
    return;
  }
  part.accelerate(kRamTop, kFive);
}

void zigzag(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  const std::int32_t count = state.word_frames;
  if (count > 0) part.accelerate(kSideSpeed, kSideSpeed);
  if (count == 0) {
    if (!in_arena(state, ctx)) state.reverse = 1;
    part.accelerate(kSideSpeed, kSideSpeed);
  }
  // The heading swings to the other side of the camera yaw every ten frames, with first_frame as
  // the side flag: true adds kThirdPi, false subtracts it. A reversed run adds kPi to either.
  if (count == 0 || count == 10 || count == 20 || count == 30) {
    ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
    const std::uint32_t yaw = camera_yaw(ctx);
    std::uint32_t h = state.first_frame ? ps2f::add(yaw, kThirdPi) : ps2f::sub(yaw, kThirdPi);
    state.first_frame = !state.first_frame;
    if (state.reverse != 0) h = ps2f::add(h, kPi);
    part.move_heading = normalize_angle(h);
  }
  state.word_frames += 1;
  // A run that began outside the arena has reverse set and skips this test, or it would end on its
  // first call. For the others a draw decides whether a vanish follows.
  if (state.reverse == 0 && !in_arena(state, ctx)) {
    end_attack(part, state, ctx);
    if (ps2f::to_i32(scaled(draw(ctx), 1.5f)) != 0) {
      state.preset_position = state.position;
      state.word = 14;
      state.word_timer = 0;
    }
    return;
  }
  if (state.word_frames > 30) end_attack(part, state, ctx);
}

void images_word(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  const FoeStats* stats = ctx.scene->shared_param(ctx.current);
  const std::int16_t gauge = stats != nullptr ? stats->protect : 0;
  // The number is thrown away but the draw is still made, so removing it would shift the numbers
  // drawn later. Missing stats count as a gauge of 0.
  if (gauge >= gauge_full(ctx) / 2) (void)draw(ctx);
  ctx.push_command(cmd::Kind11{8});
  part.set_act(ctx, 5, 3, true);
  (void)state;
}

}  // namespace

// Facing and field effects run before the word whatever it is. The withdraw request is settled
// last, so one raised by this call's word is acted on in the same call.
void run_word(BossPart& part, QuillanState& state, std::int32_t word, BattleCtx& ctx) {
  face_camera(part, state, ctx);
  field_effects(state, ctx);
  if (moving(word)) {
    if (state.withdraw != -1) state.withdraw = 1;
    const std::int32_t every = word == 8 || word == 10 ? 1 : state.afterimage_every;
    if (state.afterimage_tick == every) ctx.push_command(cmd::Kind0{});
  }
  switch (word) {
    case 1: approach(part, state, ctx); break;
    case 2: charge(part, state, ctx); break;
    case 3: sidestep(part, state, ctx); break;
    case 4: wait_word(part, state, 200, ctx); break;
    case 5: wait_word(part, state, 100, ctx); break;
    case 6: wait_word(part, state, 20, ctx); break;
    case 7: orbit(part, state, ctx); break;
    case 8: dash(part, state, kRamReach, ctx); break;
    case 9: dash(part, state, kNear, ctx); break;
    case 10: ram(part, state, ctx); break;
    case 11:
      // Zero means the length has not been read yet. The script's next entry is then read once and
      // held at 1 or more, since a stored 0 would be read again next frame and move the position
      // on each time.
      if (state.dash_extra == 0) {
        state.position += 1;
        const std::int32_t v = script_word(ctx, state.mode, state.position);
        state.dash_extra = v < 1 ? 1 : v;
      }
      dash(part, state, ps2f::from_i32(state.dash_extra), ctx);
      break;
    case 13: zigzag(part, state, ctx); break;
    case 14: vanish(part, state, ctx); break;
    case 15:
      state.interrupted = true;
      vanish(part, state, ctx);
      break;
    case 16:
      if (state.mode == 0) part.set_act(ctx, 3, 1, true);
      else part.set_act(ctx, 13, 3, true);
      ctx.push_command(cmd::CueAt{me(ctx).pos, 223});
      state.interrupted = false;
      state.busy = 0;
      state.ready = kF1;
      break;
    case 17: images_word(part, state, ctx); break;
    case 19: barrage(part, state, ctx); break;
    case 20: skill_word(part, state, ctx); break;
    case 21:
      busy_on(part, ctx);
      part.set_act(ctx, 6, 0, true);
      end_attack(part, state, ctx);
      break;
    case 22:
      // Sends the script back two places while the target is beyond kNear, so earlier entries come
      // round again until it is close.
      if (ps2f::lt(kNear, target_distance(ctx))) state.position -= 2;
      end_attack(part, state, ctx);
      break;
    case 25:
      state.override_hit = true;
      state.target_mode = 0;
      end_attack(part, state, ctx);
      break;
    case 26:
      state.target_mode = 2;
      end_attack(part, state, ctx);
      break;
    case 27:
      state.override_hit = true;
      set_tint(ctx, state.tint_dark);
      busy_on(part, ctx);
      end_attack(part, state, ctx);
      break;
    case 28:
      set_tint(ctx, state.tint_normal);
      end_attack(part, state, ctx);
      busy_off(part);
      break;
    case 29:
      // Jumps within the script by gauge level: with run_end[0] at 12, level 1 goes to 13. Levels
      // 0 and 3 both give -1.
      state.position = state.gauge_level == 0 || state.gauge_level == 3 ? -1
                       : state.gauge_level == 1                          ? state.run_end[0] + 1
                                                                         : state.run_end[1] + 1;
      state.busy = 0;
      state.ready = kF1;
      state.interrupted = false;
      break;
    default: no_behaviour(state); break;
  }
  // The request is spent even when the state test fails and withdraw_now is not called. At -1
  // neither the moving words nor no_behaviour can raise it again.
  if (state.withdraw == 1) {
    if (me(ctx).state == 0 && ctx.scene->contains(ctx.current)) withdraw_now(part, ctx);
    state.withdraw = -1;
  }
}

}  // namespace tovel::battle::quillan
