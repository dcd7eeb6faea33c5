// Zenthra's falling stars: the shower's curves from its draws, the frame's fall and
// landings, and the pool step that turns the frame's events into sounds, impact effects,
// the camera's shake and the core's two strikes.
#include "tovel/battle/boss/zenthra/stars.h"

#include <algorithm>
#include <bit>

#include "boss/zenthra/attack_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/attacks.h"
#include "tovel/battle/boss/zenthra/fight.h"

namespace tovel::battle::zenthra::stars {
namespace {

using attack::bits;
using attack::draw_times;
using ps2f::Mat4;
using ps2f::Vec4;

// The position is worked out from the same progress just before this test, so a star comes to rest
// where its curve stood on the first frame past the mark, which can be slightly beyond t = 1.
constexpr std::uint32_t kLandedAt = 0x3F7BE76Du;  // 0.984
constexpr std::uint32_t kFallTilt = 0xC0235C29u;  // -2.5525

// Sums strictly left to right; each step rounds, so another grouping could change the low bits of
// a position.
std::uint32_t star_sum(std::uint32_t b0, std::uint32_t p0, std::uint32_t b1, std::uint32_t p1, std::uint32_t b2,
                       std::uint32_t p2, std::uint32_t b3, std::uint32_t p3) {
  return ps2f::add(ps2f::add(ps2f::add(ps2f::mul(b0, p0), ps2f::mul(b1, p1)), ps2f::mul(b2, p2)), ps2f::mul(b3, p3));
}

}  // namespace

// A pool state of another type is unequal. Between showers only the ShowerWords base is compared.
bool StarShower::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const StarShower*>(&other);
  return o != nullptr && static_cast<const ShowerWords&>(*this) == static_cast<const ShowerWords&>(*o);
}

// The star count goes first, then position, progress, landed flag and frame count star by star,
// and the centre last. Curve points and speeds are not written.
void StarShower::append_words(std::vector<std::uint32_t>& out) const {
  out.push_back(static_cast<std::uint32_t>(positions.size()));
  for (std::size_t i = 0; i < positions.size(); ++i) {
    attack::put_vec(out, positions[i]);
    out.insert(out.end(), {progress[i], landed[i], static_cast<std::uint32_t>(after_landing[i])});
  }
  attack::put_vec(out, centre);
}

// Landing places take two draws a star, angle then reach, and the speeds take one more each in a
// later loop. Merging the loops would hand the same random sequence to different values. All the
// per-star lists end up count long, which advance relies on when it indexes them by the size of
// positions.
StarShower make(Rand& rand, const ps2f::Vec4& centre, std::uint32_t radius, std::size_t count) {
  StarShower s;
  // 1. Half the radius and up to half again.
  const std::uint32_t half = ps2f::mul(radius, bits(0.5f));
  const std::uint32_t base = ps2f::mul(radius, ps2f::sub(ps2f::kOne, bits(0.5f)));
  for (std::size_t i = 0; i < count; ++i) {
    const Mat4 m = Mat4::rotate_z(Mat4::identity(), draw_times(rand, static_cast<double>(3.14f)));
    // The draw is scaled by the half radius before it is rounded.
    const std::uint32_t part = draw_times(rand, static_cast<double>(std::bit_cast<float>(half)));
    // With a radius of 500 the base is 250, and a draw of 0.4 adds 100 for a reach of 350.
    const std::uint32_t reach = ps2f::abs(ps2f::add(base, part));
    s.landing.push_back(Mat4::apply(m, {0, reach, 0, ps2f::kOne}));
  }
  // 2.
  const Vec4 d = Mat4::apply(Mat4::rotate_x(Mat4::identity(), kFallTilt), {0, bits(-500.0f), 0, ps2f::kOne});
  // 3.
  for (const Vec4& l : s.landing) {
    // With L the landing place and d the 500-long offset, third is L + d, second is 2L + 3d and
    // start is 2L + 4d. The sideways spread is therefore twice as wide at the start as on the
    // ground.
    const Vec4 third = boss_detail::add_xyz(l, d);
    const Vec4 second = boss_detail::add_xyz(third, boss_detail::add_xyz(third, d));
    s.third.push_back(third);
    s.second.push_back(second);
    s.start.push_back(boss_detail::add_xyz(second, d));
  }
  // 4.
  for (std::size_t i = 0; i < count; ++i) {
    // The added 0.03 is a floor, so a star whose draw is 0 still falls: it reaches 0.99 after 33
    // steps and lands on the next call.
    s.speeds.push_back(ps2f::add(ps2f::abs(draw_times(rand, 0.03)), bits(0.03f)));
    s.after_landing.push_back(0);
  }
  // 5.
  s.positions.assign(count, {0, 0, 0, ps2f::kOne});
  s.landed.assign(count, 0);
  s.progress.assign(count, 0);
  // Curve points stay relative to the centre; advance adds it to each position.
  s.centre = centre;
  return s;
}

// Moves every star one frame and appends what happened, star by star, to events without clearing
// it. Returns false once all stars have landed and been counted for 90 frames, or at once for an
// empty shower.
bool advance(StarShower& s, std::vector<StarEvent>& events) {
  const std::size_t n = s.positions.size();
  for (std::size_t i = 0; i < n; ++i) {
    // 1.
    if (s.landed[i] == 0) {
      // Cubic Bezier weights from start to landing; at t = 0.5 they are 0.125, 0.375, 0.375 and
      // 0.125.
      const std::uint32_t t = s.progress[i], u = ps2f::sub(ps2f::kOne, t);
      const std::uint32_t three_u = ps2f::mul(bits(3.0f), u);
      const std::uint32_t b0 = ps2f::mul(u, ps2f::mul(u, u)), b1 = ps2f::mul(t, ps2f::mul(three_u, u)),
                          b2 = ps2f::mul(t, ps2f::mul(three_u, t)), b3 = ps2f::mul(t, ps2f::mul(t, t));
      const Vec4 &p0 = s.start[i], &p1 = s.second[i], &p2 = s.third[i], &p3 = s.landing[i];
      const Vec4 p{star_sum(b0, p0.x, b1, p1.x, b2, p2.x, b3, p3.x), star_sum(b0, p0.y, b1, p1.y, b2, p2.y, b3, p3.y),
                   star_sum(b0, p0.z, b1, p1.z, b2, p2.z, b3, p3.z), ps2f::kOne};
      s.positions[i] = boss_detail::add_xyz(p, s.centre);
    }
    // 2. Exactly 0.984 has not landed.
    if (ps2f::lt(kLandedAt, s.progress[i]) && s.landed[i] == 0) {
      // From the next frame on this flag keeps the position fixed and stops a second landing
      // event.
      s.landed[i] = 1;
      events.push_back({StarEvent::Kind::kLanded, static_cast<std::uint32_t>(i)});
    }
    // 3.
    if (s.landed[i] != 0) {
      // The landing frame already counts as 1, so the shake events cover 59 frames, 1 to 59.
      ++s.after_landing[i];
      if (s.after_landing[i] <= 59) events.push_back({StarEvent::Kind::kShake, static_cast<std::uint32_t>(i)});
    }
    // 4. The strikes follow the first star made, not the first to land.
    if (i == 0 && (s.after_landing[0] == 20 || s.after_landing[0] == 60)) {
      // The count passes 20 and 60 once each, which makes two strikes a shower.
      events.push_back({StarEvent::Kind::kStrike, 0});
    }
    // 5.
    s.progress[i] = ps2f::add(s.progress[i], s.speeds[i]);
  }
  const std::size_t m = std::min(s.landed.size(), s.after_landing.size());
  for (std::size_t i = 0; i < m; ++i) {
    if (s.landed[i] == 0 || s.after_landing[i] <= 89) return true;
  }
  return false;
}

bool step_object(StarShower& s, BossPart& part, std::uint8_t fight, const ZenthraSystems& systems, BattleCtx& ctx) {
  std::vector<StarEvent> events;
  // The events of the last frame are still dealt with below, although the object then reports
  // itself finished.
  const bool alive = advance(s, events);
  for (const StarEvent& e : events) {
    switch (e.kind) {
      case StarEvent::Kind::kLanded:
        ctx.push_command(cmd::CueAtByte{s.centre, 35, 60});
        // Each landing sounds at the centre, but the large effects and the camera-angled command
        // come once a shower, with the first star made.
        if (e.star == 0) {
          ctx.start_effect(2065, EffectPlacement::at(s.centre), EffectKey{});
          ctx.start_effect(2321, EffectPlacement::at(s.centre), EffectKey{});
          ctx.start_effect(2833, EffectPlacement::at(boss_detail::add_xyz(s.centre, {0, 0, bits(120.0f), 0})),
                           EffectKey{});
          const Vec4 angles = ctx.boss_context()->camera.angles();
          ctx.push_command(cmd::Kind28{s.positions[0], 0, attack::wrap_angle(ps2f::sub(angles.z, attack::kPi)), angles.w});
        }
        break;
      case StarEvent::Kind::kShake:
        // Runs once for each star still in its 59 frames, so several calls can fall in one frame.
        part.view.shake(ctx, s.shake[0], s.shake[1], s.shake[2]);
        break;
      case StarEvent::Kind::kStrike:
        hit_each_member(systems, ctx, fight == 0 ? 34 : 38);
        break;
    }
  }
  return alive;
}

}  // namespace tovel::battle::zenthra::stars

namespace tovel::battle::zenthra {
namespace {

using attack::bits;
using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::array<std::int32_t, 4> kStarsMessage{48, 73, 108, 110};

// Step 3: the camera turns to the disc once nothing holds the fight.
void stars_view(BossPart& part, ZenthraState& state, BattleCtx& ctx) {
  const std::uint8_t f = state.fight;
  // The first fight waits only for the event word to be -1; the later ones also wait while the
  // whole party is down or ctx.stop is set. While held the step stays 3, so the test runs again
  // next frame, and no random draw is spent.
  const bool held = f == 0 ? ctx.situation->event_word != -1
                           : ctx.party_all_down() || ctx.situation->event_word != -1 || ctx.stop != 0;
  if (held) return;
  ctx.push_command(cmd::Kind10{kStarsMessage[f & 3], 0});
  part.set_view_mode(ctx, 5);
  state.orbit_target = attack::here(ctx);
  state.orbit_target.y = ps2f::sub(state.orbit_target.y, bits(f == 0 ? 350.0f : 550.0f));
  state.orbit_target.z = ps2f::add(state.orbit_target.z, bits(f == 0 ? 650.0f : 1100.0f));
  state.orbit_eye = {0, bits(f == 0 ? -2600.0f : -2800.0f), 0, ps2f::kOne};
  // A random turn about z combined with a fixed tilt of 0.2 about x; the eye is the arm orbit_eye
  // put through this and added to the target.
  state.orbit = Mat4::rotate_x(Mat4::rotate_z(Mat4::identity(), attack::draw_times(ctx.random(), 0.4)), bits(0.2f));
  Vec4 eye = boss_detail::add_xyz(Mat4::apply(state.orbit, state.orbit_eye), state.orbit_target);
  eye.w = ps2f::kOne;
  // The orbit is kept in the state either way, but the view is written only while the camera is on
  // and mode 5 is really in force.
  if (attack::camera_on(part) && part.view.mode == 5) {
    part.view.view.look_at = state.orbit_target;
    part.view.view.point = eye;
  }
  attack::set_step(part, 4);
}

// Step 5: the shower starts, its trails at the origin before its first step.
void stars_start(BossPart& part, const ZenthraSystems& systems, BattleCtx& ctx) {
  const Vec4 disc = systems.disc->position;
  attack::set_step(part, 6);
  auto shower = std::make_unique<stars::StarShower>(stars::make(ctx.random(), disc, bits(500.0f), 7));
  // Has to come before the spawn, which moves the shower away.
  for (const Vec4& p : shower->positions) {
    ctx.start_effect(1552, EffectPlacement::at(p), EffectKey{});
    ctx.start_effect(1808, EffectPlacement::at(p), EffectKey{});
  }
  PoolBlueprint blueprint = PoolBlueprint::of_type(stars::kObjectKind);
  // The same count as handed to make above; the two must change together.
  blueprint.bytes[1] = 7;
  (void)part.pool.spawn(ctx, stars::kStateKind, blueprint, std::move(shower), disc, {0, 0, 0, ps2f::kOne});
  attack::sound_at(ctx, disc, 57, 70);
  // stars_sounds times everything from this zero.
  attack::set_counter(part, 0);
}

void stars_sounds(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  const Vec4 disc = systems.disc->position;
  const std::uint16_t c = part.act_counter();
  switch (c) {
    case 5: attack::sound_at(ctx, disc, 57, 60); break;
    case 20:
      attack::sound_at(ctx, disc, 40, 60);
      attack::sound_at(ctx, disc, 56, 50);
      break;
    case 40: attack::sound_at(ctx, disc, 40, 60); break;
    case 60:
      attack::sound_at(ctx, disc, 40, 60);
      // Only this fight shakes on the last of the timed sounds.
      if (state.fight == 1) {
        attack::set_shake(state, 20, 50, 80);
        attack::shake_by(part, state, ctx);
      }
      break;
    default: break;
  }
  attack::set_counter(part, static_cast<std::uint16_t>(c + 1));
  // Counting from 0, the step lasts 100 frames; the sounds above are over by frame 60.
  if (c + 1 == 100) {
    attack::set_step(part, 7);
    part.set_view_mode(ctx, 6);
  }
}

}  // namespace

// Runs one step a call, 0 to 9 in order, and returns early to wait. The final flag drops every
// wait on the core before the shower and both parts_mode calls.
void stars_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final = attack::final_flag(state);
  switch (part.act_step()) {
    case 0:
      if (final) {
        attack::set_step(part, 1);
        busy_on(part, ctx);
        return;
      }
      // Fight 2 is marked busy on every frame it waits for the core; the other fights only once
      // the core is idle and the parts have their mode.
      if (state.fight == 2) busy_on(part, ctx);
      if (!attack::core_idle(systems)) return;
      parts_mode(systems, ctx, 8);
      attack::set_step(part, 1);
      if (state.fight != 2) busy_on(part, ctx);
      return;
    case 1:
      if (!final && !attack::core_withdrawn(systems)) return;
      attack::set_step(part, 2);
      part.set_view_mode_with(ctx, 3, bits(2500.0f));
      ctx.push_command(cmd::Instruction::plain(0));
      attack::tint(ctx, state.tint_attack);
      return;
    case 2:
      if (attack::camera_settled(part)) attack::set_step(part, 3);
      return;
    case 3: return stars_view(part, state, ctx);
    case 4: attack::set_step(part, 5); return;
    case 5: return stars_start(part, systems, ctx);
    case 6: return stars_sounds(part, state, systems, ctx);
    case 7:
      if (!final) parts_mode(systems, ctx, 7);
      part.set_view_mode(ctx, 4);
      attack::set_step(part, 8);
      return;
    case 8:
      if (!attack::camera_settled(part)) return;
      attack::set_step(part, 9);
      attack::tint(ctx, state.tint_back);
      return;
    case 9:
      attack::end_with_core(part, systems, ctx, final);
      return;
    default: return;
  }
}

}  // namespace tovel::battle::zenthra
