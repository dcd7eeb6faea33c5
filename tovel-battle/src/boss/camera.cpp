// The boss camera as each body sees it: a fight's start, the view step with the body's
// fade, the view modes with the saved view, the reset when a body stops following, and
// the shakes.
#include "tovel/battle/boss/camera.h"

#include <bit>

#include "boss/boss_detail.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

using namespace boss_detail;
// Camera style 3 follows behind.
constexpr std::int32_t kFollowBehind = 3;

bool has_camera(const BossView& view) { return view.camera_state != kNoCamera; }

void set_shake(BossView& view, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  view.shake_x = x;
  view.shake_y = y;
  view.shake_z = z;
  view.shake_active = 1;
}

struct Draws {
  std::uint32_t x, y, z;
};

Draws draw_shake(BattleCtx& ctx, std::uint32_t ax, std::uint32_t ay, std::uint32_t az) {
  Rand& rand = ctx.random();
  // Drawn in separate statements so the order x, y, z is fixed: the draws share the battle's
  // random stream, and another order would give other shakes from the same stream.
  const std::uint32_t x = enemy_ai::random_signed(rand, ax);
  const std::uint32_t y = enemy_ai::random_signed(rand, ay);
  const std::uint32_t z = enemy_ai::random_signed(rand, az);
  return {x, y, z};
}

}  // namespace

const CameraState& snapshot_preset(const Camera& camera) { return camera.preset_of(camera.selector); }

// The selector counts from 1 while the array counts from 0: 1 gives presets[0], 2 gives presets[1]
// and 3 gives presets[2]. Zero falls to the first preset and anything above 3 to the second.
const CameraState& view_preset(const Camera& camera) {
  const std::uint8_t s = camera.selector;
  return camera.presets[s <= 1 ? 0 : (s == 3 ? 2 : 1)];
}

void BossView::shake(BattleCtx& ctx, std::uint32_t ax, std::uint32_t ay, std::uint32_t az) {
  // Draws before looking for a camera, so the random stream moves on even when no shake is set;
  // BossPart::shake returns without drawing.
  const Draws d = draw_shake(ctx, ax, ay, az);
  if (has_camera(*this)) set_shake(*this, d.x, d.y, d.z);
}

void Boss::begin_fight(BossPart& part, BattleCtx& ctx, std::uint32_t near, std::uint32_t far) {
  // 1. The body has no camera until its view is open.
  const std::uint8_t before = part.view.camera_state;
  part.view.camera_state = kNoCamera;
  if (before != kNoCamera) ctx.boss_camera_write()->camera.selector = 1;
  // 2. Where the fight's boss stands.
  const ps2f::Vec4 boss_pos = ctx.boss_slot ? ctx.scene->at(*ctx.boss_slot).pos : ps2f::Vec4{0, 0, 0, ps2f::kOne};
  // 3. The second preset, following behind.
  std::int32_t stage = 0;
  std::uint8_t flag = 0;
  {
    auto context = ctx.boss_camera_write();
    stage = context->stage;
    context->camera.selector = 2;
    context->camera.presets[1].style = kFollowBehind;
    flag = context->camera_flag;
  }
  // 4. The view, opened on the boss.
  BossView view;
  view.view.look_at = boss_pos;
  view.ranges = {FadeRange{far, near, ps2f::kOne}, FadeRange{far, near, ps2f::kOne}};
  view.stage_flag = (stage == 2 || stage == 3) ? 1 : 0;
  view.camera_state = flag != 0 ? 1 : 0;
  // The whole view is replaced, so the mode, the saved view and any shake from an earlier fight
  // fall back to their defaults.
  part.view = view;
  part.follow_camera = 1;
}

bool BossPart::update_view(BattleCtx& ctx) {
  const Chara& me = ctx.scene->at(ctx.current);
  const ps2f::Vec4 pos = me.pos;
  const std::uint32_t radius = me.head().body_radius;
  const auto before_radius = static_cast<std::uint32_t>(me.head().word24);
  bool seen = false;
  {
    const auto context = ctx.boss_context();
    const CameraState& preset = view_preset(context->camera);
    if (preset.style == 1 || view_lock != 0) {
      fade = fade_base;
      seen = ps2f::lt(kFaint, fade);
    } else {
      const ps2f::Vec4 eye = ctx.image(preset.eye);
      const ps2f::Vec4 at = ctx.image(pos);
      const bool far_ranges = ctx.situation->far_range != 0;
      bool close = false;
      // The last argument is filled in by the call: close marks the body as seen even when the
      // factor leaves its fade at or below kFaint.
      const std::uint32_t factor = approach_factor(ctx.volume(), at, eye, static_cast<std::uint16_t>(preset.yaw),
                                                   radius, before_radius, far_ranges ? bits(7000.0f) : bits(4000.0f),
                                                   far_ranges ? bits(600.0f) : bits(400.0f), close);
      // Computed afresh from fade_base on each call, so factors do not pile up from frame to
      // frame: base 0.5 and factor 0.5 give 0.25 every time.
      fade = ps2f::mul(fade_base, factor);
      seen = close || ps2f::lt(kFaint, fade);
    }
  }
  visible = seen ? 1 : 0;
  return seen;
}

// Mode 5 saves the view and mode 6 brings it back; 3 and 4 change flag bits, and any other number
// is just stored.
void BossPart::set_view_mode(BattleCtx& ctx, std::int32_t mode) {
  if (!has_camera(view)) return;
  auto context = ctx.boss_camera_write();
  view.mode = mode;
  switch (mode) {
    case 3:
      view.flags |= 0x10;
      break;
    case 4:
      view.flags &= 0x01;
      break;
    case 5:
      view.flags |= 0x01;
      view.saved = 1;
      view.saved_view = view.view;
      break;
    case 6: {
      view.flags &= 0x10;
      view.saved = 0;
      // Only point and look_at come back; the view's other fields keep their present values.
      view.view.point = view.saved_view.point;
      view.view.look_at = view.saved_view.look_at;
      // The second preset looks back from where the saved view looked.
      CameraState& second = context->camera.presets[1];
      second.eye = view.view.look_at;
      second.target = view.view.point;
      // Mode 6 is a one-time step: it leaves 0 behind, so the mode never stays at 6.
      view.mode = 0;
      break;
    }
    default:
      break;
  }
}

void BossPart::set_view_mode_with(BattleCtx& ctx, std::int32_t mode, std::uint32_t value) {
  if (!has_camera(view)) return;
  view.mode_value = float_to_int(value);
  set_view_mode(ctx, mode);
}

void BossPart::set_view(BattleCtx& ctx, const ps2f::Vec4& look_at, const ps2f::Vec4& point) {
  if (!has_camera(view)) return;
  // Must run first: mode 5 saves the view as it is, and after the two writes below it would save
  // the new one.
  set_view_mode(ctx, 5);
  view.view.point = point;
  view.view.look_at = look_at;
}

void BossPart::set_view_along(BattleCtx& ctx, const ps2f::Vec4& point, const ps2f::Vec4& angles,
                              const ps2f::Vec4& offset) {
  // The offset is turned by a matrix built from -pi/2 about z and then the angles about x, y and
  // z, and added to the point's image. The sum is where the view looks, while point is passed on
  // unchanged.
  ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), kNegHalfPi);
  m = ps2f::Mat4::rotate_x(m, angles.x);
  m = ps2f::Mat4::rotate_y(m, angles.y);
  m = ps2f::Mat4::rotate_z(m, angles.z);
  const ps2f::Vec4 from = ctx.image(point);
  const ps2f::Vec4 d = ps2f::Mat4::apply(m, offset);
  const ps2f::Vec4 look_at = ctx.wrap({ps2f::add(from.x, d.x), ps2f::add(from.y, d.y), ps2f::add(from.z, d.z), from.w});
  if (!has_camera(view)) return;
  set_view(ctx, look_at, point);
}

void BossPart::reset_camera(const BossSettings& settings) {
  // A body that is not following changes nothing here, so a second call has no effect.
  if (follow_camera == 0) return;
  if (settings.context == nullptr) tovel::fatal("a boss's context");
  auto context = settings.context->borrow_mut();
  Camera& camera = context->camera;
  if (has_camera(view)) {
    // Copies the second preset's view into the first, so the picture does not jump when the
    // selector goes back to 1 below.
    CameraState& first = camera.presets[0];
    const CameraState& second = camera.presets[1];
    first.eye = second.eye;
    first.target = second.target;
    const ps2f::Vec4 angles = camera.preset_angles(2, 0, 0);
    first.pitch_radians = angles.x;
    first.yaw_radians = angles.z;
  }
  // Runs without a camera too, so the selector and the follow flag are given back either way.
  camera.selector = 1;
  follow_camera = 0;
}

void BossPart::view_follow(BattleCtx& ctx) {
  if (!has_camera(view) || follow_camera != 1 || !ctx.boss_slot) return;
  const ps2f::Vec4 boss_pos = ctx.scene->at(*ctx.boss_slot).pos;
  const ps2f::Vec4 own_pos = ctx.scene->at(ctx.current).pos;
  auto context = ctx.boss_camera_write();
  if (ctx.view_follow_routine) {
    ctx.view_follow_routine(view, *context, ctx.context_value, *ctx.situation, boss_pos, own_pos);
  }
}

void BossPart::shake(BattleCtx& ctx, std::uint32_t ax, std::uint32_t ay, std::uint32_t az) {
  if (!has_camera(view)) return;
  const Draws d = draw_shake(ctx, ax, ay, az);
  set_shake(view, d.x, d.y, d.z);
}

void BossPart::shake_even(BattleCtx& ctx, std::uint32_t amplitude) { shake(ctx, amplitude, amplitude, amplitude); }

void BossPart::shake_drawn(BattleCtx& ctx, std::uint32_t ax, std::uint32_t ay, std::uint32_t az) {
  // Goes through BossView::shake, so the three draws are made even without a camera; shake above
  // makes none then.
  view.shake(ctx, ax, ay, az);
}

}  // namespace tovel::battle
