// A killer eye's frame under the third form: its entrance (growth, throw, tumble and
// rise), the grab that carries a member off and flies home, the circling approach, the
// breaking apart and the idle wait, then its movement, its clip and its draw.
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/killer_eye.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::ulvareth::killer_eye {

namespace {

using boss_detail::bits;
// kw_count_stun() clears the stun on the 61st counted frame.
constexpr std::int16_t kKillerStunFrames = 61;
constexpr std::uint32_t kGrowStep = 0x3C360B61u;       // 1/90
constexpr std::uint32_t kShrinkStep = 0x3C888889u;     // 1/60
constexpr std::uint32_t kDrift = 0x400E38E4u;          // 2.2222223
constexpr std::uint32_t kThrowSpeed = bits(30.0f), kFloor = bits(70.0f), kFalling = bits(-3.0f);
constexpr std::uint32_t kBounceKeep = bits(0.8f), kBounceBack = bits(-0.7f), kSlowest = bits(4.0f);
constexpr std::uint32_t kSettled = bits(16.0f), kGravity = bits(4.0f);
constexpr std::uint32_t kRiseTo = bits(200.0f), kRiseRate = bits(0.05f);
constexpr std::uint32_t kSixthPi = 0x3F060A92u;        // pi/6
constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kGrabReach = bits(400.0f), kDash = bits(200.0f), kLunge = bits(50.0f);
constexpr std::uint32_t kBackOff = 0x408E38E4u;        // 4.4444447
constexpr std::uint32_t kPounce = bits(100.0f), kHomeSpan = bits(750.0f), kHomeFrames = bits(225.0f);
constexpr std::uint32_t kArrived = bits(10.0f), kCircleReach = bits(300.0f);
constexpr std::uint32_t kCircleSpeed = bits(10.0f), kApproachSpeed = bits(15.0f);
constexpr std::uint64_t kGrabAttack = 60;
// The eye's number is added to this, so the bursts of eyes 0, 1 and 2 carry different keys.
constexpr std::int32_t kDeathKey = 0x4B000000;
constexpr std::uint8_t kDeathObject = 30, kDeathType = 3;

ps2f::Vec4 kw_unit_w() { return {0, 0, 0, ps2f::kOne}; }
Chara& kw_me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

void kw_still(BossPart& part) {
  part.speed = 0;
  part.act_vector = kw_unit_w();
}
// The fade value serves as the eye's scale in this file, and its base is kept equal to it.
void kw_scale(BossPart& part, std::uint32_t s) { part.fade = part.fade_base = s; }

// Brings an angle back within -pi to pi with at most one turn, enough for the sum of an angle in
// range and a small spin. For example, 3.5 becomes about -2.78.
std::uint32_t kw_wrapped(std::uint32_t a) {
  if (ps2f::lt(boss_detail::kPiBits, a)) return ps2f::sub(a, kTwoPi);
  if (ps2f::lt(a, ps2f::neg(boss_detail::kPiBits))) return ps2f::add(a, kTwoPi);
  return a;
}

// The vector (length, 0, 0, 1) pitched about y, then turned about z by the heading and by
// -pi/2: a step from one point toward (or away from) another.
ps2f::Vec4 kw_step(std::uint32_t length, std::uint32_t pitch, std::uint32_t head) {
  ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), pitch);
  m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(m, head), boss_detail::kNegHalfPi);
  return ps2f::Mat4::apply(m, {length, 0, 0, ps2f::kOne});
}
// The eye moved by `length` from where it stands toward the point.
void kw_move_toward(BattleCtx& ctx, const ps2f::Vec4& point, std::uint32_t length) {
  Chara& c = kw_me(ctx);
  const ps2f::Vec4 o = c.center;
  // The pitch comes from the height difference over the flat distance, so the step follows the
  // full line in space and not just its ground track.
  const std::uint32_t pitch = libm::atan2f(ps2f::sub(o.z, point.z), ctx.distance_2d(o, point));
  c.center = boss_detail::add_xyz(o, kw_step(length, pitch, heading(o, point)));
  // The move is made on the center, and the position is then derived from it by wrapping. Both
  // must change together, since other steps read either one.
  c.pos = ctx.wrap(c.center);
}
// The reverse of the move above: the position is given and the center follows from it.
void kw_place(BattleCtx& ctx, const ps2f::Vec4& at) {
  Chara& c = kw_me(ctx);
  c.pos = at;
  c.center = ctx.image(at);
}

// Clears the sign bit of the float's bit pattern.
std::uint32_t kw_abs(std::uint32_t x) { return x & 0x7FFFFFFFu; }
std::uint32_t kw_distance(const ps2f::Vec4& a, const ps2f::Vec4& b) {
  const std::uint32_t dx = ps2f::sub(a.x, b.x), dy = ps2f::sub(a.y, b.y), dz = ps2f::sub(a.z, b.z);
  return ps2f::sqrt(ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
}

void kw_count_stun(BossPart& part) {
  if (part.stun == 0) {
    part.stun_counter = 0;
    return;
  }
  // Speed is zeroed on each stunned frame, but act() runs after this and may set it again.
  // approach_target() therefore tests the stun itself.
  part.speed = 0;
  if (++part.stun_counter >= kKillerStunFrames) {
    part.stun_counter = 0;
    part.stun = 0;
  }
}

bool kw_target_ok(const BattleCtx& ctx) { return ctx.target_alive(ctx.scene->at(ctx.current).target); }

// Stage 0 grows and drifts, then throws; stage 1 tumbles and bounces; stage 2 turns to the target,
// rises and hands over to the pattern. The eye joins the fight only at the end of stage 2.
void entrance(BossPart& part, KillerWords& w, BattleCtx& ctx, const EyeRef& eye) {
  const std::uint16_t c = boss::count_up(part);
  Chara& me = kw_me(ctx);
  switch (part.act_step()) {
    case 0: {
      part.act_vector = kw_unit_w();
      // Ninety steps of 1/90 bring the scale to 1, where it is clamped, and ninety drifts of
      // 2.2222 add up to 200 units.
      if (c < 91) {
        std::uint32_t s = ps2f::add(part.fade, kGrowStep);
        if (ps2f::lt(ps2f::kOne, s)) s = ps2f::kOne;
        kw_scale(part, s);
        part.act_vector = ctx.wrap(
            boss_detail::add_xyz(ctx.image(kw_unit_w()), boss_detail::turned({kDrift, 0, 0, ps2f::kOne}, part.rotation.z)));
      }
      // The throw happens on frame 120 exactly. Between 91 and 119 the eye hangs still at full
      // size.
      if (c != 120) return;
      const std::vector<float>& table = ctx.combat_tables().ulvareth_killer_turns;
      // An eye number outside the table throws with no extra turn.
      const std::uint32_t turns =
          eye.number >= 0 && static_cast<std::size_t>(eye.number) < table.size() ? bits(table[static_cast<std::size_t>(eye.number)]) : 0u;
      // Each turn from the table adds 30 degrees to the heading less a quarter circle, so the
      // three eyes can be thrown apart.
      const std::uint32_t angle = normalize_angle(ps2f::add(ps2f::sub(part.rotation.z, boss_detail::kHalfPi),
                                                            ps2f::mul(kSixthPi, turns)));
      const ps2f::Vec4 dir =
          ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle), {ps2f::kOne, 0, 0, ps2f::kOne});
      // The direction is turned about z alone, so the throw starts level at 30 units a frame and
      // gravity in stage 1 brings it down.
      w.motion = {ps2f::mul(dir.x, kThrowSpeed), ps2f::mul(dir.y, kThrowSpeed), ps2f::mul(dir.z, kThrowSpeed),
                  ps2f::mul(dir.w, kThrowSpeed)};
      const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
      const double quarter = static_cast<double>(r) * 0x1p-31 * static_cast<double>(std::bit_cast<float>(boss_detail::kHalfPi));
      // The random word is scaled to between 0 and pi/2 with its sign dropped. The spin below is
      // therefore between about -0.157 and -0.314 radians a frame.
      const std::uint32_t q = kw_abs(bits(static_cast<float>(quarter)));
      w.spin = kw_unit_w();
      w.spin.x = ps2f::neg(ps2f::div(ps2f::add(q, boss_detail::kHalfPi), bits(10.0f)));
      boss::set_stage(part, 1);
      return;
    }
    case 1: {
      me.center = boss_detail::add_xyz(me.center, w.motion);
      me.pos = ctx.wrap(me.center);
      // The eye must be falling faster than 3 to bounce. After a bounce it moves upward, so it
      // cannot bounce again on the next frame while still near the floor.
      if (ps2f::lt(w.motion.z, kFalling) && (ps2f::lt(me.pos.z, kFloor) || !ps2f::lt(0, me.pos.z))) {
        me.pos.z = kFloor;
        me.center.z = kFloor;
        w.spin = {ps2f::mul(w.spin.x, kBounceKeep), ps2f::mul(w.spin.y, kBounceKeep), ps2f::mul(w.spin.z, kBounceKeep),
                  w.spin.w};
        // Eye 0 alone gives the landing cue.
        if (eye.number == 0) ctx.push_command(cmd::CueByte{56, 85});
        for (std::uint32_t* lane : {&w.motion.x, &w.motion.y}) {
          *lane = ps2f::mul(*lane, kBounceKeep);
          // Sideways speed drops from 30 to 24 to 19.2 over two bounces, and a lane under 4 is cut
          // to 0 so that the slide ends.
          if (ps2f::lt(kw_abs(*lane), kSlowest)) *lane = 0;
        }
        // A landing at -40 rebounds at 28 and goes on. One at -20 gives 14, which is under 16, and
        // the tumble ends there.
        w.motion.z = ps2f::mul(w.motion.z, kBounceBack);
        if (ps2f::lt(kw_abs(w.motion.z), kSettled)) {
          part.act_vector = kw_unit_w();
          boss::set_stage(part, 2);
          return;
        }
      }
      w.motion.z = ps2f::sub(w.motion.z, kGravity);
      part.rotation.x = kw_wrapped(ps2f::add(part.rotation.x, w.spin.x));
      part.rotation.y = kw_wrapped(ps2f::add(part.rotation.y, w.spin.y));
      part.rotation.z = kw_wrapped(ps2f::add(part.rotation.z, w.spin.z));
      return;
    }
    case 2: {
      // The eye lies still until frame 30, then turns and rises until frame 90.
      if (c < 30) return;
      part.rotation.z = turn_by(part.rotation.z, part.target_heading, 8);
      const ps2f::Vec4 t = ctx.image(part.target_pos);
      const std::uint32_t up = libm::atan2f(ps2f::sub(me.center.z, t.z), ctx.distance_2d(me.center, t));
      part.rotation.x = turn_by(part.rotation.x, up, 8);
      approach(me.pos.z, kRiseTo, kRiseRate);
      if (c < 90) return;
      // From here the eye is a full foe: its own pattern starts at word 0, collision goes on, the
      // scene lists it and its hit points are filled. break_apart() undoes the listing and the
      // collision.
      w.entrance_done = 1;
      part.pattern_position = 0;
      part.pattern_position = run_pattern(eye, part, ctx, act_list(ctx, eye.number), 0);
      part.hold = 0;
      part.shown = 1;
      part.collision = 1;
      ctx.scene->enlist(ctx.current);
      kw_me(ctx).hp = kw_me(ctx).max_hp;
      return;
    }
    default: return;
  }
}

// The eye gives up or comes home: the holding pattern, or its own list again.
void grab_done(BossPart& part, KillerWords& w, BattleCtx& ctx, const EyeRef& eye) { resume(eye, part, w, ctx); }

// Stages: 0 picks a target, 1 dashes near, 2 backs off, 3 pounces, 4 holds on, 5 flies home. Hits
// and collision are off from stage 0 until the end of stage 5, and each way out goes through
// resume().
void grab(BossPart& part, KillerWords& w, BattleCtx& ctx, const EyeRef& eye) {
  const std::uint16_t step = part.act_step();
  if (step > 5) return;
  Chara& me = kw_me(ctx);
  // Applied anew on each frame of stages 1, 2, 3 and 5. Stage 0 is left out because the target may
  // still change there.
  if (me.target && (step == 1 || step == 2 || step == 3 || step == 5)) ctx.inflict(*me.target, 5, 0);
  const std::uint16_t c = boss::count_up(part);
  switch (step) {
    case 0:
      // A living target is kept; a new one is chosen only when the old one is gone.
      if (!kw_target_ok(ctx)) kw_me(ctx).target = part.choose_target(ctx, 0, bits(999999.0f));
      // Leaving here needs no cleanup, since hits and collision have not been switched off yet.
      if (!kw_me(ctx).target) {
        grab_done(part, w, ctx, eye);
        return;
      }
      part.track_target(ctx);
      part.disable_hits(ctx);
      part.collision = 0;
      ctx.push_command(cmd::CueAt{kw_me(ctx).pos, 63});
      part.motion.restart(ctx);
      (void)part.motion.step();
      boss::set_stage(part, 1);
      return;
    case 1:
      // Runs at 200 a frame until the target is within 400, with the heading refreshed each frame
      // so that a moving target is followed.
      if (ps2f::lt(kGrabReach, part.target_distance)) {
        part.speed = kDash;
        part.move_heading = part.target_heading;
        return;
      }
      // Home is the spot where the dash ended, not where the grab began, so the flight back is
      // short.
      w.home = me.pos;
      part.speed = 0;
      w.lunge_radius = kLunge;
      boss::set_stage(part, 2);
      return;
    case 2: {
      if (c > 15) {
        ctx.push_command(cmd::CueAt{me.pos, 63});
        boss::set_stage(part, 3);
        return;
      }
      const ps2f::Vec4 p = ctx.image(part.target_pos);
      const ps2f::Vec4 o = me.center;
      // The target comes first in both the pitch and the heading, the reverse of kw_move_toward(),
      // so this step leads away from it.
      const std::uint32_t pitch = libm::atan2f(ps2f::sub(p.z, o.z), ctx.distance_2d(p, o));
      me.center = boss_detail::add_xyz(o, kw_step(w.lunge_radius, pitch, heading(p, o)));
      me.pos = ctx.wrap(me.center);
      // The backward step starts at 50 and loses 4.44 a frame, reaching 0 after 12 frames. The eye
      // then waits in place until the count passes 15.
      w.lunge_radius = ps2f::sub(w.lunge_radius, kBackOff);
      if (ps2f::lt(w.lunge_radius, 0)) w.lunge_radius = 0;
      part.rotation.z = turn_toward(part.rotation.z, part.target_heading, 512);
      return;
    }
    case 3: {
      std::uint32_t half = 0;
      // The aim point is raised by half of the target's word24; with no target the raise is 0.
      if (me.target) half = ps2f::mul(bits(0.5f), static_cast<std::uint32_t>(ctx.scene->at(*me.target).head().word24));
      w.motion = part.target_pos;
      w.motion.z = ps2f::add(w.motion.z, half);
      // A pounce that would pass the grab point ends there too: a grab point at height 0
      // is met only by landing on it exactly, and the eye would swing about it for good.
      const ps2f::Vec4 g = ctx.image(w.motion);
      // Measured before the move: at 100 or less, this frame's step reaches or passes the point.
      const bool passing = !ps2f::lt(kPounce, kw_distance(kw_me(ctx).center, g));
      kw_move_toward(ctx, g, kPounce);
      if (!passing && ps2f::lt(kw_abs(w.motion.z), kw_abs(kw_me(ctx).pos.z))) return;
      // Puts the eye exactly on the grab point, since the step above may have stopped short or
      // overshot.
      kw_place(ctx, w.motion);
      (void)boss::hit_party(part, ctx, me.target, std::nullopt, kGrabAttack);
      ctx.push_command(cmd::CueAt{kw_me(ctx).pos, 170});
      part.rotation.z = turn_toward(part.rotation.z, part.target_heading, 512);
      boss::set_stage(part, 4);
      return;
    }
    case 4: {
      if (c < 15) return;
      w.lunge_radius = kLunge;
      const std::uint32_t d = kw_distance(ctx.image(w.motion), ctx.image(w.home));
      // Solves d = 50t + at²/2 for a with t = 15, as 750 is 50 * 15 and 225 is 15 * 15. For d =
      // 300 it gives 2 * (300 - 750) / 225 = -4, so the flight slows by 4 a frame.
      w.lunge_accel = ps2f::div(ps2f::mul(bits(2.0f), ps2f::sub(d, kHomeSpan)), kHomeFrames);
      boss::set_stage(part, 5);
      return;
    }
    case 5: {
      // The trail is sent on odd frames only. Its first eight words are packed in pairs, low word
      // first, and the rest are copied as they are.
      if ((c & 1u) != 0) {
        cmd::Kind44 trail;
        for (std::size_t i = 0; i < 4; ++i) {
          trail.words[i] = std::uint64_t{w.trail[2 * i]} | std::uint64_t{w.trail[2 * i + 1]} << 32;
        }
        std::copy(w.trail.begin() + 8, w.trail.end(), trail.values.begin());
        ctx.push_command(trail);
      }
      kw_move_toward(ctx, ctx.image(w.home), w.lunge_radius);
      w.lunge_radius = ps2f::add(w.lunge_radius, w.lunge_accel);
      // The flight ends when its speed falls under 10. From 50 at -4 a frame that is after 11
      // steps, at 6, and the eye is then set exactly on its home point.
      if (!ps2f::lt(kw_abs(w.lunge_radius), kArrived)) {
        part.rotation.z = turn_by(part.rotation.z, part.target_heading, 9);
        return;
      }
      kw_place(ctx, w.home);
      // Hits and collision come back before the pattern resumes, because resuming may start
      // another act at once.
      part.enable_hits(ctx);
      part.collision = 1;
      grab_done(part, w, ctx, eye);
      part.rotation.z = turn_by(part.rotation.z, part.target_heading, 9);
      return;
    }
    default: return;
  }
}

void approach_target(BossPart& part, KillerWords& w, BattleCtx& ctx, const EyeRef& eye) {
  kw_still(part);
  // Comes before the count, so the time spent under a hidden master does not use up the approach.
  if (eye.master != nullptr && eye.master->hidden) return;
  const std::uint16_t c = boss::count_up(part);
  if (ctx.party_all_down() || ctx.stop != 0) {
    w.holding = true;
    part.pattern_position = run_pattern(eye, part, ctx, kHoldingPattern, 0);
    return;
  }
  // Losing the target starts the eye's own list again instead of waiting out the approach.
  if (!kw_target_ok(ctx)) {
    w.holding = false;
    restart(eye, part, ctx);
    return;
  }
  // A stunned or marked eye stays still for this frame, but the frame has already been counted.
  if (part.stun != 0 || kw_me(ctx).event_mark != 0) return;
  // Here act_step() is the length of the approach in frames, not a stage number as in the entrance
  // and the grab.
  if (c < part.act_step()) {
    part.rotation.z = turn_toward(part.rotation.z, part.target_heading, 256);
    // Beyond 300 the eye moves the way it faces at 15 a frame; within 300 it moves at 10 at right
    // angles to the target and so circles it.
    if (ps2f::lt(kCircleReach, part.target_distance)) {
      part.speed = kApproachSpeed;
      part.move_heading = part.rotation.z;
    } else {
      part.speed = kCircleSpeed;
      std::uint32_t h = ps2f::add(part.target_heading, boss_detail::kHalfPi);
      // Adding a quarter turn can only go past +pi, so one side needs the wrap: 3.0 becomes 4.57
      // and then -1.71.
      if (ps2f::lt(boss_detail::kPiBits, h)) h = ps2f::sub(h, kTwoPi);
      part.move_heading = h;
    }
    return;
  }
  resume(eye, part, w, ctx);
}

// The first frame spawns the burst and takes the eye off the scene's list; later frames shrink it
// to nothing. The eye is held only when the burst has ended, however small it already is.
void break_apart(BossPart& part, KillerWords& w, BattleCtx& ctx, BossPart& form, const EyeRef& eye) {
  if (part.act_step() == 0) {
    part.collision = 0;
    kw_still(part);
    auto burst = std::make_unique<KeyedBurst>();
    burst->position = kw_me(ctx).pos;
    burst->stage = 1;
    burst->clock = 0;
    burst->key = kDeathKey + eye.number;
    burst->started = 0;
    // The burst lives in the form's pool, not the eye's. Its handle is kept so that the later
    // frames can tell when it is gone.
    w.remains = form.pool.spawn(ctx, 9, PoolBlueprint::of_type(kDeathObject),
                                SmallObject::carrying(kDeathType, std::move(burst)), kw_me(ctx).pos, kw_unit_w());
    if (ctx.scene->contains(ctx.current)) ctx.scene->delist(ctx.current);
    ctx.push_command(cmd::Kind17{});
    boss::set_stage(part, 1);
    return;
  }
  // Loses 1/60 a frame, so an eye at full size takes 60 frames to vanish. The clamp keeps the
  // scale from going negative.
  std::uint32_t s = ps2f::sub(part.fade, kShrinkStep);
  if (ps2f::lt(s, 0)) s = 0;
  kw_scale(part, s);
  // A missing handle counts as a finished burst, so the eye cannot stay stuck in this act.
  if (!w.remains || !boss::ObjectRef::to(*w.remains).live(form.pool)) part.hold = 1;
}

// Turns to the target and waits as told: -1 waits without end, -2 until the eye's skill is 0, a
// positive count for that many frames, and 0 not at all. Then the eye's own list starts again.
void idle(BossPart& part, KillerWords& w, BattleCtx& ctx, const EyeRef& eye) {
  kw_still(part);
  part.rotation.z = turn_by(part.rotation.z, part.target_heading, 7);
  if (eye.master != nullptr && eye.master->hidden) return;
  const std::int32_t wait = part.wait;
  if (wait == -1) return;
  if (wait > 0) {
    // The old counter value is compared and equality still waits. With a wait of 3 and a counter
    // from 0, four calls return and the fifth goes on.
    if (part.wait_counter++ <= wait) return;
  } else if (wait == -2) {
    if (kw_me(ctx).skill != 0) return;
  }
  part.wait = 0;
  w.holding = false;
  restart(eye, part, ctx);
}

void act(BossPart& part, KillerWords& w, BattleCtx& ctx, BossPart& form, const EyeRef& eye) {
  switch (part.act) {
    case kEntranceAct: entrance(part, w, ctx, eye); return;
    case kGrabAct: grab(part, w, ctx, eye); return;
    case kApproachAct: approach_target(part, w, ctx, eye); return;
    case kBreakAct: break_apart(part, w, ctx, form, eye); return;
    // Any act without its own function here is treated as waiting.
    default: idle(part, w, ctx, eye); return;
  }
}

// Effect 16: the eye's model where it stands, turned, at its clip's frame and scale.
void draw(BossPart& part, BattleCtx& ctx) {
  if (part.shown == 0) return;
  // The clip stands still during the entrance. It runs at double pace while a grab is in stage 0
  // and at normal pace otherwise.
  if (part.act != kEntranceAct) {
    const int times = part.act == kGrabAct && part.act_step() == 0 ? 2 : 1;
    for (int i = 0; i < times; ++i) part.motion_ended = part.motion.step() ? 1 : 0;
  }
  const Chara& me = kw_me(ctx);
  // Laid out as effect number at byte 0, slot at 8, then position and rotation from 16, which
  // fills the block to byte 48.
  std::array<std::uint8_t, 48> placement{};
  const std::uint32_t effect = 16;
  const std::uint64_t slot = ctx.current;
  const std::array<std::uint32_t, 8> lanes{me.pos.x, me.pos.y, me.pos.z, me.pos.w,
                                           part.rotation.x, part.rotation.y, part.rotation.z, part.rotation.w};
  std::memcpy(placement.data(), &effect, 4);
  std::memcpy(placement.data() + 8, &slot, 8);
  std::memcpy(placement.data() + 16, lanes.data(), 32);
  // The low half carries the clip's frame without its lowest eight bits, and the high half the
  // scale.
  ctx.push_effect(placement, std::uint64_t{part.motion.frame >> 8} | std::uint64_t{part.fade} << 32);
  part.update_view(ctx);
}

}  // namespace

void step(BattleCtx& ctx, boss::LentPart& eye, BossPart& form, const third::GreatEyeMaster& master) {
  BossPart& part = eye.body->part;
  KillerWords& w = words(eye);
  if (eye.slot >= ctx.scene->slot_count()) tovel::fatal("a killer eye slot past the scene");
  // Held eyes cost nothing more: those not yet launched and those that have finished breaking
  // apart stop here, before the current slot is changed.
  if (part.hold != 0) return;
  const Slot was = ctx.current;
  // The acts find the eye through the current slot, so it is set before them and put back at the
  // end. No return may be added between the two.
  ctx.current = eye.slot;
  const EyeRef ref{&master, third::great_state(eye).index % 3};
  // 1.
  frame::aim(part, ctx);
  part.report_state(ctx, static_cast<std::uint16_t>(ctx.situation != nullptr ? ctx.situation->defeat_value : 0));
  kw_count_stun(part);
  // 2.
  act(part, w, ctx, form, ref);
  // 3.
  frame::move_part(part, ctx);
  // Copied after the movement, so the contact stands where the eye ends this frame.
  w.contact.position = kw_me(ctx).pos;
  // 4.
  draw(part, ctx);
  // 5.
  kw_me(ctx).event_mark = 0;
  ctx.current = was;
}

}  // namespace tovel::battle::ulvareth::killer_eye
