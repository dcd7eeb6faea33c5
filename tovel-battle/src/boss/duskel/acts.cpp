// Duskel's acts: waiting, the flinch's end, Hask's summoning, the wave, the grabs, the
// dash, the wander, the drain change, the defeat pose, circling, the charge, the
// brothers' skill, the Tornade's opening and the second brother's spell.
#include <cstdint>

#include "boss/duskel/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/duskel/brother.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::duskel {

using namespace detail;
using boss_detail::bits;

namespace {

// Fade steps as float bits: taking one fifteenth off per call brings a fade from 1.0 to nothing in
// about 15 calls, one thirtieth in about 30.
constexpr std::uint32_t kFifteenth = 0x3D888889u, kThirtieth = 0x3D088889u;
constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
constexpr std::int32_t kTintColour = 0x64000000, kHaskTint = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kFlashColour = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr ps2f::Vec4 kStill{0, 0, 0, ps2f::kOne};

void still(BossPart& part) {
  part.speed = 0;
  part.act_vector = kStill;
}

void set_step(BossPart& part, std::uint16_t step, std::uint16_t counter) { boss::set_stage(part, step, counter); }
// The step changed, the counter kept.
void next_step(BossPart& part, std::uint16_t step) { boss::set_stage(part, step, part.act_counter()); }

// own.tint remembers whether a tint was really started: 0 if so, -1 if the switch was off.
// tint_end relies on it.
void tint_start(BossPart& part, View& view, BattleCtx& ctx) {
  if (part.tint_switch != 0) {
    ctx.push_command(cmd::TintStart{kTintColour, 15, 15, 30000});
    view.own.tint = 0;
  } else {
    view.own.tint = -1;
  }
}

void tint_end(BossPart& part, View& view, BattleCtx& ctx, std::int32_t colour) {
  if (view.own.tint >= 0 && view.own.tint <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{colour, 15});
  // Cleared whether or not an end was sent, so a second call sends nothing.
  view.own.tint = -1;
}

void brothers_fade(View& view, std::uint32_t v) {
  // fade_base follows fade, so both hold the new value.
  for (Brother& b : view.brothers.entries) b.body.part.fade = b.body.part.fade_base = v;
}
void brothers_shown(View& view, std::uint8_t shown) {
  for (Brother& b : view.brothers.entries) b.body.part.shown = shown;
}

// The write borrow lives just for this statement. A command pushed next may need the context again
// for its camera snapshot.
void camera_stage(BattleCtx& ctx, std::uint32_t stage) { ctx.boss_camera_write()->camera.selector = stage; }

void end_busy(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}

// raised_to replaces the height, raised_by adds to it: for a point at height 30 and an argument of
// 200, the first gives 200 and the second 230.
ps2f::Vec4 raised_to(const ps2f::Vec4& p, std::uint32_t z) { return {p.x, p.y, z, p.w}; }
ps2f::Vec4 raised_by(const ps2f::Vec4& p, std::uint32_t dz) { return {p.x, p.y, ps2f::add(p.z, dz), p.w}; }

// Looks at the target stored in the current slot, so the acts call it after they have retargeted.
bool target_ok(BattleCtx& ctx) { return ctx.target_alive(me(ctx).target); }

// Act 3: Hask comes, the brothers fade, Hask strikes and goes.
void summon_hask(BossPart& part, View& view, BattleCtx& ctx) {
  HaskState& hask = view.hask;
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, 11);
      // Tested before the field, the tint or the brothers are touched, so falling back here leaves
      // nothing to undo.
      if (!target_ok(ctx)) {
        fallback(view, part, ctx, -1);
        return;
      }
      part.track_target(ctx);
      boss::leave_field(part, ctx, 1);
      ctx.push_command(cmd::Kind12{});
      tint_start(part, view, ctx);
      hask.fade = ps2f::kOne;
      part.fade = part.fade_base = ps2f::kOne;
      withdraw_brothers(view, ctx);
      ctx.push_command(cmd::Kind11{19});
      const ps2f::Vec4 eye = raised_to(part.point_toward(ctx, part.target_pos, bits(1500.0f)), bits(50.0f));
      const ps2f::Vec4 look = raised_to(part.target_pos, bits(200.0f));
      {
        // Selector and preset are written together under one borrow, which ends with the block,
        // before the position and heading are worked out. view_from pairs selector 3 with
        // presets[2] in the same way.
        auto context = ctx.boss_camera_write();
        context->camera.selector = 3;
        context->camera.presets[2].eye = eye;
        context->camera.presets[2].target = look;
      }
      hask.position = part.point_toward(ctx, part.target_pos, bits(-500.0f));
      // Both points go through ctx.image first, so the heading is taken between matching images in
      // a world that wraps.
      hask.heading = heading(ctx.image(hask.position), ctx.image(eye));
      next_step(part, 1);
      return;
    }
    case 1: {
      // The brothers get the value from before this call's subtraction. Once it would fall below
      // zero they are hidden, and the fade returns to 1.0 because step 2 uses the same field to
      // fade Hask himself.
      const std::uint32_t v = hask.fade;
      brothers_fade(view, v);
      const std::uint32_t less = ps2f::sub(v, kFifteenth);
      if (ps2f::lt(less, 0)) {
        brothers_shown(view, 0);
        hask.fade = ps2f::kOne;
        next_step(part, 2);
      } else {
        hask.fade = less;
      }
      return;
    }
    case 2: {
      // The frame has eight fractional bits: below 256 is still frame 0, and frame 75 covers 19200
      // to 19455.
      const std::uint32_t f = part.motion.frame;
      if (f < 256) {
        ctx.push_command(cmd::CueByte{191, 50});
        ctx.push_command(cmd::Cue{191});
      }
      if ((f >> 8) == 75) ctx.push_command(cmd::Cue{234});
      if ((f >> 8) >= 80) {
        // From frame 80 the fade falls with each call. When it passes below zero the effect is
        // spawned at the target and v is set to 0, so no negative fade is stored; the clip and the
        // view still advance in that same call.
        std::uint32_t v = ps2f::sub(hask.fade, kThirtieth);
        if (ps2f::lt(v, 0)) {
          hask.effect = part.pool.spawn_at(ctx, PoolBlueprint::of_type(16), part.target_pos, kStill);
          set_step(part, 3, 0);
          v = 0;
        }
        part.fade = part.fade_base = v;
        hask.fade = v;
      }
      part.motion_ended = part.motion.step() ? 1 : 0;
      part.update_view(ctx);
      return;
    }
    case 3: {
      if (boss::count_up(part) == 15) {
        Brother& second = brother_at(view, 1);
        // The hit is dealt with the second brother's body and under his slot, not under Duskel's.
        as_slot(ctx, second.word, [&] { (void)boss::hit_party(second.body.part, ctx, std::nullopt, part.target_pos, 19); });
      }
      // Waits for as long as the effect lives in the pool. If none was spawned there is nothing to
      // wait for, and the brothers are shown at once.
      if (hask.effect && boss::ObjectRef::to(*hask.effect).live(part.pool)) return;
      brothers_shown(view, 1);
      set_step(part, 4, 0);
      return;
    }
    case 4: {
      hask.fade = ps2f::add(hask.fade, kFifteenth);
      // Strictly above 1.0 ends the fade-in, and the value is cut back to exactly 1.0 before the
      // brothers receive it.
      if (ps2f::lt(ps2f::kOne, hask.fade)) {
        hask.fade = ps2f::kOne;
        set_step(part, 5, 0);
      }
      brothers_fade(view, hask.fade);
      return;
    }
    case 5:
      if (boss::count_up(part) == 15) {
        tint_end(part, view, ctx, kHaskTint);
        set_step(part, 6, 0);
      }
      return;
    case 6:
      if (boss::count_up(part) != 15) return;
      // The way out undoes what step 0 set up: the brothers' hits, the camera selector and the
      // busy state. Duskel then goes to act 0 held while the brothers go to it free, each under
      // his own slot.
      restore_brothers(view, ctx);
      ctx.push_command(cmd::Kind12{});
      camera_stage(ctx, 2);
      end_busy(part);
      part.hask = 0;
      ctx.push_command(cmd::Kind11{});
      part.set_act(ctx, 0, kHeld, true);
      for (Brother& b : view.brothers.entries) {
        as_slot(ctx, b.word, [&] { b.body.part.set_act(ctx, 0, kFree, true); });
      }
      return;
    default: return;
  }
}

// Acts 4 and 13: he waits while his brothers perform the wave, until message 2.
void wave(BossPart& part, View& view, BattleCtx& ctx) {
  // Counted before the step is looked at, and next_step keeps the counter, so 114 and 115 below
  // are measured from the start of the act and not from step 1.
  const std::uint16_t c = boss::count_up(part);
  // The one difference between the two acts here: act 13 does not raise the countdown.
  if (part.act == 4) raise_countdown(ctx, ctx.current);
  if (part.act_step() == 0) {
    withdraw_brothers(view, ctx);
    for (Brother& b : view.brothers.entries) b.body.part.collision = 0;
    next_step(part, 1);
    return;
  }
  if (part.act_step() != 1 || c <= 114) return;
  // From a count of 115 on, a new shake is drawn on each call while he is in view and has a
  // camera. Otherwise no random numbers are used, so the view also decides how far the random
  // sequence moves.
  if (ctx.in_boss_view(me(ctx).pos) && part.view.camera_state != kNoCamera) {
    const std::int32_t r[3] = {draw(ctx), draw(ctx), draw(ctx)};
    const auto scaled = [](std::int32_t v) {
      // Brings a signed 32-bit draw into the range -15 to 15: a draw of 2^30 gives 0.5 times 15,
      // which is 7.5.
      return bits(static_cast<float>(static_cast<double>(v) * 0x1p-31 * 15.0));
    };
    part.view.shake_x = scaled(r[0]);
    part.view.shake_y = scaled(r[1]);
    part.view.shake_z = scaled(r[2]);
    part.view.shake_active = 1;
  }
  // The flash and the spawns happen at this one count, while the shaking above goes on after it.
  if (c != 115) return;
  ctx.push_command(cmd::Kind6{15, kFlashColour});
  for (Brother& b : view.brothers.entries) {
    (void)part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), slot_of(ctx, b.word).pos, part.rotation);
  }
}

// Acts 5 and 6: a member caught and struck (71) or held (72).
void grab(BossPart& part, View& view, BattleCtx& ctx, std::int32_t mode, std::int32_t id) {
  const std::uint16_t c = boss::count_up(part);
  switch (part.act_step()) {
    case 0:
      me(ctx).target = part.choose_target(ctx, mode, kReach);
      // The choice is written to the slot first and tested after, so a fallback leaves the
      // rejected target in place.
      if (!boss::standing(ctx, me(ctx).target)) {
        fallback(view, part, ctx, -1);
        return;
      }
      part.track_target(ctx);
      boss::leave_field(part, ctx, 0);
      withdraw_brothers(view, ctx);
      ctx.push_command(cmd::Kind11{-1});
      set_step(part, 1, 0);
      return;
    case 1: {
      if (c != 45) return;
      const std::optional<Slot> t = me(ctx).target;
      // One bit names the member: bit 2 gives 4. Without a target bit 31 is used, and the shift is
      // done unsigned so that it stays well defined.
      const std::int32_t bit = t ? boss::member_bit(ctx, *t) : 31;
      ctx.push_command(cmd::Kind10{id, static_cast<std::int32_t>(1u << static_cast<std::uint32_t>(bit))});
      // Only the strike starts the new step at zero; the hold carries its counter on.
      set_step(part, 2, id == 71 ? 0 : part.act_counter());
      return;
    }
    case 2: {
      // Holds the act until the event word is back at -1. With no situation attached, the act goes
      // on without waiting.
      if (ctx.situation != nullptr && ctx.situation->event_word != -1) return;
      const std::optional<Slot> t = me(ctx).target;
      if (id == 71) {
        Brother& second = brother_at(view, 1);
        as_slot(ctx, second.word, [&] { (void)boss::hit_party(second.body.part, ctx, t, std::nullopt, 20); });
        ctx.push_command(cmd::Kind11{});
        ctx.push_command(cmd::Kind6{15, kFlashColour});
      } else if (t && ctx.scene->contains(*t)) {
        // The hold deals no hit of its own, just this affect, and only if the target is still in
        // the scene.
        ctx.inflict(*t, 13, 0);
      }
      end_busy(part);
      restore_brothers(view, ctx);
      // The strike has already sent its Kind11 above, before the flash; the hold sends it here,
      // after the brothers are back.
      if (id == 72) ctx.push_command(cmd::Kind11{});
      (void)next_pattern(view, part, ctx);
      return;
    }
    default: return;
  }
}

// Act 7: toward the goal code 6 set, at most 121 frames.
void dash(BossPart& part, View& view, BattleCtx& ctx) {
  // Stands before the switch, so it also applies on the calls that start and end the dash.
  part.accelerate(bits(50.0f), bits(50.0f));
  switch (part.act_step()) {
    case 0:
      withdraw_brothers(view, ctx);
      next_step(part, 1);
      ctx.push_cue(229);
      return;
    case 1: {
      // Read here without raising it; count_up comes at the end of the step. Afterimages therefore
      // fall on counts 3, 7, 11 and so on, and counts 0 to 120 are the ones that move.
      const std::uint16_t t = part.act_counter();
      if (t % 4 == 3) {
        for (std::size_t i = view.brothers.entries.size(); i-- > 0;) {
          push_afterimage(view.brothers.entries[i].body.part, view.brothers.entries[i].word, ctx);
        }
      }
      if (t == 3) ctx.push_cue(57);
      if (t > 120) {
        next_step(part, 2);
        return;
      }
      for (const Brother& b : view.brothers.entries) ctx.inflict(b.word, 5, 0);
      const ps2f::Vec4 here = ctx.image(me(ctx).pos), goal = ctx.image(part.move_destination);
      // Taken anew on each call from the nearest images of both points, so he keeps steering at
      // the goal. Coming within 200.0 ends the dash early.
      part.move_heading = heading(here, goal);
      if (ps2f::lt(ctx.distance_2d(here, goal), bits(200.0f))) next_step(part, 2);
      part.rotation.z = part.move_heading;
      (void)boss::count_up(part);
      return;
    }
    case 2:
      restore_brothers(view, ctx);
      (void)next_pattern(view, part, ctx);
      return;
    default: return;
  }
}

// The heading the wander and circling turn toward, kept beside the move fields.
std::uint32_t& goal_heading(BossPart& part) { return part.move_extra.x; }

// Act 8: 120 frames toward a drawn heading, back by a dash once out of the arena.
void wander(BossPart& part, View& view, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    // Drawn once for the whole act; the later calls merely turn toward it.
    goal_heading(part) = boss_detail::random_angle(ctx.random());
    next_step(part, 1);
    return;
  }
  if (part.act_step() != 1) return;
  part.speed = bits(30.0f);
  // Leaving the arena ends the wander at once, before any turn or count is made.
  if (!in_arena(part, ctx, me(ctx).pos)) {
    fallback_dash(view, part, ctx);
    return;
  }
  if (part.stun != 0 || me(ctx).event_mark != 0) {
    // A stun or an event mark stops him but not the counter, so the wander still ends at a count
    // of 120.
    part.speed = 0;
  } else {
    part.move_heading = boss::turned_toward(part.move_heading, goal_heading(part));
    part.rotation.z = part.move_heading;
  }
  if (boss::count_up(part) == 120) (void)next_pattern(view, part, ctx);
}

// Act 11: the drained list from its start.
void drain_change(BossPart& part, View& view, BattleCtx& ctx) {
  set_act_each(part, view, ctx, 12, kHeld);
  // The set and position are put in place before pattern_step runs on list 3 from position 0. Its
  // result then becomes the new position.
  part.pattern_set = 3;
  part.pattern_position = 0;
  view.own.list_flag = 2;
  view.brothers.second_phase = 2;
  part.pattern_position = pattern_step(view, part, ctx, list_of(ctx, 3), 0);
}

// Act 14: the brothers placed to either side of him across the arena heading.
void defeat_pose(BossPart& part, View& view, BattleCtx& ctx) {
  // The pose is set once: next_step at the end moves the act to step 1, where this returns
  // straight away.
  if (part.act_step() != 0) return;
  part.collision = 0;
  for (Brother& b : view.brothers.entries) {
    as_slot(ctx, b.word, [&] { b.body.part.set_act(ctx, 14, kHeld, true); });
  }
  const std::uint32_t h = part.aim_heading;
  const ps2f::Vec4 here = me(ctx).pos;
  for (std::size_t i = 0; i < 2; ++i) {
    Brother& b = brother_at(view, i);
    const std::uint32_t side = wrap_angle(i == 0 ? ps2f::add(h, boss_detail::kHalfPi) : ps2f::sub(h, boss_detail::kHalfPi));
    // Both turns are about the same axis, so they add up. With an arena heading of 0 the first
    // brother's are 90 and 90 degrees, putting him at x -300; the second's are 90 and -90, putting
    // him at x +300.
    const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kHalfPi), side);
    const ps2f::Vec4 offset = ps2f::Mat4::apply(m, {bits(300.0f), 0, 0, ps2f::kOne});
    slot_of(ctx, b.word).pos = boss_detail::add_xyz(here, offset);
    // The offset is kept in the brother's state as well as added to his position.
    b.state.offset = offset;
  }
  view_from(ctx, raised_by(here, bits(500.0f)), {0, 0, h, 0}, {bits(3000.0f), 0, bits(100.0f), ps2f::kOne});
  still(part);
  next_step(part, 1);
}

// Act 16: circling the target for 300 frames, kept inside the arena.
void circle(BossPart& part, View& view, BattleCtx& ctx) {
  const std::uint16_t c = boss::count_up(part);
  // A new goal is picked on each 32nd count, and he turns toward it in between.
  if (c % 32 == 0) {
    const std::uint32_t d = ps2f::sub(part.target_heading, part.aim_heading);
    // The goal lies a right angle to one side of the target's heading. With the target at 10
    // degrees and the arena at 20, the difference is 10 and the goal is -80; with 170 and 10 the
    // difference is 160 and the goal is 260.
    std::uint32_t g = ps2f::lt(boss_detail::kHalfPi, ps2f::abs(d)) ? ps2f::add(boss_detail::kHalfPi, part.target_heading)
                                                                    : ps2f::sub(part.target_heading, boss_detail::kHalfPi);
    // A goal below -180 degrees gets a full turn added: -210 becomes 150.
    if (ps2f::lt(g, ps2f::neg(boss_detail::kPiBits))) g = ps2f::add(g, kTwoPi);
    goal_heading(part) = g;
  }
  const bool inside = in_arena(part, ctx, me(ctx).pos);
  // Outside the arena the goal is overwritten with the heading back in. It stays so after he has
  // returned, until the next 32nd count.
  if (!inside) goal_heading(part) = part.aim_heading;
  part.move_heading = boss::turned_toward(part.move_heading, goal_heading(part));
  if (part.act_step() == 0) {
    part.retarget(ctx, 0);
    if (!target_ok(ctx)) {
      fallback(view, part, ctx, -1);
      return;
    }
    part.track_target(ctx);
    // Starting outside, he faces back in at once instead of turning gradually.
    if (!inside) part.move_heading = part.aim_heading;
    part.speed = bits(100.0f);
    next_step(part, 1);
    return;
  }
  if (c > 59) part.speed = bits(30.0f);
  if (c == 300) {
    (void)next_pattern(view, part, ctx);
    return;
  }
  // Comes after the speed is set, so that a stun wins over it.
  if (part.stun != 0 || me(ctx).event_mark != 0) part.speed = 0;
}

// Act 18: straight at the target for 60 frames or until within 300.0.
void charge(BossPart& part, View& view, BattleCtx& ctx) {
  const std::uint16_t c = boss::count_up(part);
  if (part.act_step() == 0) {
    part.retarget(ctx, 7);
    if (!target_ok(ctx)) {
      fallback(view, part, ctx, -1);
      return;
    }
    part.track_target(ctx);
    part.speed = bits(100.0f);
    withdraw_brothers(view, ctx);
    next_step(part, 1);
    return;
  }
  // The heading is copied, not turned toward, so he follows the target exactly, and the brothers
  // take the same rotation.
  part.move_heading = part.rotation.z = part.target_heading;
  for (Brother& b : view.brothers.entries) b.body.part.rotation = part.rotation;
  // The charge goes on while the count is not 60 and the distance is 300.0 or more. Leaving the
  // arena meanwhile breaks it off with a dash, and the brothers are restored first because step 0
  // withdrew them.
  if (c != 60 && !ps2f::lt(part.target_distance, bits(300.0f))) {
    if (!in_arena(part, ctx, me(ctx).pos)) {
      restore_brothers(view, ctx);
      fallback_dash(view, part, ctx);
    }
    return;
  }
  restore_brothers(view, ctx);
  (void)next_pattern(view, part, ctx);
}

std::int32_t entry_of(std::span<const std::int32_t> list, std::uint32_t i) {
  // A list shorter than the index gives skill 0 instead of a read past its end: three entries and
  // index 3 give 0.
  return i < list.size() ? list[i] : 0;
}

void skill_view(BossPart& part, BattleCtx& ctx, std::uint32_t height, bool raised, const ps2f::Vec4& offset) {
  const ps2f::Vec4 look = raised ? raised_by(part.target_pos, height) : raised_to(part.target_pos, height);
  view_from(ctx, look, {0, 0, part.target_heading, 0}, offset);
}

// Act 20: one brother's skill after a short delay.
void brothers_skill(BossPart& part, View& view, BattleCtx& ctx) {
  // Runs in each step, so he keeps facing the target through the delay and the cast.
  part.turn_toward(part.target_heading);
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, 0);
      if (!target_ok(ctx)) {
        fallback(view, part, ctx, -1);
        return;
      }
      part.track_target(ctx);
      ctx.push_command(cmd::Kind12{});
      tint_start(part, view, ctx);
      const auto r = static_cast<std::uint32_t>(draw(ctx));
      view.own.skill = entry_of(ctx.combat_tables().duskel_skills, r & 3);
      // Bit 1 of the draw serves twice, so skill and brother go together: entries 0 and 1 come
      // with the first brother, 2 and 3 with the second. A draw of 2 gives entry 2 and the second
      // brother.
      ctx.push_command(cmd::Kind27{brother_slot(view, (r >> 1) & 1), view.own.skill});
      view.own.counting = true;
      view.own.countdown = 8;
      skill_view(part, ctx, bits(200.0f), false, {bits(1000.0f), 0, 0, ps2f::kOne});
      withdraw_brothers(view, ctx);
      boss::leave_field(part, ctx, 1);
      ctx.push_command(cmd::Kind41{view.own.skill});
      next_step(part, 1);
      return;
    }
    case 1: {
      if (view.own.counting) {
        // From 8, the values 8 down to 2 return, so seven calls wait and the eighth goes on to
        // cast.
        if (view.own.countdown-- > 1) return;
        view.own.counting = false;
      }
      const std::int32_t skill = view.own.skill;
      // The caster follows from the skill's number, not from the brother named in the Kind27
      // command.
      Brother& caster = brother_at(view, skill == 157 || skill == 158 ? 0 : 1);
      // withdraw_brothers had switched the hits off, so they are switched on just around the cast.
      // The skill -1 or a missing target skips the cast, but the hits are still switched off
      // again.
      as_slot(ctx, caster.word, [&] { caster.body.part.enable_hits(ctx); });
      const std::optional<Slot> target = me(ctx).target;
      if (skill != -1 && target) cast_by(ctx, caster.word, *target, skill);
      as_slot(ctx, caster.word, [&] { caster.body.part.disable_hits(ctx); });
      set_step(part, 2, 0);
      return;
    }
    case 2:
      if (boss::count_up(part) + 1 == 50) {
        tint_end(part, view, ctx, kTintColour);
        set_step(part, 3, 0);
      }
      return;
    case 3:
      if (boss::count_up(part) + 1 != 15) return;
      ctx.push_command(cmd::Kind11{});
      end_busy(part);
      restore_brothers(view, ctx);
      ctx.push_command(cmd::Kind12{});
      camera_stage(ctx, 2);
      (void)next_pattern(view, part, ctx);
      return;
    default: return;
  }
}

// Act 21: the Tornade's opening; the brothers' act 21 is the Tornade itself.
void tornade_opening(BossPart& part, View& view, BattleCtx& ctx) {
  // Runs once, then rests in step 1, which has no work here.
  if (part.act_step() != 0) return;
  part.retarget(ctx, 3);
  if (!target_ok(ctx)) {
    fallback(view, part, ctx, -1);
    return;
  }
  part.track_target(ctx);
  boss::leave_field(part, ctx, 1);
  withdraw_brothers(view, ctx);
  ctx.push_command(cmd::Kind11{68});
  skill_view(part, ctx, bits(200.0f), true, {bits(1500.0f), 0, 0, ps2f::kOne});
  set_step(part, 1, 0);
}

// Act 22: the second brother's spell.
void second_spell(BossPart& part, View& view, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, 0);
      if (!target_ok(ctx)) {
        fallback(view, part, ctx, -1);
        return;
      }
      part.track_target(ctx);
      ctx.push_command(cmd::Kind12{});
      tint_start(part, view, ctx);
      boss::leave_field(part, ctx, 1);
      withdraw_brothers(view, ctx);
      next_step(part, 1);
      skill_view(part, ctx, bits(200.0f), true, {bits(1500.0f), 0, bits(100.0f), ps2f::kOne});
      // The magnitude in unsigned arithmetic: -2^31 stays 0x80000000 and picks entry 0.
      const auto r = static_cast<std::uint32_t>(draw(ctx));
      // Taking the magnitude changes the pick for negative draws: -3 has the low bits 01, but its
      // magnitude 3 picks entry 3.
      const std::uint32_t magnitude = (r & 0x80000000u) != 0 ? 0u - r : r;
      view.own.skill = entry_of(ctx.combat_tables().duskel_magic_skills, magnitude & 3);
      ctx.push_command(cmd::Kind41{view.own.skill});
      return;
    }
    case 1: {
      if (boss::count_up(part) + 1 != 15) return;
      const std::optional<Slot> target = me(ctx).target;
      // Cast from the second brother's slot while his hits stay off, unlike the skill of act 20.
      if (target && view.own.skill != -1) cast_by(ctx, brother_slot(view, 1), *target, view.own.skill);
      set_step(part, 2, 0);
      return;
    }
    case 2:
      if (boss::count_up(part) + 1 != 60) return;
      // The brothers are back one step before the camera and tint are released; the call in step 3
      // repeats this.
      restore_brothers(view, ctx);
      set_step(part, 3, 0);
      return;
    case 3:
      if (boss::count_up(part) + 1 != 15) return;
      ctx.push_command(cmd::Kind12{});
      ctx.push_command(cmd::Kind11{});
      camera_stage(ctx, 2);
      tint_end(part, view, ctx, kTintColour);
      end_busy(part);
      restore_brothers(view, ctx);
      (void)next_pattern(view, part, ctx);
      return;
    default: return;
  }
}

// Acts 1 and 2: the flinch is over at once.
void flinch_end(BossPart& part, View& view, BattleCtx& ctx) {
  const bool drained = part.second_phase != 0;
  const std::int16_t act = drained ? 12 : 0;
  part.set_act(ctx, act, kFree, true);
  Brother& first = brother_at(view, 0);
  // The first brother takes the new act directly under his own slot, while the second gets it as a
  // message with the act's number.
  as_slot(ctx, first.word, [&] { first.body.part.set_act(ctx, act, drained ? kHeld : kFree, true); });
  brother::on_message(brother_at(view, 1), ctx, act);
  const std::uint32_t s = ps2f::sub(part.speed, bits(5.0f));
  // The speed drops by 5.0 but not below zero: 12.0 becomes 7.0 and 3.0 becomes 0.
  part.speed = ps2f::lt(s, 0) ? 0 : s;
}

// Acts without a step of their own end with their clip, back in the idle act.
void stepless(BossPart& part, View& view, BattleCtx& ctx) {
  // A body with no clip counts as ended, and the test's order keeps motion.step from being called
  // for it.
  const bool ended = !part.motion.name || part.motion.step();
  if (!ended) return;
  set_act_each(part, view, ctx, part.second_phase != 0 ? 12 : 0, kFree);
}

}  // namespace

// Pairs with restore_brothers: an act that withdraws the brothers has to bring them back on the
// ways out it takes itself, or their hits stay off.
void withdraw_brothers(View& view, BattleCtx& ctx) {
  for (Brother& b : view.brothers.entries) as_slot(ctx, b.word, [&] { b.body.part.disable_hits(ctx); });
  ctx.push_command(cmd::Kind8{1});
}

void restore_brothers(View& view, BattleCtx& ctx) {
  for (Brother& b : view.brothers.entries) as_slot(ctx, b.word, [&] { b.body.part.enable_hits(ctx); });
  ctx.push_command(cmd::Kind8{0});
}

void enable_brothers(View& view, BattleCtx& ctx) {
  for (Brother& b : view.brothers.entries) {
    // Unlike restore_brothers, passes over a brother who is held or whose slot has left the scene.
    // The command after the loop is sent even if both were passed over.
    if (b.body.part.hold != 0 || !ctx.scene->contains(b.word)) continue;
    as_slot(ctx, b.word, [&] { b.body.part.enable_hits(ctx); });
  }
  ctx.push_command(cmd::Kind8{0});
}

bool in_arena(const BossPart& part, const BattleCtx& ctx, const ps2f::Vec4& point) {
  return boss::in_arena(part, ctx, point);
}

void view_from(BattleCtx& ctx, const ps2f::Vec4& look_at, const ps2f::Vec4& angles, const ps2f::Vec4& offset) {
  ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kNegHalfPi);
  m = ps2f::Mat4::rotate_x(m, angles.x);
  m = ps2f::Mat4::rotate_y(m, angles.y);
  m = ps2f::Mat4::rotate_z(m, angles.z);
  // The offset is rotated and added to the near image of the point, and the sum is wrapped back
  // into the world. The point itself is stored as it was given.
  const ps2f::Vec4 eye = ctx.wrap(boss_detail::add_xyz(ctx.image(look_at), ps2f::Mat4::apply(m, offset)));
  auto context = ctx.boss_camera_write();
  context->camera.selector = 3;
  context->camera.presets[2].eye = eye;
  context->camera.presets[2].target = look_at;
}

void push_afterimage(const BossPart& part, Slot slot, BattleCtx& ctx) {
  const ps2f::Vec4& p = ctx.scene->at(slot).pos;
  const ps2f::Vec4& r = part.rotation;
  // The two middle bytes are 80 and the others zero, giving 0x00505000.
  constexpr std::uint32_t kColour = 0u | 80u << 8 | 80u << 16;
  // Slot and body are passed separately, so a brother's afterimage can be pushed while Duskel's
  // slot is the current one. A body without a clip sends an empty name.
  cmd::Kind30 c{part.motion.name.value_or(""),
                {static_cast<std::uint32_t>(slot), p.x, p.y, p.z, p.w, r.x, r.y, r.z, r.w, part.motion.frame >> 8, 0, 0,
                 0, ps2f::kOne, 0, 0, 0, ps2f::kOne, kColour, bits(100.0f), 0, bits(40.0f), ps2f::kOne,
                 bits(-0.0125f), 0}};
  ctx.push_command(std::move(c));
}

void step_act(BossPart& part, View& view, BattleCtx& ctx) {
  Fight fight(view);
  switch (part.act) {
    case 0:
    case 15: boss::idle_turn(part, fight, ctx, false); return;
    // Act 12 is the idle act of the drained state, as flinch_end and stepless choose it when
    // second_phase is set.
    case 12: boss::idle_turn(part, fight, ctx, true); return;
    case 1:
    case 2: flinch_end(part, view, ctx); return;
    case 3: summon_hask(part, view, ctx); return;
    case 4:
    case 13: wave(part, view, ctx); return;
    case 5: grab(part, view, ctx, 2, 71); return;
    case 6: grab(part, view, ctx, 0, 72); return;
    case 7: dash(part, view, ctx); return;
    case 8: wander(part, view, ctx); return;
    case 9:
    case 10:
    case 17:
    case 19: stepless(part, view, ctx); return;
    case 11: drain_change(part, view, ctx); return;
    case 14: defeat_pose(part, view, ctx); return;
    case 16: circle(part, view, ctx); return;
    case 18: charge(part, view, ctx); return;
    case 20: brothers_skill(part, view, ctx); return;
    case 21: tornade_opening(part, view, ctx); return;
    case 22: second_spell(part, view, ctx); return;
    default: return;
  }
}

}  // namespace tovel::battle::duskel
