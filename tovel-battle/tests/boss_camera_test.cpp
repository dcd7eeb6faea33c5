/*
 * Drives a boss part's view operations against a fight's camera and checks both sides afterwards.
 * Each test builds its own BossFight, writes the part's fields or the camera's presets directly,
 * then calls the part and reads back the view, the presets and the number of random draws. The
 * camera is shared through a borrow checked at run time, so a test that holds a mutable borrow
 * ends its scope before calling the part.
 */
#include <gtest/gtest.h>

#include "support/boss_kit.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::pt;

// shake and shake_even take nothing from the random source when there is no camera, while
// shake_drawn takes its three draws even though the view stays as it was. Dropping those draws
// would shift the values that later users of the same source receive.
TEST(BossCamera, ABodyWithoutACameraIgnoresItsViewButStillDrawsForADrawnShake) {
  BossFight f;
  BossPart& part = f.body.part;
  ASSERT_EQ(part.view.camera_state, kNoCamera);
  const BossView before = part.view;
  part.set_view_mode(f.ctx, 5);
  part.set_view(f.ctx, pt(1, 2), pt(3, 4));
  part.shake(f.ctx, f32(10.0f), f32(10.0f), f32(10.0f));
  part.shake_even(f.ctx, f32(10.0f));
  EXPECT_EQ(f.rand.draws, 0u);
  EXPECT_EQ(part.view, before);
  part.shake_drawn(f.ctx, f32(10.0f), f32(10.0f), f32(10.0f));
  EXPECT_EQ(f.rand.draws, 3u);
  EXPECT_EQ(part.view, before);
}

TEST(BossCamera, ShakesScaleTheDrawsByTheirAmplitudes) {
  BossFight f;
  BossPart& part = f.body.part;
  part.view.camera_state = 0;
  // Each draw is 2^30: half of each amplitude.
  part.shake(f.ctx, f32(10.0f), f32(20.0f), f32(-8.0f));
  EXPECT_EQ(f.rand.draws, 3u);
  EXPECT_EQ(part.view.shake_x, f32(5.0f));
  EXPECT_EQ(part.view.shake_y, f32(10.0f));
  EXPECT_EQ(part.view.shake_z, f32(-4.0f));
  EXPECT_EQ(part.view.shake_active, 1);
  // A new shake replaces the old one instead of adding to it: z goes from -4 to 1, half of 2.
  part.shake_even(f.ctx, f32(2.0f));
  EXPECT_EQ(part.view.shake_z, f32(1.0f));
}

TEST(BossCamera, ASavedViewComesBackAndFacesTheSecondPresetBack) {
  BossFight f;
  f.mark_presets();
  BossPart& part = f.body.part;
  part.view.camera_state = 1;
  part.set_view(f.ctx, pt(1, 1), pt(2, 2));
  EXPECT_EQ(part.view.mode, 5);
  EXPECT_EQ(part.view.saved, 1);
  // The first set_view saved its own view, and this one must not overwrite it, so mode 6 returns
  // to (2, 2) and not (8, 8).
  part.set_view(f.ctx, pt(7, 7), pt(8, 8));
  EXPECT_EQ(part.view.saved_view.point, pt(2, 2));
  part.set_view_mode(f.ctx, 6);
  EXPECT_EQ(part.view.mode, 0);
  EXPECT_EQ(part.view.saved, 0);
  EXPECT_EQ(part.view.view.point, pt(2, 2));
  EXPECT_EQ(part.view.view.look_at, pt(1, 1));
  const auto c = f.camera.borrow();
  // The preset is filled the other way round from the view: its eye takes look_at and its target
  // takes the point.
  EXPECT_EQ(c->camera.presets[1].eye, pt(1, 1));
  EXPECT_EQ(c->camera.presets[1].target, pt(2, 2));
}

// Mode 3 sets 0x10 and mode 5 sets 0x01. Mode 4 clears 0x10 and 0x02 but keeps 0x01, mode 6 clears
// 0x01 and 0x02 but keeps 0x10, and mode 7 leaves the flags alone.
TEST(BossCamera, ViewModesSetAndKeepTheirFlagBits) {
  struct Case {
    std::int32_t mode;
    std::uint8_t before, after;
  } kCases[] = {
      {3, 0x01, 0x11}, {4, 0x13, 0x01}, {4, 0x12, 0x00}, {5, 0x10, 0x11},
      {6, 0x13, 0x10}, {6, 0x01, 0x00}, {7, 0x13, 0x13},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    BossFight f;
    BossPart& part = f.body.part;
    part.view.camera_state = 0;
    part.view.flags = c.before;
    part.set_view_mode(f.ctx, c.mode);
    EXPECT_EQ(part.view.flags, c.after);
  }
  BossFight f;
  f.body.part.view.camera_state = 0;
  f.body.part.set_view_mode_with(f.ctx, 7, f32(-12.75f));
  // The float is cut toward zero; rounding down would give -13.
  EXPECT_EQ(f.body.part.view.mode_value, -12);
  EXPECT_EQ(f.body.part.view.mode, 7);
}

TEST(BossCamera, TheFadeFollowsTheCameraUnlessItsPresetStandsStill) {
  struct Case {
    const char* name;
    std::int32_t style;
    float distance;
    std::uint32_t fade;
    bool visible;
  } kCases[] = {
      {"a still preset keeps the base near", 1, 100.0f, f32(0.75f), true},
      {"a still preset keeps the base far", 1, 90000.0f, f32(0.75f), true},
      {"a following preset fades a far body out", 3, 90000.0f, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    {
      auto w = f.camera.borrow_mut();
      // Selector 0 reads preset 0, so the style and eye set below are the ones update_view works
      // with.
      w->camera.selector = 0;
      w->camera.presets[0].style = c.style;
      w->camera.presets[0].eye = pt(0, 0);
    }
    f.boss().pos = pt(c.distance, 0);
    BossPart& part = f.body.part;
    part.fade_base = f32(0.75f);
    EXPECT_EQ(part.update_view(f.ctx), c.visible);
    EXPECT_EQ(part.fade, c.fade);
    EXPECT_EQ(part.visible, c.visible ? 1 : 0);
  }
}

TEST(BossCamera, AFightsStartOpensTheViewOnTheBoss) {
  struct Case {
    std::int32_t stage;
    std::uint8_t flag;
    std::uint8_t stage_flag, camera_state;
  } kCases[] = {{1, 0, 0, 0}, {3, 1, 1, 1}, {2, 0, 1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stage);
    BossFight f;
    {
      auto w = f.camera.borrow_mut();
      w->stage = c.stage;
      w->camera_flag = c.flag;
    }
    f.boss().pos = pt(40, 50, 60);
    BossPart& part = f.body.part;
    // A value other than zero, so the zero expected below shows that begin_fight wrote the mode.
    part.view.mode = 9;
    Boss::begin_fight(part, f.ctx, f32(300.0f), f32(3000.0f));
    EXPECT_EQ(part.view.stage_flag, c.stage_flag);
    EXPECT_EQ(part.view.camera_state, c.camera_state);
    EXPECT_EQ(part.view.mode, 0);
    EXPECT_EQ(part.view.view.look_at, pt(40, 50, 60));
    // The range holds the two distances in the opposite order to the arguments of begin_fight.
    EXPECT_EQ(part.view.ranges[1], (FadeRange{f32(3000.0f), f32(300.0f), f32(1.0f)}));
    EXPECT_EQ(part.follow_camera, 1);
    const auto r = f.camera.borrow();
    EXPECT_EQ(r->camera.selector, 2);
    EXPECT_EQ(r->camera.presets[1].style, 3);
  }
}

TEST(BossCamera, AResetHandsTheSecondPresetToTheFirstAndStopsFollowing) {
  BossFight f;
  f.mark_presets();
  BossPart& part = f.body.part;
  part.view.camera_state = 0;
  part.follow_camera = 1;
  part.reset_camera(f.ctx.settings);
  EXPECT_EQ(part.follow_camera, 0);
  {
    const auto r = f.camera.borrow();
    EXPECT_EQ(r->camera.selector, 1);
    EXPECT_EQ(r->camera.presets[0].eye, pt(2, 0));
    EXPECT_EQ(r->camera.presets[0].target, pt(0, 2));
    EXPECT_EQ(r->camera.presets[0].yaw_radians, r->camera.preset_angles(2, 0, 0).z);
  }
  // Not following: nothing changes.
  f.camera.borrow_mut()->camera.selector = 3;
  // The first reset cleared follow_camera, so the selector must keep its 3; a reset that ran again
  // would put 1 back.
  part.reset_camera(f.ctx.settings);
  EXPECT_EQ(f.camera.borrow()->camera.selector, 3);
}

TEST(BossCameraDeathTest, AViewChangeWhileTheCameraIsReadStops) {
  BossFight f;
  f.body.part.view.camera_state = 0;
  // The borrow lasts as long as this handle, so it needs a name: a temporary would be released at
  // the end of the statement and the mode change would go through.
  const auto reading = f.camera.borrow();
  EXPECT_DEATH(f.body.part.set_view_mode(f.ctx, 3), "already borrowed");
}

}  // namespace
}  // namespace tovel::battle
