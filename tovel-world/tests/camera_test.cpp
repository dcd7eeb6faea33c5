/*
 * Checks the follow camera from its rest position through orbiting, gliding, view building and
 * event shots. Most tests make a FollowCamera, run one free function on it and read back a preset
 * or the view matrix; the battle side is reached through a BattleCameraStep, which is a stub here
 * except in the last tests, where CombatOps supplies the real one. Floats travel as their 32-bit
 * patterns, so most comparisons are exact to the bit, and the expected values repeat the same ps2f
 * and map calls the camera is expected to make.
 */
#include "tovel/world/camera.h"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// Stands in for the battle camera where it should have no effect. It counts its updates, answers
// the fixed angles 7 and 8 so a test can recognise them, and leaves camera_effect_view at the base
// class's version.
class NoBattleStep final : public BattleCameraStep {
 public:
  void update(FollowCamera&) override { ++runs; }
  std::pair<std::uint32_t, std::uint32_t> angles(const battle::Camera&, std::uint8_t) override { return {7, 8}; }
  int runs = 0;
};

// The distance is written after make has placed the eye, so the eye still matches the rest
// distance until something orbits the camera again. A lock of 1 gives a locked camera.
FollowCamera camera_at(std::uint32_t distance, std::int32_t lock = 0) {
  FollowCamera c = FollowCamera::make(0, {0, 0, 0, ps2f::kOne}, {}, 0, {lock, 0, 0});
  c.camera.presets[0].distance = distance;
  return c;
}

TEST(FollowCamera, StartsBehindTheRaisedTargetAtRest) {
  const ps2f::Vec4 target{f32(100.0f), f32(200.0f), f32(10.0f), ps2f::kOne};
  const FollowCamera c = FollowCamera::make(2, target, {}, 0, camera_style(2));
  EXPECT_EQ(c.camera.selector, 1);
  EXPECT_EQ(c.camera.sqrt_selector, 2);
  for (const battle::CameraState& s : c.camera.presets) {
    // The target is raised by 120 above the point handed in: 10 becomes 130.
    EXPECT_EQ(s.target.z, f32(130.0f));
    EXPECT_EQ(s.pitch, FollowCamera::kRestPitch);
    EXPECT_EQ(s.distance, FollowCamera::kRestDistance);
    EXPECT_EQ(s.style, 3);
    // The eye has to follow from the raised target. Using the original point would put it 120 too
    // low.
    EXPECT_EQ(s.eye, map::orbit_offset(s.target, chara::world_angle_to_radians(1512), 0, FollowCamera::kRestDistance));
  }
  // An idle shake slot has no frames left and priority -1, below the priority 1 that a timed
  // action uses further down.
  EXPECT_EQ(c.battle_camera.slots[7].frames, 0);
  EXPECT_EQ(c.battle_camera.slots[7].priority, -1);
  EXPECT_EQ(c.lock, 0);
  EXPECT_EQ(c.lock_style, 2);
}

// A distance is held between 280 and 1950. Exactly -1 is a special request that gives 970; other
// negative values, such as -300, are merely too small and end at 280.
TEST(FollowCamera, AnOrbitKeepsItsDistanceWithinReach) {
  struct Case {
    float asked;
    float want;
  } kCases[] = {{-1.0f, 970.0f}, {100.0f, 280.0f}, {5000.0f, 1950.0f}, {0.0f, 280.0f}, {-300.0f, 280.0f},
                {600.0f, 600.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.asked);
    // Starting from distance 0 shows that the 970 for a request of -1 doesn't come from the
    // distance the camera already had.
    FollowCamera camera = camera_at(0);
    set_follow_orbit(camera, 0x100, 0x600, f32(c.asked));
    EXPECT_EQ(camera.camera.presets[0].distance, f32(c.want));
    EXPECT_EQ(camera.camera.presets[0].yaw, 0x100);
    EXPECT_EQ(camera.camera.presets[0].yaw_radians, chara::world_angle_to_radians(0x100));
  }
}

// The floor runs in a straight line from 0 at distance 280 to 896 at 1950. At 970 that is 690 /
// 1670 * 896, about 370.2, cut to 370. The ceiling is 0x1FFF. Pitches count as signed 16-bit
// values here, so 0x9000 is negative and goes up to the floor, not down to the ceiling. With the
// lock on, the asked pitch is ignored and 1512 is used.
TEST(FollowCamera, AnOrbitsPitchHasAFloorThatRisesWithTheDistance) {
  struct Case {
    const char* name;
    float distance;
    std::uint16_t pitch;
    std::int32_t lock;
    std::uint16_t want;
  } kCases[] = {
      {"at 280 the floor is 0", 280.0f, 0, 0, 0},
      {"at 1950 the floor is 896", 1950.0f, 0, 0, 896},
      {"0x3000 is too steep", 970.0f, 0x3000, 0, 0x1FFF},
      {"0x9000 is below the floor", 970.0f, 0x9000, 0, 370},
      {"a lock holds the rest pitch", 970.0f, 0x3000, 1, 1512},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FollowCamera camera = camera_at(0, c.lock);
    set_follow_orbit(camera, 0, c.pitch, f32(c.distance));
    EXPECT_EQ(camera.camera.presets[0].pitch, c.want);
  }
}

// One update turns the yaw by a quarter of what remains, but by no more than 0x1400 and no less
// than 32. A quarter of 0x6000 is 0x1800, so the cap applies; a quarter of 0x200 is 0x80 and
// passes unchanged; a quarter of 100 is 25, so the step becomes 32. From 0 to 40 a step of 32
// leaves 8, which is near enough to land on 40 at once.
TEST(FollowCamera, AGlideTurnsAQuarterOfTheWayAtMost) {
  struct Case {
    const char* name;
    std::int16_t from;
    std::int16_t to;
    std::int16_t after;
  } kCases[] = {
      {"0x6000 away turns by 0x1400", 0, 0x6000, 0x1400},
      {"0x200 away turns by 0x80", 0, 0x200, 0x80},
      {"100 away steps by 32", 0, 100, 32},
      {"-100 away steps by -32", 0, -100, -32},
      {"within 32 it arrives", 0, 40, 40},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Distance and pitch are already at rest, so the yaw is the part left to glide.
    FollowCamera camera = camera_at(FollowCamera::kRestDistance);
    camera.camera.presets[0].yaw = c.from;
    camera.gliding = true;
    camera.glide_yaw = c.to;
    NoBattleStep battle;
    std::uint8_t out = 0;
    follow_update(camera, {}, 0, false, false, out, battle);
    EXPECT_EQ(camera.camera.presets[0].yaw, c.after);
    // The battle step runs once per follow_update, also while a glide is going on.
    EXPECT_EQ(battle.runs, 1);
  }
}

TEST(FollowCamera, AGlideSnapsANearDistanceAndEndsAtRest) {
  // 967 is 3 short of 970 and the pitch below is 12 short of 1512. Both are close enough to snap
  // in a single update, and as the yaw is already at its goal, the glide ends in that same update.
  FollowCamera camera = camera_at(f32(967.0f));
  camera.gliding = true;
  camera.glide_yaw = 0;
  camera.camera.presets[0].yaw = 0;
  camera.camera.presets[0].pitch = 1500;
  NoBattleStep battle;
  std::uint8_t out = 0;
  follow_update(camera, {}, 0, false, false, out, battle);
  EXPECT_EQ(camera.camera.presets[0].distance, FollowCamera::kRestDistance);
  EXPECT_EQ(camera.camera.presets[0].pitch, 1512);
  EXPECT_FALSE(camera.gliding);
}

TEST(FollowCamera, TheGlideStartsBehindThePlayerOnItsButton) {
  FollowCamera camera = camera_at(FollowCamera::kRestDistance);
  NoBattleStep battle;
  std::uint8_t out = 0;
  // The third argument is the player's heading in radians, which becomes the yaw to glide to. Half
  // a turn is far more than one capped step, so the glide is still running after this update. The
  // pad's follow flag and value are copied to the preset in the same call.
  follow_update(camera, {.buttons = 0x4, .follow = true, .follow_value = 9}, chara::kPi, false, false, out, battle);
  EXPECT_TRUE(camera.gliding);
  EXPECT_EQ(camera.glide_yaw, static_cast<std::int16_t>(chara::world_radians_to_angle(chara::kPi)));
  EXPECT_TRUE(camera.camera.presets[0].follow);
  EXPECT_EQ(camera.camera.presets[0].follow_value, 9u);
}

// The style goes from 3 to 1 and back, and out receives the new style. Two calls with the same
// button bit switch twice, so the function doesn't look for a fresh press itself: a caller that
// passed a held button would flip the style on every update.
TEST(FollowCamera, TheToggleSwitchesBetweenFreeAndFollowBehind) {
  FollowCamera camera = camera_at(FollowCamera::kRestDistance);
  NoBattleStep battle;
  std::uint8_t out = 0;
  follow_update(camera, {.buttons = 0x1}, 0, true, false, out, battle);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(camera.camera.presets[0].style, 1);
  follow_update(camera, {.buttons = 0x1}, 0, true, false, out, battle);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(camera.camera.presets[0].style, 3);
}

TEST(FollowCamera, TheViewIsTheFixedProjectionTimesTheLookAt) {
  FollowCamera camera = camera_at(FollowCamera::kRestDistance);
  camera.camera.selector = 0;
  const ps2f::Vec4 origin{f32(5.0f), f32(6.0f), 0, ps2f::kOne};
  NoBattleStep battle;
  follow_view(camera, origin, battle);
  const battle::CameraState& s = camera.camera.presets[0];
  ps2f::Vec4 eye = s.eye, target = s.target;
  // Subtracting the origin and adding it back can change the low bits of a float, so the expected
  // eye and target go through the same two steps to match exactly. z is left alone because the
  // origin is applied to x and y.
  eye.x = ps2f::add(ps2f::sub(eye.x, origin.x), origin.x);
  eye.y = ps2f::add(ps2f::sub(eye.y, origin.y), origin.y);
  target.x = ps2f::add(ps2f::sub(target.x, origin.x), origin.x);
  target.y = ps2f::add(ps2f::sub(target.y, origin.y), origin.y);
  EXPECT_EQ(camera.view, map::look_at_matrix(eye, target));
  EXPECT_EQ(camera.view_projection, ps2f::Mat4::mul(fixed_projection(), camera.view));

  // The matrix is pinned by bit pattern because decimals would hide small differences: 0x45000000
  // is 2048, while 0x44FFFFFF beside it is the next float below.
  const ps2f::Mat4& fixed = fixed_projection();
  EXPECT_EQ(fixed[0], (ps2f::Vec4{0x441A827Au, 0, 0, 0}));
  EXPECT_EQ(fixed[1], (ps2f::Vec4{0, 0x443442E3u, 0, 0}));
  EXPECT_EQ(fixed[2], (ps2f::Vec4{0x45000000u, 0x44FFFFFFu, 0xC4FFE07Fu, 0x3F800000u}));
  EXPECT_EQ(fixed[3], (ps2f::Vec4{0, 0, 0x4F00003Fu, 0}));
  EXPECT_EQ(fixed[0].x, f32(618.0387f));
  EXPECT_EQ(fixed[3].z, f32(2147499776.0f));
}

// There are four modes but three presets. Modes 0 and 1 share preset 0, and modes 2 and 3 look
// through presets 1 and 2.
TEST(FollowCamera, EachModeLooksThroughItsState) {
  struct Case {
    std::uint8_t mode;
    std::size_t state;
  } kCases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    FollowCamera camera = camera_at(FollowCamera::kRestDistance);
    camera.camera.selector = c.mode;
    // Just the expected preset gets this eye and target. The others keep what make gave them, so
    // looking through the wrong one would give a different matrix.
    camera.camera.presets[c.state].eye = {f32(10.0f), f32(0.0f), f32(50.0f), ps2f::kOne};
    camera.camera.presets[c.state].target = {0, 0, 0, ps2f::kOne};
    NoBattleStep battle;
    follow_view(camera, {}, battle);
    EXPECT_EQ(camera.view, map::look_at_matrix(camera.camera.presets[c.state].eye, {0, 0, 0, ps2f::kOne}));
  }
}

// A battle camera whose effect view lifts the eye and target by its shake.
class ShakingBattleStep final : public BattleCameraStep {
 public:
  void update(FollowCamera&) override {}
  std::pair<std::uint32_t, std::uint32_t> angles(const battle::Camera&, std::uint8_t) override { return {0, 0}; }
  EyeTarget camera_effect_view(const battle::CameraShake& shake, std::uint8_t precision,
                               const EyeTarget& view) override {
    ++asked;
    seen_slot = shake.slots[0];
    seen_precision = precision;
    // Eye and target rise by the same 4, which shifts the view without turning it and is easy to
    // repeat in the expected matrix.
    EyeTarget shaken = view;
    shaken.eye.z = ps2f::add(shaken.eye.z, f32(4.0f));
    shaken.target.z = ps2f::add(shaken.target.z, f32(4.0f));
    return shaken;
  }
  int asked = 0;
  battle::CameraShake::Slot seen_slot{};
  std::uint8_t seen_precision = 0;
};

TEST(FollowCamera, OnlyTheBattleCameraModeLooksThroughTheEffectView) {
  struct Case {
    std::uint8_t mode;
    bool shaken;
  } kCases[] = {{0, false}, {1, true}, {2, false}, {3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    FollowCamera camera = camera_at(FollowCamera::kRestDistance);
    camera.camera.selector = c.mode;
    // This value has to reach camera_effect_view as its precision argument, which is checked at
    // the end of the loop.
    camera.camera.sqrt_selector = 2;
    camera.battle_camera.slots[0] = {.frames = 3, .angle = 0, .priority = 9, .kind = 0, .turning = 0};
    // The preset is picked by the same rule as in the test above: mode 1 reads preset 0 and mode 3
    // reads preset 2.
    const battle::CameraState& s = c.mode <= 1 ? camera.camera.presets[0] : camera.camera.presets[c.mode - 1];
    ShakingBattleStep battle;
    follow_view(camera, {}, battle);
    ps2f::Vec4 eye = s.eye, target = s.target;
    if (c.shaken) {
      eye.z = ps2f::add(eye.z, f32(4.0f));
      target.z = ps2f::add(target.z, f32(4.0f));
    }
    // In mode 1 the effect view is asked for exactly once per view; in the other modes it isn't
    // asked at all, even though a shake slot is active.
    EXPECT_EQ(battle.asked, c.shaken ? 1 : 0);
    EXPECT_EQ(camera.view, map::look_at_matrix(eye, target));
    EXPECT_EQ(camera.view_projection, ps2f::Mat4::mul(fixed_projection(), camera.view));
    if (c.shaken) {
      EXPECT_EQ(battle.seen_slot.frames, 3);
      EXPECT_EQ(battle.seen_slot.priority, 9);
      EXPECT_EQ(battle.seen_precision, 2);
    }
  }
}

TEST(FollowCamera, TheViewIsMadeAgainOnlyWhenTheEyeOrTargetMoved) {
  FollowCamera camera = camera_at(FollowCamera::kRestDistance);
  camera.camera.selector = 0;
  NoBattleStep battle;
  follow_view(camera, {}, battle);
  const ps2f::Mat4 first = camera.view;
  follow_view(camera, {}, battle);
  EXPECT_EQ(camera.view, first);
  struct Case {
    const char* name;
    bool eye;
  } kCases[] = {{"the eye moved", true}, {"the target moved", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The eye is raised first and the target in the second round, with the eye left where it was,
    // so a change in either one alone has to bring a new view.
    battle::CameraState& s = camera.camera.presets[0];
    (c.eye ? s.eye : s.target).z = ps2f::add((c.eye ? s.eye : s.target).z, f32(10.0f));
    follow_view(camera, {}, battle);
    EXPECT_EQ(camera.view, map::look_at_matrix(s.eye, s.target));
    EXPECT_EQ(camera.view_projection, ps2f::Mat4::mul(fixed_projection(), camera.view));
  }
}

TEST(FollowCamera, TheDefaultEffectViewIsTheFollowState) {
  NoBattleStep battle;
  // These small integers are plain bit patterns. They serve to show that the view comes back
  // unchanged, component by component.
  const EyeTarget view{{1, 2, 3, 4}, {5, 6, 7, 8}};
  EXPECT_EQ(battle.camera_effect_view(battle::CameraShake{}, 0, view), view);
}

// Without a lock the stick turns by twice its magnitude: 100 straight ahead takes 200 off the
// pitch, 1512 to 1312, and 100 to the side takes just under 200 off the yaw, which is cut to 199.
// With a lock the buttons turn the yaw instead, 0x8 forwards and 0x4 backwards, and the pitch
// stays put. A pressure of 0 counts as a turn of 500, while a pressure of 5 is too light to turn
// anything.
TEST(FollowCamera, TheManualOrbitTurnsByStickOrButtons) {
  struct Case {
    const char* name;
    std::int32_t lock;
    FollowPad pad;
    std::int16_t yaw;
    std::uint16_t pitch;
  } kCases[] = {
      {"no input keeps the orbit", 0, {}, 0, 1512},
      // The console's sine of the float nearest a quarter turn is a hair short of 1.
      {"a stick to the side turns the yaw back", 0, {.stick_angle = f32(1.5707964f), .stick_magnitude = f32(100.0f)},
       -199, 1512},
      {"a stick forward lowers the pitch", 0, {.stick_magnitude = f32(100.0f)}, 0, 1312},
      {"locked, a light press turns nothing", 1, {.buttons = 0x8, .pressure_plus = 5}, 0, 1512},
      {"locked, a press of 0 turns by 500", 1, {.buttons = 0x8}, 500, 1512},
      {"locked, a heavy press turns more", 1, {.buttons = 0x4, .pressure_minus = 20}, -404, 1512},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FollowCamera camera = camera_at(FollowCamera::kRestDistance, c.lock);
    follow_manual_orbit(camera, c.pad, 0);
    const battle::CameraState& s = camera.camera.presets[0];
    EXPECT_EQ(s.yaw, c.yaw);
    EXPECT_EQ(s.pitch, c.pitch);
    // The eye is placed again from the radian angles in every case, also when there was no input.
    EXPECT_EQ(s.eye, map::orbit_offset(s.target, s.pitch_radians, s.yaw_radians, s.distance));
  }
}

// The zoom is added to the distance and held to the same 1950 limit as an orbit. During a glide
// the call changes nothing: otherwise -5000 would have brought the distance down to 280.
TEST(FollowCamera, TheManualOrbitZoomsWithinReachAndWaitsForAGlide) {
  FollowCamera camera = camera_at(FollowCamera::kRestDistance);
  follow_manual_orbit(camera, {}, f32(5000.0f));
  EXPECT_EQ(camera.camera.presets[0].distance, f32(1950.0f));
  camera.gliding = true;
  follow_manual_orbit(camera, {}, f32(-5000.0f));
  EXPECT_EQ(camera.camera.presets[0].distance, f32(1950.0f));
}

// The stick moves the pitch one for one here, so 100 gives 100, and the result is held to 7936
// either way. The test starts from a pitch of 0 radians so that the outcome is the stick's part
// alone.
TEST(FollowCamera, TheCombatOrbitKeepsItsPitchWithinTheBattleRange) {
  struct Case {
    const char* name;
    std::uint32_t magnitude;
    std::int32_t pitch;
  } kCases[] = {{"a small tilt", f32(100.0f), 100}, {"too far up", f32(9000.0f), 7936}, {"too far down", f32(-9000.0f), -7936}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FollowCamera camera = camera_at(FollowCamera::kRestDistance);
    camera.camera.presets[0].pitch_radians = 0;
    camera.camera.presets[0].yaw_radians = 0;
    const ps2f::Vec4 target{0, 0, 0, ps2f::kOne};
    combat_orbit(camera, {.stick_magnitude = c.magnitude}, target, false);
    const battle::CameraState& s = camera.camera.presets[0];
    EXPECT_EQ(s.pitch_radians, chara::world_angle_to_radians(c.pitch));
    // The combat orbit works on the radian angles and leaves the integer pitch as it was, so the
    // two fields no longer describe the same angle afterwards.
    EXPECT_EQ(s.pitch, FollowCamera::kRestPitch);
  }
  FollowCamera camera = camera_at(FollowCamera::kRestDistance);
  camera.camera.presets[0].pitch_radians = 0;
  camera.camera.presets[0].yaw_radians = 0;
  // With the last argument true the stick is ignored and the pitch stays 0. At zero pitch and yaw
  // the eye sits straight along negative y, 280 from the target, although the camera was made with
  // the rest distance.
  combat_orbit(camera, {.stick_magnitude = f32(100.0f)}, {}, true);
  EXPECT_EQ(camera.camera.presets[0].pitch_radians, 0u);
  EXPECT_EQ(camera.camera.presets[0].eye.y, ps2f::neg(f32(280.0f)));
}

TEST(FollowCamera, EventShotsTakeTheEventState) {
  FollowCamera camera = camera_at(FollowCamera::kRestDistance);
  NoBattleStep battle;
  // An event shot switches the selector to 3 and fills preset 2, the one that mode looks through.
  // The pitch and yaw come from the battle step, which is why the stub's 7 and 8 turn up below.
  event_shot_between(camera, {0, 0, f32(900.0f), ps2f::kOne}, {f32(100.0f), 0, 0, ps2f::kOne}, battle);
  EXPECT_EQ(camera.camera.selector, 3);
  const battle::CameraState& s = camera.camera.presets[2];
  EXPECT_EQ(s.target.z, f32(800.0f));
  EXPECT_EQ(s.pitch_radians, 7u);
  EXPECT_EQ(s.yaw_radians, 8u);
  // Beside b, twelve degrees short of the line from a: 240 along the turned x axis.
  EXPECT_NEAR(std::bit_cast<float>(s.eye.x), 100.0f + 240.0f * std::cos(-0.20944f), 0.05f);

  // Kind 2 uses the stored eye and point as they are. Kind 1, further down, raises the point by
  // 100 for the target and works the eye out from the pitch and yaw.
  event_shot_stored(camera, {.kind = 2, .point = {1, 2, 3, 4}, .eye = {5, 6, 7, 8}});
  EXPECT_EQ(camera.camera.presets[2].eye, (ps2f::Vec4{5, 6, 7, 8}));
  EXPECT_EQ(camera.camera.presets[2].target, (ps2f::Vec4{1, 2, 3, 4}));
  event_shot_stored(camera, {.kind = 1, .point = {0, 0, 0, ps2f::kOne}, .pitch = f32(0.1309f), .yaw = f32(1.3708f)});
  EXPECT_EQ(camera.camera.presets[2].target.z, f32(100.0f));
  EXPECT_NEAR(std::bit_cast<float>(camera.camera.presets[2].eye.x), 500.0f, 0.05f);
}

// The three numbers are lock, style and flag. Values 0 and 1 lock the camera, 2 and 3 leave it
// free, and even values set the flag. A value past 3, such as 4, gives the same result as 0.
TEST(FollowCamera, TheSavedCameraStyleNamesLockStyleAndFlag) {
  struct Case {
    std::uint8_t value;
    CameraLock want;
  } kCases[] = {{0, {1, 0, 1}}, {1, {1, 1, 0}}, {2, {0, 2, 1}}, {3, {0, 3, 0}}, {4, {1, 0, 1}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    EXPECT_EQ(camera_style(c.value), c.want);
  }
}

TEST(FollowCamera, ATimedActionShakesTheBattleCameraView) {
  struct Case {
    const char* name;
    std::int32_t kind;
    bool moves;
  } kCases[] = {{"kind 2 shakes", 2, true}, {"kind 3 is still", 3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    world.camera = FollowCamera::make(2, {0, 0, 0, ps2f::kOne}, {}, 0, camera_style(0));
    // The shake reaches the view in mode 1 alone, so in another mode kind 2 could not move
    // anything and the comparison below would mean nothing.
    ASSERT_EQ(world.camera.camera.selector, 1);
    CombatOps ops;
    // The copy is taken before the action starts, which makes its view the unshaken one to compare
    // with.
    FollowCamera still = world.camera;
    follow_view(still, {}, ops.battle_camera());

    world.start_timed_action(1, c.kind, 20, 1);
    EXPECT_EQ(world.camera.battle_camera.slots[0],
              (battle::CameraShake::Slot{.frames = 20, .angle = 0x4000, .priority = 1,
                                         .kind = static_cast<std::uint8_t>(c.kind), .turning = 0}));
    ops.battle_camera().update(world.camera);
    follow_view(world.camera, {}, ops.battle_camera());
    EXPECT_EQ(world.camera.view != still.view, c.moves);
    // The slot counts down from 20 to 19 for both kinds, so a kind that leaves the view still uses
    // up its frames all the same.
    EXPECT_EQ(world.camera.battle_camera.slots[0].frames, 19);
  }
}

TEST(FollowCamera, TheBattleCameraStepAnswersThePresetAngles) {
  CombatOps ops;
  FollowCamera camera = FollowCamera::make(2, {0, 0, 0, ps2f::kOne}, {}, 0, camera_style(0));
  event_shot_between(camera, {f32(100.0f), 0, 0, ps2f::kOne}, {0, 0, 0, ps2f::kOne}, ops.battle_camera());
  const battle::CameraState& s = camera.camera.presets[2];
  // The pitch is read from x and the yaw from z of the returned vector.
  const ps2f::Vec4 want = camera.camera.preset_angles(3, 0, 0);
  EXPECT_EQ(s.pitch_radians, want.x);
  EXPECT_EQ(s.yaw_radians, want.z);
  // Without this check, a battle step and a preset_angles that both answered 0 would still agree
  // and pass.
  EXPECT_NE(s.yaw_radians, 0u);
}

}  // namespace
}  // namespace tovel::world
