// The Mobbles' acts (the hurt, the dive with its flight, the cast and the death), their
// idle paths, their choice of target and their move.
#include <array>

#include "boss/zenthra/detail.h"
#include "boss/zenthra/mobble_detail.h"
#include "tovel/battle/boss/zenthra/mobble.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"

namespace tovel::battle::zenthra {

namespace {

using namespace detail;
using namespace mobble_detail;

constexpr std::uint32_t kMobDecaySpeed = 0x40A00000u;  // 5.0
constexpr std::uint32_t kMobDiveSpin = 0x3E99999Au;    // 0.3
constexpr std::uint32_t kMobCastSpin = 0x3E23D70Au;    // 0.16
// t passes 1 on the ninth addition, 9 × 0.12 = 1.08, so a flight segment lasts about nine calls.
constexpr std::uint32_t kMobFlightStep = 0x3DF5C28Fu;  // 0.12
constexpr std::uint32_t kMobHitAt = 0x3F3851ECu;       // 0.72
constexpr std::uint32_t kMobFar = 0x497423F0u;         // 999999.0
constexpr std::uint32_t kMobDeathRaise = 0x437A0000u;  // 250.0

// The idle paths' amplitudes: set, shape, six values.
constexpr std::array<std::array<std::array<float, 6>, 4>, 3> kMobPathSets{{
    {{{650, 100, 650, 200, 350, 100}, {250, 400, 450, 200, 650, 0}, {550, 400, 350, 200, 750, 500},
      {550, 400, 350, 400, 450, 400}}},
    {{{450, 500, 450, 650, 300, 350}, {350, 600, 450, 450, 300, 0}, {350, 600, 250, 450, 300, 550},
      {450, 600, 250, 450, 100, 550}}},
    {{{650, 100, 650, 500, 250, 300}, {650, 500, 650, 100, 650, 0}, {300, 700, 350, 230, 350, 300},
      {300, 200, 250, 400, 250, 200}}},
}};

// act_timer holds two values: the count in its upper 16 bits and the step in its lower 16. This
// changes the step and keeps the count, so 0x00050001 set to step 2 becomes 0x00050002.
void mob_set_step(BossPart& part, std::uint16_t step) {
  part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) | step);
}
// Returns the count from before the increment, so the first call after a clear gives 0. The count
// wraps to 0 after 65535 and does not spill into the step.
std::uint16_t mob_count_up(BossPart& part) {
  const std::uint16_t before = part.act_counter();
  part.act_timer =
      static_cast<std::int32_t>(std::uint32_t{static_cast<std::uint16_t>(before + 1)} << 16 | part.act_step());
  return before;
}
void mob_clear_counter(BossPart& part) { part.act_timer = part.act_step(); }

// Takes 5 off a positive speed and stops at 0: 12 goes to 7, 2, 0. Zero and negative speeds are
// left as they are.
void mob_slow(BossPart& part) {
  if (!positive(part.speed)) return;
  const std::uint32_t s = ps2f::sub(part.speed, kMobDecaySpeed);
  part.speed = ps2f::lt(s, 0) ? 0 : s;
}

std::uint32_t frac(BattleCtx& ctx, float amount) { return ps2f::abs(scaled_draw(ctx, static_cast<double>(amount))); }

ps2f::Vec4 by(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return {x, y, z, ps2f::kOne}; }
// Gives -(base + v): a base of 100 and a draw of 30 make -130, so the base is the least distance
// on the negative side.
std::uint32_t minus(std::uint32_t base, std::uint32_t v) { return ps2f::sub(ps2f::neg(base), v); }

bool in_scene(const BattleCtx& ctx, std::optional<Slot> s) { return s && ctx.scene->contains(*s); }

// Act 3's flight, step 2.
void fly(BattleCtx& ctx, boss::LentPart& entry, MobbleWords& m, BossView* drift) {
  BossPart& part = entry.body->part;
  const Slot slot = entry.slot;
  Chara& me = ctx.scene->at(slot);
  // Moves on before the switch, so the new segment is already drawn at t = 0 in this call.
  if (ps2f::lt(ps2f::kOne, m.t)) {
    m.t = 0;
    ++m.flight_segment;
  }
  auto& f = m.flight;
  switch (m.flight_segment) {
    case 0: {
      m.t = 0;
      m.flight_segment = 1;
      part.disable_hits(ctx);
      // Hits are already disabled here, so a lost target goes to segment 7, which enables them
      // again and ends the act.
      if (!in_scene(ctx, me.target)) {
        m.flight_segment = 7;
        break;
      }
      // The curve leaves from the Mobble's place, goes to the target's stored point and comes
      // back: points 0 to 2 and 6 to 7 start as its own position, 3 to 5 as the target's. Point 2
      // is then shifted at random so that dives differ.
      f[0] = f[1] = f[2] = f[6] = f[7] = me.pos;
      f[3] = f[4] = f[5] = m.dive_target;
      f[2].x = ps2f::add(f[2].x, ps2f::from_i32(draw_remainder(ctx, 4) * 15));
      f[2].y = ps2f::add(f[2].y, ps2f::from_i32(draw_remainder(ctx, 4) * 15));
      f[2].z = ps2f::add(f[2].z, ps2f::from_i32(std::abs(draw_remainder(ctx, 6) * 8)));
      // Half of the target's height is taken off z, then points 4 and 5 are copied again so they
      // share the lowered place.
      f[3].z = ps2f::sub(f[3].z, ps2f::mul(m.target_height, 0x3F000000u));
      f[3] = ps2f::Vec4::add(f[3], {0, 0, 0, ps2f::kOne});
      f[4] = f[5] = f[3];
      ctx.push_command(cmd::CueAtByte{me.pos, 64, 55});
      break;
    }
    // Segments 1 to 6 slide a window of four points along the flight. At the ends and at the turn
    // a point is repeated to fill the window.
    case 1: me.pos = curve_at(m.t, {f[0], f[0], f[1], f[2]}); break;
    case 2: me.pos = curve_at(m.t, {f[0], f[1], f[2], f[3]}); break;
    case 3:
      me.pos = curve_at(m.t, {f[1], f[2], f[3], f[3]});
      // hit_pending lets the hit land once per dive, on the first call with t at 0.72 or more. The
      // way back then starts from where the Mobble is at that moment.
      if (m.hit_pending != 0 && !ps2f::lt(m.t, kMobHitAt)) {
        f[4] = f[5] = me.pos;
        ctx.start_effect(11, EffectPlacement::at(ps2f::Vec4::add(f[3], by(0, 0, bits(60.0f)))), EffectKey{});
        m.hit_pending = 0;
        // Asked again because the target may have left the scene since the dive began; the effect
        // above plays regardless.
        if (in_scene(ctx, me.target)) {
          if (const std::optional<std::uint64_t> attack = mobble::dive_attack(m.family)) {
            (void)entry.body->hit_party(ctx, me.target, std::nullopt, *attack);
          }
          ctx.push_command(cmd::CueAtByte{ctx.scene->at(slot).pos, 31, 57});
        }
      }
      break;
    case 4:
      // The count goes up before drift is tested, so it advances even when there is no view to
      // shake.
      if (mob_count_up(part) < 21 && drift != nullptr) {
        drift->shake(ctx, m.dive_shake.x, m.dive_shake.y, m.dive_shake.z);
      }
      me.pos = curve_at(m.t, {f[4], f[4], f[5], f[6]});
      break;
    case 5: me.pos = curve_at(m.t, {f[4], f[5], f[6], f[7]}); break;
    case 6: me.pos = curve_at(m.t, {f[5], f[6], f[7], f[7]}); break;
    case 7:
      part.set_act(ctx, 0, 0, true);
      m.flight_segment = 0;
      // The idle path resumes where it stopped: segment was left alone and t gets back its value
      // from before the dive. flight_segment is 0 by now, so dive does not add to t again.
      m.t = m.saved_t;
      m.recall = 0;
      m.dive_latch = 0;
      m.contact.registered = 1;
      part.enable_hits(ctx);
      break;
    default:
      break;
  }
}

// Three steps: save the path's t, wait for this Mobble's turn and lock a target, then fly until
// segment 7 sets act 0.
void dive(BattleCtx& ctx, boss::LentPart& entry, MobbleWords& m, BossView* drift) {
  BossPart& part = entry.body->part;
  const Slot slot = entry.slot;
  if (part.act_step() != 0) part.rotation.z = spin(part.rotation.z, kMobDiveSpin);
  if (part.act_step() >= 2) {
    const std::optional<Slot> t = ctx.scene->at(slot).target;
    if (in_scene(ctx, t)) ctx.inflict(*t, 5, 0xFFFF);
  }
  switch (part.act_step()) {
    case 0:
      m.saved_t = m.t;
      m.flight_segment = 0;
      mob_set_step(part, 1);
      break;
    case 1: {
      // The wait depends on the index, so Mobbles sent together leave five calls apart. Counting
      // from 0, index 0 goes on its first call here and index 3 when the count reads 15.
      if (mob_count_up(part) != 5 * m.index) break;
      const std::optional<Slot> target = mobble::pick_target(ctx, part);
      ctx.scene->at(slot).target = target;
      // Without a target the dive ends through its last segment; left in step 1 it would
      // wait for a count that has passed and hold the Mobble in act 3 for good.
      if (!target) {
        mob_set_step(part, 2);
        m.flight_segment = 7;
        m.t = 0;
        break;
      }
      m.contact.registered = 0;
      mob_set_step(part, 2);
      m.hit_pending = 1;
      // The wait has used the counter, and fly counts with it again for the shake. Clearing it
      // keeps the step just set.
      mob_clear_counter(part);
      const Chara& aim = ctx.scene->at(*target);
      // The position is copied, so the dive heads for where the target stood and does not follow
      // it.
      m.dive_target = aim.pos;
      m.target_height = static_cast<std::uint32_t>(aim.head().word24);
      break;
    }
    default:
      fly(ctx, entry, m, drift);
      break;
  }
  if (m.flight_segment != 0) m.t = ps2f::add(m.t, kMobFlightStep);
}

// Runs over several frames: leave the scene, wait for the alpha to reach 0, then hide. hide sets
// part.hold, which stops the frame and with it this act.
void death(BattleCtx& ctx, boss::LentPart& entry, MobbleWords& m) {
  BossPart& part = entry.body->part;
  const Slot slot = entry.slot;
  switch (part.act_step()) {
    case 0: {
      // Checked first because a Mobble that dies before it has entered was not enlisted.
      if (ctx.scene->contains(slot)) ctx.scene->delist(slot);
      m.contact.registered = 0;
      ctx.set_effect_state(EffectKey{5, static_cast<std::uint8_t>(slot)}, 2);
      m.warning_shown = 0;
      // With setup_byte left set, step would take its set-up branch and could bring the dying
      // Mobble in.
      m.setup_byte = 0;
      m.entered = 0;
      mob_set_step(part, 1);
      const ps2f::Vec4& pos = ctx.scene->at(slot).pos;
      ctx.start_effect(12, EffectPlacement::at(raised(pos, kMobDeathRaise)), EffectKey{});
      m.mode = kHomeToo;
      if (m.recall_byte != 0) ctx.push_command(cmd::CueAtByte{pos, 194, 48});
      return;
    }
    case 1:
      // An inactive Mobble's fade does not lower its alpha; the death lowers it itself so
      // that one recalled mid-fade still comes home.
      if (m.launch_flag == 0) {
        const std::uint32_t a = ps2f::sub(m.alpha, 0x3D4CCCCDu);
        m.alpha = ps2f::lt(a, 0) ? 0 : a;
      }
      if (ps2f::lt(0, m.alpha) && !boss_detail::is_zero(m.alpha)) return;
      m.alpha = ps2f::kOne;
      mob_set_step(part, 2);
      ctx.start_effect(268, EffectPlacement::at(raised(ctx.scene->at(slot).pos, kMobDeathRaise)), EffectKey{});
      return;
    default:
      // hide writes mode kHome, so the mode for a death has to be set after it.
      mobble::hide(ctx, part, m);
      ctx.scene->at(slot).pos = {0, 0, 0, ps2f::kOne};
      m.mode = kHomeToo;
      return;
  }
}

}  // namespace

namespace mobble {

// Draws a number from 0 to 14 and lets choose_target decide with it. If that finds no one, the
// first party member with hp above 0 is taken; with none standing the result is empty, which
// callers must handle.
std::optional<Slot> pick_target(BattleCtx& ctx, BossPart& part) {
  const std::int32_t r = draw_signed(ctx);
  if (std::optional<Slot> t = part.choose_target(ctx, std::abs(r % 15), kMobFar)) return t;
  for (const Slot s : ctx.scene->party) {
    if (ctx.scene->at(s).hp > 0) return s;
  }
  return std::nullopt;
}

// Builds four control points. The first is the current position, so the new path begins without a
// jump; the others start at a point off home in y and are then spread by the shape's amplitudes.
void new_path(BattleCtx& ctx, MobbleWords& m) {
  std::uint32_t y = frac(ctx, 350.0f);
  y = ps2f::add(frac(ctx, 150.0f), y);
  const ps2f::Vec4 q = ps2f::Vec4::add(m.home, by(0, y, 0));
  m.path = {ctx.scene->at(ctx.current).pos, q, q, q};
  m.shape = static_cast<std::uint32_t>(std::abs(draw_remainder(ctx, 4)));
  // Family 4 uses set 0 while cycles is 1 and set 1 otherwise; the other families use set 2.
  const std::size_t set = m.family == 4 ? (m.cycles == 1 ? 0 : 1) : 2;
  const std::array<float, 6>& a = kMobPathSets[set][m.shape];
  const std::uint32_t dx = frac(ctx, a[0]), dy = frac(ctx, a[1]);
  const std::uint32_t h100 = bits(100.0f);
  auto move_by = [&](ps2f::Vec4& p, const ps2f::Vec4& d) { p = ps2f::Vec4::add(p, d); };
  // Each point's x, y and z draws are taken in that order.
  switch (m.shape) {
    case 0: {
      move_by(m.path[1], by(ps2f::add(dx, h100), dy, frac(ctx, 10)));
      // x and y are drawn into locals first because C++ does not fix the order in which arguments
      // are evaluated. Only the z draw stays inside the call. In each shape the points swing from
      // one side to the other: here to positive x and y, then negative, then positive.
      const std::uint32_t x2 = minus(h100, frac(ctx, a[2])), y2 = minus(h100, frac(ctx, a[3]));
      move_by(m.path[2], by(x2, y2, frac(ctx, 20)));
      const std::uint32_t x3 = frac(ctx, a[4]), y3 = frac(ctx, a[5]);
      move_by(m.path[3], by(x3, y3, frac(ctx, 10)));
      break;
    }
    case 1: {
      move_by(m.path[1], by(minus(h100, dx), minus(h100, dy), frac(ctx, 30)));
      const std::uint32_t x2 = ps2f::add(frac(ctx, a[2]), h100), y2 = ps2f::add(frac(ctx, a[3]), bits(50.0f));
      move_by(m.path[2], by(x2, y2, frac(ctx, 20)));
      const std::uint32_t x3 = minus(h100, frac(ctx, a[4])), y3 = minus(bits(150.0f), frac(ctx, a[5]));
      move_by(m.path[3], by(x3, y3, frac(ctx, 10)));
      break;
    }
    case 2: {
      move_by(m.path[1], by(ps2f::neg(dx), ps2f::neg(dy), frac(ctx, 20)));
      const std::uint32_t x2 = frac(ctx, a[2]), y2 = frac(ctx, a[3]);
      move_by(m.path[2], by(x2, y2, frac(ctx, 10)));
      const std::uint32_t x3 = minus(h100, frac(ctx, a[4])), y3 = minus(bits(250.0f), frac(ctx, a[5]));
      move_by(m.path[3], by(x3, y3, frac(ctx, 30)));
      break;
    }
    default: {
      move_by(m.path[1], by(ps2f::add(dx, h100), dy, frac(ctx, 30)));
      const std::uint32_t x2 = minus(h100, frac(ctx, a[2])), y2 = minus(bits(250.0f), frac(ctx, a[3]));
      move_by(m.path[2], by(x2, y2, frac(ctx, 40)));
      const std::uint32_t x3 = frac(ctx, a[4]), y3 = frac(ctx, a[5]);
      move_by(m.path[3], by(x3, y3, frac(ctx, 30)));
      break;
    }
  }
}

// In mode 0 this also makes the Mobble active; in another mode it moves only if it is active
// already.
void path_step(BattleCtx& ctx, MobbleWords& m) {
  if (m.mode != 0) {
    if (m.launch_flag == 0) return;
  } else {
    m.launch_flag = 1;
  }
  if (ps2f::lt(ps2f::kOne, m.t)) {
    ++m.segment;
    m.t = 0;
  }
  if (m.segment >= 1 && m.segment <= 3) {
    ctx.scene->at(ctx.current).pos = curve_at(m.t, segment_of(m.path, m.segment));
  } else {
    // Reached after segment 3, and also by a Mobble that flew in, whose segment was left at 4. The
    // position is not changed in this call; the new path is first sampled one step in.
    new_path(ctx, m);
    m.segment = 1;
  }
  m.t = ps2f::add(m.t, m.step);
}

// Runs after step in the frame. Act 0 has nothing to do here because step moves the idle Mobble
// itself, and an act without a case falls back to act 0.
void act_step(BattleCtx& ctx, boss::LentPart& entry, BossView* drift) {
  BossPart& part = entry.body->part;
  MobbleWords& m = record_of(entry);
  switch (part.act) {
    case 0: case 12: case 13:
      return;
    case 1: case 2:
      // Step 0 marks the first call, so the cue for act 1 plays once.
      if (part.act_step() == 0) {
        if (part.act == 1) ctx.push_command(cmd::CueAtByte{ctx.scene->at(entry.slot).pos, 194, 60});
        mob_set_step(part, 1);
      }
      if (part.motion_ended != 0) part.set_act(ctx, 0, 0, true);
      mob_slow(part);
      return;
    case 3:
      dive(ctx, entry, m, drift);
      return;
    case 4:
      mob_slow(part);
      part.rotation.z = spin(part.rotation.z, kMobCastSpin);
      if (part.motion_ended != 0) part.set_act(ctx, 0, 0, true);
      return;
    case 5:
      part.set_act(ctx, 0, 1, true);
      mob_slow(part);
      return;
    case 11:
      part.set_act(ctx, 0, 1, true);
      return;
    case 14:
      death(ctx, entry, m);
      return;
    default:
      part.set_act(ctx, 0, 0, true);
      return;
  }
}

// Works on two forms of the place: p, from ctx.image, becomes center, and g, the wrapped one,
// becomes pos. Needs ctx.current to be this Mobble.
void move(BattleCtx& ctx, BossPart& part, MobbleWords& m) {
  Chara& me = ctx.scene->at(ctx.current);
  ps2f::Vec4 p = ctx.image(me.pos);
  if (ps2f::order_key(part.speed) != 0) {
    // A heading of 0 moves toward negative y, as its sine is 0 and the cosine is subtracted.
    p.x = ps2f::add(p.x, ps2f::mul(part.speed, libm::sinf(part.move_heading)));
    p.y = ps2f::sub(p.y, ps2f::mul(part.speed, libm::cosf(part.move_heading)));
  }
  p = ps2f::Vec4::add(p, part.act_vector);
  ps2f::Vec4 g = ctx.wrap(p);
  // Collision is tested 100 below the position. A push is added to pos, center and the contact
  // point alike, so the three stay in step.
  m.contact.point = {g.x, g.y, ps2f::sub(g.z, bits(100.0f)), g.w};
  if (ctx.collision) {
    if (const std::optional<ps2f::Vec4> push = ctx.collision(m.contact.point)) {
      m.contact.push_out = *push;
      g = ps2f::Vec4::add(g, *push);
      p = ps2f::Vec4::add(p, *push);
      m.contact.point = ps2f::Vec4::add(m.contact.point, *push);
    }
  }
  me.pos = g;
  me.center = p;
}

}  // namespace mobble
}  // namespace tovel::battle::zenthra
