/*
 * Decides how visible a walking character is for the current camera, and finds where its feet
 * stand in the world. The fade routine takes a view camera; a battle camera is first copied into
 * that form, so both use the same rules. Its results are written back into the fade record, whose
 * counter moves on with each call. The foot lookup matches nodes by name, evaluates the pose and
 * reads the translation out of each foot's matrix.
 */
#include "tovel/world/chara/npc.h"

#include <algorithm>

#include "tovel/battle/geometry.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::chara {

namespace {

constexpr std::uint32_t kFadeFar = 0x457A0000u;   // 4000.0
constexpr std::uint32_t kFadeSpan = 0x43C80000u;  // 400.0
constexpr std::uint32_t kDrawnFloor = 0x3D4CCCCDu;  // 0.05
constexpr std::uint32_t kAlphaPerPercent = 0x40233333u;  // 2.55

ps2f::Vec4 foot_point(const ps2f::Mat4& m) { return {m[3].x, m[3].y, m[3].z, ps2f::kOne}; }

}  // namespace

std::uint8_t chara_view_fade(WalkerFade& fade, const ps2f::Vec4& position, const ViewCamera& camera,
                             const ps2f::Vec4& player) {
  const ViewCameraSet& set = camera.chosen();
  // Starts false only when the character is in close mode 1 and the chosen camera set does not
  // have its close switch at 1.
  bool flag = !(fade.close_mode == 1 && set.close_switch != 1);
  const ps2f::Vec4 a = systems::wrap_delta(position, player);
  const ps2f::Vec4 b = systems::wrap_delta(set.eye, player);
  const std::uint32_t factor = battle::approach_factor(camera.sqrt_selector, a, b, set.pitch, fade.close_radius_level,
                                                       fade.close_radius_45, kFadeFar, kFadeSpan, flag);
  fade.distance_factor = ps2f::mul(fade.base_alpha, factor);
  // A set flag overrides the distance: the character shows at its base alpha and is drawn.
  // Otherwise, with base 1.0 and factor 0.03, the result lies under the 0.05 floor and it is not
  // drawn.
  fade.shown_alpha = flag ? fade.base_alpha : fade.distance_factor;
  fade.drawn = ps2f::le(kDrawnFloor, fade.distance_factor) || flag ? 1 : 0;

  if (fade.hold == 0 && fade.counter != 0) {
    // Added in 32 bits so the sum can be capped before it is stored in 16. A sum below 1 ends the
    // fade and clears the tint. While hold is set the counter stands still, but the block below
    // still applies it.
    const std::int32_t next = std::int32_t{fade.counter} + fade.step;
    if (next < 1) {
      fade.counter = 0;
      fade.tint = 0;
    } else {
      fade.counter = static_cast<std::int16_t>(std::min<std::int32_t>(next, INT16_MAX));
    }
  }
  if (fade.counter != 0) {
    // The counter is a percentage taken off full alpha: 40 leaves 60, or about 153 of 255. Above
    // 100 the product is negative and is clamped to 0.
    const std::int32_t alpha = ps2f::to_i32(ps2f::mul(kAlphaPerPercent, ps2f::from_i32(100 - fade.counter)));
    fade.fade_on = 1;
    fade.fade_alpha = static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
    const auto tint = static_cast<std::uint32_t>(fade.tint);
    // The lowest byte comes first: 0x112233 gives 0x33, 0x22, 0x11.
    fade.fade_tint = {static_cast<std::uint8_t>(tint), static_cast<std::uint8_t>(tint >> 8),
                      static_cast<std::uint8_t>(tint >> 16)};
  } else {
    fade.fade_on = 0;
  }
  return fade.drawn;
}

ViewCamera view_camera_of(const battle::Camera& camera) {
  ViewCamera out;
  for (std::size_t i = 0; i < out.sets.size(); ++i) {
    const battle::CameraState& preset = camera.presets[i];
    out.sets[i] = {preset.eye, preset.target, preset.pitch, preset.style};
  }
  out.mode = camera.selector;
  out.sqrt_selector = camera.sqrt_selector;
  return out;
}

std::uint8_t chara_view_fade(WalkerFade& fade, const ps2f::Vec4& position, const battle::Camera& camera,
                             const ps2f::Vec4& player) {
  return chara_view_fade(fade, position, view_camera_of(camera), player);
}

// Searches only the nodes passed in and takes the first match for each foot. A foot that is not
// found stays at -1.
std::array<std::int32_t, 2> foot_nodes(const desktop::QrsFile& file, std::span<const std::int32_t> nodes) {
  std::array<std::int32_t, 2> out{-1, -1};
  const std::array<std::string_view, 2> names{kLeftFoot, kRightFoot};
  for (std::size_t f = 0; f < names.size(); ++f)
    for (const std::int32_t node : nodes) {
      if (node < 0 || static_cast<std::size_t>(node) >= file.index.objects.size()) continue;
      if (file.index.objects[static_cast<std::size_t>(node)].name != names[f]) continue;
      out[f] = node;
      break;
    }
  return out;
}

FootPositions foot_positions(const Pose& pose, const desktop::QrsFile& file, std::span<const std::int32_t> nodes,
                             const ps2f::Vec4& position, const ps2f::Vec4& rotation) {
  // Without both names there is nothing to place, so the pose is not evaluated at all.
  const std::array<std::int32_t, 2> feet = foot_nodes(file, nodes);
  if (feet[0] < 0 || feet[1] < 0) return {};
  const ps2f::Mat4 root = ps2f::Mat4::from_rotation_translation(position, rotation);
  const NodeWorld world = pose.evaluate(file, root, nodes);
  const auto left = world.find(feet[0]), right = world.find(feet[1]);
  // There is no result for one foot alone: both need a matrix, or the default result is returned.
  if (left == world.end() || right == world.end()) return {};
  return {1, foot_point(left->second), foot_point(right->second)};
}

}  // namespace tovel::chara
