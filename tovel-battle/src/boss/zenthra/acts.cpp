// Zenthra's attack script (act 0 of phase 1) and its main fight (phase 2): the health-
// threshold event, the flinch and the defeat, the core watcher, the threshold effects,
// the orbiting camera and the defeat's sounds. The attacks of acts 3 to 6 and 20 have
// files of their own.
#include <array>
#include <bit>
#include <cstdlib>

#include "boss/boss_detail.h"
#include "boss/zenthra/detail.h"
#include "boss/zenthra/fight_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/effect_codes.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/fourth.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::battle::zenthra {
namespace {

using boss_detail::bits;


constexpr std::uint32_t kZenFive = 0x40A00000u;  // 5.0
// First half of the effect keys used here. Numbers 0 to 3 belong to the marks; number 4 is used
// both for the last mark and for the defeat's effect.
constexpr std::uint8_t kThresholdKey = 3;

bool zen_camera(const BossPart& part) { return part.view.camera_state != kNoCamera; }
void zen_act_zero(BossPart& part, BattleCtx& ctx) { part.set_act(ctx, 0, 0, true); }
ps2f::Vec4 zen_here(BattleCtx& ctx) { return ctx.scene->at(ctx.current).pos; }
void zen_sound(BattleCtx& ctx, std::int32_t group, std::uint8_t number) {
  ctx.push_command(cmd::CueAtByte{zen_here(ctx), group, number});
}
void zen_shake(BossPart& part, const ZenthraState& state, BattleCtx& ctx) {
  part.view.shake(ctx, state.shake[0], state.shake[1], state.shake[2]);
}
// The rate is kept in the state even without a camera, since the defeat goes on lowering it from
// there.
void zen_rate(BossPart& part, ZenthraState& state, std::uint32_t rate) {
  state.current_rate = rate;
  if (zen_camera(part)) part.view.word = rate;
}
float zen_float(std::uint32_t x) { return std::bit_cast<float>(x); }
// Scales a signed 32-bit draw by 2^-31 and k, giving a value between about -k and k; a draw of
// 2^30 with k 300 gives 150. Each call takes one number from the random sequence, so adding or
// reordering calls changes later draws.
std::uint32_t zen_draw_times(BattleCtx& ctx, double k) {
  return bits(static_cast<float>(static_cast<double>(detail::draw_signed(ctx)) * 0x1p-31 * k));
}

// act_timer packs two values: the step in the low 16 bits and the counter in the high 16. Step 1
// at count 60 is 0x003C0001. This helper and zen_counter each leave the other half alone.
void zen_step(BossPart& part, std::uint16_t step) {
  part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) | step);
}
void zen_counter(BossPart& part, std::uint16_t counter) {
  part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFFu) |
                                             static_cast<std::uint32_t>(counter) << 16);
}

// Takes 5 off the speed per call and stops at 0 without going negative: 12, 7, 2, 0.
void zen_slow(BossPart& part) {
  if (!detail::positive(part.speed)) return;
  const std::uint32_t s = ps2f::sub(part.speed, kZenFive);
  part.speed = detail::positive(s) ? s : 0;
}

// One row for each value of state.fight, 0 to 3.
constexpr std::array<OrbitOffsets, 4> kThresholdOrbits{{
    {0x43AF0000u, 0x44228000u, 0xC4480000u},  // 350, 650, -800
    {0x44228000u, 0x44898000u, 0xC4610000u},  // 650, 1100, -900
    {0x44228000u, 0x44898000u, 0xC4610000u},
    {0x44834000u, 0x44C80000u, 0xC4610000u},  // 1050, 1600, -900
}};

// Act 1: plays the event for a crossed health threshold. When an effect was started it runs
// through steps 0, 1, 2 and 50 with shake, tint and orbiting view; without one it jumps from 0 to
// 50 and just waits for the motion.
void zen_threshold_event(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      busy_on(part, ctx);
      if (threshold_effect(state, systems, ctx) == -1) {
        zen_step(part, 50);
      } else {
        zen_step(part, 1);
        state.shake_on = 1;
        state.shake = {bits(10.0f), bits(10.0f), bits(10.0f)};
        ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(state.tint_attack)));
        orbit_view(part, state, ctx, kThresholdOrbits[state.fight], false, 0);
        // The rate is stopped for the event; steps 2 and 50 put camera_rate back.
        zen_rate(part, state, 0);
      }
      zen_sound(ctx, 191, 72);
      break;
    case 1:
      zen_step(part, 2);
      break;
    case 2:
      if (part.motion_ended == 0) break;
      zen_step(part, 50);
      ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(state.tint_back)));
      part.set_view_mode(ctx, 6);
      zen_rate(part, state, state.camera_rate);
      break;
    case 50:
      // Busy is switched off only here, so both paths through the act have to arrive at step 50.
      if (part.motion_ended == 0) break;
      zen_rate(part, state, state.camera_rate);
      zen_act_zero(part, ctx);
      state.shake_on = 0;
      busy_off(part);
      break;
    default:
      break;
  }
  // Tested after the switch, so the shake already runs in the frame that turns it on and not in
  // the one that turns it off.
  if (state.shake_on != 0) zen_shake(part, state, ctx);
}

// Act 2: plays a reaction on its own character until the motion ends, then clears the reaction and
// goes back to act 0.
void zen_flinch(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  Chara& me = ctx.scene->at(ctx.current);
  if (part.act_step() == 0) {
    // The remainder keeps the draw's sign: numbers 61 to 69.
    const std::int32_t r = detail::draw_signed(ctx);
    zen_sound(ctx, 191, static_cast<std::uint8_t>(65 + r % 5));
    zen_step(part, 1);
    me.cause = ctx.current;
    me.affect_kind = 1;
    me.flash_step = -10;
    me.flash_level = 70;
    me.reaction = 255;
  }
  me.flash_step = -10;
  if (part.motion_ended == 0) return;
  me.reaction = 0;
  me.flash_level = 0;
  zen_act_zero(part, ctx);
  const bool final_flag = state.final_stage && state.final_stage->flag != 0;
  // Drops a request 4 that came in during the flinch, so watch_core does not start another at
  // once. With the final stage's flag set the request is left standing.
  if (ZenthraCore* core = systems.core_state(); !final_flag && core != nullptr && core->request == 4) core->request = 0;
}

// These three have no entry for fight 3: main_fight sends that defeat to fourth::act_14, so the
// index in zen_defeat stays at 2 or below.
constexpr std::array<float, 3> kDefeatRise{750.0f, 1200.0f, 1250.0f}, kDefeatDrop{290.0f, 630.0f, 720.0f},
    kDefeatX{10.0f, -50.0f, 0.0f};
constexpr std::array<float, 4> kDefeatClimb{2.0f, 4.0f, 3.0f, 3.0f};

// Act 14 for fights 0 to 2. Step 0 places the effect's point, step 1 moves it each frame with
// sounds, camera and shake until the motion ends, step 2 ends the effect and step 3 holds the
// body.
void zen_defeat(BossPart& part, ZenthraState& state, BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  ps2f::Vec4& d = state.defeat_point;
  switch (part.act_step()) {
    case 0: {
      ctx.push_command(cmd::Kind11{-1});
      busy_on(part, ctx);
      zen_step(part, 1);
      d = zen_here(ctx);
      // In fight 1 the point lies 1200 above the body's z and 630 below its y, while x is the
      // fixed -50 and not taken from the body.
      d.z = ps2f::add(d.z, bits(kDefeatRise[f]));
      d.y = ps2f::sub(d.y, bits(kDefeatDrop[f]));
      d.x = bits(kDefeatX[f]);
      state.defeat_effect = 1;
      ctx.start_effect(effect_code(6, f), EffectPlacement::following(1, 0), EffectKey{kThresholdKey, 4});
      zen_counter(part, 0);
      zen_sound(ctx, 192, 48);
      ctx.push_command(cmd::DefeatFrames{30});
      if (f == 1) {
        state.shake = {bits(30.0f), bits(30.0f), bits(20.0f)};
        ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(1.03f))));
      }
      return;
    }
    case 1: {
      // Compared before the counter goes up, while the tests further down use the raised value c.
      if (part.act_counter() == 60) {
        for (std::uint8_t i = 0; i < 4; ++i) {
          if (state.marks[i] != 0) ctx.set_effect_state(EffectKey{kThresholdKey, i}, 2);
        }
      }
      const std::uint16_t c = static_cast<std::uint16_t>(part.act_counter() + 1);
      // Stored before defeat_sounds and orbit_camera are called, because both read the counter
      // from the part.
      zen_counter(part, c);
      if (f == 0) {
        if (c >= 135) {
          d.x = ps2f::add(d.x, ps2f::kOne);
          d.z = ps2f::sub(d.z, bits(0.15f));
        }
      } else {
        // Counts 1 to 10 add 50 in total, which in fight 1 brings x from -50 to 0.
        if (c < 11) d.x = ps2f::add(d.x, kZenFive);
        if (c >= 135) {
          d.x = ps2f::add(d.x, ps2f::kOne);
          d.y = ps2f::sub(d.y, bits(0.5f));
          if (f == 2) d.z = ps2f::sub(d.z, bits(0.55f));
        }
      }
      // While the rate is above about 0.01 it loses a twentieth per frame, for example 0.2 to
      // 0.19; below that it is left as it is.
      if (ps2f::lt(ps2f::kOne, ps2f::mul(bits(100.0f), state.current_rate))) {
        zen_rate(part, state, ps2f::sub(state.current_rate, ps2f::div(state.current_rate, bits(20.0f))));
      }
      defeat_sounds(part, f, ctx);
      orbit_camera(part, state, ctx);
      d.z = ps2f::sub(d.z, ps2f::kOne);
      // This climb comes on top of the drift from count 135: in fight 1 y gains 4 per frame before
      // that and 3.5 after.
      d.y = ps2f::add(d.y, bits(kDefeatClimb[f]));
      zen_shake(part, state, ctx);
      if (part.motion_ended != 0) {
        zen_step(part, 2);
        zen_counter(part, 0);
      }
      return;
    }
    case 2:
      // The flag guards the two state changes, and clearing it records that the effect is
      // finished.
      if (state.defeat_effect != 0) {
        ctx.set_effect_state(EffectKey{kThresholdKey, 4}, 2);
        ctx.set_effect_state(EffectKey{kThresholdKey, 4}, 4);
        state.defeat_effect = 0;
      }
      zen_step(part, 3);
      return;
    case 3:
      part.hold = 1;
      busy_off(part);
      ctx.push_command(cmd::Kind11{});
      zen_step(part, 4);
      return;
    default:
      return;
  }
}

}  // namespace

// Sends the current act to its handler. An act that the present fight does not have is turned into
// act 0, so a wrong number ends in the attack script and not in a stuck act.
void main_fight(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  const std::int16_t act = part.act;
  const std::uint8_t f = state.fight;
  switch (act) {
    case 0: case 11: case 12: case 13: return;
    case 1: zen_threshold_event(part, state, systems, ctx); break;
    case 2: zen_flinch(part, state, systems, ctx); break;
    case 3: figure_act(part, state, systems, ctx); return;
    case 4: bolts_act(part, state, systems, ctx); break;
    case 5: stars_act(part, state, systems, ctx); break;
    case 6:
      if (f == 0) return zen_act_zero(part, ctx);
      storm_act(part, state, systems, ctx);
      return;
    case 14:
      if (f == 3) return fourth::act_14(part, state, systems, ctx);
      zen_defeat(part, state, ctx);
      return;
    case 20:
      if (f == 2) return ball_cast_act(part, state, systems, ctx);
      if (f == 3) return fourth::act_20(part, state, systems, ctx);
      return zen_act_zero(part, ctx);
    case 21: case 22: case 23: case 24:
      // In fight 2 act 21 is left alone here, where 22 to 24 go back to act 0.
      if (f == 2 && act == 21) return;
      if (f == 3) {
        switch (act) {
          case 21: return fourth::act_21(part, state, systems, ctx);
          case 22: return fourth::act_22(part, state, systems, ctx);
          case 23: return fourth::act_23(part, state, systems, ctx);
          default: return fourth::act_24(part, state, systems, ctx);
        }
      }
      return zen_act_zero(part, ctx);
    default: return zen_act_zero(part, ctx);
  }
  // Only the acts that left the switch by break get here. The act was read on entry, so braking
  // also applies in the frame where the handler changed part.act.
  if (act == 1 || act == 2 || act == 4 || act == 5) zen_slow(part);
}

// Reacts to what the core reports and then checks whether the fight is over.
void watch_core(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  // 1.
  if (ZenthraCore* core = systems.core_state()) {
    // A report of 1 starts the threshold event and becomes 3; the next call turns 3 into 2, which
    // attack_script accepts in that same call. While it stays 2 the thresholds are checked on each
    // call. A request 4 is looked at only when the report is none of these.
    switch (core->report) {
      case 1:
        part.set_act(ctx, 1, 0, true);
        core->report = 3;
        break;
      case 3: core->report = 2; break;
      case 2: (void)threshold_effect(state, systems, ctx); break;
      default:
        if (core->request == 4) {
          part.set_act(ctx, 2, 0, true);
          core->request = 0;
        }
        break;
    }
  }
  // 2.
  if (state.fight == 3 || state.running != 0) return;
  // 3.
  std::uint32_t down = 0;
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (m && ctx.scene->contains(*m)) {
      const std::uint16_t w = ctx.scene->at(*m).state;
      if (w != 0 && w != 5) ++down;
    }
  }
  // With three members and two down, 2 differs from 3 and the defeat begins. With all of them down
  // nothing is started.
  if (down != ctx.party->count && ctx.stop == 0) {
    ctx.push_command(cmd::SlotDefeated{});
    part.set_act(ctx, 14, 2, true);
  }
}

// Starts the effect for the next health threshold if it has been reached. Returns the new
// threshold count, or -1 when nothing was started, which is what zen_threshold_event tests.
std::int32_t threshold_effect(ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  // 1.
  if (state.fight >= 1 && systems.disc->level != systems.disc->top) return -1;
  const bool late = state.fight == 3;
  if (late && !(state.final_stage && state.final_stage->stage != 0)) return -1;
  // 2.
  const std::int32_t d = systems.lent_core() != nullptr ? ctx.scene->at(systems.core_slot).hp : 0;
  const std::int32_t e = state.threshold_count;
  // With a maximum of 10000 and a step of 2000 the first limit is 8000 and the fifth 0. Health
  // equal to the limit counts as reached.
  const std::int32_t limit = state.core_max - (e + 1) * state.health_step;
  if (d > limit) return -1;
  // 3.
  if (e > 4 || (e < 4 && state.marks[static_cast<std::size_t>(e)] != 0) || (e == 4 && state.last_mark != 0)) return -1;
  // 4.
  ps2f::Vec4 p{0, ps2f::neg(ps2f::abs(zen_draw_times(ctx, 300.0))), 0, ps2f::kOne};
  const std::uint32_t a = ps2f::abs(zen_draw_times(ctx, zen_float(boss_detail::kPiBits)));
  // Turned about the origin first and moved to the body afterwards; the other order would swing
  // the body's position around as well.
  p = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), a), p);
  p.z = ps2f::add(p.z, bits(state.fight == 0 ? 500.0f : late ? 1200.0f : 1000.0f));
  p = ps2f::Vec4::add(p, zen_here(ctx));
  if (state.fight >= 1) p = ps2f::Vec4::add(p, {0, bits(late ? -1100.0f : -300.0f), 0, ps2f::kOne});
  // 5.
  std::int32_t result = 5;
  if (e < 4) {
    state.marks[static_cast<std::size_t>(e)] = 1;
    result = e + 1;
  } else {
    state.last_mark = 1;
  }
  // 6.
  ctx.start_effect(late ? 0x1013u : 0x1005u, EffectPlacement::at(p), EffectKey{kThresholdKey, static_cast<std::uint8_t>(e)});
  state.threshold_count = result;
  return result;
}

// Points the view at a spot near the body, with the eye at a given distance turned about z. The
// result is kept in the state, so orbit_camera can go on from it.
void orbit_view(BossPart& part, ZenthraState& state, BattleCtx& ctx, const OrbitOffsets& offsets, bool fixed,
                std::uint32_t angle) {
  // 1.
  state.orbit_target = zen_here(ctx);
  state.orbit_target.y = ps2f::sub(state.orbit_target.y, offsets.lift);
  state.orbit_target.z = ps2f::add(state.orbit_target.z, offsets.rise);
  // 2.
  state.eye_offset = {};
  state.orbit = ps2f::Mat4::identity();
  // At angle 0 the eye lies straight along y from the target; a distance of 350 gives the target
  // plus (0, 350, 0).
  state.orbit_eye = {0, offsets.distance, 0, ps2f::kOne};
  // 3.
  part.set_view_mode(ctx, 5);
  // 4.
  if (!fixed) angle = zen_draw_times(ctx, 1.0);
  // 5.
  state.orbit_angle = angle;
  state.orbit = ps2f::Mat4::rotate_z(state.orbit, angle);
  state.orbit_eye = ps2f::Vec4::add(ps2f::Mat4::apply(state.orbit, state.orbit_eye), state.orbit_target);
  // 6.
  if (zen_camera(part) && part.view.mode == 5) {
    part.view.view.look_at = state.orbit_target;
    part.view.view.point = state.orbit_eye;
  }
}

// The defeat's camera, driven by the act's counter: one orbit at 70 (60 from fight 2 on), a new
// position at 150, and a slow rise of the eye from 161.
void orbit_camera(BossPart& part, ZenthraState& state, BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  const std::uint16_t trigger = f <= 1 ? 70 : 60;
  const float distance = f <= 1 ? 350.0f : f == 2 ? 650.0f : 1050.0f;
  const std::uint16_t c = part.act_counter();
  // 1.
  if (c == trigger) {
    const std::uint32_t r = ps2f::abs(zen_draw_times(ctx, 1.0));
    if (f >= 1) {
      ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(0x50808080u)));
      ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(1.02f))));
      orbit_view(part, state, ctx, {bits(distance), bits(f == 3 ? 1600.0f : 1000.0f), bits(f == 3 ? -1200.0f : -900.0f)},
                 true, r);
    } else {
      ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(state.tint_attack)));
      // Fight 0 swings to the negative side and the others to the positive, by the same kind of
      // draw.
      orbit_view(part, state, ctx, {bits(350.0f), bits(550.0f), bits(-800.0f)}, true, ps2f::neg(r));
    }
  }
  // 2.
  if (c == 150) {
    state.orbit_target = ctx.scene->at(ctx.boss_slot.value_or(ctx.current)).pos;
    state.eye_offset = {0, 0, 0, ps2f::kOne};
    state.orbit_eye = {0, 0, 0, ps2f::kOne};
    state.orbit_target.y = ps2f::sub(state.orbit_target.y, bits(f == 3 ? 500.0f : 100.0f));
    state.orbit_target.z = ps2f::add(state.orbit_target.z, bits(f == 3 ? 800.0f : f >= 1 ? 500.0f : 150.0f));
    // The eye is first set relative to the origin, then turned, and only then moved to the target.
    state.orbit_eye.y = ps2f::sub(0, bits(f >= 1 ? 2800.0f : 1500.0f));
    state.orbit_eye.z = ps2f::add(0, bits(f >= 1 ? 1000.0f : 200.0f));
    // Fights 1 and up get an angle between about -1 and 0, fight 0 one between about 0.2 and 0.7.
    state.orbit_angle = f >= 1 ? ps2f::neg(ps2f::abs(zen_draw_times(ctx, 1.0)))
                               : ps2f::add(ps2f::abs(zen_draw_times(ctx, 0.5)), bits(0.2f));
    state.orbit = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), state.orbit_angle);
    state.orbit_eye = ps2f::Vec4::add(ps2f::Mat4::apply(state.orbit, state.orbit_eye), state.orbit_target);
  }
  // 3.
  if (c >= 161) {
    // Added once per frame, so by count 170 the eye has risen 40, or 80 in fight 3.
    state.orbit_eye.z = ps2f::add(state.orbit_eye.z, bits(f == 3 ? 8.0f : 4.0f));
  } else if (c != 150) {
    // Leaves the view alone between the set positions. The orbit at 60 or 70 also returns here, as
    // orbit_view has already written the view.
    return;
  }
  // 4.
  if (zen_camera(part) && part.view.mode == 5) {
    part.view.view.look_at = state.orbit_target;
    part.view.view.point = state.orbit_eye;
  }
}

// Looks up the cues for the current count. Rows match on an exact count, so the counter must move
// by one per frame; a skipped value loses its sound.
void defeat_sounds(BossPart& part, std::uint8_t kind, BattleCtx& ctx) {
  struct Row {
    std::uint16_t at;
    std::uint8_t group, number;
  };
  static constexpr std::array<Row, 19> kSchedule{{{30, 192, 60},  {50, 192, 48},  {70, 191, 72},  {90, 191, 69},
                                                  {100, 192, 69}, {120, 191, 69}, {130, 192, 58}, {150, 192, 48},
                                                  {170, 191, 72}, {190, 191, 69}, {200, 192, 65}, {220, 191, 72},
                                                  {230, 192, 61}, {250, 192, 48}, {270, 191, 72}, {290, 191, 69},
                                                  {300, 192, 72}, {320, 191, 69}, {330, 192, 72}}};
  // Up to two cues per count; a group of 0 marks an unused second place.
  static constexpr std::array<std::array<Row, 2>, 11> kFourth{{{{{30, 192, 60}, {0, 0, 0}}},
                                                               {{{50, 192, 48}, {0, 0, 0}}},
                                                               {{{70, 191, 72}, {0, 0, 0}}},
                                                               {{{90, 191, 69}, {0, 0, 0}}},
                                                               {{{100, 192, 69}, {100, 226, 63}}},
                                                               {{{120, 191, 69}, {120, 246, 49}}},
                                                               {{{140, 246, 45}, {140, 226, 63}}},
                                                               {{{190, 246, 53}, {190, 226, 63}}},
                                                               {{{210, 246, 55}, {210, 226, 63}}},
                                                               {{{250, 246, 49}, {250, 226, 63}}},
                                                               {{{290, 246, 55}, {290, 226, 63}}}}};
  const std::uint16_t c = part.act_counter();
  if (kind <= 2) {
    for (const Row& r : kSchedule) {
      if (r.at != c) continue;
      // Kind 2 plays its cues without a position, while kinds 0 and 1 play them at the body.
      if (kind == 2) {
        ctx.push_command(cmd::CueByte{r.group, r.number});
      } else {
        zen_sound(ctx, r.group, r.number);
      }
    }
    return;
  }
  for (const auto& rows : kFourth) {
    for (const Row& r : rows) {
      if (r.group != 0 && r.at == c) ctx.push_command(cmd::CueByte{r.group, r.number});
    }
  }
  if (c == 320) {
    ctx.push_command(cmd::CueByte{246, 49});
    ctx.push_command(cmd::CueByte{226, 63});
  }
}

// Picks the next attack once the core reports 2, using the fight, the attack state and the disc's
// level.
void attack_script(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  // 1. and 2.
  watch_core(part, state, systems, ctx);
  // Fetched after watch_core, which may have just turned the report from 3 to 2.
  ZenthraCore* core = systems.core_state();
  if (core == nullptr || core->report != 2) return;
  const std::uint16_t level = systems.disc->level, top = systems.disc->top;
  const std::int32_t s = state.attack_state;
  // 3.
  if (state.fight == 2 && level == top && s == 3) {
    // The old value is compared, so busy goes on at the 31st call and only once per wait.
    if (state.wait_count++ == 30) busy_on(part, ctx);
    if (ctx.situation->event_word != -1) return;
  }
  // 4.
  if (core->mode != 0) return;
  // 5.
  state.message = 1;
  struct Choice {
    std::int32_t message = 0;
    std::int16_t act = 0;
    std::int32_t next = 0;
    std::int8_t variant = -1;
  };
  std::optional<Choice> c;
  const bool at_top = level == top;
  // The key is the fight times ten plus the attack state, so fight 1 in state 2 is case 12. Fight
  // 0 simply repeats acts 3, 4 and 5.
  switch (state.fight * 10 + s) {
    case 1: c = Choice{33, 3, 2}; break;
    case 2: c = Choice{32, 4, 3}; break;
    case 3: c = Choice{34, 5, 1}; break;
    case 11: c = Choice{36, 3, 2}; break;
    case 12: c = at_top ? Choice{37, 4, 3} : Choice{46, 6, 3, 0}; break;
    // Below the top level fight 1 goes through states 1, 2, 3 and back to 1. At the top, state 3
    // leads to 4 and that to 2, so state 1 is left out from then on.
    case 13: c = at_top ? Choice{38, 5, 4} : Choice{46, 6, 1, 1}; break;
    case 14: c = Choice{46, 6, 2, 2}; break;
    case 21:
      if (level == 1 || level == 2) c = Choice{36, 3, 2};
      if (level == 3) c = Choice{48, 6, 2, 1};
      break;
    case 22:
      if (level == 1) c = Choice{36, 3, 3};
      if (level == 3) c = Choice{37, 4, 3};
      if (level == 2) c = Choice{48, 6, 3, 1};
      break;
    case 23:
      if (level == 1) c = Choice{48, 6, 1, 1};
      if (level == 2) c = Choice{48, 6, 1, 2};
      if (level == 3) {
        // The core's health against 70 % of its maximum, strictly.
        const double max = static_cast<double>(state.core_max) * 0.7;
        // With a maximum of 10000, health 6900 leads to state 4 and its act 20, while 7100 goes
        // back to state 1.
        c = Choice{53, 5, max > static_cast<double>(ctx.scene->at(systems.core_slot).hp) ? 4 : 1};
        // Zeroed so that the count to 30 begins anew the next time state 3 is reached at the top
        // level.
        state.wait_count = 0;
      }
      break;
    case 24: c = Choice{41, 20, 2}; break;
    default: break;
  }
  // A combination with no attack uses up the report without starting an act or changing the state.
  if (!c) {
    core->report = 0;
    return;
  }
  // 6.
  ctx.push_command(cmd::Kind11{c->message});
  part.set_act(ctx, c->act, 0, true);
  // A storm_variant of -1 in the state is never overwritten here, and neither are values for
  // attacks that bring no variant.
  if (c->variant >= 0 && state.storm_variant != -1) state.storm_variant = c->variant;
  state.attack_state = c->next;
  // The report is used up, so one report gives one attack.
  core->report = 0;
}

}  // namespace tovel::battle::zenthra
