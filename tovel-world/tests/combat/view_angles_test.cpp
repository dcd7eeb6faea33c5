#include "tovel/world/combat/view_angles.h"

#include <bit>
#include <memory>

#include <gtest/gtest.h>

#include "tovel/world/combat/cx.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t va_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float va_float(std::uint32_t v) { return std::bit_cast<float>(v); }

// Every preset looks from (0, 0, 100) down to (100, 0, 0): pitch a quarter of a half
// turn, yaw half of one. The first preset keeps (0.1, 0, 0.2) as its stored angles and
// (0.3, 0, 0.4) as its alternate ones; the other presets keep other sets nothing reads.
battle::Camera view_angles_camera(std::uint8_t selector, std::int32_t active_style) {
  battle::Camera c;
  for (battle::CameraState& p : c.presets) {
    p.eye = {0, 0, va_bits(100.0f), va_bits(1.0f)};
    p.target = {va_bits(100.0f), 0, 0, va_bits(1.0f)};
    p.pitch_radians = va_bits(0.7f);
    p.yaw_radians = va_bits(0.8f);
    p.spare[1] = {va_bits(0.9f), 0, va_bits(1.0f), 0};
  }
  c.presets[0].pitch_radians = va_bits(0.1f);
  c.presets[0].yaw_radians = va_bits(0.2f);
  c.presets[0].spare[1] = {va_bits(0.3f), 0, va_bits(0.4f), 0};
  c.selector = selector;
  c.presets[selector <= 1 ? 0 : selector == 2 ? 1 : 2].style = active_style;
  return c;
}

TEST(WorldViewAngles, AFreeActivePresetReadsTheAlternateSetAndAnyOtherTheCamerasOwnAngles) {
  constexpr float kLine = 0.785398185f, kYaw = 1.57079637f;  // atan2 of (100, 100) and of (100, 0)
  struct Case {
    const char* name;
    std::uint8_t selector;
    std::int32_t style;
    float pitch, yaw;
  } cases[] = {
      {"the battle camera, free: the alternate set", 1, 1, 0.3f, 0.4f},
      {"the battle camera, following: the stored set", 1, 3, 0.1f, 0.2f},
      {"the first preset, free: the alternate set", 0, 1, 0.3f, 0.4f},
      {"the first preset, following: its line of view", 0, 3, kLine, kYaw},
      {"the second preset, free: still the first preset's alternate set", 2, 1, 0.3f, 0.4f},
      {"the event preset, mode 0: its line of view", 3, 0, kLine, kYaw},
      {"another selector chooses the event preset", 9, 2, kLine, kYaw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const battle::Camera camera = view_angles_camera(c.selector, c.style);
    const ps2f::Vec4 a = world_view_angles(camera);
    EXPECT_FLOAT_EQ(va_float(a.x), c.pitch);
    EXPECT_EQ(a.y, 0u);
    EXPECT_FLOAT_EQ(va_float(a.z), c.yaw);
    EXPECT_EQ(a.w, 0u);
  }
}

// The battle code asks its world; world combat's context answers from the world's camera,
// and with no camera at hand gives zeros.
TEST(WorldViewAngles, WorldCombatAnswersTheBattleCodeWithThem) {
  CombatState state = CombatState::make(std::make_shared<combat::CombatSetup>(), 1);
  const battle::Camera camera = view_angles_camera(1, 1);
  WorldView view;
  view.camera = &camera;
  const CombatCx cx = CombatCx::make(state, view, false);
  const battle::BattleWorld& world = cx;
  EXPECT_EQ(world.view_angles(), world_view_angles(camera));
  EXPECT_EQ(world.view_angles(), (ps2f::Vec4{va_bits(0.3f), 0, va_bits(0.4f), 0}));
  const CombatCx bare = CombatCx::make(state, WorldView{}, false);
  EXPECT_EQ(static_cast<const battle::BattleWorld&>(bare).view_angles(), ps2f::Vec4{});
}

}  // namespace
}  // namespace tovel::world
