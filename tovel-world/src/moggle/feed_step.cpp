// The feeding state frame by frame: the eating clip, the camera closing in and returning,
// the crumbs and the moment the meal counts.
#include <algorithm>
#include <bit>
#include <cmath>

#include "tovel/battle/camera.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/moggle/feed.h"
#include "moggle/feed_detail.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t fb(float v) { return std::bit_cast<std::uint32_t>(v); }

// (offset along the heading, height, scale) of the crumbs by stage.
constexpr std::array<std::array<float, 3>, 4> kCrumbs{{{-50.0f, 45.0f, 1.0f},
                                                       {-80.0f, 55.0f, 1.2f},
                                                       {-80.0f, 65.0f, 2.0f},
                                                       {-100.0f, 85.0f, 2.5f}}};
// (back, height) of the head effect by stage.
constexpr std::array<std::array<float, 2>, 4> kHead{{{-100.0f, 25.0f}, {-100.0f, 50.0f}, {-120.0f, 70.0f},
                                                     {-170.0f, 70.0f}}};

// Pose times count 256ths of a frame, so frame 130 is 33280.
constexpr std::uint32_t kMealFrame = 130 << 8;

// The offsets are added along the world's x and z and are not turned by the heading; height comes
// straight from the position.
ps2f::Vec4 offset_from(const Moggle& m, float dx, float dz) {
  return {ps2f::add(m.position.x, fb(dx)), m.position.y, ps2f::add(m.position.z, fb(dz)), m.position.w};
}

}  // namespace

battle::CameraState& selected_preset(battle::Camera& camera) {
  if (camera.selector >= 3) return camera.presets[2];
  return camera.selector == 2 ? camera.presets[1] : camera.presets[0];
}

void approach_point(ps2f::Vec4& point, const ps2f::Vec4& target) {
  const std::uint32_t kApproach = fb(0.1f);
  battle::approach(point.x, target.x, kApproach);
  battle::approach(point.y, target.y, kApproach);
  battle::approach(point.z, target.z, kApproach);
}

// The look point shown and the camera told.
void show_look(Moggle& m, battle::Camera& camera) {
  selected_preset(camera).target = m.look;
  tell_camera(m, camera);
}

// The request carries the eye in point, the look target in direction and the distance's bits in
// the first word, so it must be sent after the preset has been updated.
void tell_camera(Moggle& m, battle::Camera& camera) {
  const battle::CameraState& preset = selected_preset(camera);
  MoggleRequest r{.tag = 9};
  r.point = preset.eye;
  r.direction = preset.target;
  r.words[0] = static_cast<std::int32_t>(preset.distance);
  m.requests.push_back(r);
}

// Turns an offset about the z axis by the heading. The z part, used as height, does not change.
ps2f::Vec4 turned(const Moggle& m, const ps2f::Vec4& offset) {
  return ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), m.heading), offset);
}

// A stage past 3 has no row and gets zeros, which puts crumbs of scale 0 at the creature's own
// position.
void stage_crumbs(Moggle& m) {
  const std::array<float, 3> row = m.stage < 4 ? kCrumbs[m.stage] : std::array<float, 3>{};
  const ps2f::Vec4 at = ps2f::Vec4::add(m.position, turned(m, {0, fb(row[0]), fb(row[1]), 0}));
  m.crumbs(fb(row[2]), at, turned(m, {0, fb(-2.0f), fb(0.5f), 0}));
}

void head_effect(Moggle& m, Rand& rand) {
  const auto draw = static_cast<std::int32_t>(rand.next_u32());
  // The draw is read as signed and scaled to about -63 to 63, then cut to 31 either way. Taking
  // off 32 leaves -63 to -1: a draw of 0x20000000 gives 15.75 and so -16.25.
  const float side = std::clamp(static_cast<float>(static_cast<double>(draw) * 0x1p-31 * 63.0), -31.0f, 31.0f);
  const std::uint32_t r = ps2f::sub(fb(side), fb(32.0f));
  const std::array<float, 2> row = m.stage < 4 ? kHead[m.stage] : std::array<float, 2>{};
  const ps2f::Vec4 at = ps2f::Vec4::add(m.position, turned(m, {r, fb(row[0]), fb(row[1]), 0}));
  m.effect_at(at, turned(m, {0, fb(0.5f), fb(3.0f), 0}));
}

// Runs one frame of the feeding state. sub_step 0 starts the clip, 1 eats, 2 grows and 3 brings
// the look point back; finish_meal chooses what follows step 1.
void feed_step(Moggle& m, battle::Camera& camera, SaveData& save, Lcg64& world_random, Rand& rand) {
  switch (m.sub_step) {
    case 0:
      m.play(2, m.anim_stage);
      m.sub_step = 1;
      m.previous_state = 6;
      return;
    case 1: {
      if (m.stage == 2 || m.stage == 3) {
        approach_point(m.look, offset_from(m, -20.0f, 80.0f));
      } else if (m.stage == 1) {
        approach_point(m.look, offset_from(m, -10.0f, 50.0f));
      } else if (m.stage == 0) {
        // The youngest stage is approached twice a frame, so the camera closes in faster: a z gap
        // of 100 shrinks to 90 and then 81.
        approach_point(m.look, offset_from(m, 0.0f, 50.0f));
        approach_point(m.look, offset_from(m, -10.0f, 50.0f));
      }
      show_look(m, camera);
      // The clip that times the meal belongs to the model in use. From stage 2 on, with no adult
      // pose, the step stays here and the meal does not count.
      const chara::Pose* pose = m.stage < 2 ? &m.main : (m.adult_pose ? &*m.adult_pose : nullptr);
      if (!pose) return;
      const std::uint32_t frame = pose->time >> 8;
      if (frame == 110 || frame == 115 || frame == 120) stage_crumbs(m);
      if (pose->time < kMealFrame) return;
      // This moves sub_step off 1, so a meal is counted once even though the clip time stays past
      // the mark.
      finish_meal(m, save, world_random);
      return;
    }
    case 2:
      growth_step(m, camera, save, rand);
      return;
    // Nothing here leaves this step; the look point keeps easing toward the table's until a
    // command sets another state.
    case 3: {
      m.eating = 0;
      const auto i = static_cast<std::size_t>(std::clamp(m.camera_index, 0, 3));
      if (m.table) approach_point(m.look, m.table->looks[i]);
      show_look(m, camera);
      m.show_mood = 1;
      return;
    }
    default:
      return;
  }
}

}  // namespace tovel::moggle
