#include <gtest/gtest.h>

#include <algorithm>

#include "frame_fakes.h"
#include "tovel/desktop/layers.h"

namespace tovel::world {
namespace {

using testing::CallLog;
using testing::FrameWorld;

void update_once(FrameWorld& f, bool area_pass = true) {
  desktop::Layers layers;
  f.world.update(FrameInput{}, layers, area_pass, nullptr);
}

int count(const CallLog& log, std::string_view call) { return static_cast<int>(std::ranges::count(log, call)); }

TEST(WorldUpdate, RunsItsStepsInTheFixedOrder) {
  FrameWorld f;
  f.add_chara(0);
  const std::uint64_t leaving = f.add_chara(3, 1);
  f.world.combat.slot_status[leaving] = CombatState::kLeaving;
  f.world.combat.scene.slots[leaving].placement_mode = 1;
  f.world.party.cast_entries.entries[2] = {3};
  f.world.event_camera.mode = 1;
  f.world.combat.area_request = 1;
  f.world.combat.boss = BossFight{};
  f.world.combat.boss->notice_flag = 1;
  f.world.combat.pending_symbols.push_back({});
  f.world.combat.pending_notes.push_back({.kind = 9});

  update_once(f);
  const CallLog want = {
      "cast.talk_targets",
      "chara.event_camera_step",
      "combat.step_events",
      "combat.sync_record 0",
      "combat.sync_record 1",
      "chara.release_cast_entry 2 1",
      "combat.sync_to_scene 0",
      "combat.sync_to_scene 1",
      "combat.follow_find 0",
      "combat.follow_find 1",
      "combat.town_combat_step 1",
      "cast.on_entry",
      "cast.focus_point",
      "area.boss_arena",
      "combat.step_characters free=1",
      "cast.update",
      "combat.step_actions",
      "area.boss_notice 2 0",
      "area.combat_request",
      "fx.set_fog",
      "chara.draw 11 layer=241 slot=0",
      "chara.draw 5 layer=0 slot=1",
      "cast.draw",
      "fx.draw_effect_layer",
      "area.update",
      "fx.start_effects 1",
      "fx.queue_effect_notes 1",
      "combat.step_late",
      "fx.draw_particles",
  };
  EXPECT_EQ(f.log, want);
  EXPECT_EQ(f.world.event_camera.mode, 2);
  EXPECT_EQ(f.world.camera.camera.mode, 3);
  EXPECT_EQ(f.world.combat.members[leaving].flag, 2);
  EXPECT_EQ(f.world.combat.area_request, 0);
  EXPECT_EQ(f.world.combat.boss->notice_flag, 0);
  EXPECT_TRUE(f.world.combat.pending_symbols.empty());
  EXPECT_TRUE(f.world.combat.pending_notes.empty());
  ASSERT_EQ(f.fx->started.size(), 1u);
  EXPECT_EQ(f.fx->started[0].file, "xgsymbol");
  EXPECT_EQ(f.fx->started[0].object, "EFF_x008");
  EXPECT_EQ(f.fx->queued.at(0).kind, 1u);
}

TEST(WorldUpdate, WhileTheEntryStepIsSkippedOnlyTheDrawingTheAreaAndTheParticlesRun) {
  FrameWorld f;
  f.add_chara(0);
  f.world.flags.skip_entry_step = 1;
  f.world.event_camera.mode = 1;
  f.world.combat.pending_notes.push_back({.kind = 9});
  f.area->events = {{0, {.tag = 1, .byte = 4}}};
  update_once(f);
  const CallLog want = {"fx.set_fog", "cast.draw", "fx.draw_effect_layer", "area.update", "fx.start_effects 0",
                        "fx.draw_particles"};
  EXPECT_EQ(f.log, want);
  EXPECT_EQ(f.world.event_camera.mode, 1);
  EXPECT_EQ(f.world.events, (std::vector<WorldEvent>{{.tag = 1, .byte = 4}}));
  EXPECT_TRUE(f.world.combat.pending_notes.empty()) << "the notes are dropped all the same";
}

TEST(WorldUpdate, TheFirstUpdatedFrameLeavesTheAreaPassOut) {
  FrameWorld f;
  f.add_chara(0);
  f.area->events = {{0, {.tag = 1}}};
  update_once(f, false);
  EXPECT_EQ(count(f.log, "area.update"), 0);
  EXPECT_EQ(count(f.log, "fx.start_effects 0"), 0);
  EXPECT_EQ(count(f.log, "combat.step_late"), 1);
  EXPECT_EQ(count(f.log, "fx.draw_particles"), 1);
  EXPECT_TRUE(f.world.events.empty());
}

TEST(WorldUpdate, TheEventCameraGetsTheCameraOptionsWithTheirDefaults) {
  struct Case {
    std::uint16_t a, b;
    std::array<std::uint16_t, 2> want;
  } cases[] = {{0, 0, {8, 2}}, {3, 0, {3, 2}}, {0, 5, {8, 5}}, {4, 6, {4, 6}}};
  for (const Case& c : cases) {
    FrameWorld f;
    f.world.event_camera.mode = 2;
    f.world.save_record.save.set_u16(0x8412, c.a);
    f.world.save_record.save.set_u16(0x8414, c.b);
    update_once(f);
    ASSERT_EQ(f.chara->camera_options.size(), 1u);
    EXPECT_EQ(f.chara->camera_options[0], c.want);
    EXPECT_EQ(f.world.camera.camera.mode, 0) << "a running event camera leaves the camera's mode";
  }
}

TEST(WorldUpdate, EachNewStageRecordOfTheBattleLogQueuesOneEvent) {
  FrameWorld f;
  f.add_chara(0);
  f.world.combat.battle_log.push_back({1, 41});
  f.combat->on_characters = [](WorldState& world) {
    for (const BattleLogRecord r : {BattleLogRecord{1, 41}, {1, 40}, {2, 41}, {1, 41}, {1, 41}}) {
      world.combat.battle_log.push_back(r);
    }
  };
  update_once(f);
  EXPECT_EQ(std::ranges::count(f.world.events, WorldEvent{.tag = 4, .first = 7}), 3);
}

TEST(WorldUpdate, ThePartyIsCountedAgainWhenTheCharactersStepChangesIt) {
  FrameWorld f;
  f.add_chara(0);
  const std::uint64_t member = f.add_chara(5);
  f.world.combat.entry_value = 77;
  f.combat->on_characters = [](WorldState& world) { world.party.party_ids[1] = 5; };
  update_once(f);
  EXPECT_EQ(f.world.party.shared_entry, 77);
  EXPECT_EQ(f.world.combat.party.count, 2);
  EXPECT_EQ(f.world.combat.party.places[1].slot, member);
}

TEST(WorldUpdate, AreaEventsEndAtTheFirstTagAboveThree) {
  FrameWorld f;
  f.add_chara(0);
  f.world.camera.camera.mode = 1;
  f.area->events = {
      {0, {.tag = 0, .byte = 1, .half = 2, .first = 3, .second = 4}},
      {0, {.tag = 2, .first = 1, .second = 6}},
      {0, {.tag = 3, .byte = 9}},
      {0, {.tag = 4}},
      {0, {.tag = 1}},
  };
  update_once(f);
  const std::vector<WorldEvent> want = {
      {.tag = 0, .byte = 1, .half = 2, .first = 3, .second = 4}, {.tag = 5}, {.tag = 3, .byte = 9}};
  EXPECT_EQ(f.world.events, want);
  EXPECT_EQ(f.world.last_hold, 1);
  EXPECT_EQ(f.world.event_camera.saved_mode, 1);
  EXPECT_EQ(f.world.flags.party_free, 0) << "the hold byte holds the party";
  EXPECT_EQ(f.world.place.kind, 1);
  EXPECT_EQ(f.world.place.dungeon, 6);
}

TEST(WorldUpdate, TheAreaRequestChangesTheTownAndTellsTheHost) {
  FrameWorld f;
  f.add_chara(0);
  f.world.combat.area_request = 1;
  f.area->request = TownRecord::by_kind(1, 8);
  update_once(f);
  EXPECT_EQ(f.world.place.dungeon, 8);
  EXPECT_EQ(f.world.events, (std::vector<WorldEvent>{{.tag = 5}}));
  f.log.clear();
  update_once(f);
  EXPECT_EQ(count(f.log, "area.combat_request"), 0) << "the flag is one-shot";
}

TEST(WorldUpdate, EveryCombatContextRefillsTheOneGrid) {
  FrameWorld f;
  f.add_chara(0);
  update_once(f);
  EXPECT_EQ(f.area->grids, 4) << "the entry step's, the characters' step, the actions and the late step";
  const std::uint8_t* grid = f.world.combat_grid.data();
  update_once(f);
  EXPECT_EQ(f.area->grids, 7) << "the entry step runs once a world";
  EXPECT_EQ(f.world.combat_grid.data(), grid);
  EXPECT_EQ(f.world.combat_grid.size(), 65536u);
}

TEST(WorldUpdate, TheHostsTalkLookupIsNotRunAgainButTheFlagIsCleared) {
  FrameWorld f;
  f.world.flags.talk_done = 1;
  update_once(f);
  EXPECT_EQ(f.world.flags.talk_done, 0);
}

TEST(WorldUpdateDeathTest, ABattleLogThatShrankStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FrameWorld f;
  f.add_chara(0);
  f.world.combat.battle_log.resize(2);
  f.combat->on_characters = [](WorldState& world) { world.combat.battle_log.pop_back(); };
  EXPECT_DEATH(update_once(f), "battle log shrank");
}

}  // namespace
}  // namespace tovel::world
