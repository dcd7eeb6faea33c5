/*
 * Drives the camera aiming and the player camera sequence with made-up points and a scripted clip.
 * The aiming test rebuilds distance, yaw and pitch with the same ps2f and libm calls, so most
 * results can be compared bit for bit instead of within a tolerance. The sequence tests call
 * player_camera_sequence once per frame and watch its state, which lives in the action record and
 * the sequence struct between calls. One follows a whole run from start to hand-back, the other
 * starts at state 2 and counts the frames spent in each state.
 */
#include "tovel/world/chara/camera_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::chara {
namespace {

std::uint32_t rows_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
ps2f::Vec4 rows_point(float x, float y, float z) { return {rows_bits(x), rows_bits(y), rows_bits(z), ps2f::kOne}; }

TEST(AimCamera, AimsTheSelectedPreset) {
  struct Case {
    const char* name;
    ps2f::Vec4 eye, look;
    float distance;
  } kCases[] = {
      {"level along y", rows_point(0, 0, 100), rows_point(0, 300, 100), 300.0f},
      {"down at an angle", rows_point(0, 0, 400), rows_point(300, 0, 0), 500.0f},
      {"straight down", rows_point(50, 60, 500), rows_point(50, 60, 100), 400.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    battle::Camera camera;
    // Selectors count from 1, so selector 2 writes presets[1] and presets[0] must stay untouched.
    camera.selector = 2;
    const std::uint32_t d = aim_camera(camera, c.eye, c.look);
    EXPECT_NEAR(std::bit_cast<float>(d), c.distance, 0.01f);
    const battle::CameraState& p = camera.presets[1];
    EXPECT_EQ(p.distance, d);
    ps2f::Vec4 delta = ps2f::Vec4::sub(c.look, c.eye);
    // Dropping z leaves the horizontal distance for the pitch; the full distance was already
    // checked above.
    delta.z = 0;
    const std::uint32_t across = libm::sqrtf_sel(0, ps2f::Vec4::dot3(delta, delta));
    const std::uint32_t dz = ps2f::sub(c.look.z, c.eye.z);
    const std::int16_t yaw = world_radians_to_angle(libm::atan2f(delta.x, delta.y));
    // A half turn is 32768 units, so 0x4000 is a quarter turn and a level view comes out as pitch
    // 0. Looking from (0, 0, 400) to (300, 0, 0) gives atan2f(300, 400), about 37 degrees, and so
    // a pitch of about -53 degrees.
    const auto pitch = static_cast<std::int16_t>(world_radians_to_angle(libm::atan2f(across, ps2f::neg(dz))) - 0x4000);
    EXPECT_EQ(p.yaw, yaw);
    EXPECT_EQ(p.pitch, static_cast<std::uint16_t>(pitch));
    // The radians come from the rounded 16-bit yaw, not from the atan2f result, and multiplying
    // before dividing matters for an exact match.
    EXPECT_EQ(p.yaw_radians, ps2f::div(ps2f::mul(kPi, ps2f::from_i32(yaw)), rows_bits(32768.0f)));
    EXPECT_EQ(camera.presets[0].distance, 0u) << "only the selected preset";
  }
  battle::Camera down;
  aim_camera(down, rows_point(50, 60, 500), rows_point(50, 60, 100));
  EXPECT_EQ(down.presets[0].yaw, world_radians_to_angle(libm::atan2f(0, 0))) << "atan2f(0, 0) for the yaw";
  EXPECT_EQ(down.presets[0].pitch, static_cast<std::uint16_t>(-0x4000)) << "from the vertical alone";
}

// A clip of a set length whose camera nodes move along x.
class ScriptedClip final : public ActionClip {
 public:
  explicit ScriptedClip(int frames) : frames_(frames) {}
  bool start() override {
    log.push_back("start");
    return true;
  }
  bool step() override {
    // Counts before comparing, so a clip of 5 reports its end on the fifth step: one in the
    // starting call and four in the loop.
    ++at_;
    return at_ >= frames_;
  }
  std::optional<ps2f::Vec4> node_point(std::int32_t n) override {
    // The y coordinate gives away the node that was read: 0 for the eye, 100 for the target, 200
    // for the reference point.
    return rows_point(10.0f * static_cast<float>(at_), 100.0f * static_cast<float>(n), 50.0f);
  }
  void end() override { log.push_back("end"); }
  std::vector<std::string> log;

 private:
  int frames_ = 0;
  int at_ = 0;
};

TEST(PlayerCameraSequence, RunsItsStatesAndHandsTheCameraBack) {
  ScriptedClip clip(5);
  battle::Camera camera;
  ActionCameraState seq{.running = 1};
  ActionCameraRecord action{.flags = 0x8u | 0x4u, .mode = 23};
  player_camera_sequence(seq, clip, camera, action);
  EXPECT_EQ(camera.selector, 3);
  EXPECT_EQ(action.state, 1);
  EXPECT_EQ(action.flags, 0x14u) << "bit 3 off, bit 4 on";
  EXPECT_EQ(action.alpha, ps2f::kOne);
  EXPECT_EQ(action.byte, 1);
  EXPECT_EQ(seq.value, rows_bits(100.0f));
  EXPECT_EQ(camera.presets[2].eye, rows_point(10, 0, 50)) << "stepped once after starting";
  EXPECT_EQ(action.reference, rows_point(10, 200, 50));
  int frames = 0;
  while (action.state == 1) {
    player_camera_sequence(seq, clip, camera, action);
    ++frames;
  }
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(action.state, 7);
  EXPECT_EQ(seq.clip_ended, 1);
  EXPECT_EQ(camera.presets[2].target, rows_point(50, 100, 50));
  player_camera_sequence(seq, clip, camera, action);
  EXPECT_EQ(action.state, 8) << "mode 23 at full alpha";
  player_camera_sequence(seq, clip, camera, action);
  EXPECT_EQ(action.state, 0);
  EXPECT_EQ(camera.selector, 1);
  EXPECT_EQ(camera.presets[0].eye, action.eye);
  EXPECT_EQ(action.mode, 2);
  EXPECT_EQ(action.flags, 0x10u);
  EXPECT_EQ(seq.running, 0);
  EXPECT_EQ(clip.log, (std::vector<std::string>{"start", "end"}));
}

TEST(PlayerCameraSequence, WaitsFadesAndPushesInTheMiddleStates) {
  ScriptedClip clip(100);
  battle::Camera camera;
  ActionCameraState seq;
  ActionCameraRecord action{.alpha = rows_bits(0.2f), .state = 2};
  seq.value = rows_bits(100.0f);
  std::vector<std::int32_t> states;
  // The cap of 400 frames keeps a sequence that gets stuck from hanging the test.
  for (int frame = 0; frame < 400 && action.state != 8; ++frame) {
    // Recorded before the call, so each count is the number of calls that began in that state.
    states.push_back(action.state);
    player_camera_sequence(seq, clip, camera, action);
    // State 7 moves on to 8 for mode 23 at full alpha, which ends the loop.
    if (action.state == 7) action.mode = 23;
  }
  auto frames_in = [&](std::int32_t s) { return std::ranges::count(states, s); };
  EXPECT_EQ(frames_in(2), 41);
  EXPECT_EQ(frames_in(3), 111);
  EXPECT_EQ(frames_in(5), 1) << "a value below 120 reaches it in one frame";
  EXPECT_EQ(frames_in(6), 1);
  EXPECT_GT(frames_in(4), 5);
  EXPECT_EQ(action.alpha, ps2f::kOne);
  EXPECT_EQ(seq.value, rows_bits(120.0f));
  EXPECT_EQ(seq.counter, 0) << "entering state 8 clears the counter";
}

}  // namespace
}  // namespace tovel::chara
