// Brannoch's movement acts: the charge (7), the walk (16), the rush (18), the leap (21) and
// the spin shots (22). Each keeps him inside the arena: past its edge the walk and the rush
// turn into a leap ahead, and the spin shots turn back toward the aim.
#include <array>
#include <cstring>

#include "boss/boss_detail.h"
#include "boss/brannoch/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"

namespace tovel::battle::brannoch::detail {

namespace {

using boss_detail::bits;
using ps2f::Vec4;

constexpr std::uint32_t kCharge = bits(50.0f), kReachTarget = bits(200.0f), kWalk = bits(100.0f), kSlowWalk = bits(50.0f);
constexpr std::uint32_t kWalkReach = bits(1500.0f), kRush = bits(100.0f), kSpinSpeed = bits(150.0f);
// Sixty steps of 1/60 take the fade from 1 to about 0, and 60 rises of 16.666666 cover about
// 1000.0, so he fades out and climbs kLeapHeight in the same time. Change one of them and they go
// out of step.
constexpr std::uint32_t kLeapStep = 0x3C888889u;  // 1/60
constexpr std::uint32_t kSpinStep = 0x3F20D97Cu;  // pi/5
constexpr std::uint32_t kRise = 0x41855555u;      // 16.666666
constexpr std::uint32_t kLeapHeight = bits(1000.0f);
constexpr std::uint32_t kPi = boss_detail::kPiBits, kThirdPi = 0x3F860A92u;
constexpr std::int32_t kLeapWalk[] = {6, 1500, 0, 0, -1};
constexpr std::int32_t kLeapRush[] = {6, 500, 0, 0, -1};

// Once an act has called this, each way out of it must call hits_on; the Kind8 command carries 1
// here and 0 there.
void hits_off(BossPart& part, BattleCtx& ctx) {
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
}
void hits_on(BossPart& part, BattleCtx& ctx) {
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
}

// Ten calls add up to 10 * pi/5, one full turn; normalize_angle keeps the sum from growing.
std::uint32_t spun(std::uint32_t spin) { return normalize_angle(ps2f::add(spin, kSpinStep)); }

std::uint32_t camera_yaw(BattleCtx& ctx) { return ctx.boss_context()->camera.angles().z; }

}  // namespace

// Step 0 turns the hits off, step 1 flies, and step 2 turns them on again and restarts the
// pattern. Step 0 does not count, so a charge entered with the counter at 0 flies on counts 0 to
// 120.
void charge(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  part.accelerate(kCharge, kCharge);
  switch (part.act_step()) {
    case 0:
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      boss::set_stage(part, 1, part.act_counter());
      ctx.push_cue(229);
      return;
    case 1: {
      const std::uint16_t c = boss::count_up(part);
      if ((c & 3) == 3) ctx.push_command(cmd::Kind0{});
      if (c == 3) {
        ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
        ctx.push_cue(229);
      }
      if (c < 121) {
        boss::fly_to_destination(part, ctx, kReachTarget);
      } else {
        boss::set_stage(part, 2, part.act_counter());
      }
      return;
    }
    default:
      hits_on(part, ctx);
      (void)restart_pattern(s, part, ctx);
      return;
  }
}

void walk(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    part.speed = kWalk;
    boss::set_stage(part, 1, part.act_counter());
  } else {
    const std::uint16_t c = boss::count_up(part);
    if (c > 149 || ps2f::lt(kWalkReach, part.target_distance)) {
      (void)restart_pattern(s, part, ctx);
      return;
    }
    // count_up returns the value before counting, so raised is the count after it: c = 60 gives 61
    // and the slow speed, and the arena test starts at c = 29.
    const std::uint32_t raised = c + 1u;
    if (raised >= 61) part.speed = kSlowWalk;
    if (raised >= 30 && !boss::in_arena(part, ctx, me(ctx).center)) {
      (void)pattern_step(s, part, ctx, kLeapWalk, 0);
      return;
    }
    // Must follow the slow-walk line, which writes the speed on each later frame and would undo
    // this stop.
    if (part.stun != 0 || me(ctx).event_mark != 0) part.speed = 0;
  }
  part.turn_toward(part.move_heading);
}

void rush(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    if (!ctx.target_alive(me(ctx).target)) part.retarget(ctx, 0);
    // Leaving here needs no hits_on, since the hits go off only after both target checks.
    if (!ctx.target_alive(me(ctx).target)) {
      (void)restart_pattern(s, part, ctx);
      return;
    }
    part.track_target(ctx);
    hits_off(part, ctx);
    ctx.push_command(cmd::CueByte{57, 55});
    // The heading is taken once and this function does not renew it, so the rush keeps its line
    // even if the target moves aside.
    part.move_heading = part.target_heading;
    part.speed = kRush;
    boss::set_stage(part, 1, part.act_counter());
  } else {
    const std::uint16_t c = boss::count_up(part);
    if (c > 150 || ps2f::lt(part.target_distance, kReachTarget)) {
      hits_on(part, ctx);
      (void)restart_pattern(s, part, ctx);
      return;
    }
    if (!boss::in_arena(part, ctx, me(ctx).center)) {
      hits_on(part, ctx);
      (void)pattern_step(s, part, ctx, kLeapRush, 0);
      return;
    }
    if ((c & 3) == 0) ctx.push_command(cmd::Kind0{});
    if (c == 0) ctx.push_command(cmd::Cue{229});
  }
  part.rotation.z = part.move_heading;
}

void leap(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  switch (part.act_step()) {
    case 0:
      hold_on(part, ctx, 0);
      s.spin = 0;
      s.fade = ps2f::kOne;
      boss::set_stage(part, 1, part.act_counter());
      break;
    case 1: {
      s.fade = ps2f::sub(s.fade, kLeapStep);
      // Clamped so that a step below zero never reaches part.fade; this frame still spins and
      // rises before step 2 begins.
      if (ps2f::lt(s.fade, 0)) {
        s.fade = 0;
        boss::set_stage(part, 2, part.act_counter());
      }
      s.spin = spun(s.spin);
      part.act_vector.y = kRise;
      // The counter cycles from 0 to 10.
      const std::uint16_t c = boss::count_up(part);
      if (c >= 10) boss::set_counter(part, 0);
      break;
    }
    case 2:
      self.center = {part.aim_image.x, part.aim_image.y, kLeapHeight, part.aim_image.w};
      self.pos = ctx.wrap(self.center);
      boss::set_stage(part, 3, part.act_counter());
      break;
    case 3: {
      PoolBlueprint b = PoolBlueprint::of_type(3);
      const std::array<std::uint32_t, 6> words{16, 120, kRise, kLeapHeight, kLeapHeight, 5};
      // The words land at places 1 to 6, so words[0] = 16 goes to word 1 and word 0 is not written
      // here.
      for (std::size_t k = 0; k < words.size(); ++k) b.set_blueprint_word(k + 1, words[k]);
      (void)part.pool.spawn_at(ctx, b, self.pos, {boss_detail::kHalfPi, 0, 0, 0xBF800000u});
      boss::set_stage(part, 4, 0);
      break;
    }
    case 4: {
      const std::uint32_t f = ps2f::add(s.fade, kLeapStep);
      s.fade = ps2f::lt(ps2f::kOne, f) ? ps2f::kOne : f;
      s.spin = spun(s.spin);
      part.act_vector.z = ps2f::neg(kRise);
      // Looks one step ahead: at height 10.0 the next fall gives about -6.67, so he lands now, and
      // the vector is cleared before it can carry him below the ground.
      if (ps2f::lt(ps2f::add(self.center.z, part.act_vector.z), 0)) {
        part.act_vector = {0, 0, 0, ps2f::kOne};
        self.center.z = 0;
        // The frame's move starts from the position, not from the height set here: left a
        // fall's step above the ground, he would stay there for good.
        self.pos = ctx.wrap(self.center);
        boss::set_stage(part, 5, part.act_counter());
      }
      break;
    }
    default:
      self.pos = ctx.wrap(self.center);
      s.fade = ps2f::kOne;
      hold_off(part, ctx);
      part.set_act(ctx, 0, 3, true);
      break;
  }
  // fade_base has to follow as well, because update_view computes the fade from it and would
  // overwrite a value written to fade alone.
  part.fade = part.fade_base = s.fade;
  part.rotation.z = s.spin;
}

// Counts 0 to 30 make the act. The step number does not mark progress here; it holds the side of
// the next shot.
void spin_shots(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const std::uint16_t c = boss::count_up(part);
  const bool outside = !boss::in_arena(part, ctx, self.center);
  if (c == 0) {
    hits_off(part, ctx);
    part.accelerate(kSpinSpeed, kSpinSpeed);
    if (outside) part.move_heading = normalize_angle(ps2f::add(camera_yaw(ctx), kPi));
    return;
  }
  if (outside) part.move_heading = part.aim_heading;
  const std::uint32_t raised = c + 1u;
  // Three shots, at c = 9, 19 and 29. From step 0 they go pi/3 below the camera yaw, then pi/3
  // above, then below again, and he moves along each shot's heading.
  if (raised == 10 || raised == 20 || raised == 30) {
    const bool left = part.act_step() == 0;
    const std::uint32_t h = normalize_angle(left ? ps2f::sub(camera_yaw(ctx), kThirdPi) : ps2f::add(camera_yaw(ctx), kThirdPi));
    part.move_heading = h;
    boss::set_stage(part, left ? 1 : 0, part.act_counter());
    const ps2f::SinCos sc = ps2f::sin_cos(h);
    const std::array<std::uint32_t, 9> words{bits(8.0f), self.pos.x, self.pos.y, self.pos.z, self.pos.w,
                                             ps2f::mul(bits(3.0f), sc.cos), ps2f::mul(bits(3.0f), sc.sin), 0, ps2f::kOne};
    // The request starts zeroed, so its first four bytes, read by EffectStart::kind, stay 0; the
    // nine words fill bytes 4 to 39.
    std::array<std::uint8_t, cmd::EffectStart::kBytes> request{};
    std::memcpy(request.data() + 4, words.data(), sizeof words);
    ctx.push_effect_request(request);
  }
  if (raised >= 31) {
    hits_on(part, ctx);
    // Speed and vector are cleared before the restart so that this act's motion is not left to the
    // next one.
    part.speed = 0;
    part.act_vector = {0, 0, 0, ps2f::kOne};
    (void)restart_pattern(s, part, ctx);
  }
}

}  // namespace tovel::battle::brannoch::detail
