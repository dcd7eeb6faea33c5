/*
 * Checks how strongly a walker is drawn and where its feet are. chara_view_fade takes a
 * WalkerFade, updates it in place from the walker's position and the camera, and returns whether
 * the walker is drawn. The camera's mode picks which of its sets supplies the eye, and an event
 * counter in the same WalkerFade drives a separate tinted fade. The foot tests look up nodes by
 * name in a parsed file and place them through a pose.
 */
#include <gtest/gtest.h>

#include "body_fixture.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/npc.h"
#include "tovel/world/chara/pose.h"

namespace tovel::chara {
namespace {

using test::bits;
using test::real;

// Builds a position from raw float bits with a fourth component of one, so results can be compared
// exactly.
ps2f::Vec4 fade_at(float x, float y, float z = 0) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }

// The expected factors fit a straight fall from 1 at 4000 to 0 at 4400: at 4200 it is 200 / 400 =
// 0.5, at 4381 it is 19 / 400 = 0.0475. The close fade differs from the far one: its factor is 0,
// yet the walker is still drawn and shown at full strength.
TEST(CharaViewFade, DistanceFromTheEye) {
  struct Case {
    std::uint8_t mode;
    float x;
    std::uint8_t close_mode;
    float factor;
    std::uint8_t drawn;
    float shown;
  } cases[] = {
      {0, 3000.0f, 0, 1.0f, 1, 1.0f},   // inside the far distance
      {1, 4200.0f, 0, 0.5f, 1, 0.5f},   // halfway along the fade
      {0, 4381.0f, 0, 0.0475f, 0, 0.0475f},  // below 0.05: not drawn
      {0, 5000.0f, 0, 0.0f, 0, 0.0f},
      {2, 4200.0f, 0, 1.0f, 1, 1.0f},   // the second set's eye stands 1000.0 nearer
      {3, 100.0f, 1, 0.0f, 1, 1.0f},    // close to the third set's eye: the close fade
      {0, 100.0f, 0, 1.0f, 1, 1.0f},    // the same without the close mode
  };
  for (const Case& c : cases) {
    ViewCamera camera;
    // Only the second set's eye is moved, so reading the wrong set changes the distance. In mode 2
    // a walker at 4200 is 3200 away and not faded, while in mode 1 it is the full 4200 away.
    camera.sets[1].eye = fade_at(1000.0f, 0);
    camera.mode = c.mode;
    WalkerFade fade;
    fade.close_mode = c.close_mode;
    EXPECT_EQ(chara_view_fade(fade, fade_at(c.x, 0), camera, fade_at(0, 0)), c.drawn) << c.x << " mode " << int(c.mode);
    EXPECT_NEAR(real(fade.distance_factor), c.factor, 1e-6) << c.x << " mode " << int(c.mode);
    EXPECT_NEAR(real(fade.shown_alpha), c.shown, 1e-6) << c.x;
    EXPECT_EQ(fade.drawn, c.drawn);
    // No event counter is running here, so distance alone must not switch the event fade on.
    EXPECT_EQ(fade.fade_on, 0);
  }
}

// At 100 with the close mode on, the factor would drop to 0 as in the table above. With the switch
// set it takes the walker's base alpha of 0.5 instead, and the shown alpha follows it.
TEST(CharaViewFade, CloseSwitchOfTheSetTurnsTheCloseFadeOff) {
  ViewCamera camera;
  camera.sets[0].close_switch = 1;
  WalkerFade fade;
  fade.close_mode = 1;
  fade.base_alpha = bits(0.5f);
  chara_view_fade(fade, fade_at(100.0f, 0), camera, fade_at(0, 0));
  EXPECT_EQ(fade.distance_factor, bits(0.5f));
  EXPECT_EQ(fade.shown_alpha, bits(0.5f));
}

TEST(CharaViewFade, TheFollowCameraIsReadAsTheViewCamera) {
  // Each selector picks its preset; the second preset's style word of 1 turns the close
  // fade off as a set's switch does.
  battle::Camera follow;
  follow.sqrt_selector = 1;
  // Every preset gets its own eye, target and pitch, so a copy from the wrong preset is noticed:
  // the eyes stand at y -200, -400 and -600.
  for (std::size_t i = 0; i < 3; ++i) {
    follow.presets[i].eye = fade_at(0, -200.0f * static_cast<float>(i + 1), 150.0f);
    follow.presets[i].target = fade_at(0, 10.0f * static_cast<float>(i));
    follow.presets[i].pitch = static_cast<std::uint16_t>(0x1000 * (i + 1));
  }
  follow.presets[1].style = 1;
  // Selectors 3 and 7 go beyond the three presets, and the mode must still carry them over
  // unchanged.
  for (const std::uint8_t selector : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(selector);
    follow.selector = selector;
    const ViewCamera view = view_camera_of(follow);
    EXPECT_EQ(view.mode, selector);
    EXPECT_EQ(view.sqrt_selector, 1);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(view.sets[i].eye, follow.presets[i].eye);
      EXPECT_EQ(view.sets[i].target, follow.presets[i].target);
      EXPECT_EQ(view.sets[i].pitch, follow.presets[i].pitch);
      // Only the second preset has a style of 1, so only the second set may have its switch on.
      EXPECT_EQ(view.sets[i].close_switch, i == 1 ? 1 : 0);
    }
    // Two walkers with equal settings go through the two overloads, one with the follow camera
    // itself and one with the view made from it. Comparing the whole structs covers each field the
    // call writes, not just the return value.
    WalkerFade by_follow, by_view;
    by_follow.close_mode = by_view.close_mode = 1;
    by_follow.close_radius_level = by_view.close_radius_level = bits(300.0f);
    by_follow.close_radius_45 = by_view.close_radius_45 = bits(200.0f);
    const std::uint8_t drawn = chara_view_fade(by_follow, fade_at(50.0f, 0), follow, fade_at(0, 0));
    EXPECT_EQ(drawn, chara_view_fade(by_view, fade_at(50.0f, 0), view, fade_at(0, 0)));
    EXPECT_EQ(by_follow, by_view);
  }
}

// The counter moves by the step first, and the alpha comes from the new value as 2.55 x (100 -
// counter), cut to a whole number. 51 steps to 50 and gives 127.5, so 127; a counter of 1 gives
// 252.45, so 252; 130 would be negative and becomes 0. A counter stepping below zero stops at 0,
// which turns the fade off.
TEST(CharaViewFade, EventFade) {
  struct Case {
    std::int16_t counter, step;
    std::uint16_t hold;
    std::int16_t next;
    std::uint8_t on, alpha;
    std::int32_t tint;
  } cases[] = {
      {51, -1, 0, 50, 1, 127, 0x00ABCDEF},  // (2.55 x 50) truncated
      {50, 0, 1, 50, 1, 127, 0x00ABCDEF},   // held
      {5, -5, 0, 0, 0, 0, 0},               // reaching 0 clears the tint
      {3, -9, 0, 0, 0, 0, 0},
      {1, 0, 0, 1, 1, 252, 0x00ABCDEF},
      {120, 10, 0, 130, 1, 0, 0x00ABCDEF},  // past 100: clamped to 0
      {0, 7, 0, 0, 0, 0, 0x12ABCDEF},       // a counter of 0 never moves
  };
  for (const Case& c : cases) {
    WalkerFade fade;
    fade.counter = c.counter;
    fade.step = c.step;
    fade.hold = c.hold;
    fade.tint = 0x12ABCDEF;
    chara_view_fade(fade, fade_at(0, 0), ViewCamera{}, fade_at(0, 0));
    EXPECT_EQ(fade.counter, c.next) << c.counter << " " << c.step;
    EXPECT_EQ(fade.fade_on, c.on) << c.counter;
    // With the fade off, the alpha in the table is only a filler and is not compared.
    if (c.on) {
      EXPECT_EQ(fade.fade_alpha, c.alpha) << c.counter;
      // The tint is split lowest byte first, and its top byte, 0x12 here, is not part of the
      // colour.
      EXPECT_EQ(fade.fade_tint, (std::array<std::uint8_t, 3>{0xEF, 0xCD, 0xAB})) << c.counter;
    }
    // Only whether the tint was cleared is compared, so the top byte missing from some table rows
    // does not matter.
    EXPECT_EQ(fade.tint == 0, c.tint == 0) << c.counter;
  }
}

// The result has the left foot first and the right second, with -1 for one that is missing. A
// single missing foot is enough for foot_positions to report nothing found.
TEST(FootPositions, MissingRightFootFindsNothing) {
  test::QrsBuilder q("pc");
  const std::int32_t body = q.object("OBJ_t0 body");
  const std::int32_t left = q.object("OBJ_t0 l foot");
  const std::int32_t right = q.object("OBJ_t0 r foot");
  auto file = desktop::QrsFile::parse("pc", q.build());
  ASSERT_TRUE(file) << file.error().display();
  const std::vector<std::int32_t> without_right{body, left};
  EXPECT_EQ(foot_nodes(**file, without_right), (std::array<std::int32_t, 2>{left, -1}));
  const FootPositions feet = foot_positions(Pose{}, **file, without_right, fade_at(1, 2, 3), {});
  EXPECT_EQ(feet.found, 0);
  // The first listed node of each name counts; ids outside the name table are passed over.
  const std::vector<std::int32_t> both{-4, 99, right, body, left, right};
  EXPECT_EQ(foot_nodes(**file, both), (std::array<std::int32_t, 2>{left, right}));
}

TEST(FootPositions, BothFeetAtTheirNodesPlacedAtThePosition) {
  test::QrsBuilder q("pc");
  q.object("_");  // name 0 names nothing
  const std::int32_t clip = q.object("ANM_walk");
  const std::int32_t left = q.object("OBJ_t0 l foot");
  const std::int32_t right = q.object("OBJ_t0 r foot");
  test::object_chunk(q, left, 0, 0);
  test::object_chunk(q, right, 0, 0);
  test::AnimBuilder a(clip, 4);
  a.frame(0);
  // Only the left foot is moved by the clip. The right has no key of its own and stays at the node
  // origin.
  test::at(a, left, {5, 0, 0});
  q.anim(a);
  const auto file = test::parse_qrs(q);
  const Pose pose = *Pose::make(*file, "ANM_walk");
  const std::vector<std::int32_t> nodes{right, left};
  // The walker's position is added to each node: the left foot's 5 along x gives 105, and the
  // right foot lands exactly on (100, 200, 30).
  const FootPositions feet = foot_positions(pose, *file, nodes, fade_at(100, 200, 30), {});
  EXPECT_EQ(feet.found, 1);
  EXPECT_EQ(feet.left, fade_at(105, 200, 30));
  EXPECT_EQ(feet.right, fade_at(100, 200, 30));
}

}  // namespace
}  // namespace tovel::chara
