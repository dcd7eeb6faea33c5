/*
 * Checks how the battle camera picks a preset, derives angles from the eye-to-target line, decides
 * what is in view and shifts a view by a matrix, then how shakes are queued, chosen and faded, and
 * how pad input becomes a signed amount. Floats travel as uint32 bit patterns, so expected values
 * are compared bit for bit where the same ps2f arithmetic can be repeated, and within a tolerance
 * elsewhere. The shake tests depend on call order: request fills a slot, then update moves the
 * running shake and the slot counters on by one frame.
 */
#include "tovel/battle/camera.h"

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using testkit::ScriptedRand;

using testkit::f32;
// Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0f, where a plain
// cast would give 1065353216.0f.
float as_float(std::uint32_t v) { return std::bit_cast<float>(v); }
ps2f::Vec4 at(float x, float y, float z) { return {f32(x), f32(y), f32(z), ps2f::kOne}; }

// The battle frame is the world's own, except for the points it was told to move.
class MovingWorld final : public BattleWorld {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override {
    // The key is the exact bits of x, y and z, so a point must be built the same way on both sides
    // to be found, and -0.0 would not match 0.0. The w component takes no part in the lookup.
    const auto it = moved.find(std::tuple{p.x, p.y, p.z});
    return it == moved.end() ? p : it->second;
  }
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, ps2f::Vec4> moved;
};

// A point `reach` from the origin whose bearing reads exactly `units` binary-angle units.
std::optional<ps2f::Vec4> point_at_units(std::int32_t units, float reach) {
  const std::uint32_t r = angle_to_radians(units);
  // Going through cosf, sinf and atan2f can round a bearing to the neighbouring unit. The search
  // therefore tries the 129 adjacent float bit patterns around the nominal angle; a negative nudge
  // works because unsigned addition wraps.
  for (std::int32_t nudge = -64; nudge <= 64; ++nudge) {
    const std::uint32_t a = r + static_cast<std::uint32_t>(nudge);
    const ps2f::Vec4 p{ps2f::mul(f32(reach), libm::cosf(a)), ps2f::mul(f32(reach), libm::sinf(a)), 0, ps2f::kOne};
    // Both sides are cut to 16 bits so that a bearing to the right matches in either form: -0x2FFF
    // and 0xD001 are the same angle.
    if (static_cast<std::uint16_t>(radians_to_angle(libm::atan2f(p.y, p.x))) == static_cast<std::uint16_t>(units)) {
      return p;
    }
  }
  // An empty result makes the caller's assertion fail, so a view limit is not tested with a
  // bearing that is one unit off.
  return std::nullopt;
}

TEST(Camera, SelectorPicksThePreset) {
  Camera camera;
  // The styles 1 to 3 tag the presets, so the style read back tells which one was picked.
  // Selectors 0 and 1 share presets[0], 2 takes presets[1], and both 3 and 255 end at presets[2].
  for (int i = 0; i < 3; ++i) camera.presets[static_cast<std::size_t>(i)].style = i + 1;
  struct Case {
    std::uint8_t selector;
    int style;
  } kCases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {255, 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selector);
    camera.selector = c.selector;
    EXPECT_EQ(camera.selected().style, c.style);
    EXPECT_EQ(camera.preset_of(c.selector).style, c.style);
  }
}

// Pitch comes back in x and yaw in z, while y and w carry the two extra arguments through
// unchanged. For selector 0 the line runs 100 along +y and 100 down, so the pitch is atan(100 /
// 100), a quarter of pi, and positive means looking down.
TEST(Camera, PresetAnglesAreThePitchAndYawOfTheEyeToTargetLine) {
  Camera camera;
  camera.sqrt_selector = 2;
  // Preset 0 looks down at 45 degrees along +y; preset 1 level along +x; preset 2 along -x.
  camera.presets[0].eye = at(0, -100, 100);
  camera.presets[0].target = at(0, 0, 0);
  camera.presets[1].eye = at(0, 0, 50);
  camera.presets[1].target = at(300, 0, 50);
  camera.presets[2].eye = at(0, 0, 0);
  camera.presets[2].target = at(-300, 0, 0);
  // Small integers serve as raw bit patterns here. They are easy to recognise later and show that
  // the stored words are handed out untouched.
  camera.presets[0].pitch_radians = 11;
  camera.presets[0].yaw_radians = 12;
  camera.presets[0].spare[1] = {21, 22, 23, 24};
  constexpr float kPi = 3.14159265f;
  struct Case {
    std::uint8_t selector;
    float pitch, yaw;
  } kCases[] = {{0, kPi / 4, kPi}, {2, 0, kPi / 2}, {3, 0, -kPi / 2}, {9, 0, -kPi / 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selector);
    const ps2f::Vec4 a = camera.preset_angles(c.selector, 5, 6);
    EXPECT_NEAR(as_float(a.x), c.pitch, 1e-5f);
    // A half turn can be read as pi or as -pi, so the size of the yaw is compared without its
    // sign.
    EXPECT_NEAR(std::abs(as_float(a.z)), std::abs(c.yaw), 1e-5f);
    EXPECT_EQ(a.y, 5u);
    EXPECT_EQ(a.w, 6u);
    // The two lookups take y and w from the vector they are given, here 7 and 8, and replace its x
    // and z with the computed pitch and yaw.
    EXPECT_EQ(camera.angles_at(c.selector, {1, 7, 2, 8}), camera.preset_angles(c.selector, 7, 8));
    EXPECT_EQ(camera.angles_at_alt(c.selector, {1, 7, 2, 8}), camera.preset_angles(c.selector, 7, 8));
    camera.selector = c.selector;
    EXPECT_EQ(camera.angles(), camera.preset_angles(c.selector, 0, 0));
  }
  // Selector 1 is the battle camera, which keeps the angles it was given.
  camera.selector = 1;
  EXPECT_EQ(camera.angles(), (ps2f::Vec4{11, 0, 12, 0}));
  // With selector 1 the y and w of the argument are dropped too: angles_at gives the stored pitch
  // and yaw with zeros between them, and the alternative form gives spare[1] whole.
  EXPECT_EQ(camera.angles_at(1, {1, 7, 2, 8}), (ps2f::Vec4{11, 0, 12, 0}));
  EXPECT_EQ(camera.angles_at_alt(1, {1, 7, 2, 8}), (ps2f::Vec4{21, 22, 23, 24}));
  // Asked directly, preset_angles still computes from the eye and target for selector 1, and it
  // shares presets[0] with selector 0.
  EXPECT_EQ(camera.preset_angles(1, 5, 6), camera.preset_angles(0, 5, 6));
}

// Both limits are exclusive. The half arc is 0x3000 of 0x10000 units, or 67.5 degrees, so 0x2FFF
// is in view and 0x3000 is not; a distance of 1999 is in and 2000 is out. Height counts towards
// the distance: (1000, 0, 1118) is about 1500 away, and (1000, 0, 1733) is just over 2000.
TEST(Camera, InViewTakesTheArcInTheBattleFrameAndTheDistanceInTheWorld) {
  Camera camera;
  camera.selector = 0;
  camera.presets[0].eye = at(0, 0, 0);
  camera.presets[0].target = at(1000, 0, 0);
  MovingWorld world;
  // Behind the eye in the world, ahead of it in the battle frame.
  world.moved[{f32(-500), 0, 0}] = at(500, 0, 0);
  // Ahead in the battle frame, but far away in the world.
  world.moved[{f32(3000), f32(3000), 0}] = at(500, 0, 0);
  // When units is set, the point is built from that bearing and the reach, and the point field is
  // ignored. Otherwise the point is used as it stands and reach plays no part.
  struct Case {
    const char* name;
    std::optional<std::int32_t> units;
    float reach;
    ps2f::Vec4 point;
    bool want;
  } kCases[] = {
      {"0x2FFF to the left, near", 0x2FFF, 500, {}, true},
      {"0x2FFF to the left, far", 0x2FFF, 2500, {}, false},
      {"0x2FFF to the right, near", -0x2FFF, 500, {}, true},
      {"0x3000 to the left", 0x3000, 500, {}, false},
      {"0x3000 to the right", -0x3000, 500, {}, false},
      {"straight ahead at 1999", std::nullopt, 0, at(1999, 0, 0), true},
      {"straight ahead at 2000", std::nullopt, 0, at(2000, 0, 0), false},
      {"above the eye at 1500", std::nullopt, 0, at(1000, 0, 1118), true},
      {"above the eye at 2000", std::nullopt, 0, at(1000, 0, 1733), false},
      {"at the eye", std::nullopt, 0, at(0, 0, 0), true},
      {"behind in the world, ahead in the frame", std::nullopt, 0, at(-500, 0, 0), true},
      {"ahead in the frame, far in the world", std::nullopt, 0, at(3000, 3000, 0), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ps2f::Vec4 p = c.point;
    if (c.units) {
      const auto found = point_at_units(*c.units, c.reach);
      ASSERT_TRUE(found.has_value());
      p = *found;
    }
    EXPECT_EQ(camera.in_view(world, p), c.want);
  }
}

TEST(Camera, InViewLooksThroughTheSelectedPreset) {
  Camera camera;
  camera.presets[0].eye = at(0, 0, 0);
  camera.presets[0].target = at(1000, 0, 0);
  camera.presets[2].eye = at(0, 0, 0);
  camera.presets[2].target = at(-1000, 0, 0);
  // No point is moved in this world, so both frames agree and the answer depends on the preset
  // alone. Selector 3 looks along -x, which swaps ahead and behind.
  const MovingWorld world{};
  struct Case {
    std::uint8_t selector;
    bool ahead, behind;
  } kCases[] = {{0, true, false}, {1, true, false}, {3, false, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selector);
    camera.selector = c.selector;
    EXPECT_EQ(camera.in_view(world, at(800, 0, 0)), c.ahead);
    EXPECT_EQ(camera.in_view(world, at(-800, 0, 0)), c.behind);
  }
}

// With the identity matrix the reach lies along z. The eye moves by half of it, while the target's
// share depends on the eye-to-target distance: 75 of 100 at 140, and the whole reach at 280 and at
// 500. A reach of zero leaves both points where they were.
TEST(Camera, FollowViewMovesTheEyeByHalfAndTheTargetByMoreWhenFar) {
  const ps2f::Mat4 tilted = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), f32(1.57079633f));
  struct Case {
    const char* name;
    ps2f::Mat4 matrix;
    float reach;
    ps2f::Vec4 eye, target;
    // The expected moves of the eye and the target.
    float eye_x, eye_y, eye_z, target_x, target_y, target_z;
  } kCases[] = {
      {"far, looking along -y", ps2f::Mat4::identity(), 100, at(10, 20, 30), at(10, -480, 30), 0, 0, 50, 0, 0, 100},
      {"at 140, the target moves three quarters", ps2f::Mat4::identity(), 100, at(0, 0, 0), at(0, -140, 0), 0, 0,
       50, 0, 0, 75},
      {"exactly at 280", ps2f::Mat4::identity(), 40, at(0, 0, 0), at(0, -280, 0), 0, 0, 20, 0, 0, 40},
      {"no reach", ps2f::Mat4::identity(), 0, at(5, 6, 7), at(500, 600, 700), 0, 0, 0, 0, 0, 0},
      // The tilt lays the reach along x; the view's yaw of a quarter turn carries it to y.
      {"tilted, looking along +x", tilted, 100, at(0, 0, 0), at(500, 0, 0), 0, 50, 0, 0, 100, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CameraView v = Camera::follow_view(c.matrix, f32(c.reach), 2, c.eye, c.target);
    // The cases give moves and not positions, so the starting point is subtracted first. This lets
    // one case start away from the origin without changing its expected numbers.
    EXPECT_NEAR(as_float(v.eye.x) - as_float(c.eye.x), c.eye_x, 1e-3f);
    EXPECT_NEAR(as_float(v.eye.y) - as_float(c.eye.y), c.eye_y, 1e-3f);
    EXPECT_NEAR(as_float(v.eye.z) - as_float(c.eye.z), c.eye_z, 1e-3f);
    EXPECT_NEAR(as_float(v.target.x) - as_float(c.target.x), c.target_x, 1e-3f);
    EXPECT_NEAR(as_float(v.target.y) - as_float(c.target.y), c.target_y, 1e-3f);
    EXPECT_NEAR(as_float(v.target.z) - as_float(c.target.z), c.target_z, 1e-3f);
    EXPECT_EQ(v.eye.w, c.eye.w);
  }
}

CameraShake::Slot slot(std::int16_t frames, std::int8_t priority, std::uint8_t kind = 0) {
  return {.frames = frames, .angle = 0, .priority = priority, .kind = kind, .turning = 0};
}

// Slots are examined in order and the first that settles the matter wins. A free slot is taken. A
// slot of higher priority drops the request if it has more frames left, and is passed if it has
// fewer. A slot of equal or lower priority is replaced when the request has at least as many
// frames, and is passed otherwise. So a request of priority 3 and 10 frames is dropped by slot(50,
// 5) even though slot(5, 1) behind it would yield.
TEST(CameraShake, RequestsTakeASlotByPriorityAndFrames) {
  struct Case {
    const char* name;
    std::vector<CameraShake::Slot> before;
    std::int32_t priority, frames;
    // The slot written, or none when the request is dropped.
    std::optional<std::size_t> taken;
  } kCases[] = {
      {"an empty table takes slot 0", {}, 3, 10, 0},
      {"lower priority, fewer frames: dropped", {slot(20, 5)}, 3, 10, std::nullopt},
      {"lower priority, more frames: a free slot", {slot(20, 5)}, 3, 30, 1},
      {"equal priority and as many frames: replaced", {slot(20, 5)}, 5, 20, 0},
      {"equal priority, fewer frames: a free slot", {slot(20, 5)}, 5, 19, 1},
      {"higher priority, fewer frames: a free slot", {slot(20, 5)}, 6, 10, 1},
      {"a stronger slot with fewer frames is passed", {slot(5, 5), slot(5, 1)}, 3, 10, 1},
      {"a dropping slot ahead of a replaceable one", {slot(50, 5), slot(5, 1)}, 3, 10, std::nullopt},
      {"a replaceable slot ahead of a dropping one", {slot(5, 1), slot(50, 5)}, 3, 10, 0},
      {"a held slot is replaced by any frames of its priority", {slot(-1, 2)}, 2, 0, 0},
      {"a full table that neither drops nor yields",
       {slot(10, 5), slot(10, 5), slot(10, 5), slot(10, 5), slot(10, 5), slot(10, 5), slot(10, 5), slot(10, 5)},
       1, 20, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CameraShake shake;
    for (std::size_t i = 0; i < c.before.size(); ++i) shake.slots[i] = c.before[i];
    const CameraShake was = shake;
    // The script is empty because mode 0 needs no random draw.
    ScriptedRand rand({});
    shake.request(c.priority, 1, c.frames, 0, rand);
    for (std::size_t i = 0; i < shake.slots.size(); ++i) {
      SCOPED_TRACE(i);
      // An empty optional equals no index, so a dropped request requires the whole table to be
      // unchanged.
      if (c.taken == i) {
        EXPECT_EQ(shake.slots[i], slot(static_cast<std::int16_t>(c.frames), static_cast<std::int8_t>(c.priority), 1));
      } else {
        EXPECT_EQ(shake.slots[i], was.slots[i]);
      }
    }
  }
}

// Values are cut to their field widths before they are stored: 0x19 keeps the bits 1001, which
// read as -7 in four signed bits, and 0x10005 frames become 5. In mode 2 the low four bits of the
// draw do not count: 0x1F gives one step of 2048, or 0x0800, and a draw of all ones gives 31
// steps, or 0xF800.
TEST(CameraShake, RequestsMaskTheirValuesAndStartTheirAngleByMode) {
  struct Case {
    const char* name;
    std::int32_t priority, kind, frames, mode;
    std::vector<std::uint32_t> draws;
    CameraShake::Slot want;
  } kCases[] = {
      {"mode 0", 2, 1, 30, 0, {}, {30, 0, 2, 1, 0}},
      {"mode 1 a quarter turn", 2, 1, 30, 1, {}, {30, 0x4000, 2, 1, 0}},
      {"mode 2 a turning multiple of 2048", 2, 1, 30, 2, {0x1F}, {30, 0x0800, 2, 1, 1}},
      {"mode 2 keeps five bits of the draw", 2, 1, 30, 2, {0xFFFFFFFFu}, {30, 0xF800, 2, 1, 1}},
      {"the priority as four signed bits", 0x19, 1, 30, 0, {}, {30, 0, -7, 1, 0}},
      {"the kind's low four bits", 2, 0x13, 30, 0, {}, {30, 0, 2, 3, 0}},
      {"the frames as 16 bits", 2, 1, 0x10005, 0, {}, {5, 0, 2, 1, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CameraShake shake;
    ScriptedRand rand(c.draws);
    shake.request(c.priority, c.kind, c.frames, c.mode, rand);
    EXPECT_EQ(shake.slots[0], c.want);
  }
  // Any other mode leaves the angle and its turning as they were.
  CameraShake shake;
  // The slot is filled in advance with priority 1 and 3 frames, so a request of priority 1 and 9
  // frames replaces it, and the old angle and turning flag can be seen to survive.
  shake.slots[0] = {.frames = 3, .angle = 0x1234, .priority = 1, .kind = 0, .turning = 1};
  ScriptedRand rand({});
  shake.request(1, 2, 9, 7, rand);
  EXPECT_EQ(shake.slots[0], (CameraShake::Slot{9, 0x1234, 1, 2, 1}));
}

// Kind 2 starts at 30.0 with a period of 4, so the phase moves 65536 / 4 = 16384 per update and
// wraps to 0 after 49152. On reaching 32768 or 0 the amplitude is multiplied by 0.2, giving 30, 6
// and 1.2. The next product, 0.24, is below 1.0, so amplitude and phase are cleared.
TEST(CameraShake, AStrongShakeFadesEachHalfCycleAndStops) {
  CameraShake shake;
  ScriptedRand rand({});
  shake.request(0, 2, 1, 0, rand);
  const std::uint32_t a30 = f32(30.0f), fade = 0x3E4CCCCDu;
  // The products are chained through ps2f::mul just as the shake fades, which is what allows an
  // exact comparison of the bits.
  const std::uint32_t a6 = ps2f::mul(a30, fade), a12 = ps2f::mul(a6, fade);
  struct Step {
    std::uint32_t amplitude;
    std::uint16_t phase;
  } kSteps[] = {{a30, 16384}, {a6, 32768}, {a6, 49152}, {a12, 0}, {a12, 16384}, {0, 0}};
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    SCOPED_TRACE(i);
    shake.update();
    EXPECT_EQ(shake.amplitude, kSteps[i].amplitude);
    EXPECT_EQ(shake.phase, kSteps[i].phase);
    EXPECT_EQ(shake.period, 4);
  }
  EXPECT_NEAR(as_float(ps2f::mul(a12, fade)), 0.24f, 1e-6f) << "the fade below 1.0 that stopped it";
  EXPECT_EQ(shake.slots[0].priority, -1) << "its one frame ran out";
  shake.update();
  EXPECT_EQ(shake.amplitude, 0u);
  EXPECT_EQ(shake.offset, 0u);
}

TEST(CameraShake, AWeakerRequestWaitsUntilTheShakeFallsBelowIt) {
  CameraShake shake;
  ScriptedRand rand({});
  shake.request(0, 2, 1, 0, rand);
  shake.update();
  EXPECT_EQ(shake.amplitude, f32(30.0f));
  // Kind 0 shakes at 10.0: the running 30.0 is larger, so it does not restart.
  shake.request(0, 0, 5, 0, rand);
  shake.update();
  EXPECT_EQ(shake.period, 4);
  EXPECT_EQ(shake.amplitude, ps2f::mul(f32(30.0f), 0x3E4CCCCDu));
  // Faded to about 6.0, the kind-0 slot takes over.
  shake.update();
  EXPECT_EQ(shake.period, 8);
  EXPECT_EQ(shake.phase, 32768 + 8192);
  EXPECT_EQ(shake.amplitude, f32(10.0f));
}

// Kinds 0, 1 and 2 shake at 10.0, 20.0 and 30.0 with periods of 8, 6 and 4. Priority decides
// between slots and strength does not: a kind 0 slot of priority 3 beats a kind 1 slot of priority
// 2. Slots with negative frames are left out of the choice.
TEST(CameraShake, TheStrongestTimedSlotChoosesTheShake) {
  struct Case {
    const char* name;
    std::vector<CameraShake::Slot> slots;
    std::uint32_t amplitude;
    std::int16_t period;
  } kCases[] = {
      {"first of equals", {slot(5, 2, 1), slot(5, 2, 2)}, f32(20.0f), 6},
      {"a strictly stronger later one", {slot(5, 2, 1), slot(5, 3, 0)}, f32(10.0f), 8},
      {"a held slot is not timed", {slot(5, 0, 1), slot(-1, 7, 2)}, f32(20.0f), 6},
      {"kinds past 2 do not shake", {slot(5, 0, 3)}, 0, 0},
      {"kind 15 does not shake", {slot(5, 0, 15)}, 0, 0},
      {"nothing timed", {slot(-3, 4, 2)}, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CameraShake shake;
    // The slots are written directly because request would merge or drop some of these
    // combinations.
    for (std::size_t i = 0; i < c.slots.size(); ++i) shake.slots[i] = c.slots[i];
    shake.update();
    EXPECT_EQ(shake.amplitude, c.amplitude);
    EXPECT_EQ(shake.period, c.period);
  }
}

// A turning slot gains 0x1000 per update, so 0x0800 becomes 0x1800, 0x2800 and 0x3800. A timed
// slot is freed by setting its priority to -1 in the same update that brings its frames to 0. By
// the fourth update this kind 1 shake has faded at most to 4.0, still above the stopping limit, so
// the sweep goes on.
TEST(CameraShake, SlotsCountDownAndATurningShakeSweepsItsDirection) {
  CameraShake shake;
  ScriptedRand rand({0x10});  // angle 0x0800
  shake.request(1, 1, 3, 2, rand);
  shake.slots[1] = slot(-1, 0);
  shake.slots[2] = slot(2, 0);
  struct Step {
    std::int16_t frames0, frames2;
    std::int8_t priority2;
    std::uint16_t angle;
  } kSteps[] = {{2, 1, 0, 0x1800}, {1, 0, -1, 0x2800}, {0, 0, -1, 0x3800}};
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    SCOPED_TRACE(i);
    shake.update();
    EXPECT_EQ(shake.turning_slot, 0);
    EXPECT_EQ(shake.slots[0].frames, kSteps[i].frames0);
    EXPECT_EQ(shake.slots[2].frames, kSteps[i].frames2);
    EXPECT_EQ(shake.slots[2].priority, kSteps[i].priority2);
    EXPECT_EQ(shake.slots[1], slot(-1, 0)) << "a held slot stays";
    EXPECT_EQ(shake.slots[0].angle, kSteps[i].angle);
    // The rotation matches the angle after this update's step, so the sweep comes before the
    // matrix is built.
    EXPECT_EQ(shake.rotation, ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), angle_to_radians(kSteps[i].angle)));
  }
  EXPECT_EQ(shake.slots[0].priority, -1);
  // The freed slot still turns while its shake runs.
  shake.update();
  EXPECT_EQ(shake.slots[0].angle, 0x4800);
}

// The period is 6 and 65536 / 6 is cut to 10922, slightly under a sixth of a cycle. The offset is
// then 20.0 times the sine of about 60 degrees, or 17.32. Without a turning slot the index is -1
// and the rotation uses angle 0.
TEST(CameraShake, TheOffsetFollowsTheSine) {
  CameraShake shake;
  ScriptedRand rand({});
  shake.request(0, 1, 100, 0, rand);
  shake.update();
  // A sixth of a cycle at 20.0.
  EXPECT_EQ(shake.phase, 10922);
  EXPECT_NEAR(as_float(shake.offset), 20.0f * std::sin(10922 * 3.14159265f / 32768), 1e-3f);
  EXPECT_EQ(shake.turning_slot, -1);
  EXPECT_EQ(shake.rotation, ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), 0));
}

// The stick counts once it passes 64, but the amount is measured from 32, so 65 already gives 33 *
// 0.4 = 13.2. For the buttons, pressure up to 128 gives 30, and above that 0.75 is added per step:
// 200 gives 30 + 0.75 * 72 = 84. A pressed button with zero pressure counts as full pressure,
// 125.25. Bit 3 is negative, bit 1 is positive, and bit 1 wins when both are set.
TEST(CameraInput, ButtonsAndStickGiveTheSignedAmount) {
  constexpr float kPi = 3.14159265f;
  struct Case {
    const char* name;
    CameraInputConfig config;
    CameraInput input;
    float want;
  } kCases[] = {
      {"stick forward", {1, 0}, {.stick = 200}, (200.0f - 32.0f) * 0.4f},
      {"stick forward, inverted", {1, 1}, {.stick = 200}, -(200.0f - 32.0f) * 0.4f},
      {"stick back", {2, 0}, {.angle = f32(kPi), .stick = 200}, (-200.0f + 32.0f) * 0.4f},
      {"stick within 64", {1, 0}, {.stick = 64}, 0},
      {"stick just past 64", {1, 0}, {.stick = 65}, (65.0f - 32.0f) * 0.4f},
      {"invert 2 is not 1", {1, 2}, {.stick = 200}, (200.0f - 32.0f) * 0.4f},
      {"stick ignored in button mode", {0, 0}, {.stick = 200}, 0},
      {"bit 3, pressure 200", {0, 0}, {.buttons = 0x08, .pressure_a = 200}, -(30.0f + 0.75f * 72)},
      {"bit 3, pressure 128", {0, 0}, {.buttons = 0x08, .pressure_a = 128}, -30.0f},
      {"bit 3, pressure 1", {0, 0}, {.buttons = 0x08, .pressure_a = 1}, -30.0f},
      {"bit 3, no pressure", {0, 0}, {.buttons = 0x08, .pressure_a = 0}, -125.25f},
      {"bit 1, pressure 255", {0, 0}, {.buttons = 0x02, .pressure_b = 255}, 30.0f + 0.75f * 127},
      {"bit 1, no pressure", {0, 0}, {.buttons = 0x02}, 125.25f},
      {"both bits: bit 1's", {0, 0}, {.buttons = 0x0A, .pressure_a = 200, .pressure_b = 100}, 30.0f},
      {"other buttons", {0, 0}, {.buttons = 0xF5, .pressure_a = 200, .pressure_b = 200}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(as_float(camera_input(c.config, c.input)), c.want, 1e-3f);
  }
}

}  // namespace
}  // namespace tovel::battle
