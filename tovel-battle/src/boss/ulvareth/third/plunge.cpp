// Act 5, the plunge: the body leaves the field beside its target, fades in while every
// eye fades out and the great eyes leave the fight, rises out of sight, drops its orb from
// high above and plays its cue track until the orb has ended; then everything goes back.
#include "boss/ulvareth/third/detail.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::ulvareth::third {

namespace {

using namespace detail;
// The rise begins at 100.0 and loses 2.0 after each move. Step 2 therefore moves the body by 100,
// 98 and so on down to 2 and finally 0, which is 51 moves and 2550.0 of height.
constexpr std::uint32_t kPlungeRise = bits(100.0f), kPlungeSlowing = bits(2.0f);
constexpr std::uint8_t kOrbObject = 31;
// Counts within step 4, matched exactly by cue_track, so an entry sounds on the frame whose count
// equals it.
constexpr std::uint16_t kThuds[] = {27, 42, 58, 82, 89, 104, 110, 120, 131, 137, 142, 148, 155, 167};
constexpr std::uint16_t kRumbles[] = {245, 258, 266, 275, 278, 283, 293};

template <std::size_t N>
bool among(const std::uint16_t (&list)[N], std::uint16_t n) {
  for (const std::uint16_t v : list) {
    if (v == n) return true;
  }
  return false;
}

// A target that is not alive sends the act to wait_list before the body, the eyes or the camera
// are touched, so that path has nothing to put back. Otherwise the body is moved at zero fade and
// step 1 fades it in.
void take_off(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  part.retarget(ctx, 0);
  if (!ctx.target_alive(me(ctx).target)) {
    wait_list(form, part, ctx);
    return;
  }
  part.track_target(ctx);
  // Must be saved before pos is overwritten below, because land restores the body from it.
  form.lunge_origin = me(ctx).pos;
  const ps2f::Vec4 beside =
      boss::offset_point(ctx, part.target_pos, heading(part.target_center, part.aim_image), {bits(1500.0f), 0, 0, ps2f::kOne});
  me(ctx).pos = beside;
  me(ctx).center = ctx.image(beside);
  part.fade = part.fade_base = 0;
  // This heading is read after center has moved, so it runs between the new place and the target,
  // not from where the body stood before.
  const ps2f::Vec4 look_at = boss::offset_point(ctx, part.target_pos, heading(me(ctx).center, part.target_center),
                                                {bits(1500.0f), 0, bits(50.0f), ps2f::kOne});
  part.set_view(ctx, look_at, raised(beside, bits(300.0f)));
  boss::leave_field(part, ctx, 1);
  withdraw_great_eyes(form, ctx);
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
  part.collision = 0;
  ctx.push_command(cmd::Kind11{56});
  form.hidden = true;
  // In this act hold is the velocity that step 2 adds to pos; the volley act keeps the body's old
  // position in the same field, so its meaning depends on the act that is running.
  form.hold = {0, 0, kPlungeRise, ps2f::kOne};
  boss::set_stage(part, 1);
}

// Step 3: the camera's last cut, and the orb dropped from high above the field's centre.
void drop_orb(BossPart& part, ThirdForm& form, BattleCtx& ctx, std::uint16_t n) {
  if (n == 29) {
    if (camera_on(part) && part.view.mode == 5) {
      part.view.view.point = {bits(402.0f), bits(-1058.0f), bits(4279.0f), ps2f::kOne};
      part.view.view.look_at = {bits(580.0f), bits(-1355.0f), bits(4635.0f), ps2f::kOne};
    }
    // A tint value of 0 records that one was started and -1 that none was. Step 4 reads it, so a
    // tint that never started is not ended.
    if (part.tint_switch == 1) {
      ctx.push_command(cmd::TintStart{kDarkStart, 15, 3000, 3000});
      form.tint = 0;
    } else {
      form.tint = -1;
    }
    ctx.push_command(cmd::Kind48{0});
  }
  if (n != 30) return;
  const ps2f::Vec4 high{0, 0, bits(3000.0f), ps2f::kOne};
  me(ctx).pos = high;
  me(ctx).center = ctx.image(high);
  const ps2f::Vec4 q = ctx.wrap(raised(me(ctx).center, bits(500.0f)));
  // Two serial numbers are reserved at once and both go to the orb: with the serial at 6 it
  // becomes 8, and the orb gets 7 and 8.
  form.effect_serial += 2;
  auto orb = std::make_unique<SmallObject>();
  orb->variant = kOrbVariant;
  orb->record = form.parts->orb(ctx, q, unit_w(), {bits(5.0f), bits(5.0f), bits(1.5f), ps2f::kOne}, part.target_pos,
                                form.effect_serial - 1, form.effect_serial);
  const std::int32_t index = part.pool.spawn(ctx, 9, PoolBlueprint::of_type(kOrbObject), std::move(orb), q, unit_w());
  // Step 4 watches this reference and cannot go on until the pool no longer holds the orb as live.
  form.orb = {1, index};
  part.rotation = unit_w();
  boss::set_stage(part, 4);
}

// Runs on step 4's count, but the orb decides when the step ends: cues still ahead at that point
// are not played, and a longer-lived orb simply outlasts the last entry at 293.
void cue_track(BattleCtx& ctx, std::uint16_t n) {
  if (n == 0) {
    ctx.push_command(cmd::CueByte{61, 67});
    ctx.push_command(cmd::CueByte{246, 50});
    ctx.push_command(cmd::Cue{68});
  } else if (among(kThuds, n)) {
    ctx.push_command(cmd::Cue{68});
  } else if (n == 179) {
    ctx.push_command(cmd::Cue{254});
  } else if (n == 220) {
    ctx.push_command(cmd::Cue{56});
  } else if (among(kRumbles, n)) {
    ctx.push_command(cmd::CueByte{35, 53});
    ctx.push_command(cmd::CueByte{56, 55});
  }
}

// Undoes take_off and step 1. The small eyes jump straight to full fade instead of fading in, and
// resume is called only once the body, the great eyes, the hits and the view are back.
void land(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  for (boss::LentPart& eye : form.small_eyes.entries) {
    BossPart& e = eye.body->part;
    e.shown = 1;
    e.fade = e.fade_base = ps2f::kOne;
  }
  me(ctx).pos = form.lunge_origin;
  part.collision = 1;
  part.rotation = unit_w();
  part.set_view_mode(ctx, 6);
  give_field_back(part);
  return_great_eyes(form, ctx);
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
  ctx.push_command(cmd::Kind11{});
  form.hidden = false;
  resume(form, part, ctx);
}

}  // namespace

// Called once a frame. The count is advanced before the step is chosen, so the steps compare
// against a count that starts at 0 when set_stage is given no counter.
void detail::plunge(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  const std::uint16_t n = boss::count_up(part);
  switch (part.act_step()) {
    case 0: take_off(part, form, ctx); return;
    case 1:
      if (n < 30) return;
      // Counts 30 to 59 give thirty fade steps, the body going up while both sets of eyes go down
      // by the same amount.
      if (n < 60) {
        part.rotation.z = part.target_heading;
        fade_by(part, kThirtieth);
        for (boss::LentPart& eye : form.small_eyes.entries) fade_by(eye.body->part, ps2f::neg(kThirtieth));
        for (boss::LentPart& eye : form.great_eyes.entries) fade_by(eye.body->part, ps2f::neg(kThirtieth));
        return;
      }
      // Set outright, because thirty rounded subtractions need not end on exactly zero.
      for (boss::LentPart& eye : form.small_eyes.entries) eye.body->part.fade = eye.body->part.fade_base = 0;
      for (boss::LentPart& eye : form.great_eyes.entries) {
        // The great eyes leave the scene only now that they have faded, so they do not vanish
        // while still visible.
        remove_from_scene(ctx, eye);
        eye.body->part.hold = 1;
      }
      boss::set_stage(part, 2);
      return;
    case 2: {
      if (n < 30) return;
      if (n == 30) ctx.push_command(cmd::Cue{223});
      // The move comes before the slowing, so the first one is the full 100.0. A speed of exactly
      // 0 is not below zero and gets one more frame; the step ends when it reaches -2.0.
      me(ctx).pos = boss_detail::add_xyz(me(ctx).pos, form.hold);
      form.hold.z = ps2f::sub(form.hold.z, kPlungeSlowing);
      if (ps2f::lt(form.hold.z, 0)) {
        boss::set_stage(part, 3);
      } else if (camera_on(part) && part.view.mode == 5) {
        part.view.view.point = raised(me(ctx).pos, bits(300.0f));
      }
      return;
    }
    case 3: drop_orb(part, form, ctx, n); return;
    case 4:
      cue_track(ctx, n);
      if (form.orb.presence != 1 || form.orb.live(part.pool)) return;
      ctx.push_command(cmd::Kind48{1});
      form.orb = {};
      if (form.tint >= 0 && form.tint <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{kDarkEnd, 15});
      form.tint = -1;
      boss::set_stage(part, 5);
      return;
    case 5: land(part, form, ctx); return;
    default: return;
  }
}

}  // namespace tovel::battle::ulvareth::third
