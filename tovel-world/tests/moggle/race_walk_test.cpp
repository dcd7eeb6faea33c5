// The whole flag race ridden headless from the recorded pad script: what the cast hands
// the area host, the display's records at the count-down, at each flag and at the
// result, the best time in the save block, and the display's pixels in two frames.
#include "race_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "picture.h"
#include "tovel/battle/geometry.h"
#include "tovel/desktop/view.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/town/npc.h"

namespace tovel::moggle {
namespace {

using chara::RaceRequest;
using world::testing::race_run_bits;
using world::testing::RaceWalk;
using world::testing::RaceWalkFrame;

constexpr std::size_t kWalkRecord = 33842;

RaceRequest walk_only(std::uint16_t kind) { return {kind, 0, 0, {}}; }

ps2f::Vec4 walk_flag_at(std::size_t k) {
  return world::testing::race_run_point(world::testing::kRaceWalkFlags[k][0], world::testing::kRaceWalkFlags[k][1],
                                        10);
}

// The frame pixel at the middle of a display cell.
std::pair<std::uint32_t, std::uint32_t> walk_cell_middle(const HudSprite& s) {
  const auto [gx, gy] = desktop::Viewport::full_screen().to_gs(s.x + s.width / 2, s.y + s.height / 2);
  return {static_cast<std::uint32_t>(gx / 16 - 1792), static_cast<std::uint32_t>(gy / 16 - 1824)};
}

// Every cell of the display's records is lit in the headless picture of the frame, and
// the screen away from them is not.
void expect_walk_cells_drawn(RaceWalk& walk, const char* name) {
  const std::vector<HudSprite> sprites = walk.cast->run->hud.sprites;
  ASSERT_FALSE(sprites.empty());
  auto pic = desktop::testing::draw_headless(walk.draw().into_frame(), walk.world.assets);
  if (!pic) return;
  for (const HudSprite& s : sprites) {
    const auto [x, y] = walk_cell_middle(s);
    EXPECT_GT(pic->at(x, y)[0], 200) << name << ": the cell at " << s.x << ", " << s.y;
  }
  HudSprite blank;
  blank.x = 460;
  blank.y = 340;
  const auto [bx, by] = walk_cell_middle(blank);
  EXPECT_LT(pic->at(bx, by)[0], 20) << name << ": where no cell is";
  desktop::testing::keep_if_failed(*pic, name);
}

TEST(RaceWalk, TheScriptedRaceRunsFromItsStartToTheMerchant) {
  RaceWalk walk;
  const Race& race = walk.race;
  std::vector<RaceRequest> requests;
  std::vector<std::uint32_t> flag_frames;
  int countdown_frames = 0, result_frames = 0;
  bool countdown_drawn = false, result_drawn = false;
  std::uint8_t laps_seen = 0;
  std::uint32_t frame = 0;
  // The state the frame began in: a frame that moved into the race has drawn nothing.
  std::uint8_t began = 0;
  for (; frame < 2000; ++frame) {
    const bool going = walk.step();
    const RaceWalkFrame& f = walk.frame();
    for (const RaceCastOutput& out : f.outputs) {
      if (out.sub_kind != 0) continue;
      requests.push_back(out.request);
      if (out.request.kind == 2) flag_frames.push_back(f.frame);
    }
    if (!going) break;
    const RaceRun& run = *walk.cast->run;
    const auto& presets = walk.world.camera.camera.presets;
    const ps2f::Vec4 angles{presets[0].pitch_radians, presets[0].yaw_radians, 0, 0};
    const std::size_t record = f.selector == 3 ? 2 : f.selector == 2 ? 1 : 0;

    // The count-down: one item in front of the camera, at the town's height.
    if (began == 7 && f.state == 7 && f.phase == 0) {
      ++countdown_frames;
      ASSERT_EQ(f.overlay.size(), 1u) << f.frame;
      EXPECT_EQ(f.overlay[0], place_along_heading(angles, presets[record].eye, race_run_bits(-800.0f),
                                                  race_run_bits(race.count_height[1])));
      if (!countdown_drawn && run.hud.countdown == 2) {
        countdown_drawn = true;
        expect_walk_cells_drawn(walk, "race_walk_countdown");
      }
    }
    // Each flag adds its row: the flag's icon, then its time.
    if (f.laps > laps_seen) {
      laps_seen = f.laps;
      const std::size_t lap = f.laps - 1u;
      EXPECT_EQ(f.lap_times[lap], f.time - (f.laps < 3 ? 1 : 0)) << lap;
      const bool icon = std::ranges::any_of(f.sprites, [&](const HudSprite& s) {
        return s.texture == lap + 1 && s.y == float(64 + 24 * lap - 4);
      });
      EXPECT_TRUE(icon) << lap;
    }
    // The result: the cup, the place and the idle cup at the cup height.
    if (began == 7 && f.state == 7 && f.phase == 2 && run.sub == 2) {
      ++result_frames;
      ASSERT_EQ(f.overlay.size(), 3u) << f.frame;
      for (const Placement& p : f.overlay)
        EXPECT_EQ(p, place_along_heading(angles, presets[record].eye, race_run_bits(-500.0f),
                                         race_run_bits(race.cup_height[1])));
      if (!result_drawn && result_frames == 100) {
        result_drawn = true;
        expect_walk_cells_drawn(walk, "race_walk_result");
      }
    }
    began = f.state;
  }
  ASSERT_LT(frame, 2000u) << "the run ends; it stands at state " << int(walk.frame().state) << " phase "
                          << walk.frame().phase << " intro " << walk.frame().intro_phase << " laps "
                          << int(walk.frame().laps) << " requests " << requests.size();
  EXPECT_TRUE(walk.race_began);
  EXPECT_TRUE(countdown_drawn);
  EXPECT_TRUE(result_drawn);
  // The count-down's 121st frame is the go, which reads as the next phase; the result's
  // 191st moves on to the end of the race.
  EXPECT_EQ(countdown_frames, 120);
  EXPECT_EQ(result_frames, 190);
  EXPECT_EQ(laps_seen, 3);

  const std::vector<RaceRequest> want = {
      walk_only(5), RaceRequest::with_value(3, 3), walk_only(4), RaceRequest::with_half(8, 3),
      RaceRequest::with_value(0, 236), RaceRequest::with_value(0, 237), RaceRequest::with_value(0, 238),
      RaceRequest::with_value(0, 239), RaceRequest::with_half(8, 1), RaceRequest::with_value(3, 0),
      {1, 0, 240, walk_flag_at(0)}, {2, 0, 0, walk_flag_at(0)}, {1, 0, 240, walk_flag_at(1)}, {2, 0, 0, walk_flag_at(1)},
      {1, 0, 240, walk_flag_at(2)}, {2, 0, 0, walk_flag_at(2)},
      walk_only(4), RaceRequest::with_half(8, 3), RaceRequest::with_value(3, 4), walk_only(4), RaceRequest::with_value(3, 5),
      walk_only(4), RaceRequest::with_half(7, 1), RaceRequest::with_half(8, 1), walk_only(6), RaceRequest::with_half(9, 0)};
  EXPECT_EQ(requests, want);
  ASSERT_EQ(flag_frames.size(), 3u);

  // The time is that of the third flag, filed first for race 1 with the Moggle's
  // character; nothing else of the save block changed.
  const SaveData& save = walk.world.save_record.save;
  const std::uint16_t time = save.u16_at(kWalkRecord);
  EXPECT_GT(time, 0);
  EXPECT_LT(time, 1000);
  EXPECT_EQ(save.u16_at(kWalkRecord + 2), 146);
  SaveData want_save = walk.save_before;
  want_save.set_u16(kWalkRecord, time);
  want_save.set_u16(kWalkRecord + 2, 146);
  EXPECT_TRUE(std::ranges::equal(save.bytes(), want_save.bytes()));

  // The player stands at the end point facing the merchant.
  const RaceWalkFrame& last = walk.frame();
  EXPECT_EQ(last.player, world::testing::race_run_point(300, -300, 10));
  const ps2f::Vec4 merchant = world::testing::race_run_point(600, -300, 10);
  EXPECT_EQ(walk.world.combat.party_ai.follow_ais.at(0).rot.z, battle::heading(last.player, merchant));
  EXPECT_FALSE(walk.cast->is_racing());
}

// The town's walking PCs keep out of the course from the race's first step until it is
// over.
TEST(RaceWalk, TheTownsWalkingPcsKnowWhileARaceRuns) {
  RaceWalk walk;
  world::NpcCast* npcs = walk.cast->npcs_edit();
  ASSERT_NE(npcs, nullptr);
  npcs->walking_pcs = std::make_unique<world::TownWalkingPcs>(town::TownNpcData{});
  const auto racing = [&] { return world::town_walking_pcs(*npcs)->data.race_running; };
  EXPECT_EQ(racing(), 0);
  bool raised = false;
  for (std::uint32_t frame = 0; frame < 2000 && walk.step(); ++frame) {
    raised = raised || racing() == 1;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(racing(), 0) << "cleared once the race is over";
}

}  // namespace
}  // namespace tovel::moggle
