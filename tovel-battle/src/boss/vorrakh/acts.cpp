// Vorrakh's act machine: one handler a frame for the part's act, its cues, tints and
// objects at exact counter values.
#include "boss/vorrakh/detail.h"
#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/vorrakh.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::vorrakh {

namespace {

using namespace detail;
using boss_detail::bits;
using boss::count_up;
using boss::set_stage;
using boss::whole_frame;

// Headings, speeds and distances in this file are float bit patterns kept in 32-bit words. They
// have to go through ps2f::lt, ps2f::add and ps2f::sub; the built-in operators would work on the
// raw integers and give wrong results for arithmetic and for negative values.
constexpr std::uint32_t kPi = 0x40490FDBu, kTwoPi = 0x40C90FDBu, kSixthPi = 0x3F060A92u;
constexpr std::uint32_t kSlowStep = bits(5.0f), kShake = bits(35.0f), kHalf = bits(0.5f), kFadeFrames = bits(15.0f);
constexpr std::uint32_t kLeapSpeed = bits(50.0f), kBackSpeed = bits(45.0f), kWeaveSpeed = bits(35.0f);
constexpr std::uint32_t kReturnSpeed = bits(100.0f), kChargeSpeed = bits(150.0f);
constexpr std::uint32_t kArrived = bits(200.0f), kTooFar = bits(1500.0f), kHome = bits(400.0f), kClose = bits(400.0f);
constexpr std::uint32_t kSecondIdleReach = bits(900.0f), kBoltHeight = bits(1000.0f);
constexpr std::int32_t kWaveColour = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr std::int32_t kDark = 0x64000000;

// Asks whether the target already stored in the slot is alive; present_listed below asks only
// whether a given slot is set and in the scene.
bool valid_target(BattleCtx& ctx) { return ctx.target_alive(me(ctx).target); }
bool present_listed(BattleCtx& ctx, std::optional<Slot> t) { return t && ctx.scene->contains(*t); }

// A new target by mode 0, written as the slot's.
std::optional<Slot> rechoose(BossPart& part, BattleCtx& ctx) {
  const std::optional<Slot> t = part.choose_target(ctx, 0, kReach);
  me(ctx).target = t;
  return t;
}

void slow_down(BossPart& part) { part.decelerate(0, kSlowStep); }
// The command goes out on every call, whatever the state was before, so a caller that runs this
// each frame also pushes it each frame.
void hits_on(BossPart& part, BattleCtx& ctx) {
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
}
// An act that calls this has to reach hits_on on its way out, as magic, leap, go_home and charge
// do.
void hits_off(BossPart& part, BattleCtx& ctx) {
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
}
// The common way out of an act: the list chosen by part.pattern_set is started over. The list
// position that comes back is not used here.
void resume(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) { (void)restart_pattern(system, part, ctx); }

// A heading moved by a whole turn toward pi: the direction stays as it was.
std::uint32_t whole_turn(std::uint32_t h) {
  // For example 1.0 becomes about 7.28 and 4.0 becomes about -2.28, both the same direction as
  // before. Exactly pi comes back unchanged.
  if (ps2f::lt(h, kPi)) return ps2f::add(h, kTwoPi);
  if (ps2f::lt(kPi, h)) return ps2f::sub(h, kTwoPi);
  return h;
}


PoolBlueprint blueprint(std::uint8_t type, std::initializer_list<std::uint32_t> words) {
  PoolBlueprint b = PoolBlueprint::of_type(type);
  // Filling starts at word 1, so word 0 stays as of_type left it. In blueprint(4, {35}) the 35
  // lands in word 1.
  std::size_t n = 1;
  for (const std::uint32_t w : words) b.set_blueprint_word(n++, w);
  return b;
}

void tint_end(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  // A tint value of 0 means one is running and -1 means none, so a second call pushes nothing.
  // Magic relies on this, since it calls here both when the bursts start and when they end.
  if (part.tint_switch == 0 || system.tint != 0) return;
  ctx.push_command(cmd::TintEnd{kDark, 15});
  system.tint = -1;
}

// Act 3: the affliction is renewed on each frame with a living target, while the hit lands only at
// whole frame 40. The act lasts as long as its motion, with or without a target.
void grab(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  const std::uint32_t f = whole_frame(part);
  if (f == 15 || f == 35) ctx.push_cue(169);
  if (valid_target(ctx)) {
    const Slot t = *me(ctx).target;
    ctx.inflict(t, 5, 32767);
    if (f == 40) {
      (void)boss::hit_party(part, ctx, t, std::nullopt, 0);
      ctx.inflict(t, 6, 0);
      ctx.push_cue(171);
    }
  }
  // The motion's end is tested after the target block, so the last frame still afflicts the target
  // but no longer brakes or turns.
  if (part.motion_ended != 0) {
    resume(system, part, ctx);
    return;
  }
  slow_down(part);
  part.turn_toward(part.target_heading);
}

// Act 4 in two stages: the first waits for the counter to reach 73 and starts the wave's own
// motion, the second steps that motion, shakes the view and hits the party.
void wave(VorrakhSystem& system, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Motion& w = wave_of(others);
  const std::uint16_t c = count_up(part);
  if (part.act_step() == 0) {
    if (c >= 73) {
      w.set("ANM_xx11wave", ctx.anim_lookup);
      set_stage(part, 1);
      ctx.push_command(cmd::Kind6{15, kWaveColour});
      (void)part.spawn_object(ctx, PoolBlueprint::of_type(0));
    }
    const std::uint32_t f = whole_frame(part);
    if (f == 10) ctx.push_cue(223);
    if (f == 65) ctx.push_cue(224);
  } else {
    // Stage 0 ran to 73 before this stage began, so the count has to start anew with the stage for
    // this 25 to be reached.
    if (c == 25) (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 1);
    part.shake_even(ctx, kShake);
    const bool ended = w.step();
    ctx.push_command(cmd::Kind1{});
    // Both the wave's motion and his own must have ended in the same frame; either one alone keeps
    // the act going.
    if (ended && part.motion_ended != 0) resume(system, part, ctx);
  }
  slow_down(part);
}

// Act 5: picks a target and leaves the field, announces the target at count 45, then waits for the
// situation's event word to return to -1 before afflicting it and going back to the list.
void rush(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  if (part.act_step() == 0) {
    std::optional<Slot> t = rechoose(part, ctx);
    // A first choice that is not in the scene gets one more try. After that only an empty choice
    // gives up; whether the second one is in the scene is tested again before the affliction.
    if (!present_listed(ctx, t)) t = rechoose(part, ctx);
    if (!t) {
      resume(system, part, ctx);
      slow_down(part);
      return;
    }
    part.track_target(ctx);
    boss::leave_field(part, ctx, 0);
    ctx.push_command(cmd::Kind11{-1});
    set_stage(part, 1);
  }
  // This is not an else of stage 0, so the frame that sets stage 1 goes through this test as well.
  if (part.act_step() == 1) {
    if (c == 45) {
      const std::optional<Slot> t = me(ctx).target;
      // Without a target the word holds just its top bit, in place of the member's bit.
      ctx.push_command(cmd::Kind10{20, t ? boss::member_bit(ctx, *t) : std::int32_t{1} << 31});
      set_stage(part, 2);
    }
  } else if (part.act_step() == 2) {
    // The short circuit means this second count_up runs only on frames where the event word is
    // already -1.
    if (ctx.situation->event_word == -1 && count_up(part) >= 1) {
      if (present_listed(ctx, me(ctx).target)) ctx.inflict(*me(ctx).target, 13, 0);
      part.defeated = 0;
      part.defeat_state = -1;
      ctx.push_command(cmd::Kind11{});
      resume(system, part, ctx);
    }
  }
  slow_down(part);
}

// Stage 0 of act 6. When no target can be found it returns to the list before hits, tint or motion
// are touched, so nothing has to be undone.
void magic_start(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  if (!valid_target(ctx)) {
    const std::optional<Slot> t = rechoose(part, ctx);
    if (!present_listed(ctx, t)) {
      resume(system, part, ctx);
      return;
    }
  }
  part.track_target(ctx);
  boss::leave_field(part, ctx, 1);
  // A tint still running from before is closed first, so that starts and ends stay paired when the
  // new one begins below.
  if (part.tint_switch != 0 && system.tint == 0) {
    ctx.push_command(cmd::TintEnd{0, -1});
    system.tint = -1;
  }
  ctx.push_command(cmd::Kind12{});
  if (part.tint_switch != 0) {
    system.tint = 0;
    ctx.push_command(cmd::TintStart{kDark, 15, 15, 32767});
  }
  hits_off(part, ctx);
  part.motion.set("ANM_ex11mag0", ctx.anim_lookup);
  (void)part.spawn_object(ctx, PoolBlueprint::of_type(2));
  ctx.push_cue(225);
  ctx.push_command(cmd::Kind11{2});
  // The counter is handed on, so the 30 that stage 1 waits for is counted from the act's running
  // counter and not from this change of stage.
  set_stage(part, 1, part.act_counter());
}

// Act 6 as a chain of waits: start, bolts over the standing members, one object at the target,
// bursts, then the hit. Stages 2 to 4 each wait for the object reference stored by the stage
// before, so a stage must store its reference before it moves on.
void magic(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      magic_start(system, part, ctx);
      return;
    case 1:
      if (count_up(part) != 30) return;
      // Every standing member gets a bolt from above; only the last is waited on.
      for (const Slot m : boss::standing_members(ctx)) {
        // A copy of the member's position is raised to a height of 1000; the member itself does
        // not move.
        ps2f::Vec4 at = ctx.scene->at(m).pos;
        at.z = kBoltHeight;
        const PoolBlueprint b = blueprint(3, {8, 100, bits(10.0f), bits(200.0f), bits(200.0f), 8});
        system.bolt = boss::ObjectRef::to(part.pool.spawn_at(ctx, b, at, {boss_detail::kHalfPi, 0, 0, ps2f::kOne}));
        ctx.push_cue(226);
      }
      set_stage(part, 2, part.act_counter());
      return;
    case 2:
      if (count_up(part) == 130) ctx.push_cue(227);
      // The same reference serves twice: first for the last bolt, then for the object of type 4
      // that stage 3 waits on.
      if (system.bolt.live(part.pool)) return;
      system.bolt = boss::ObjectRef::to(
          part.pool.spawn_at(ctx, blueprint(4, {35}), part.target_pos, {0, 0, part.target_heading, 0}));
      set_stage(part, 3);
      return;
    case 3: {
      if (system.bolt.live(part.pool)) return;
      bool any = false;
      for (const Slot m : boss::standing_members(ctx)) {
        system.burst = boss::ObjectRef::to(
            part.pool.spawn_at(ctx, PoolBlueprint::of_type(6), ctx.scene->at(m).pos, {0, 0, 0, ps2f::kOne}));
        any = true;
      }
      // With nobody standing a single burst is placed at the target's position, so the last stage
      // still has an object to wait for.
      if (!any) {
        system.burst = boss::ObjectRef::to(
            part.pool.spawn_at(ctx, PoolBlueprint::of_type(6), part.target_pos, {0, 0, 0, ps2f::kOne}));
      }
      // From here until the burst is gone shown stays 0, which also keeps phase 6 of system_step
      // from touching the wave.
      part.shown = 0;
      tint_end(system, part, ctx);
      ctx.push_command(cmd::Cue{228});
      set_stage(part, 4, part.act_counter());
      return;
    }
    default:
      if (count_up(part) == 15) ctx.push_command(cmd::Kind12{});
      // Everything that finishes the spell stands below this return and so runs once, in the first
      // frame without a live burst.
      if (system.burst.live(part.pool)) {
        ctx.push_command(cmd::Kind15{});
        return;
      }
      part.shown = 1;
      hits_on(part, ctx);
      part.defeated = 0;
      part.defeat_state = -1;
      tint_end(system, part, ctx);
      // Clearing the reference keeps a finished burst from being looked up again by a later cast.
      system.burst.presence = 0;
      (void)boss::hit_party(part, ctx, std::nullopt, part.target_pos, 2);
      ctx.push_command(cmd::CueAtByte{me(ctx).pos, 66, 52});
      ctx.push_cue(65);
      ctx.push_cue(56);
      ctx.push_command(cmd::Kind11{});
      resume(system, part, ctx);
      return;
  }
}

// Act 7: flies to the destination with hits off while the fade goes to one half over 15 frames,
// then restores both.
void leap(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  part.accelerate(kLeapSpeed, kLeapSpeed);
  switch (part.act_step()) {
    case 0:
      system.fade_tween.set(part.fade, kHalf, kFadeFrames);
      hits_off(part, ctx);
      set_stage(part, 1, part.act_counter());
      ctx.push_cue(229);
      return;
    case 1: {
      // The counter is read here and advanced only at the end of the stage, so the tests see the
      // value the last frame left.
      const std::uint16_t c = part.act_counter();
      // True for counts 3, 7, 11 and so on, one frame in four.
      if ((c & 3) == 3) ctx.push_command(cmd::Kind0{});
      if (c == 3) ctx.push_cue(57);
      // The stage has a time limit: at count 121 it moves on, wherever he is.
      if (c > 120) {
        set_stage(part, 2, c);
        return;
      }
      boss::fly_to_destination(part, ctx, kArrived);
      (void)system.fade_tween.step();
      part.fade_base = system.fade_tween.current;
      (void)count_up(part);
      return;
    }
    default:
      hits_on(part, ctx);
      resume(system, part, ctx);
      part.fade_base = ps2f::kOne;
      return;
  }
}

// Act 8: retreats from the target at a fixed speed until the count reaches 61 or he is 1500 or
// more from the aim image.
void back_away(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  // The return comes before count_up, so time spent stunned or marked does not use up the retreat.
  if (part.stun != 0 || me(ctx).event_mark != 0) {
    part.speed = 0;
    return;
  }
  part.speed = kBackSpeed;
  const std::uint16_t c = count_up(part);
  if (c >= 61 || !ps2f::lt(ctx.distance_2d(me(ctx).center, part.aim_image), kTooFar)) {
    resume(system, part, ctx);
    return;
  }
  // The heading is picked once, in stage 0, and kept for the rest of the retreat.
  if (part.act_step() != 0) return;
  std::uint32_t h = part.aim_heading;
  if (valid_target(ctx)) {
    h = ps2f::add(part.target_heading, kPi);
  } else if (ctx.target_alive(rechoose(part, ctx))) {
    part.track_target(ctx);
    h = ps2f::add(part.aim_heading, kPi);
  }
  // Half a turn was added above, so a target heading of 1.0 gives about 4.14, which whole_turn
  // brings to about -2.14. With no living target the aim heading is used as it stands.
  part.move_heading = whole_turn(h);
  set_stage(part, 1, part.act_counter());
}

// Act 12: stands still until the wait set by the list has run out and a target is in the scene,
// then restarts the list.
void second_idle(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  part.speed = 0;
  part.act_vector = {};
  part.turn_toward(part.move_heading);
  if (still_waiting(part, ctx)) return;
  const std::optional<Slot> t = rechoose(part, ctx);
  // Without a usable target he stays in this act and chooses again on the next frame.
  if (!present_listed(ctx, t)) return;
  part.track_target(ctx);
  // Under pattern code 8 a target farther than 900 holds him back, but only until count 300; from
  // then on the list restarts at any distance.
  if (c < 300 && part.pattern_code == 8 && ps2f::lt(kSecondIdleReach, part.target_distance)) return;
  resume(system, part, ctx);
}

// Act 13: the wave for the second phase. Its motion is chosen at once but stepped only from whole
// frame 29 of his own motion, when the object also appears.
void second_wave(BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Motion& w = wave_of(others);
  if (part.act_step() == 0) {
    w.set("ANM_xx11wave", ctx.anim_lookup);
    set_stage(part, 1, part.act_counter());
    ctx.push_cue(223);
    return;
  }
  const std::uint32_t f = whole_frame(part);
  if (f == 20) ctx.push_cue(224);
  if (f < 29) return;
  if (f == 29) {
    ctx.push_command(cmd::Kind6{15, kWaveColour});
    (void)part.spawn_object(ctx, PoolBlueprint::of_type(0));
  }
  const bool ended = w.step();
  // Set after the step, so the new speed counts from the next step on.
  w.speed = 512;
  ctx.push_command(cmd::Kind1{});
  part.shake_even(ctx, kShake);
  if (ended && part.motion_ended != 0) {
    // Goes to act 12 and not straight to the list; second_idle restarts the list once its own
    // conditions hold.
    part.set_act(ctx, 12, kHeld, true);
    return;
  }
  // The counter moves only on frames that get this far, so 30 is measured from whole frame 29 and
  // not from the start of the act.
  if (count_up(part) == 30) (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 1);
}

// Act 16: a zigzag around the heading to the aim point, switching sides every 32 counts and ending
// at 91 or at a distance of 1500.
void weave(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  // Counted before the stun test, so unlike in back_away the time runs on while he is held.
  const std::uint16_t c = count_up(part);
  if (c >= 91) {
    hits_on(part, ctx);
    resume(system, part, ctx);
    return;
  }
  if (part.stun != 0 || me(ctx).event_mark != 0) {
    part.speed = 0;
    return;
  }
  std::uint32_t base = system.weave_heading;
  // The base heading is taken once and kept in the system; later frames swing around that value
  // even if the aim heading has changed.
  if (c == 0) {
    base = part.aim_heading;
    part.move_heading = base;
    system.weave_heading = base;
  }
  const std::uint16_t stage = part.act_step();
  std::uint32_t h = stage == 0 ? ps2f::sub(base, kSixthPi) : ps2f::add(base, kSixthPi);
  // The heading above was computed from the old stage, so a switch shows one frame later. Starting
  // in stage 0, count 0 goes left of the base by pi/6, counts 1 to 32 add pi/6, 33 to 64 subtract
  // it and 65 to 90 add it again.
  if (c % 32 == 0) set_stage(part, stage == 0 ? 1 : 0, part.act_counter());
  part.move_heading = whole_turn(h);
  part.speed = kWeaveSpeed;
  if (!ps2f::lt(ctx.distance_2d(me(ctx).center, part.aim_image), kTooFar)) {
    resume(system, part, ctx);
    hits_on(part, ctx);
  }
}

// Act 17: heads for the aim point with hits off. After the first frame the distance alone ends it,
// once it is below 400.
void go_home(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    hits_off(part, ctx);
    part.accelerate(kReturnSpeed, kReturnSpeed);
    part.move_heading = part.aim_heading;
    set_stage(part, 1, part.act_counter());
    return;
  }
  if (!ps2f::lt(part.aim_distance, kHome)) return;
  part.speed = 0;
  part.act_vector = {};
  hits_on(part, ctx);
  resume(system, part, ctx);
}

void charge_end(BossPart& part, BattleCtx& ctx) {
  part.fade_base = ps2f::kOne;
  hits_on(part, ctx);
}

// Act 18: runs at the target with hits off and a fade to one half. Each way out of stage 1 has to
// end in charge_end, or he would stay faded and out of reach of hits.
void charge(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  if (part.act_step() == 0) {
    part.accelerate(kChargeSpeed, kChargeSpeed);
    hits_off(part, ctx);
    system.fade_tween.set(part.fade, kHalf, kFadeFrames);
    ctx.push_cue(229);
    (void)rechoose(part, ctx);
    part.track_target(ctx);
    set_stage(part, 1, part.act_counter());
    return;
  }
  if (part.act_step() != 1) {
    // The charge ends here and stays until a hit or the drain takes the act.
    charge_end(part, ctx);
    return;
  }
  if ((c & 3) == 3) ctx.push_command(cmd::Kind0{});
  if (c == 3) ctx.push_cue(57);
  if (!present_listed(ctx, me(ctx).target)) {
    // A target that has left the scene is replaced on the spot. If there is no other he is put on
    // the waiting list and the charge is over.
    if (!present_listed(ctx, rechoose(part, ctx))) {
      (void)pattern_step(system, part, ctx, boss::kWaitForGood, 0);
      charge_end(part, ctx);
      return;
    }
    part.track_target(ctx);
  } else {
    part.move_heading = part.target_heading;
    if (ps2f::lt(part.target_distance, kClose)) {
      resume(system, part, ctx);
      charge_end(part, ctx);
      return;
    }
  }
  // The rest of this frame still moves and fades as before; stage 2 takes effect on the next call.
  if (c >= 90) set_stage(part, 2, part.act_counter());
  // The body is set to the heading at once here, where other acts turn toward it by degrees.
  part.rotation.z = part.move_heading;
  (void)system.fade_tween.step();
  part.fade_base = system.fade_tween.current;
}

// Acts 1 and 2: idles until the motion's frame word reaches 256, then writes act, lock and timer
// back to 0 directly, without set_act.
void flinch(VorrakhSystem& system, BossPart& part, BattleCtx& ctx) {
  idle(part, system, ctx);
  if (part.motion.frame >= 256) return;
  ctx.push_cue(195);
  part.act_lock = 0;
  part.act = 0;
  part.act_timer = 0;
}

}  // namespace

// The act is read once on entry, so an act set by a handler gets its own handler on the next call.
// Acts 11 and 14 do nothing here because system_step handles them in its phase 2, and an act with
// no case falls back to 0.
void run_act(VorrakhSystem& system, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (part.act) {
    case 0: idle(part, system, ctx); return;
    case 1:
    case 2: flinch(system, part, ctx); return;
    case 3: grab(system, part, ctx); return;
    case 4: wave(system, part, others, ctx); return;
    case 5: rush(system, part, ctx); return;
    case 6: magic(system, part, ctx); return;
    case 7: leap(system, part, ctx); return;
    case 8: back_away(system, part, ctx); return;
    case 12: second_idle(system, part, ctx); return;
    case 13: second_wave(part, others, ctx); return;
    case 16: weave(system, part, ctx); return;
    case 17: go_home(system, part, ctx); return;
    case 18: charge(system, part, ctx); return;
    case 11:
    case 14:
    case 21: return;
    default: part.set_act(ctx, 0, 0, true); return;
  }
}

}  // namespace tovel::battle::vorrakh
