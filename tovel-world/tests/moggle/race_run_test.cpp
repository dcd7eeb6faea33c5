/*
 * Plays a flag race's run one frame at a time against a recording world and recording fades, and
 * checks what the run asks of them from the first state to the filed time. A rig holds the run
 * with its tables and files, and each step passes all of these to the run and says whether it goes
 * on. The intro test starts from a freshly made run, while the others set fields to jump to the
 * start line or into the riding phase first. Requests gather in the run until a test clears them,
 * so the expected lists depend on order. Camera and position checks compare the recorded world
 * with the race's tables.
 */
#include "tovel/world/moggle/race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "race_fixture.h"
#include "race_run_fakes.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::moggle {
namespace {

using chara::RaceRequest;
using world::testing::race_run_bits;
using world::testing::race_run_point;
using world::testing::RecordingFades;
using world::testing::RecordingRaceWorld;

// The save block offset of race 1's record. Records are 12 bytes long, with three entries of a
// 16-bit time followed by a 16-bit character, so race 2 starts at 33854 and its third entry at
// 33862.
constexpr std::size_t kRaceRecordBase = 33842;

// Puts a table's four numbers through the same conversion as the other test points, so table
// values and recorded positions can be compared exactly.
ps2f::Vec4 table_point(const race::Vec4& v) {
  return {race_run_bits(v[0]), race_run_bits(v[1]), race_run_bits(v[2]), race_run_bits(v[3])};
}

// A request with its other fields zero, so comparing with it also checks that the run left them
// unset.
RaceRequest kind_only(std::uint16_t kind) { return {kind, 0, 0, {}}; }

// A run in a town whose tables and files are all there, with the world and fades it asks.
struct RaceRunRig {
  // The run keeps no hold on the world or the fades here: they are passed in at each step, so a
  // test may change them between frames.
  RecordingRaceWorld world;
  RecordingFades fades;
  Race race = world::testing::race_run_tables();
  RaceRunTables tables;
  RaceHudAssetsRef assets;
  RaceRun run;

  RaceRunRig(std::int32_t moggle, std::int32_t server) {
    // The tables point into this same rig, so a copied or moved rig would still refer to the race
    // of the old one.
    tables.race = &race;
    // One row of default times for each race from 1 to 4, found at the race number less one: race
    // 2 takes 1100, 2100 and 3100.
    tables.default_times = {{1000, 2000, 3000}, {1100, 2100, 3100}, {1200, 2200, 3200}, {1300, 2300, 3300}};
    world::testing::RaceFileSet files;
    files.cup_anims = world::testing::race_cup_anims();
    auto loaded = load_race_hud_assets(*world::testing::race_archive(files));
    // A fatal assertion can't be used in a constructor, so a failed load is only recorded as a
    // failure and the assets stay empty.
    if (!loaded) ADD_FAILURE() << loaded.error().display();
    if (loaded) assets = *loaded;
    run = RaceRun::make(assets, moggle, server);
    // Each camera record's eye tells which one a display item stood in front of.
    for (std::size_t k = 0; k < 3; ++k) {
      world.cameras[k].eye = race_run_point(100.0f * float(k + 1), 0, 0);
      // The headings differ too (0, 0.5 and 1), so an item placed along the wrong record's heading
      // fails the comparison.
      world.cameras[k].angles = race_run_point(0, 0.5f * float(k), 0, 0);
    }
  }
  // True while the run goes on; false on the step that finds it finished.
  bool step() { return race_run_step(run, world, fades, tables); }
  // The run as it stands after the intro: racing, the count-down not yet begun.
  void at_the_start_line() {
    run.state = 7;
    // Selector 3 means the third camera record, index 2. The lock has to be set here because the
    // count-down test recognises the go by its release.
    world.selector = 3;
    world.locked = true;
  }
  // The same clip the display would bind for that slot.
  bool plays(const desktop::AnimPlayer& player, std::size_t slot, std::string_view name) const {
    // Compares the file and the clip but not how far it has played. A name without a clip gives
    // false, so an empty player can't pass as a match.
    const auto want = race_result_anim(*assets, static_cast<std::int32_t>(slot), name);
    return want && player.file == want->file && player.anim == want->anim;
  }
};

TEST(RaceRun, MakesTheRunAtItsFirstState) {
  RaceRunRig rig(2, 3);
  const RaceRun& run = rig.run;
  EXPECT_EQ(run.state, 0);
  EXPECT_EQ(run.fade, -1);
  EXPECT_EQ(run.hud.countdown, 4);
  EXPECT_EQ(run.hud.lap_flags, (std::array<std::int8_t, 3>{-1, -1, -1}));
  // These two clips are bound when the run is made; the cup, place, out and over clips wait until
  // the result is known.
  EXPECT_TRUE(run.hud.slots[kCountdown]);
  EXPECT_TRUE(run.hud.slots[kCupIdle]);
  EXPECT_EQ(run.moggle, 2);
  EXPECT_EQ(run.server, 3);
  EXPECT_EQ(run.hud.race, 3);
  EXPECT_EQ(run.status(), 0u);
  EXPECT_TRUE(run.requests.empty());
}

TEST(RaceRun, PutsThePlayerOnTheStartLineAndShowsTheIntro) {
  struct Case {
    const char* name;
    std::int32_t moggle, server;
    bool ride_begins;
  } kCases[] = {{"the town's own Moggle", 0, 1, true}, {"a chosen Moggle", 3, 4, true},
                {"no ride", 2, 2, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRunRig rig(c.moggle, c.server);
    rig.world.ride_begins = c.ride_begins;
    rig.fades.busy_checks = 2;
    std::optional<ps2f::Vec4> intro_eye, intro_look;
    int frames = 0, intro_end_frames = 0, fade_out_at = 0;
    // The limit of 400 frames keeps a stuck intro from hanging the test; the state check after the
    // loop then reports it.
    for (; frames < 400 && rig.run.state != 7; ++frames) {
      // The phase is read before the step, so the frame that leaves it is still counted.
      const bool intro_end = rig.run.intro_phase == 5;
      const std::size_t fade_calls = rig.fades.calls.size();
      ASSERT_TRUE(rig.step());
      if (intro_end) {
        ++intro_end_frames;
        // A later fade call in this phase would overwrite the number, so expecting 31 also shows
        // that the frames after it make none.
        if (fade_calls != rig.fades.calls.size()) fade_out_at = intro_end_frames;
      }
      // The intro's view must be caught on its first frame, because the third record is later
      // overwritten with the follow camera's eye.
      if (rig.run.intro_phase == 1 && !intro_eye) {
        intro_eye = rig.world.cameras[2].eye;
        intro_look = rig.world.cameras[2].look;
        EXPECT_EQ(rig.world.selector, 3);
      }
      // The race Moggle's own steps move the intro on from 2 to 5.
      if (rig.run.intro_phase >= 2 && rig.run.intro_phase <= 4) ++rig.run.intro_phase;
    }
    ASSERT_EQ(rig.run.state, 7);
    // The intro's end counts a frame every frame: the fade out on its 31st, the race
    // after its 62nd.
    EXPECT_EQ(intro_end_frames, 62);
    EXPECT_EQ(fade_out_at, 31);
    const auto s = static_cast<std::size_t>(c.server);
    const auto m = static_cast<std::size_t>(c.moggle);
    // Moggle 0 takes its intro view and ride from the tables by server; another number takes them
    // from the tables by kind. With Moggle 3 on server 4 the view is entry 3 of the kind table,
    // while the start position is still entry 4 by server.
    const bool own = c.moggle == 0;

    EXPECT_EQ(rig.run.requests, (std::vector<RaceRequest>{kind_only(5), RaceRequest::with_value(3, 3), kind_only(4),
                                                          RaceRequest::with_half(8, 3)}));
    // The ride's requests go straight to the world's outputs and not into the run's list, which is
    // the same whether or not a ride begins.
    const std::vector<RaceRequest> ride_outputs = {RaceRequest::with_half(9, 1), RaceRequest::with_half(7, 3)};
    EXPECT_EQ(rig.world.outputs, c.ride_begins ? ride_outputs : std::vector<RaceRequest>{});
    EXPECT_EQ(rig.world.town_racing, true);
    EXPECT_TRUE(rig.world.locked);
    EXPECT_EQ(rig.world.player_position, table_point(rig.race.coryl_pos[s]));
    EXPECT_EQ(rig.world.facing, chara::world_angle_to_radians(rig.race.coryl_rot[s]));

    ASSERT_TRUE(intro_eye);
    EXPECT_EQ(*intro_eye, table_point(own ? rig.race.intro_pos_server[s] : rig.race.intro_pos_kind[m]));
    EXPECT_EQ(*intro_look, table_point(own ? rig.race.intro_view_server[s] : rig.race.intro_view_kind[m]));
    // The race's camera starts where the follow camera (record 0) stood.
    EXPECT_EQ(rig.world.selector, 3);
    EXPECT_EQ(rig.world.cameras[2].eye, rig.world.cameras[0].eye);
    ASSERT_TRUE(rig.world.orbit);
    // The heading is cut to 16 bits, so a negative angle is compared in its unsigned form.
    EXPECT_EQ(*rig.world.orbit,
              (std::array<std::uint32_t, 3>{static_cast<std::uint16_t>(chara::world_radians_to_angle(rig.world.facing)),
                                            1512, race_run_bits(970.0f)}));

    const ps2f::Vec4 ride = table_point(own ? rig.race.ride_server[s] : rig.race.ride_kind[m]);
    EXPECT_EQ(rig.run.ride, (RaceRide{ride.x, ride.y, ride.z, ride.w}));
    EXPECT_EQ(rig.world.flags_shown, (std::vector<RecordingRaceWorld::Shown>{{0x50001u, 0, std::nullopt}}));
    // The fade out to the start line, and the one out of the intro at its 30th frame.
    const std::string start = "start 30 " + std::to_string(0x80000000u);
    EXPECT_EQ(rig.fades.calls,
              (std::vector<std::string>{start, "in 1 30 0", "end 1", start, "in 2 30 0", "end 2"}));
  }
}

TEST(RaceRun, CountdownTicksThirtyFramesApartAndGoesOnTheNextFrame) {
  RaceRunRig rig(0, 2);
  rig.at_the_start_line();
  std::vector<std::pair<int, RaceRequest>> seen;
  int go = 0, shown = 0;
  for (int frame = 1; frame <= 200; ++frame) {
    // Requests are never cleared here, so the old size marks where this frame's new ones start and
    // lets each be logged with its frame.
    const std::size_t before = rig.run.requests.size();
    ASSERT_TRUE(rig.step());
    for (std::size_t i = before; i < rig.run.requests.size(); ++i) seen.emplace_back(frame, rig.run.requests[i]);
    // Checked after the step, so the go frame itself already counts as after the go and its item
    // is expected at the follow camera.
    if (go == 0 && !rig.world.locked) go = frame;
    if (!rig.run.hud.overlay.empty()) {
      ++shown;
      ASSERT_EQ(rig.run.hud.overlay.size(), 1u);
      // Before the go the item stands in front of the race camera, after it the follow
      // camera's, both along the first record's heading.
      const std::size_t record = go == 0 ? 2 : 0;
      const Placement want = place_along_heading(rig.world.cameras[0].angles, rig.world.cameras[record].eye,
                                                 race_run_bits(-800.0f), race_run_bits(42.0f));
      EXPECT_EQ(rig.run.hud.overlay[0].placement, want) << frame;
      EXPECT_TRUE(rig.plays(rig.run.hud.overlay[0].player, kCountdown, "ANM_xp_count_a"));
    }
  }
  // Four ticks come at frames 30, 60, 90 and 120, and the go follows one frame after the last, not
  // another thirty.
  const std::vector<std::pair<int, RaceRequest>> want = {
      {30, RaceRequest::with_value(0, 236)}, {60, RaceRequest::with_value(0, 237)},
      {90, RaceRequest::with_value(0, 238)}, {120, RaceRequest::with_value(0, 239)},
      {121, RaceRequest::with_half(8, 1)},   {121, RaceRequest::with_value(3, 0)}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(go, 121);
  EXPECT_EQ(rig.world.selector, 1);
  EXPECT_EQ(rig.run.phase, 1);
  // The count-down shows on its 121 frames and the 30 after the go.
  EXPECT_EQ(shown, 151);
  // The timer ran from the go: 80 frames.
  EXPECT_EQ(rig.run.hud.time, 80);
  EXPECT_EQ(rig.run.state, 7);
}

TEST(RaceRun, LeaveAskedDuringTheCountdownEndsThatFrameAndReturnsBesideTheMerchant) {
  struct Case {
    const char* name;
    std::optional<ps2f::Vec4> merchant;
  } kCases[] = {{"facing the merchant", race_run_point(0, 500, 0)}, {"no merchant", std::nullopt}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRunRig rig(1, 3);
    rig.world.merchant = c.merchant;
    rig.world.is_riding = true;
    rig.world.facing = race_run_bits(0.25f);
    rig.at_the_start_line();
    // Forty frames pass the first tick at frame 30. The leaving frame is the 41st, which is why
    // the count since the tick reads 11 below.
    for (int frame = 0; frame < 40; ++frame) ASSERT_TRUE(rig.step());
    // Drops the count-down's requests so that the final list holds only what leaving asks for.
    rig.run.requests.clear();
    race_leave(rig.run);
    ASSERT_TRUE(rig.step());
    // That frame's count-down still ran, then the fade out began.
    EXPECT_EQ(rig.run.state, 12);
    EXPECT_EQ(rig.run.hud.countdown_frames, 11);
    EXPECT_EQ(rig.fades.calls.back(), "start 30 " + std::to_string(0x80000000u));
    EXPECT_TRUE(rig.run.requests.empty());

    for (int frame = 0; frame < 10 && rig.run.state != 15; ++frame) ASSERT_TRUE(rig.step());
    ASSERT_EQ(rig.run.state, 15);
    const ps2f::Vec4 end = table_point(rig.race.end_pos[3]);
    EXPECT_EQ(rig.world.player_position, end);
    // Without a merchant the player keeps the facing from before, here 0.25.
    EXPECT_EQ(rig.world.facing, c.merchant ? battle::heading(end, *c.merchant) : race_run_bits(0.25f));
    EXPECT_EQ(rig.world.town_racing, false);
    EXPECT_EQ(rig.world.flags_shown.back(), (RecordingRaceWorld::Shown{0xF0002u, 256, 0}));
    EXPECT_EQ(rig.world.selector, 1);
    EXPECT_EQ(rig.run.race_over, 1);
    EXPECT_EQ(rig.run.intro_phase, 7);
    ASSERT_TRUE(rig.world.orbit);
    EXPECT_EQ((*rig.world.orbit)[0], static_cast<std::uint16_t>(chara::world_radians_to_angle(rig.world.facing)));

    // The run waits for the player to get down.
    for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(rig.step());
    EXPECT_EQ(rig.run.state, 15);
    rig.world.is_riding = false;
    // After the player gets down one more step still goes on, and the next reports the end.
    ASSERT_TRUE(rig.step());
    EXPECT_FALSE(rig.step());
    EXPECT_EQ(rig.run.requests, (std::vector<RaceRequest>{kind_only(4), RaceRequest::with_half(7, 1),
                                                          RaceRequest::with_half(8, 1), kind_only(6),
                                                          RaceRequest::with_half(9, 0)}));
  }
}

TEST(RaceRun, FinishFilesTheTimeAndShowsTheResult) {
  // The values index the arrays of expected item counts and frames further down, so a change of
  // order here must be made there too.
  enum Shows { kCupAndPlace, kNoPlace, kTimeOver, kNothing };
  struct Case {
    const char* name;
    // 2: the third flag is taken on the last frame; 1: the second.
    std::uint8_t laps;
    // The timer before the last riding frame. With the third flag taken on that frame it stays as
    // it is; otherwise it gains one, so 17999 becomes 18000 and the time is over.
    std::int16_t time;
    std::array<std::uint16_t, 3> defaults;
    std::int16_t final_time;
    // 1 to 3 is a place, 4 a miss of third by less than 30 frames, and 0 anything slower or
    // unfinished. With third at 3000, a time of 3029 gives 4 and 3030 gives 0.
    std::uint8_t rank;
    Shows shows;
    const char* cup;
    const char* place;
  } kCases[] = {
      {"first place", 2, 500, {1000, 2000, 3000}, 500, 1, kCupAndPlace, "ANM_xpcup1", "ANM_xpplace1"},
      {"third place", 2, 2999, {1000, 2000, 3000}, 2999, 3, kCupAndPlace, "ANM_xpcup3", "ANM_xpplace3"},
      {"third flag at 17999 is no time over", 2, 17999, {1000, 2000, 18000}, 17999, 3, kCupAndPlace,
       "ANM_xpcup3", "ANM_xpplace3"},
      {"missed third by 29", 2, 3029, {1000, 2000, 3000}, 3029, 4, kNoPlace, "", ""},
      {"missed third by 30", 2, 3030, {1000, 2000, 3000}, 3030, 0, kNoPlace, "", ""},
      {"two flags at the limit", 1, 17999, {1000, 2000, 3000}, 18000, 0, kTimeOver, "", ""},
      {"two flags before the limit", 1, 9000, {1000, 2000, 3000}, 9001, 0, kNothing, "", ""},
  };
  constexpr std::int32_t kServer = 2;
  const std::size_t record = kRaceRecordBase + 12 * (kServer - 1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceRunRig rig(2, kServer);
    // Replaces the row for race 2 before the first step, so the rank is worked out against this
    // case's times.
    rig.tables.default_times[kServer - 1] = c.defaults;
    rig.at_the_start_line();
    // Puts the run in the riding phase with the timer going, without playing the count-down. One
    // step then makes the last riding frame before the race is stopped.
    rig.run.phase = 1;
    rig.run.hud.countdown = 100;
    rig.run.hud.running = true;
    rig.run.hud.time = c.time;
    rig.run.hud.laps = c.laps;
    rig.run.hud.lap_flags = {0, 1, 2};
    ASSERT_TRUE(rig.step());
    race_stop(rig.run);

    std::vector<std::uint8_t> states;
    int held = 0, shown = 0;
    std::size_t items = 0;
    for (int frame = 0; frame < 300; ++frame) {
      // The player is held a second on the finish line before the fade.
      if (rig.run.state == 7 && rig.run.phase == 2 && rig.run.sub == 0) ++held;
      ASSERT_TRUE(rig.step());
      // Only changes of state are kept, so the list shows the path taken and not how long each
      // state lasted.
      if (states.empty() || states.back() != rig.run.state) states.push_back(rig.run.state);
      if (!rig.run.hud.overlay.empty()) {
        ++shown;
        items = rig.run.hud.overlay.size();
        // The item stands before the third record's eye but along the first record's heading, as
        // in the count-down before the go.
        const Placement at = place_along_heading(rig.world.cameras[0].angles, rig.world.cameras[2].eye,
                                                 race_run_bits(-500.0f), race_run_bits(62.0f));
        EXPECT_EQ(rig.run.hud.overlay[0].placement, at);
      }
    }
    // Success depends on the flags alone: a time too slow for a place still goes through states 8
    // and 9, while a missing flag leads to 10 and 11.
    const bool success = c.laps == 2;
    EXPECT_EQ(held, 31);
    EXPECT_EQ(states, (std::vector<std::uint8_t>{7, success ? std::uint8_t{8} : std::uint8_t{10},
                                                 success ? std::uint8_t{9} : std::uint8_t{11}, 7}));
    EXPECT_EQ(rig.run.hud.time, c.final_time);
    EXPECT_EQ(rig.run.hud.rank, c.rank);
    EXPECT_EQ(rig.run.end_mark, 2);
    EXPECT_EQ(rig.run.finish, ps2f::kOne);
    EXPECT_EQ(rig.world.selector, 3);
    EXPECT_EQ(rig.world.cameras[2].eye, table_point(rig.race.finish_cam_pos[kServer]));
    EXPECT_EQ(rig.world.cameras[2].look, table_point(rig.race.finish_cam_view[kServer]));
    const ps2f::Vec4 end = table_point(rig.race.ride_end_pos[kServer]);
    ASSERT_TRUE(rig.world.ridden);
    EXPECT_EQ(*rig.world.ridden, (std::pair{end, table_point(rig.race.ride_end_rot[kServer])}));
    // Only a finish with all three flags brings the player to the end point.
    EXPECT_EQ(rig.world.player_position == end, success);

    // The cup, the place and the idle cup for 191 frames; the near miss or the time over
    // for 181.
    const std::size_t want_items[] = {3, 1, 1, 0};
    const int want_shown[] = {191, 181, 181, 0};
    EXPECT_EQ(items, want_items[c.shows]);
    EXPECT_EQ(shown, want_shown[c.shows]);

    // Nothing was cleared, so these lists cover the last riding frame, the stop and the result.
    // The order of the first two requests differs between finishing and failing.
    std::vector<RaceRequest> requests;
    switch (c.shows) {
      case kCupAndPlace:
        requests = {kind_only(4), RaceRequest::with_half(8, 3), RaceRequest::with_value(3, 4), kind_only(4),
                    RaceRequest::with_value(3, 5)};
        break;
      case kNoPlace:
        requests = {kind_only(4), RaceRequest::with_half(8, 3), RaceRequest::with_value(3, 6)};
        break;
      case kTimeOver:
      case kNothing:
        requests = {RaceRequest::with_half(8, 3), kind_only(4)};
        break;
    }
    EXPECT_EQ(rig.run.requests, requests);
    const auto& slots = rig.run.hud.slots;
    // Each result slot is checked for being empty as well as filled, so a clip bound for the wrong
    // result is caught.
    EXPECT_EQ(slots[kCup].has_value(), c.shows == kCupAndPlace);
    EXPECT_EQ(slots[kPlace].has_value(), c.shows == kCupAndPlace);
    EXPECT_EQ(slots[kOut].has_value(), c.shows == kNoPlace);
    EXPECT_EQ(slots[kOver].has_value(), c.shows == kTimeOver);
    if (c.shows == kCupAndPlace) {
      EXPECT_TRUE(rig.plays(*slots[kCup], kCup, c.cup));
      EXPECT_TRUE(rig.plays(*slots[kPlace], kPlace, c.place));
    }
    if (c.shows == kNoPlace) {
      EXPECT_TRUE(rig.plays(*slots[kOut], kOut, "ANM_xp_out_a"));
    }
    if (c.shows == kTimeOver) {
      EXPECT_TRUE(rig.plays(*slots[kOver], kOver, "ANM_xp_over_a"));
    }

    // The time is filed with the Moggle's character (2 + 145) at its place.
    SaveData untouched = SaveData::zeroed();
    // Ranks 0 and 4 file nothing, and the expected block then stays all zero.
    if (c.rank >= 1 && c.rank <= 3) {
      // Third place in race 2 goes to 33854 + 8 = 33862, with the character two bytes after the
      // time.
      const std::size_t at = record + 4 * (c.rank - 1);
      EXPECT_EQ(rig.world.block.u16_at(at), static_cast<std::uint16_t>(c.final_time));
      EXPECT_EQ(rig.world.block.u16_at(at + 2), 147);
      untouched.set_u16(at, static_cast<std::uint16_t>(c.final_time));
      untouched.set_u16(at + 2, 147);
    }
    // The whole block is compared, so a stray write fails, and so would default times copied into
    // the record: they rank the time but are not stored.
    EXPECT_TRUE(std::ranges::equal(rig.world.block.bytes(), untouched.bytes()));
  }
}

}  // namespace
}  // namespace tovel::moggle
