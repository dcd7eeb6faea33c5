/*
 * Drives the event camera through its numbered commands and frame updates, and its two paths
 * directly through their step functions. EvRig ties the parts together: a command sets goals,
 * modes and path data, the next frame moves a requested camera to running, and the update carries
 * the result into the selected camera preset. The path with index 0 moves the point looked at and
 * index 1 the eye. Positions in commands are whole numbers worth ten units each. Most expected
 * values are bit patterns, so many checks are exact, and a tolerance appears where rounding may
 * enter.
 */
#include "tovel/world/camera/evcam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "tovel/data/ps2f.h"
#include "tovel/world/camera.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/host_commands.h"
#include "tovel/world/hosts.h"

namespace tovel::world {
namespace {

using ps2f::Vec4;

constexpr std::uint32_t ev_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float ev_float(std::uint32_t v) { return std::bit_cast<float>(v); }
Vec4 ev_point(float x, float y, float z) { return {ev_bits(x), ev_bits(y), ev_bits(z), ps2f::kOne}; }

// A small world with known gaps: characters of kind 3 and marker 1 exist, others are missing, so
// tests can reach both outcomes of a lookup.
class EvFakeServices final : public EventCameraServices {
 public:
  std::optional<Vec4> chara_position(std::int32_t kind, std::int32_t) override {
    if (kind == 3) return ev_point(50.0f, 60.0f, 70.0f);
    return std::nullopt;
  }
  Vec4 player_position() override { return ev_point(-10.0f, -20.0f, 5.0f); }
  std::optional<Vec4> marker_point(std::int32_t marker) override {
    if (marker == 1) return ev_point(400.0f, 0.0f, 0.0f);
    return std::nullopt;
  }
  // The heading travels in the third component, as an angle in radians held as bits.
  Vec4 aim_point() override { return {0, 0, heading, 0}; }
  std::uint32_t heading = 0;
};

struct EvRig {
  EventCamera ev;
  FollowCamera camera;
  EvFakeServices services;
  EventCameraPad pad;

  // Expects the command to be recognised, so an unknown kind fails in the test that sent it.
  void command(std::int32_t kind, std::array<std::int32_t, 8> values = {}, std::uint8_t flag = 0) {
    EXPECT_TRUE(ev.apply_command({.kind = kind, .values = values, .flag = flag}, camera, services));
  }
  void frame() {
    // The rig itself makes the step from requested to running and selects preset 3 before the
    // update. Tests that set the mode to running by hand skip this, so their selector stays as it
    // was.
    if (ev.mode == EventCamera::kRequested) {
      camera.camera.selector = 3;
      ev.mode = EventCamera::kRunning;
    }
    ev.update(camera, pad, services);
  }
};

TEST(EventCameraPath, CurveOfOnePointStaysOnIt) {
  std::array<CameraPath, 2> paths{};
  paths[0].points[0] = ev_point(12.0f, -3.0f, 7.5f);
  paths[0].points[1] = ev_point(100.0f, 100.0f, 100.0f);
  // With a count of one, the point at 100 lies outside the curve and must not pull on it. Twelve
  // steps also run past the duration of 8.
  paths[0].count_word = 1;
  paths[0].duration = ev_bits(8.0f);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EventCamera::step_curve(paths, 0);
    EXPECT_EQ(paths[0].now, ev_point(12.0f, -3.0f, 7.5f));
  }
}

TEST(EventCameraPath, CardinalSplineEndsOnTheLastPointExactly) {
  struct Case {
    const char* name;
    std::int16_t count;
    std::uint32_t tension;
  } kCases[] = {{"four points", 4, 0}, {"six points with tension", 6, ev_bits(0.3f)}, {"two points", 2, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::array<CameraPath, 2> paths{};
    // All sixteen points are set, so a curve that read beyond its count would land somewhere else.
    // For four points the end is the point with index 3, at (30.3, -63, 6).
    for (int i = 0; i < 16; ++i) paths[1].points[i] = ev_point(10.0f * i + 0.3f, -7.0f * i * i, 3.0f + i);
    paths[1].count_word = static_cast<std::uint16_t>(c.count);
    paths[1].tension = c.tension;
    paths[1].duration = ev_bits(10.0f);
    // Ten steps over a duration of 10 bring the curve to its end; the further step below must
    // leave it there.
    for (int i = 0; i < 10; ++i) EventCamera::step_curve(paths, 1);
    EXPECT_EQ(paths[1].now, paths[1].points[c.count - 1]);
    EventCamera::step_curve(paths, 1);
    EXPECT_EQ(paths[1].now, paths[1].points[c.count - 1]) << "T stays 1.0";
  }
}

// Indices outside 0 to 15 reach the fields around the points. Going down from -1 they give the
// end, the start, the current point, the elapsed time and the four header words. Index 16 of the
// first path is the second path's header, and -6 is expected to give those same words. Past the
// second path the answer is all zeros.
TEST(EventCameraPath, PointsPastTheArrayReadTheRecordsWords) {
  std::array<CameraPath, 2> paths{};
  paths[0].end = ev_point(1.0f, 2.0f, 3.0f);
  paths[0].start = ev_point(4.0f, 5.0f, 6.0f);
  paths[0].now = ev_point(7.0f, 8.0f, 9.0f);
  paths[0].elapsed = ev_bits(3.0f);
  paths[0].mode_word = 0x00020009u;
  paths[0].count_word = 5;
  paths[0].tension = ev_bits(0.5f);
  paths[1].mode_word = 0x11u;
  paths[1].count_word = 0x22u;
  paths[1].tension = 0x33u;
  paths[1].duration = ev_bits(2.0f);
  struct Case {
    std::size_t path;
    std::int32_t index;
    Vec4 want;
  } kCases[] = {
      {0, -1, ev_point(1.0f, 2.0f, 3.0f)},
      {0, -2, ev_point(4.0f, 5.0f, 6.0f)},
      {0, -3, ev_point(7.0f, 8.0f, 9.0f)},
      {0, -4, {ev_bits(3.0f), 0, 0, 0}},
      {0, -5, {0x00020009u, 5, ev_bits(0.5f), 0}},
      {0, 16, {0x11u, 0x22u, 0x33u, ev_bits(2.0f)}},
      {0, -6, {0x11u, 0x22u, 0x33u, ev_bits(2.0f)}},
      {1, 16, {}},
      {1, -100, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "path " << c.path << " index " << c.index);
    EXPECT_EQ(path_point(paths, c.path, c.index), c.want);
  }
}

TEST(EventCameraPath, DegenerateCurvesStayInsideTheRecord) {
  // Counts 0 and below and unset points read only the record's own fields.
  for (std::int16_t count : {0, -1, -300, 3, 16}) {
    for (std::int16_t kind : {0, 4}) {
      SCOPED_TRACE(::testing::Message() << "count " << count << " kind " << kind);
      std::array<CameraPath, 2> paths{};
      // The count is stored in an unsigned word, so a negative one goes in as its 16-bit pattern:
      // -300 becomes 0xFED4.
      paths[0].count_word = static_cast<std::uint16_t>(count);
      paths[0].set_speed_kind(kind);
      // A negative duration on one path and a positive one on the other run both through the same
      // counts.
      paths[0].duration = ev_bits(-4.0f);
      paths[1].count_word = static_cast<std::uint16_t>(count);
      paths[1].set_speed_kind(kind);
      paths[1].duration = ev_bits(3.0f);
      for (int i = 0; i < 5; ++i) {
        EventCamera::step_curve(paths, 0);
        EventCamera::step_curve(paths, 1);
      }
      // The place reached has no useful meaning for such counts, so the check is that the result
      // is still a point, with a fourth component of one.
      EXPECT_EQ(paths[0].now.w, ps2f::kOne);
      EXPECT_EQ(paths[1].now.w, ps2f::kOne);
    }
  }
}

TEST(EventCameraPath, BezierOfThreePointsStartsFromTheEnd) {
  std::array<CameraPath, 2> paths{};
  for (int i = 0; i < 4; ++i) paths[0].points[i] = ev_point(100.0f * i, 50.0f, -25.0f * i);
  paths[0].count_word = 3;
  paths[0].set_speed_kind(4);
  paths[0].duration = ev_bits(30.0f);
  paths[0].end = ev_point(-500.0f, 500.0f, 0.0f);
  // Two copies each differ from the original in one field. After the same step, a changed result
  // shows that the field was read, and an equal one that it was not.
  std::array<CameraPath, 2> moved_end = paths;
  moved_end[0].end = ev_point(-400.0f, 500.0f, 0.0f);
  std::array<CameraPath, 2> moved_fourth = paths;
  moved_fourth[0].points[3] = ev_point(9999.0f, 0.0f, 0.0f);
  EventCamera::step_curve(paths, 0);
  EventCamera::step_curve(moved_end, 0);
  EventCamera::step_curve(moved_fourth, 0);
  EXPECT_NE(paths[0].now, moved_end[0].now) << "the end is the window's first control point";
  EXPECT_EQ(paths[0].now, moved_fourth[0].now) << "the fourth point lies outside the window";
  // The curve's points have x from 0 upwards, so a negative x can come only from the end at -500.
  EXPECT_LT(ev_float(paths[0].now.x), 0.0f);
}

// The valid indices are 0 and 1; any other must stop the program with this message instead of
// touching memory past the array. The suite's name ends in DeathTest, which makes GoogleTest run
// it ahead of the ordinary suites.
TEST(EventCameraPathDeathTest, PathPastTheSecondStops) {
  std::array<CameraPath, 2> paths{};
  EXPECT_DEATH(EventCamera::step_curve(paths, 2), "past the second");
}

TEST(EventCameraMove, KindZeroArrivesOnItsLastFrame) {
  EvRig r;
  // Command 10 places both points, here at the origin, and command 11 then moves them. Its values
  // are the point looked at, the eye, and a frame count for each, so 100 means an x of 1000
  // reached in 60 frames.
  r.command(10);
  r.command(11, {100, -50, 25, 10, 20, 30, 60, 60});
  for (int frame = 1; frame <= 70; ++frame) {
    SCOPED_TRACE(frame);
    r.frame();
    const float x = ev_float(r.ev.view_now.x);
    if (frame < 60) {
      EXPECT_LT(x, 1000.0f);
    } else if (frame == 60) {
      EXPECT_NEAR(x, 1000.0f, 0.01f);
    }
    // Frame 60 may be off by rounding, but from the next frame on the goal itself must show, bit
    // for bit.
    if (frame >= 61) {
      EXPECT_EQ(r.ev.view_now, ev_point(1000.0f, -500.0f, 250.0f));
      EXPECT_EQ(r.ev.eye_now, ev_point(100.0f, 200.0f, 300.0f));
    }
  }
  EXPECT_EQ(selected_preset(r.camera.camera).target, r.ev.view_now);
  EXPECT_EQ(selected_preset(r.camera.camera).eye, r.ev.eye_now);
}

TEST(EventCameraMove, KindOneNeverQuiteArrives) {
  CameraPath path;
  path.now = ev_point(0.0f, 0.0f, 0.0f);
  path.end = ev_point(1000.0f, 0.0f, 0.0f);
  path.duration = ev_bits(60.0f);
  path.set_mode(CameraPath::kStraight);
  path.set_speed_kind(1);
  // Ten times the duration still leaves the point short of the goal, though within one unit of it.
  // This kind closes in without a final step, and it leaves the duration as it was.
  for (int i = 0; i < 600; ++i) path.step_move();
  EXPECT_LT(ev_float(path.now.x), 1000.0f);
  EXPECT_GT(ev_float(path.now.x), 999.0f);
  EXPECT_EQ(path.duration, ev_bits(60.0f));
}

TEST(EventCameraMove, SetClearsTheSpeedKindAndMoveKeepsIt) {
  struct Case {
    const char* name;
    bool speed_first;
    std::int16_t kind;
  } kCases[] = {{"set, speed 2, move eases out", false, 2}, {"speed 2, set, move runs kind 0", true, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EvRig r;
    // Command 12 gives each path its speed kind and command 10 clears it, so a kind set too early
    // is lost before the move in command 11 begins.
    if (c.speed_first) r.command(12, {2, 2});
    r.command(10);
    if (!c.speed_first) r.command(12, {2, 2});
    r.command(11, {100, 0, 0, 100, 0, 0, 10, 10});
    EXPECT_EQ(r.ev.paths[0].speed_kind(), c.kind);
    EXPECT_EQ(r.ev.paths[0].mode(), CameraPath::kStraight);
    r.frame();
    // The sine ease-out covers sin(pi/20) of the way on the first of ten frames.
    const float want = c.kind == 2 ? 1000.0f * std::sin(3.14159265f / 20.0f) : 100.0f;
    // On the first of ten frames the even move covers 1000 / 10 = 100 units, while the eased one
    // covers about 156.4.
    EXPECT_NEAR(ev_float(r.ev.view_now.x), want, 0.01f);
    // Eleven frames have now run for a move of ten, so both kinds have finished.
    for (int i = 0; i < 10; ++i) r.frame();
    if (c.kind == 0) {
      EXPECT_EQ(r.ev.view_now, ev_point(1000.0f, 0.0f, 0.0f)) << "at rest the end shows exactly";
    } else {
      // The ease keeps its last fraction, sin(pi/2) in console floats.
      EXPECT_NEAR(ev_float(r.ev.view_now.x), 1000.0f, 0.001f);
      EXPECT_EQ(r.ev.paths[0].elapsed, r.ev.paths[0].duration);
    }
  }
}

TEST(EventCameraStick, KeepsThePitchWithinItsLimits) {
  struct Case {
    const char* name;
    std::int32_t pitch;
    float direction;
    std::uint8_t amount;
    bool invert_pitch;
    std::int32_t step;
  } kCases[] = {
      {"full deflection forward lowers by 510", 0x1000, 0.0f, 255, false, -510},
      {"inverted raises by 510", 0x1000, 0.0f, 255, true, 510},
      {"the floor stops it", 0x500, 0.0f, 255, false, -510},
      {"the ceiling stops it", 0x1F00, 0.0f, 255, true, 510},
      {"no deflection keeps it", 0x800, 0.0f, 0, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventCamera ev;
    ev.pitch = chara::world_angle_to_radians(c.pitch);
    ev.yaw = chara::world_angle_to_radians(1234);
    // The turn starts from the angles' 16-bit readings, which truncate.
    const std::int32_t from = chara::world_radians_to_angle(ev.pitch);
    // The pitch stays from 0x380 to 0x1FFF. From 0x500, 1280 - 510 = 770 falls under 896 and is
    // held there; from 0x1F00, 7936 + 510 = 8446 is held at 8191.
    const std::int32_t want = std::clamp(from + c.step, 0x380, 0x1FFF);
    // A push straight forward does not turn the yaw, but the yaw is still rewritten from its
    // 16-bit reading. The expected value goes through the same conversion, as the original bits
    // may differ.
    const std::uint32_t yaw_grid = chara::world_angle_to_radians(chara::world_radians_to_angle(ev.yaw));
    ev.turn_by_stick(ev_bits(c.direction), c.amount, false, c.invert_pitch);
    EXPECT_EQ(ev.pitch, chara::world_angle_to_radians(want));
    EXPECT_EQ(ev.yaw, yaw_grid);
  }
  EventCamera ev;
  ev.pitch = chara::world_angle_to_radians(0x1000);
  // The amount is cut to a byte, and as 37 is odd it passes through all 256 values during the run,
  // in changing directions and with both inversions.
  for (int i = 0; i < 500; ++i) {
    ev.turn_by_stick(ev_bits(0.37f * static_cast<float>(i)), static_cast<std::uint8_t>(i * 37), i % 3 == 0, i % 2 == 0);
    // Read as unsigned, a pitch that fell below zero would become a large number and fail the
    // upper limit.
    const auto a = static_cast<std::uint16_t>(chara::world_radians_to_angle(ev.pitch));
    ASSERT_GE(a, 0x380);
    ASSERT_LE(a, 0x1FFF);
  }
}

TEST(EventCameraCommands, PanOverNoFramesPlacesTheLookPointAtOnce) {
  for (std::int32_t kind : {4, 5, 6}) {
    SCOPED_TRACE(kind);
    EvRig r;
    r.command(kind, {kind == 6 ? 1 : 3, kind == 6 ? 0 : 1, 0, 0});
    r.frame();
    // The comparison is with the goal the command itself set, so the same two checks serve all
    // three kinds.
    EXPECT_EQ(r.ev.view_now, r.ev.view_goal);
    EXPECT_EQ(selected_preset(r.camera.camera).target, r.ev.view_goal);
  }
}

TEST(EventCameraCommands, LooksAtPointsCharactersAndMarkers) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::array<std::int32_t, 8> values;
    std::uint8_t flag;
    Vec4 want;
  } kCases[] = {
      {"a point", 0, {10, 20, 30}, 0, {ev_bits(100.0f), ev_bits(200.0f), ev_bits(300.0f), ev_bits(8.0f)}},
      {"half way to a point", 0, {10, 20, 30}, 1, ev_point(50.0f, 100.0f, 150.0f)},
      {"a character raised", 1, {3, 9, 2}, 0, ev_point(50.0f, 60.0f, 90.0f)},
      {"a missing character gives the player", 1, {4, 9, 2}, 0, ev_point(-10.0f, -20.0f, 25.0f)},
      {"a marker", 3, {1}, 0, ev_point(400.0f, 0.0f, 0.0f)},
      {"half way to a marker", 3, {1}, 1, ev_point(200.0f, 0.0f, 0.0f)},
      {"a missing marker keeps the goal", 3, {7}, 0, {0, 0, 0, ev_bits(8.0f)}},
      {"half way to a missing marker sets w", 3, {7}, 1, ev_point(0.0f, 0.0f, 0.0f)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EvRig r;
    // An unusual fourth component shows which commands rewrite the whole goal. A plain point and a
    // missing marker leave the 8 in place; the half way forms, even to a missing marker, set it to
    // one.
    r.ev.view_goal.w = ev_bits(8.0f);
    // The half way forms average with the current goal, here the origin, so (100, 200, 300) gives
    // (50, 100, 150). The third value of command 1 raises the look point: 70 + 2 * 10 = 90.
    r.command(c.kind, c.values, c.flag);
    EXPECT_EQ(r.ev.view_goal, c.want);
    EXPECT_EQ(r.ev.mode, EventCamera::kRequested);
  }
}

TEST(EventCameraCommands, TurningOrbitTurnsSixtyFourUnitsAFrame) {
  EvRig r;
  // With the flag set, the fourth value is a turn per frame; without it, as in the next test, it
  // is the number of frames to arrive in.
  r.command(8, {1000, 200, 50, 64}, 1);
  EXPECT_EQ(r.ev.eye_mode, EventCamera::kTurningOrbit);
  for (int frame = 1; frame <= 300; ++frame) {
    r.frame();
    // The last frame expects 200 + 64 * 300 = 19400, which still fits the signed 16-bit angle, so
    // no wrap takes part here.
    ASSERT_EQ(r.ev.target_yaw, static_cast<std::int16_t>(200 + 64 * frame)) << frame;
  }
  EXPECT_EQ(r.ev.distance, ev_bits(500.0f));
}

TEST(EventCameraCommands, TimedOrbitArrivesOnItsTargets) {
  EvRig r;
  // From 30000 to -30000 is 60000 units one way but 5536 across the half turn, and the orbit must
  // take the shorter.
  r.ev.yaw = chara::world_angle_to_radians(30000);
  r.command(8, {2000, -30000, 60, 10});
  for (int i = 0; i < 10; ++i) r.frame();
  // The short way round: from 30000 across the half turn to -30000.
  EXPECT_NEAR(chara::world_radians_to_angle(r.ev.yaw), -30000, 2);
  EXPECT_NEAR(chara::world_radians_to_angle(r.ev.pitch), 2000, 2);
  EXPECT_NEAR(ev_float(r.ev.distance), 600.0f, 0.01f);
  // The frame counter has run out, so the orbit counts as finished.
  EXPECT_EQ(r.ev.orbit_frames, 0u);
}

TEST(EventCameraCommands, PadZoomClampsTheDistanceWithinTheFrame) {
  struct Case {
    const char* name;
    std::uint32_t distance;
    std::uint16_t buttons;
    std::uint32_t want;
  } kCases[] = {
      {"zoomed in past the nearest", ev_bits(300.0f), 8, ev_bits(280.0f)},
      {"zoomed out past the farthest", ev_bits(1900.0f), 2, ev_bits(1950.0f)},
      {"not positive", ev_bits(-5.0f), 0, ev_bits(280.0f)},
      {"within reach", ev_bits(500.0f), 0, ev_bits(500.0f)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EvRig r;
    r.ev.mode = EventCamera::kRunning;
    r.ev.eye_mode = EventCamera::kPadZoom;
    r.ev.pitch = chara::world_angle_to_radians(0x1000);
    r.ev.distance = c.distance;
    r.pad.buttons = c.buttons;
    r.frame();
    EXPECT_EQ(r.ev.distance, c.want);
  }
}

TEST(EventCameraCommands, BehindThePlayerTurnsAQuarterOfTheLimitWhenFacingAway) {
  EvRig r;
  r.ev.mode = EventCamera::kRunning;
  r.ev.eye_mode = EventCamera::kBehindPlayer;
  r.services.heading = chara::kPi;
  r.ev.distance = ev_bits(970.0f);
  r.ev.pitch = chara::world_angle_to_radians(1512);
  r.frame();
  // One frame turns by 5120 units and no further, although the heading is half a turn away.
  EXPECT_EQ(chara::world_radians_to_angle(r.ev.yaw), -5120);
  for (int i = 0; i < 40; ++i) r.frame();
  // Half a turn reads as -32768 in signed 16 bits. At 5120 a frame it takes seven frames, so forty
  // leave time to settle; pitch and distance must be at rest too.
  EXPECT_EQ(chara::world_radians_to_angle(r.ev.yaw), -32768);
  EXPECT_EQ(r.ev.pitch, chara::world_angle_to_radians(1512));
  EXPECT_EQ(r.ev.distance, FollowCamera::kRestDistance);
}

TEST(EventCameraCommands, EndsGiveTheCameraBack) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint8_t selector;
  } kCases[] = {{"end", 16, 1}, {"end with reset", 17, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EvRig r;
    r.services.heading = chara::world_angle_to_radians(4096);
    r.ev.saved_mode = 2;
    r.command(7, {1000, 0, 50});
    r.frame();
    r.camera.lock_flag = 1;
    // A distance other than the rest value lets the checks below tell the two ends apart: command
    // 16 leaves it alone and command 17 replaces it.
    r.camera.camera.presets[0].distance = ev_bits(400.0f);
    r.command(c.kind);
    EXPECT_EQ(r.ev.mode, 0);
    EXPECT_EQ(r.camera.camera.selector, c.selector);
    EXPECT_EQ(r.camera.lock_flag, 0);
    const battle::CameraState& follow = r.camera.camera.presets[0];
    if (c.kind == 17) {
      EXPECT_EQ(follow.pitch, FollowCamera::kRestPitch);
      EXPECT_EQ(follow.distance, FollowCamera::kRestDistance);
      // The heading went from units to radians and comes back by a conversion that truncates, so
      // the expected yaw is converted the same way instead of being written as 4096.
      EXPECT_EQ(follow.yaw, chara::world_radians_to_angle(r.services.heading));
    } else {
      EXPECT_EQ(follow.distance, ev_bits(400.0f));
    }
  }
}

TEST(EventCameraCommands, PointsOfTheCurveAndThePastTheArrayStore) {
  EvRig r;
  r.command(13, {2, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(r.ev.paths[0].points[2], ev_point(10.0f, 20.0f, 30.0f));
  EXPECT_EQ(r.ev.paths[1].points[2], ev_point(40.0f, 50.0f, 60.0f));
  EXPECT_EQ(r.ev.mode, 0) << "a point does not start the camera";
  const EventCamera before = r.ev;
  // An index below the array must leave all the first path's points unchanged, hence the
  // comparison with a copy taken before.
  r.command(13, {-1, 1, 2, 3});
  EXPECT_EQ(r.ev.paths[0].points, before.paths[0].points);
  // Index 16 of the first path falls on the second path's header: its three coordinates and the
  // one after them land in the mode, count, tension and duration.
  r.command(13, {16, 1, 2, 3, 4, 5, 6});
  EXPECT_EQ(r.ev.paths[1].mode_word, ev_bits(10.0f));
  EXPECT_EQ(r.ev.paths[1].count_word, ev_bits(20.0f));
  EXPECT_EQ(r.ev.paths[1].tension, ev_bits(30.0f));
  EXPECT_EQ(r.ev.paths[1].duration, ps2f::kOne);
  r.command(14, {40, 30, 20, 5});
  // The count of 40 is held at 16, the size of the point array. The command also replaces the
  // header words that the previous one had overwritten.
  EXPECT_EQ(r.ev.paths[0].count(), 16);
  // The expected tension is 5 / 10, worked out with the console's own division so that the bits
  // agree.
  EXPECT_EQ(r.ev.paths[0].tension, ps2f::div(ev_bits(5.0f), ev_bits(10.0f)));
  EXPECT_EQ(r.ev.paths[1].duration, ev_bits(20.0f));
  EXPECT_EQ(r.ev.look_mode, EventCamera::kCurve);
  EXPECT_EQ(r.ev.eye_mode, EventCamera::kCurve);
}

TEST(EventCamera, ZoomStepFollowsThePressure) {
  struct Case {
    std::uint8_t pressure;
    // Up to a pressure of 128 the step is 30, and each unit above adds 0.75: 255 gives 30 + 127 *
    // 0.75 = 125.25. A pressure of 0 counts as full pressure.
    float want;
  } kCases[] = {{0, 125.25f}, {1, 30.0f}, {128, 30.0f}, {129, 30.75f}, {255, 125.25f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.pressure));
    EXPECT_EQ(zoom_step(c.pressure), ev_bits(c.want));
  }
}

TEST(EventCamera, LensFlareElementsLieOnOneLineTowardsALowPoint) {
  struct Case {
    const char* name;
    float eye_z;
    std::uint8_t selector;
    std::int32_t style;
  } kCases[] = {{"the event preset", 300.0f, 3, 0}, {"a high follow camera", 2500.0f, 0, 3},
                {"a free preset's alternate angles", 80.0f, 0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    battle::Camera camera;
    camera.selector = c.selector;
    // A reference into the camera, so what is written here is what the function reads. The
    // selector has to be set first, as it decides which preset this is.
    battle::CameraState& preset = selected_preset(camera);
    preset.eye = ev_point(100.0f, -400.0f, c.eye_z);
    preset.target = ev_point(120.0f, 0.0f, 0.0f);
    preset.style = c.style;
    camera.presets[0].pitch_radians = ev_bits(1.2f);
    camera.presets[0].yaw_radians = ev_bits(0.3f);
    // A second pair of angles, unlike the two set above, for the case whose style takes the
    // alternate ones.
    camera.presets[0].spare[1] = {ev_bits(0.9f), 0, ev_bits(-0.4f), 0};
    const Vec4 light = ev_point(900.0f, 3000.0f, 1500.0f);
    const std::array<Vec4, 6> e = lens_flare_points(light, camera);
    const float fractions[] = {0.2f, 0.3f, 0.5f, 0.55f, 0.75f, 0.8f};
    // The line's far end, found back from the last element.
    const float far_x = ev_float(light.x) + (ev_float(e[5].x) - ev_float(light.x)) / 0.8f;
    const float far_z = ev_float(light.z) + (ev_float(e[5].z) - ev_float(light.z)) / 0.8f;
    EXPECT_NEAR(far_z, -200.0f, 0.05f) << "whatever the camera's height";
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(ev_float(e[i].x), ev_float(light.x) + fractions[i] * (far_x - ev_float(light.x)), 0.05f);
      // The line runs from the light at 1500 down to -200, a drop of 1700, so the first element
      // lies at 1500 - 0.2 * 1700 = 1160 and the last at 140.
      EXPECT_NEAR(ev_float(e[i].z), ev_float(light.z) + fractions[i] * (-200.0f - ev_float(light.z)), 0.05f);
      if (i > 0) {
        EXPECT_LT(ev_float(e[i].z), ev_float(e[i - 1].z)) << "in the order of the fractions";
      }
    }
  }
}

}  // namespace
}  // namespace tovel::world
