/*
 * Checks the variant of requests that a mode hands out: the number each alternative has, the text
 * it prints as, and how a list of them is searched and used up. The numbers follow the order of
 * the alternatives, so a new one placed in the middle shifts those after it and breaks the first
 * test.
 */
#include "tovel/game/mode_request.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

// Tags count from 0, so GoToArea at 46 is the last of the 47 alternatives.
TEST(ModeRequest, TagsFollowTheTableOrder) {
  EXPECT_EQ(request_tag(request::Se{}), 0);
  EXPECT_EQ(request_tag(request::Boot{}), 1);
  EXPECT_EQ(request_tag(request::DisplayOffset{}), 20);
  EXPECT_EQ(request_tag(request::Actuate{}), 24);
  EXPECT_EQ(request_tag(request::MovieAudio{}), 38);
  EXPECT_EQ(request_tag(request::GoToArea{}), 46);
  EXPECT_EQ(std::variant_size_v<ModeRequest>, 47u);
}

TEST(ModeRequest, StructuralText) {
  request::Se3d se3d;
  se3d.n = 5;
  // The components are the bits of floats: 0x3F800000 is 1.0, which is why x and w print as 1.
  // Optional fields print as Some(-2) or None.
  se3d.pos = {0x3F800000, 0, 0, 0x3F800000};
  se3d.note = std::int8_t(-2);
  request::ChangeScene scene;
  scene.scene.area = 7;
  scene.scene.game_cnt = {1, 2, 3, 4};
  struct Case {
    ModeRequest request;
    std::string text;
  } kCases[] = {
      {request::Se{5}, "Se(5)"},
      {request::AllSoundOff{}, "AllSoundOff"},
      {request::Boot{"/d/x.iso"}, "Boot(\"/d/x.iso\")"},
      {request::SeLoopOff{3, true}, "SeLoopOff { n: 3, forget: true }"},
      {request::Actuate{false, 200, 80}, "Actuate { small: false, power: 200, ms: 80 }"},
      {se3d, "Se3d { n: 5, pos: Vec4 { x: 1, y: 0, z: 0, w: 1 }, note: Some(-2), ear: None }"},
      {request::SqLoad{sound_scene::Title{}}, "SqLoad(Title)"},
      {request::SqLoad{sound_scene::Town{2, true}}, "SqLoad(Town { town: 2, crisis: true })"},
      {request::PgBgm{pg_bgm::End{4}}, "PgBgm(End(4))"},
      {request::MovieAudio{{1, -2}}, "MovieAudio([1, -2])"},
      {request::GoToArea{{1, 2, 3}}, "GoToArea(1, 2, 3)"},
      {scene,
       "ChangeScene(Scene { area: 7, area_prev: 0, server: 0, town: 0, field: 0, dungeon: 0, floor: 0, block: 0, "
       "server_prev: 0, town_prev: 0, field_prev: 0, dungeon_prev: 0, floor_prev: 0, block_prev: 0, "
       "game_cnt: [1, 2, 3, 4] })"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(request_text(c.request), c.text);
  }
}

// A boot is found even behind other requests, and the later b.iso is ignored. A list without one
// gives nullopt.
TEST(ModeRequest, FirstBootWins) {
  std::vector<ModeRequest> list{request::Se{1}, request::Boot{"a.iso"}, request::Boot{"b.iso"}};
  EXPECT_EQ(first_boot_path(list), std::filesystem::path("a.iso"));
  EXPECT_EQ(first_boot_path({request::Se{1}}), std::nullopt);
  // Draining without a driver consumes everything, sample lists included.
  list.push_back(request::StreamPcm{std::vector<std::int16_t>(100, 1)});
  drain_mode_requests(std::move(list));
}

}  // namespace
}  // namespace tovel
