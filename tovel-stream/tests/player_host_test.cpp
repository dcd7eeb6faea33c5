// The cut-scene's effect host as the player makes it: its answers row by row, its random
// draws taken from the player's one state, and the view of the scene's camera.
#include <gtest/gtest.h>

#include <cstdint>

#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

using ps2f::kOne;

TEST(CutSceneHost, AnswersEveryQuestionAsTheTableSays) {
  StreamPlayer player;
  player.rng = 1;
  auto host = player.host();
  effect::EffectHost& h = host;
  // Vectors hold raw float bits: `point` is (2.0, 3.0, 4.0, 1.0), and `unit` is the origin with w
  // at 1.0, so the checks below tell it apart from an answer of Vec4{}.
  const Vec4 unit{0, 0, 0, kOne}, point{0x40000000u, 0x40400000u, 0x40800000u, kOne};
  // Seed 1: the first draw and the player's state after it.
  EXPECT_EQ(h.random(), 1481765933u);
  // The state moves by one multiply and add, here 1 x 6364136223846793005 + 1. The draw is the new
  // state's upper 32 bits with the top bit cleared, which gives 1481765933.
  EXPECT_EQ(player.rng, 6364136223846793006ull);
  EXPECT_EQ(host.random_state(), player.rng);
  EXPECT_EQ(h.subject_position(), unit);
  // The bounds are -24000.0 twice, then 24000.0 twice, as float bits.
  EXPECT_EQ(h.bounds(), (Vec4{0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u}));
  EXPECT_EQ(h.view(), player.host_view());
  EXPECT_EQ(h.chara_position(5), unit);
  EXPECT_EQ(h.object_position(5), Vec4{});
  EXPECT_EQ(h.chara_height(1), 0u);
  EXPECT_EQ(h.chara_width(1), 0u);
  EXPECT_TRUE(h.chara_flag(1));
  EXPECT_EQ(h.chara_flags(1), 0u);
  EXPECT_EQ(h.party_index(1), -1);
  EXPECT_EQ(h.fly_panel_line(1), 0u);
  EXPECT_TRUE(h.fly_panel_ready(1));
  EXPECT_FALSE(h.fly_panel_active(1));
  EXPECT_EQ(h.chara_size_class(1), 0u);
  EXPECT_EQ(h.chara_param(1, 2), -1);
  EXPECT_EQ(h.chara_state(1), 0u);
  EXPECT_EQ(h.battle_random(), 0u);
  EXPECT_EQ(h.chara_point(1, 96), Vec4{});
  EXPECT_EQ(h.chara_point(1, 64), unit);
  EXPECT_EQ(h.chara_value(1, 3), 1u);
  EXPECT_EQ(h.wrapped_origin(1), unit);
  EXPECT_FALSE(h.paired_chara(1));
  EXPECT_EQ(h.ground_query(point), 0u);
  EXPECT_EQ(h.chara_value_of(1, 2, 3), 1u);
  EXPECT_EQ(h.time_pair(), (std::array<std::uint32_t, 3>{1, 0, 0}));
  EXPECT_EQ(h.host_value(), 0u);
  EXPECT_EQ(h.ground_below(point), 0x461AB000u);  // 9900.0
  // The masked query hands back the point's own z, 4.0, whatever the ground is.
  EXPECT_EQ(h.ground_query_mask(point, 7), point.z);
  Vec4 out;
  EXPECT_EQ(h.ground_hit(point, out, 0), 0xBF800000u);  // -1.0
  EXPECT_EQ(h.camera_angles(point), point);
  // A request changes nothing: the next draw follows on as before.
  effect::HostRequest request;
  request.words = {1, 2, 3};
  h.request(request);
  // The product wraps modulo 2^64, so both constants must stay unsigned 64-bit. This second draw
  // matches only if none of the questions above, battle_random included, moved the shared state.
  EXPECT_EQ(h.random(), std::uint32_t((6364136223846793006ull * 6364136223846793005ull + 1) >> 32) & 0x7FFFFFFFu);
  EXPECT_EQ(h.view(), player.host_view());
}

TEST(CutSceneHost, TheViewFollowsTheScenesCamera) {
  StreamPlayer player;
  const auto none = player.host_view();
  EXPECT_EQ(none.eye, (Vec4{0, 0, 0, kOne}));
  StreamScene scene;
  // As floats, the four middle words are 512.0, 384.0, 256.0 and 192.0.
  scene.view_rect = {0, 0, 0x44000000, 0x43C00000, 0x43800000, 0x43400000, kOne, kOne};
  scene.camera.position = {10.0f, 20.0f, -30.0f};
  player.scene = std::move(scene);
  const auto view = player.host_view();
  const Vec4 eye{0x41200000u, 0x41A00000u, 0xC1F00000u, kOne};
  EXPECT_EQ(view.eye, eye);
  EXPECT_EQ(view.fade_eye, eye);
  EXPECT_EQ(view.target, eye);
  EXPECT_EQ(view.projection, effect::default_projection());
  // The expected matrices come from the camera inside the player, because the local scene has been
  // moved from by now.
  const auto made = desktop::View::from_camera(desktop::ViewParams::from_rect(desktop::ScreenRect::make_default()),
                                               player.scene->camera);
  EXPECT_EQ(view.camera_matrix, made.camera.view);
  EXPECT_EQ(view.world_to_screen, made.matrix);
}

}  // namespace
}  // namespace tovel::stream
