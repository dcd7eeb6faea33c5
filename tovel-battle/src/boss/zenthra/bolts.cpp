// Zenthra's lightning bolts (act 4): the camera circles high above the body, three bolts
// rise from a point above it, cross six random points above the disc and fall on the
// party, and the core strikes every member. The bolts are no objects: their heads and
// tails are points of Zenthra's state, published as anchors, that the effects follow.
#include <array>

#include "boss/zenthra/attack_detail.h"
#include "boss/zenthra/detail.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/effect_codes.h"

namespace tovel::battle::zenthra {
namespace {

using attack::bits;
using ps2f::Mat4;
using ps2f::Vec4;

// Runs the bolt attack as ten steps, with the step in the low half of act_timer and a frame
// counter in the high half. Step 0 places the view and sends the core off, step 2 draws the
// points, step 4 pulls the camera back and starts the effects, step 5 moves heads and tails along
// the curves, and step 6 strikes. The curves are rebuilt on each call from orbit_target,
// strike_points and member_points, so these must be set before step 5 and stay unchanged during
// it. Changing the step leaves the counter as it was, so steps that count rely on an earlier
// reset.
struct BoltFight {
  float lift, rise, angle_scale, pull_back;
  std::int32_t attack;
  std::array<std::uint32_t, 5> codes;  // mark, start, heads, tails, hits
};
// One row per fight, picked by fight & 3. In the final stage bolt_start uses its own numbers for
// lift, rise and angle_scale, while pull_back, attack and codes still come from the fourth row.
constexpr std::array<BoltFight, 4> kBoltFights{{
    {350, 650, 0.5f, 2500, 32, {0, 1, 2, 3, 4}},
    {550, 1200, 0.5f, 2300, 37, {0, 1, 2, 3, 4}},
    {550, 1300, 0.2f, 2500, 37, {0, 1, 2, 3, 4}},
    {550, 1350, 0.5f, 2000, 52, {2835, 3091, 3347, 3603, 3859}},
}};
constexpr Vec4 kBoltsFinalCentre{0x41880000u, 0xC4C7C000u, 0x447A0000u, ps2f::kOne};  // (17, -1598, 1000)

// A Catmull-Rom curve runs from p[1] at t = 0 to p[2] at t = 1; p[0] and p[3] only shape its
// direction at the ends.
Vec4 bolt_point(const std::array<Vec4, 4>& p, std::uint32_t t) {
  return {catmull_rom(t, p[0].x, p[1].x, p[2].x, p[3].x), catmull_rom(t, p[0].y, p[1].y, p[2].y, p[3].y),
          catmull_rom(t, p[0].z, p[1].z, p[2].z, p[3].z), ps2f::kOne};
}

// Writes only while the camera is on and in mode 5, so a view that has gone to another mode is
// left alone.
void bolt_view(BossPart& part, const ZenthraState& state, const Vec4& target, const Vec4& eye) {
  if (attack::camera_on(part) && part.view.mode == 5) {
    part.view.view.look_at = target;
    part.view.view.point = eye;
  }
  (void)state;
}

// Needs orbit_target set beforehand, as the eye is placed relative to it. The mode is requested
// first because bolt_view ignores any other. state.orbit is kept, since bolt_pull_back moves the
// eye along the same turned axes.
void bolt_orbit(BossPart& part, ZenthraState& state, BattleCtx& ctx, std::uint32_t lift, double scale) {
  part.set_view_mode(ctx, 5);
  state.orbit_eye = {0, ps2f::neg(lift), 0, ps2f::kOne};
  state.orbit = Mat4::identity();
  state.orbit_angle = attack::draw_times(ctx.random(), scale);
  state.orbit = Mat4::rotate_z(state.orbit, state.orbit_angle);
  state.orbit_eye = Vec4::add(Mat4::apply(state.orbit, state.orbit_eye), state.orbit_target);
  bolt_view(part, state, state.orbit_target, state.orbit_eye);
}

void bolt_start(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  const BoltFight& k = kBoltFights[state.fight & 3];
  if (attack::final_flag(state)) {
    // 1. to 4.
    state.orbit_target = state.eye_offset = {0, 0, 0, ps2f::kOne};
    // Only eye_offset keeps the zero from the line above; the target becomes Zenthra's position,
    // shifted by 800 and 1650 instead of the table's lift and rise.
    state.orbit_target = attack::here(ctx);
    state.orbit_target.y = ps2f::sub(state.orbit_target.y, bits(800.0f));
    state.orbit_target.z = ps2f::add(state.orbit_target.z, bits(1650.0f));
    attack::set_step(part, 1);
    bolt_orbit(part, state, ctx, bits(550.0f), 0.2);
    ctx.push_command(cmd::Instruction::plain(0));
    attack::tint(ctx, state.tint_attack);
    Vec4 centre = kBoltsFinalCentre;
    scatter_party(ctx, centre, 2);
    busy_on(part, ctx);
    return;
  }
  boss::LentPart* core = systems.lent_core();
  if (core == nullptr || core_of(*core).mode != 0) return;
  // 1.
  state.orbit_target = state.eye_offset = {0, 0, 0, ps2f::kOne};
  state.orbit_target = attack::here(ctx);
  // Recomputed on each call while step 0 waits for the Mobbles, so the target follows Zenthra
  // until the act moves on. In the first fight, Zenthra at the origin gives (0, -350, 650).
  state.orbit_target.y = ps2f::sub(state.orbit_target.y, bits(k.lift));
  state.orbit_target.z = ps2f::add(state.orbit_target.z, bits(k.rise));
  // 2.
  if (core::all_idle(*core, systems.lent_mobbles())) {
    parts_mode(systems, ctx, 8);
    attack::set_step(part, 1);
    bolt_orbit(part, state, ctx, bits(k.lift), k.angle_scale);
    busy_on(part, ctx);
  }
  // 3. Also while the Mobbles are still out.
  ctx.push_command(cmd::Instruction::plain(0));
  attack::tint(ctx, state.tint_attack);
}

// Step 2: where the bolts go.
void bolt_aim(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  AttackWords& a = state.attacks;
  const BoltFight& k = kBoltFights[state.fight & 3];
  // 1.
  attack::set_step(part, 3);
  ctx.start_effect(k.codes[0], EffectPlacement::at(state.orbit_target), EffectKey{0, 0});
  // 2. The living members in party order; none keeps the last points.
  std::size_t n = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Living members are packed to the front: with the first one down, the second takes point 0
    // and the third point 1.
    if (const Chara* m = attack::living_member(ctx, i)) a.member_points[n++] = m->pos;
  }
  // 3.
  Rand& rand = ctx.random();
  a.strike_points.fill(systems.disc->position);
  constexpr std::array<double, 6> kX{700, 650, 520, 500, 750, 650}, kY{400, 450, 590, 300, 550, 400};
  constexpr std::array<double, 3> kLow{340, 350, 390}, kHigh{300, 550, 400};
  // All six x draws come before the six y draws and then the z draws, so merging these loops would
  // change which random number each point gets. A draw of 0x40000000 is 0.5, which moves the first
  // point by +350 in x.
  for (std::size_t i = 0; i < 6; ++i) a.strike_points[i].x = ps2f::add(a.strike_points[i].x, attack::draw_times(rand, kX[i]));
  for (std::size_t i = 0; i < 6; ++i) a.strike_points[i].y = ps2f::add(a.strike_points[i].y, attack::draw_times(rand, kY[i]));
  for (std::size_t i = 0; i < 3; ++i) {
    // The offset can go below the disc's z: the first point lies between -40 and 640 from it.
    a.strike_points[i].z = ps2f::add(a.strike_points[i].z, ps2f::add(bits(300.0f), attack::draw_times(rand, kLow[i])));
  }
  for (std::size_t i = 0; i < 3; ++i) {
    // The absolute value keeps these three at least 100 above the disc's z; the first reaches
    // about 400.
    const std::uint32_t up = ps2f::add(ps2f::abs(attack::draw_times(rand, kHigh[i])), bits(100.0f));
    a.strike_points[i + 3].z = ps2f::add(a.strike_points[i + 3].z, up);
  }
  // 4.
  if (n == 1) {
    // A lone survivor draws all three bolts.
    a.member_points[1] = a.member_points[2] = a.member_points[0];
  } else if (n == 2) {
    // With two alive, an odd draw sends the third bolt to the first of them and an even draw to
    // the second. This draw is made in no other case.
    const std::int32_t r = attack::signed_draw(rand);
    a.member_points[2] = (r & 1) != 0 ? a.member_points[0] : a.member_points[1];
  }
  // 5.
  a.tail_progress = bits(-0.06f);
  // The head starts at 0 and the tail at -0.06, so at speed 0.04 the tail first turns positive on
  // the third call, at about 0.02.
  a.bolt_progress = 0;
  a.bolt_speed = bits(0.04f);
  // 6.
  attack::sound_at(ctx, attack::here(ctx), 191, 60);
}

// Step 4: the camera pulls back and climbs.
void bolt_pull_back(BossPart& part, ZenthraState& state, BattleCtx& ctx) {
  const BoltFight& k = kBoltFights[state.fight & 3];
  const std::uint8_t f = state.fight;
  // 1.
  const double gap = static_cast<double>(k.pull_back) -
                     static_cast<double>(std::bit_cast<float>(ps2f::abs(state.eye_offset.y)));
  const std::uint32_t d = bits(static_cast<float>(gap));
  // Closes a quarter of the remaining gap per call until 8 or less is left. In the first fight the
  // offset goes from 0 to -625, then to -1093.75, and settles after about twenty calls.
  if (ps2f::lt(bits(8.0f), d)) state.eye_offset.y = ps2f::sub(state.eye_offset.y, ps2f::div(d, bits(4.0f)));
  // 2.
  const Vec4 eye = Vec4::add(Vec4::add(state.orbit_target, state.orbit_eye), Mat4::apply(state.orbit, state.eye_offset));
  // 3.
  if (f == 2) {
    // Applied after the eye was computed, so the eye shows it one call later than the target does.
    state.orbit_target.z = ps2f::sub(state.orbit_target.z, bits(8.0f));
    state.orbit_eye.z = ps2f::add(state.orbit_eye.z, bits(12.0f));
  }
  // 4.
  Vec4 target = state.orbit_target;
  // Lowers only the copy the camera looks at; the bolts still start from orbit_target itself.
  if (f == 3) target.z = ps2f::sub(target.z, bits(450.0f));
  bolt_view(part, state, target, eye);
  // 5.
  const std::uint16_t c = part.act_counter();
  bool go_on = false;
  if (f != 2) {
    attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
    go_on = c == 30;
  } else if (c < 30) {
    attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
  } else {
    // Over 31 calls the target has sunk by 31 * 8 = 248, so the bolts start 68 below the first
    // target. The view was already written, so the camera does not jump with it.
    state.orbit_target.z = ps2f::add(state.orbit_target.z, bits(180.0f));
    go_on = true;
  }
  if (!go_on) return;
  // 6.
  attack::set_step(part, 5);
  ctx.start_effect(k.codes[1], EffectPlacement::at(state.orbit_target), EffectKey{});
  attack::sound_at(ctx, attack::here(ctx), 192, 60);
  attack::sound_at(ctx, attack::here(ctx), 61, 48);
  for (std::uint8_t i = 0; i < 3; ++i) {
    // Heads and tails are put at the start before the effects that follow them begin, which would
    // otherwise first appear at the last volley's points. Keys {1, i} and {2, i} are what
    // bolt_travel uses to end them.
    state.bolt_heads[i] = state.bolt_tails[i] = state.orbit_target;
    ctx.start_effect(k.codes[2], EffectPlacement::following(2, i), EffectKey{1, i});
    ctx.start_effect(k.codes[3], EffectPlacement::following(3, i), EffectKey{2, i});
  }
  // bolt_travel shakes while the counter is below 10, which gives ten calls of shaking, or nine in
  // the third fight.
  attack::set_counter(part, f == 2 ? 1 : 0);
}

// Step 5: the bolts travel.
void bolt_travel(BossPart& part, ZenthraState& state, BattleCtx& ctx) {
  AttackWords& a = state.attacks;
  const BoltFight& k = kBoltFights[state.fight & 3];
  // 1.
  const std::uint16_t c = part.act_counter();
  attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
  if (c < 10) attack::shake_by(part, state, ctx);
  // 2. Exactly 1.0 is still on the stage.
  if (ps2f::lt(ps2f::kOne, a.bolt_progress)) {
    // Checked before the stage advances, so the doubling to 0.08 applies to the fall alone, which
    // takes about half as many calls. The tail's start below then becomes -0.12, the same one and
    // a half steps behind.
    if (state.bolt_stage == 2) a.bolt_speed = ps2f::add(a.bolt_speed, a.bolt_speed);
    ++state.bolt_stage;
    // The overshoot is dropped, so each stage begins exactly at its curve's first point.
    a.bolt_progress = 0;
    a.tail_progress = ps2f::mul(a.bolt_speed, bits(-1.5f));
  }
  // 3.
  if (state.bolt_stage >= 1 && state.bolt_stage <= 3) {
    const BoltCurves curves = state.bolt_stage == 1   ? bolts_rise(state)
                              : state.bolt_stage == 2 ? bolts_cross(state)
                                                      : bolts_fall(state);
    for (std::size_t i = 0; i < 3; ++i) {
      state.bolt_heads[i] = bolt_point(curves[i], a.bolt_progress);
      // Until its progress is positive, the tail stays where the previous stage left it.
      if (detail::positive(a.tail_progress)) state.bolt_tails[i] = bolt_point(curves[i], a.tail_progress);
    }
  } else if (state.bolt_stage == 4) {
    // Set back to 1 so that the next volley begins with the rise; bolt_aim does not reset the
    // stage.
    state.bolt_stage = 1;
    if (state.fight == 1) attack::set_shake(state, 50, 50, 100);
    for (std::uint8_t i = 0; i < 3; ++i) {
      ctx.set_effect_state(EffectKey{1, i}, 2);
      ctx.set_effect_state(EffectKey{2, i}, 2);
      // The hits follow the party's order, not the member points'.
      if (attack::living_member(ctx, i) != nullptr) {
        ctx.start_effect(k.codes[4], EffectPlacement::at(state.bolt_heads[i]), EffectKey{0, 0});
      }
    }
    attack::set_step(part, 6);
  }
  // 4.
  a.bolt_progress = ps2f::add(a.bolt_progress, a.bolt_speed);
  a.tail_progress = ps2f::add(a.tail_progress, a.bolt_speed);
}

}  // namespace

// First leg, from orbit_target to strike point i. The start is doubled because no point comes
// before it.
BoltCurves bolts_rise(const ZenthraState& state) {
  const AttackWords& a = state.attacks;
  BoltCurves c;
  for (std::size_t i = 0; i < 3; ++i) {
    c[i] = {state.orbit_target, state.orbit_target, a.strike_points[i], a.strike_points[i + 3]};
  }
  return c;
}
// Second leg, from strike point i to i + 3. Its four points are those of the rise moved on by one,
// so the bolt passes the join without a kink.
BoltCurves bolts_cross(const ZenthraState& state) {
  const AttackWords& a = state.attacks;
  BoltCurves c;
  for (std::size_t i = 0; i < 3; ++i) {
    c[i] = {state.orbit_target, a.strike_points[i], a.strike_points[i + 3], a.member_points[i]};
  }
  return c;
}
// Last leg, from strike point i + 3 to the member, whose point is doubled to close the curve.
BoltCurves bolts_fall(const ZenthraState& state) {
  const AttackWords& a = state.attacks;
  BoltCurves c;
  for (std::size_t i = 0; i < 3; ++i) {
    c[i] = {a.strike_points[i], a.strike_points[i + 3], a.member_points[i], a.member_points[i]};
  }
  return c;
}

void bolts_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final = attack::final_flag(state);
  switch (part.act_step()) {
    case 0: return bolt_start(part, state, systems, ctx);
    case 1:
      if (!final && !attack::core_withdrawn(systems)) return;
      attack::set_step(part, 2);
      // From here orbit_eye is an offset from orbit_target, no longer the world point bolt_orbit
      // left; bolt_pull_back adds the two together.
      state.orbit_eye = {0, bits(-350.0f), 0, ps2f::kOne};
      attack::set_shake(state, 10, 10, final ? 30 : 10);
      return;
    case 2: return bolt_aim(part, state, systems, ctx);
    case 3: {
      attack::shake_by(part, state, ctx);
      const std::uint16_t c = part.act_counter();
      if (c != 40) {
        attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
        return;
      }
      attack::set_counter(part, 0);
      attack::set_step(part, 4);
      // The tilt comes after the random turn and before the pull back, so the offset along the
      // orbit's y axis also changes the camera's height.
      state.orbit = Mat4::rotate_x(state.orbit, bits(state.fight == 0 ? 0.15f : 0.3f));
      if (state.fight == 3) ctx.start_effect(2579, EffectPlacement::at(kBoltsFinalCentre), EffectKey{});
      return;
    }
    case 4: return bolt_pull_back(part, state, ctx);
    case 5: return bolt_travel(part, state, ctx);
    case 6:
      hit_each_member(systems, ctx, kBoltFights[state.fight & 3].attack);
      attack::set_step(part, 7);
      // The travel has run the counter well past 30, and step 7 tests for exactly 30, so without
      // this reset it would wait for the 16-bit counter to wrap.
      attack::set_counter(part, 0);
      attack::sound_at(ctx, attack::here(ctx), 35, 60);
      attack::sound_at(ctx, attack::here(ctx), 56, 60);
      // The first fight keeps the shake from step 1, and the second the one bolt_travel set on
      // landing.
      if (state.fight == 2) attack::set_shake(state, 20, 30, 45);
      if (state.fight == 3) attack::set_shake(state, 10, 10, 100);
      return;
    case 7: {
      attack::shake_by(part, state, ctx);
      const std::uint16_t c = part.act_counter();
      attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
      if (c == 30) attack::set_step(part, 8);
      return;
    }
    case 8:
      part.set_view_mode(ctx, 6);
      attack::tint(ctx, state.tint_back);
      // In the final stage the core was never sent away, and end_with_core restores it directly.
      if (!final) parts_mode(systems, ctx, 7);
      attack::set_step(part, 9);
      return;
    case 9:
      attack::end_with_core(part, systems, ctx, final);
      return;
    default: return;
  }
}

}  // namespace tovel::battle::zenthra
