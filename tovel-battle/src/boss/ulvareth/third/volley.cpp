// Act 3, the reflected-laser volley: the body leaves the field, the sixteen small eyes
// fly out to three rings around the target, the glow charges, and sixteen lasers shared
// among the living members run through paths of three to five eyes; once every laser
// has ended the party is hit and everything goes back.
#include <algorithm>

#include "boss/ulvareth/third/detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::ulvareth::third {

namespace {

using namespace detail;
// Terms of the flight equation d = 50 * 90 + a * 90 * 90 / 2, solved for a in send_eyes:
// kVolleyHead is the 4500.0 covered at the starting speed alone, kVolleyFlight the squared frame
// count.
constexpr std::uint32_t kVolleyEyeSpeed = bits(50.0f), kVolleyFlight = bits(90.0f * 90.0f);
constexpr std::uint32_t kVolleyHead = bits(50.0f * 90.0f), kVolleyTwo = bits(2.0f);
constexpr std::uint32_t kVolleyOuterStep = 0x3EE5C9C4u;  // 0.44879895, 2 pi / 14
constexpr std::uint8_t kLaserObject = 32;

// A run of small eyes by index, with the angle between neighbours. The three runs take 0 to 2, 3
// to 7 and 8 to 15, so the sixteen are covered without overlap.
struct Ring {
  std::size_t first, count;
  std::uint32_t step;
};
// The three rings: three eyes a quarter turn apart, five an eighth apart, eight a
// fourteenth apart, each ring's first eye a quarter turn before the member's back.
constexpr Ring kRings[] = {{0, 3, kHalfPi}, {3, 5, kQuarterPi}, {8, 8, kVolleyOuterStep}};

// The eyes' goals on the rings around c, from the angle a.
void set_goals(ThirdForm& form, BattleCtx& ctx, const ps2f::Vec4& c, std::uint32_t a) {
  const Combat& tables = ctx.combat_tables();
  for (std::size_t j = 0; j < std::size(kRings); ++j) {
    const Ring& ring = kRings[j];
    const std::uint32_t r = float_at(tables.ulvareth_refrect_radii, j);
    // Heights are read one entry further on than radii: the first ring takes radius 0 and height
    // 1.
    const std::uint32_t h = float_at(tables.ulvareth_refrect_heights, j + 1);
    // Each ring starts a quarter turn before a and ends a quarter turn after it, since 2 steps of
    // 90 degrees, 4 of 45 and 7 of about 25.7 all make 180.
    std::uint32_t angle = normalize_angle(ps2f::sub(a, kHalfPi));
    for (std::size_t k = 0; k < ring.count; ++k) {
      if (k > 0) angle = normalize_angle(ps2f::add(angle, ring.step));
      const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle), kNegHalfPi);
      const ps2f::Vec4 offset = ps2f::Mat4::apply(m, {r, 0, h, ps2f::kOne});
      steering(form.small_eyes.entries.at(ring.first + k)).goal = ctx.wrap(boss_detail::add_xyz(c, offset));
    }
  }
}

// Step 1's first frame: the body beside the target, the eyes gathered behind it and sent
// to their rings so that they arrive in 90 frames.
void send_eyes(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  // Everything that fades in later starts from zero here: the small eyes over counts 1 to 30, the
  // body from count 90.
  part.fade = part.fade_base = 0;
  for (boss::LentPart& eye : form.small_eyes.entries) eye.body->part.fade = eye.body->part.fade_base = 0;
  for (boss::LentPart& eye : form.great_eyes.entries) eye.body->part.shown = 0;
  const ps2f::Vec4 beside =
      boss::offset_point(ctx, part.target_pos, heading(part.aim_image, part.target_center), {bits(1000.0f), 0, 0, ps2f::kOne});
  me(ctx).pos = beside;
  me(ctx).center = ctx.image(beside);
  part.track_target(ctx);
  // The old places must be kept before the loop below gathers the eyes at one point; end_volley
  // puts them back from here.
  for (boss::LentPart& eye : form.small_eyes.entries) steering(eye).back = ctx.scene->at(eye.slot).pos;
  // The rings are centred on the direction opposite to target_heading, while the eyes start 1500.0
  // back along that heading and 200.0 up.
  set_goals(form, ctx, ctx.image(part.target_pos), normalize_angle(ps2f::sub(part.target_heading, kPi)));
  const ps2f::Vec4 behind =
      boss::offset_point(ctx, part.target_pos, part.target_heading, {bits(-1500.0f), 0, bits(200.0f), ps2f::kOne});
  for (boss::LentPart& eye : form.small_eyes.entries) {
    Chara& c = ctx.scene->at(eye.slot);
    c.pos = behind;
    c.center = ctx.image(behind);
    SmallEyeWords& s = steering(eye);
    s.start = behind;
    // The goal was wrapped in set_goals, so both ends are compared as images; the distance is then
    // measured between matching coordinates.
    const ps2f::Vec4 goal = ctx.image(s.goal);
    const std::uint32_t dx = ps2f::sub(goal.x, c.center.x), dy = ps2f::sub(goal.y, c.center.y);
    const std::uint32_t dz = ps2f::sub(goal.z, c.center.z);
    const std::uint32_t d = libm::sqrtf_sel(
        ctx.volume(), ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
    s.speed = kVolleyEyeSpeed;
    // An eye 8550.0 away gets 2 * (8550 - 4500) / 8100 = 1.0, and 4500 + 8100 / 2 is 8550 again.
    // One nearer than 4500.0 gets a negative value and slows down on the way.
    s.acceleration = ps2f::div(ps2f::mul(kVolleyTwo, ps2f::sub(d, kVolleyHead)), kVolleyFlight);
  }
}

void fade_small_eyes(ThirdForm& form) {
  for (boss::LentPart& eye : form.small_eyes.entries) fade_by(eye.body->part, kThirtieth);
}

// k distinct small eyes drawn for one laser's path, a taken one giving way to the lowest
// free; their positions and numbers in the order drawn.
struct VolleyPath {
  std::vector<ps2f::Vec4> points;
  std::vector<std::uint64_t> eyes;
};
// Draws between three and five eyes. Points and eye numbers are pushed together, so the two lists
// stay the same length and in the same order.
VolleyPath draw_path(ThirdForm& form, BattleCtx& ctx) {
  // The sign is dropped before the remainder: a draw of -7 gives 7, then 1, and so a path of four
  // eyes.
  const auto k = static_cast<std::size_t>(abs_then_mod(draw(ctx), 3) + 3);
  std::array<bool, kSmallEyes> taken{};
  VolleyPath path;
  path.points.reserve(k);
  path.eyes.reserve(k);
  for (std::size_t n = 0; n < k; ++n) {
    auto j = static_cast<std::size_t>(mod_then_abs(draw(ctx), 16));
    // With eyes 0 and 5 taken, a second draw of 5 gives eye 1. At most five of the sixteen are
    // ever taken, so a free one exists.
    if (taken[j]) j = static_cast<std::size_t>(std::find(taken.begin(), taken.end(), false) - taken.begin());
    if (j >= kSmallEyes) tovel::fatal("a small eye past the sixteenth");
    taken[j] = true;
    path.points.push_back(ctx.scene->at(form.small_slots[j]).pos);
    path.eyes.push_back(j);
  }
  return path;
}

// Step 4: every living member's share of the sixteen lasers.
void fire(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  ctx.push_command(cmd::Cue{61});
  std::vector<Slot> living;
  for (const std::optional<Slot>& m : ctx.party->members) {
    if (m && ctx.scene->at(*m).state == 0) living.push_back(*m);
  }
  // Cleared before the early return, so with nobody living step 5 finds no shots to wait for and
  // goes straight on.
  form.shots = {};
  if (living.empty()) return;
  // Whole division, with the remainder left unfired: three living members get 5 lasers each, 15 in
  // all, and a single one gets all 16. The empty check above also keeps the divisor from being
  // zero.
  const std::size_t each = kSmallEyes / living.size();
  const ps2f::Vec4 p = home_point(form);
  std::size_t i = 0;
  for (const Slot member : living) {
    for (std::size_t n = 0; n < each; ++n) {
      const VolleyPath path = draw_path(form, ctx);
      auto laser = std::make_unique<SmallObject>();
      laser->variant = kLaserVariant;
      laser->record = form.parts->laser(ctx, p, ctx.scene->at(member).pos, path.points, path.eyes);
      const std::int32_t index =
          part.pool.spawn(ctx, 9, PoolBlueprint::of_type(kLaserObject), std::move(laser), p, unit_w());
      // A negative index from the pool is stored as not present, so step 5 does not wait for a
      // laser that was not spawned.
      if (i < kSmallEyes) form.shots[i] = {index >= 0 ? 1 : 0, index};
      ++i;
    }
  }
}

// Puts back what step 0 and send_eyes changed: the small eyes from their back positions, the body
// from hold. The field, view and hits are restored before settle is called.
void end_volley(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  for (boss::LentPart& eye : form.great_eyes.entries) eye.body->part.shown = 1;
  for (boss::LentPart& eye : form.small_eyes.entries) ctx.scene->at(eye.slot).pos = steering(eye).back;
  me(ctx).pos = form.hold;
  part.shown = 1;
  give_field_back(part);
  part.set_view_mode(ctx, 6);
  return_great_eyes(form, ctx);
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
  form.hidden = false;
  ctx.push_command(cmd::Kind11{});
  settle(form, part, 0, 0);
}

}  // namespace

// Advances the count once a frame and then runs the current step. Only step 0 can turn the act
// down, and it does so before the tint, the field or the eyes are touched.
void detail::volley(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  const std::uint16_t n = boss::count_up(part);
  switch (part.act_step()) {
    case 0: {
      if (ctx.party_all_down() || ctx.suppress != 0) {
        wait_list(form, part, ctx);
        return;
      }
      part.retarget(ctx, 0);
      part.track_target(ctx);
      if (part.tint_switch == 1) {
        ctx.push_command(cmd::TintStart{kDarkStart, 15, 3000, 3000});
        form.tint = 0;
      } else {
        form.tint = -1;
      }
      boss::leave_field(part, ctx, 0);
      withdraw_great_eyes(form, ctx);
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      ctx.push_command(cmd::Kind11{58});
      // Saved here because send_eyes moves the body on the next step's first frame.
      form.hold = me(ctx).pos;
      form.hidden = true;
      const ps2f::Vec4 look_at = boss::offset_point(ctx, part.target_pos, heading(part.target_center, part.aim_image),
                                                    {bits(1000.0f), 0, bits(50.0f), ps2f::kOne});
      part.set_view(ctx, look_at, raised(part.target_pos, bits(200.0f)));
      boss::set_stage(part, 1);
      return;
    }
    case 1:
      if (n == 0) {
        send_eyes(part, form, ctx);
      } else if (n <= 30) {
        if (n == 15) ctx.push_command(cmd::Kind48{0});
        if (n == 30) ctx.push_command(cmd::Cue{229});
        fade_small_eyes(form);
      } else if (n <= 120) {
        if (n == 60 && camera_on(part) && part.view.mode == 5) {
          part.view.view.point = raised(part.target_pos, bits(300.0f));
          part.view.view.look_at = boss::offset_point(ctx, part.target_pos, part.target_heading,
                                                      {bits(3000.0f), 0, bits(1000.0f), ps2f::kOne});
        }
        // Runs on counts 31 to 120, which are the 90 frames the accelerations were worked out for;
        // changing either bound would make the eyes miss their rings.
        steer_small_eyes(form.small_eyes, ctx);
        if (n >= 90) {
          fade_by(part, kThirtieth);
          part.rotation.z = part.target_heading;
        }
      } else {
        boss::set_stage(part, 2);
      }
      return;
    case 2: {
      const ps2f::Vec4 p = home_point(form);
      // The glow gets a serial number of its own and form.glow keeps it, so that step 3 can name
      // the same effect again.
      ++form.effect_serial;
      form.glow = {1, form.effect_serial};
      push_effect(ctx, 24, static_cast<std::uint32_t>(form.effect_serial), p, 12);
      ctx.push_command(cmd::CueByte{246, 65});
      boss::set_stage(part, 3);
      return;
    }
    case 3:
      if (n != 60) return;
      if (form.glow.presence == 1) push_effect(ctx, 23, static_cast<std::uint32_t>(form.glow.index), std::nullopt, 0);
      ctx.push_command(cmd::Kind6{10, kFlashColour});
      part.shown = 0;
      // The counter is handed on here and again in step 4, so the cue marks 72 to 117 in step 5
      // count from the start of step 3, not from the shots.
      boss::set_stage(part, 4, part.act_counter());
      return;
    case 4:
      fire(part, form, ctx);
      boss::set_stage(part, 5, part.act_counter());
      return;
    case 5:
      if (n == 72 || n == 79 || n == 92 || n == 103 || n == 117) ctx.push_command(cmd::CueByte{61, 70});
      for (boss::ObjectRef& shot : form.shots) {
        // A reference is emptied as soon as its laser is gone, so the check below needs only the
        // presence values.
        if (!shot.live(part.pool)) shot = {};
      }
      if (std::ranges::any_of(form.shots, [](const boss::ObjectRef& s) { return s.presence != 0; })) return;
      // Reached once, on the frame the last laser is found gone, because the step changes right
      // after; the party is hit here once for the whole volley.
      boss::hit_party(part, ctx, std::nullopt, part.target_pos, 58);
      if (form.tint >= 0 && form.tint <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{kDarkEnd, 15});
      form.tint = -1;
      ctx.push_command(cmd::Kind48{1});
      boss::set_stage(part, 6);
      return;
    case 6:
      if (n == 15) end_volley(part, form, ctx);
      return;
    default: return;
  }
}

}  // namespace tovel::battle::ulvareth::third
