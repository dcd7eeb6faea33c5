// The second form's dance (act 20): a few quick steps round a point beside it with a trail
// of images, then by a draw one of its image attacks, the stardust, or nothing.
#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
// Plays the dance over three act steps: set-up, movement and the closing draw. The angle, radius,
// stage and trail clock live in the form, because each call handles a single frame. The set-up
// marks the part busy and sets a view flag, and the last step takes both back, so the dance has to
// run through to it.
constexpr std::uint32_t kDanceAside = bits(250.0f), kFirstStride = bits(10.0f), kStride = bits(50.0f);
constexpr std::uint32_t kFirstTurn = bits(2.6179941f), kTurn = bits(2.0943952f), kDanceSlow = bits(5.0f);
constexpr std::uint32_t kTwoPiBits = bits(6.2831855f);
constexpr std::uint8_t kFixedView = 0x01;

std::uint32_t dance_wrapped(std::uint32_t a) {
  // Brings an angle into the range above -pi up to pi with one correction, enough for a wrapped
  // angle plus a turn below 2pi. For example 3.0 + 2.0944 = 5.0944 becomes -1.1888.
  if (ps2f::lt(boss_detail::kPiBits, a)) return ps2f::sub(a, kTwoPiBits);
  if (!ps2f::lt(ps2f::neg(boss_detail::kPiBits), a)) return ps2f::add(a, kTwoPiBits);
  return a;
}

std::uint64_t dance_pair(std::uint32_t lo, std::uint32_t hi) { return lo | (static_cast<std::uint64_t>(hi) << 32); }

// A trail image of the boss with the dance's fixed values.
cmd::Kind44 dance_trail() {
  cmd::Kind44 k;
  k.words = {dance_pair(0, 0), dance_pair(0, ps2f::kOne), dance_pair(0, 0), dance_pair(0, ps2f::kOne)};
  k.values = {0x00505000u, bits(100.0f), 0, bits(20.0f), ps2f::kOne, bits(-0.05f), 0};
  return k;
}

void dance_start(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  if (camera_on(part)) part.view.flags |= kFixedView;
  busy_on(part, ctx, 1);
  part.speed = 0;
  const ps2f::Vec4& c = me(ctx).center;
  form.dance_angle = heading(part.aim_image, c);
  form.dance_radius = kFirstStride;
  form.dance_centre = ctx.wrap(boss_detail::add_xyz(c, boss_detail::turned({kDanceAside, 0, 0, ps2f::kOne}, form.dance_angle)));
  form.dance_stage = 0;
  form.trail_clock = 0;
  boss::set_stage(part, 1);
}

void dance_steps(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  if (form.dance_stage >= 4) {
    part.act_vector = second_unit_w();
    boss::set_stage(part, 2);
    return;
  }
  const std::uint16_t n = boss::count_up(part);
  // The first stage lasts 25 frames at length 10, then the angle turns 150 degrees and the length
  // becomes 50. Three stages of 30 frames follow, 120 degrees apart, so their vectors nearly
  // cancel out. set_stage restarts the count for each.
  if (form.dance_stage == 0 && n + 1 >= 25) {
    form.dance_angle = dance_wrapped(ps2f::add(form.dance_angle, kFirstTurn));
    form.dance_stage = 1;
    form.dance_radius = kStride;
    boss::set_stage(part, 1);
  } else if (form.dance_stage >= 1 && n + 1 >= 30) {
    form.dance_angle = dance_wrapped(ps2f::add(form.dance_angle, kTurn));
    ++form.dance_stage;
    boss::set_stage(part, 1);
  }
  part.act_vector = boss_detail::turned({form.dance_radius, 0, 0, ps2f::kOne}, form.dance_angle);
  if (form.trail_clock++ % 3 == 0) ctx.push_command(dance_trail());
}

// Step 2: a draw picks what follows.
void dance_end(BossPart& part, BattleCtx& ctx) {
  const std::uint32_t b = ctx.random().next_u32() & 0xFFu;
  // Of the 256 values, 240 to 255 give the stardust (1 in 16), 128 to 239 the images (7 in 16) and
  // the lower half goes back to idle.
  if (b >= 128) {
    part.decelerate(0, kDanceSlow);
    part.set_act(ctx, b >= 240 ? kStardustAct : kImagesAct, kSecondHeld, true);
  } else {
    part.act_lock = 0;
    part.act = 0;
    part.act_timer = 0;
  }
  boss::set_counter(part, 0);
  busy_off(part);
  // Clears just the bit dance_start set and leaves the other view flags alone. The cast is needed
  // because ~ widens the byte to int.
  if (camera_on(part)) part.view.flags &= static_cast<std::uint8_t>(~kFixedView);
}

}  // namespace

void detail::dance(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  if (part.stun != 0 || me(ctx).event_mark != 0) {
    part.speed = 0;
    part.act_vector = second_unit_w();
  }
  part.rotation.z = turn_toward(part.rotation.z, part.move_heading, 256);
  switch (part.act_step()) {
    case 0: dance_start(part, form, ctx); return;
    case 1: dance_steps(part, form, ctx); return;
    default: dance_end(part, ctx); return;
  }
}

}  // namespace tovel::battle::ulvareth::second
