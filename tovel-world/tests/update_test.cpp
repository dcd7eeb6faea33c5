/*
 * Tests of one world update: which steps run, in what order, and what they hand to one another.
 * The fakes for area, characters, combat, cast and effects write a line to a shared log at their
 * calls, so the order can be compared as a list, and they keep the arguments that some tests look
 * at. Hooks on the characters' step change the world in the middle of a frame, to show what the
 * later steps make of it. Several inputs are one-shot requests or queues, so the tests also check
 * that these are used up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_fakes.h"
#include "world_fakes.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"

namespace tovel::world {
namespace {

using testing::CallLog;
using testing::FrameWorld;

// The layers are gone when this returns. A test that compares their address has to keep its own
// and call the update directly.
void update_once(FrameWorld& f, bool area_pass = true) {
  desktop::Layers layers;
  f.world.update(FrameInput{}, layers, area_pass, nullptr);
}

int count(const CallLog& log, std::string_view call) { return static_cast<int>(std::ranges::count(log, call)); }

// The setup turns on the steps that depend on state: a leaving member, a started event camera, an
// area request, a boss notice, a symbol and a note. Otherwise their lines would be missing from
// the log and their place in the order untested.
TEST(WorldUpdate, RunsItsStepsInTheFixedOrder) {
  FrameWorld f;
  f.add_chara(0);
  const std::uint64_t leaving = f.add_chara(3, 1);
  f.world.combat.slot_status[leaving] = CombatState::kLeaving;
  f.world.combat.scene.slots[leaving].set_placement_mode(1);
  // Entry 2 names the character 3 added above in slot 1, which gives the call that releases entry
  // 2 for slot 1.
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
  // Compared as a whole list, so an extra, missing or misplaced step fails. A step added to the
  // update needs its line here at the right place.
  EXPECT_EQ(f.log, want);
  EXPECT_EQ(f.world.event_camera.mode, 2);
  EXPECT_EQ(f.world.camera.camera.selector, 3);
  EXPECT_EQ(f.world.combat.members[leaving].flag, 2);
  // From here on, the request, the notice flag and both queues must be used up, or the next frame
  // would act on them again.
  EXPECT_EQ(f.world.combat.area_request, 0);
  EXPECT_EQ(f.world.combat.boss->notice_flag, 0);
  EXPECT_TRUE(f.world.combat.pending_symbols.empty());
  EXPECT_TRUE(f.world.combat.pending_notes.empty());
  ASSERT_EQ(f.fx->started.size(), 1u);
  EXPECT_EQ(f.fx->started[0].file, "xgsymbol");
  EXPECT_EQ(f.fx->started[0].object, "EFF_x008");
  EXPECT_EQ(f.fx->queued.at(0).kind, 1u);
}

// The combat, character and cast steps stay out of the log, and the event camera keeps mode 1
// instead of moving on to 2. The area's events still reach the world, and starting effects is
// still called, with an empty list.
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

// Leaving out the area pass also leaves out the start of effects, and the area's events do not
// reach the world. The late combat step and the particles still run.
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

// A stored 0 stands for the default, 8 for the first option and 2 for the second, and the two are
// decided separately: 0 and 5 give 8 and 5.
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
    EXPECT_EQ(f.world.camera.camera.selector, 0) << "a running event camera leaves the camera's mode";
  }
}

// A record counts when it is new this frame and is exactly 1, 41. The one logged before the update
// is old, and 1, 40 and 2, 41 do not match, so three of the five added records queue an event;
// equal records are not merged.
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

// The second character is in the scene from the start but joins the party ids only during the
// characters' step. A party counted just once, before that step, would still have one member.
TEST(WorldUpdate, ThePartyIsCountedAgainWhenTheCharactersStepChangesIt) {
  FrameWorld f;
  f.add_chara(0);
  const std::uint64_t member = f.add_chara(5);
  f.world.combat.entry_value = 77;
  f.combat->on_characters = [](WorldState& world) { world.party.party_ids[1] = 5; };
  update_once(f);
  EXPECT_EQ(f.world.party.shared_entry, 77);
  EXPECT_EQ(f.world.combat.party.count, 2u);
  EXPECT_EQ(f.world.combat.party.members[1], std::optional<battle::Slot>{member});
}

// The tag 0 and tag 3 events are passed on as they are. The tag 2 event is a town change by kind 1
// to dungeon 6 and comes out as a tag 5 event. Tag 4 ends the list, so the tag 1 event after it is
// not reached.
TEST(WorldUpdate, AreaEventsEndAtTheFirstTagAboveThree) {
  FrameWorld f;
  f.add_chara(0);
  // Set to something other than the first state, so that the saved mode checked below can be told
  // from a zero.
  f.world.camera.camera.selector = 1;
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

// The request is answered with dungeon 8, and the host hears of the change through one event of
// tag 5.
TEST(WorldUpdate, TheAreaRequestChangesTheTownAndTellsTheHost) {
  FrameWorld f;
  f.add_chara(0);
  f.world.combat.area_request = 1;
  f.area->request = TownRecord::by_kind(1, 8);
  update_once(f);
  EXPECT_EQ(f.world.place.dungeon, 8);
  EXPECT_EQ(f.world.events, (std::vector<WorldEvent>{{.tag = 5}}));
  // Cleared so that the count below covers the second frame alone.
  f.log.clear();
  update_once(f);
  EXPECT_EQ(count(f.log, "area.combat_request"), 0) << "the flag is one-shot";
}

// Puts a party head on chain 0 standing on the cell, busy or not.
void party_on_cell(FrameWorld& f, std::array<std::int32_t, 2> cell, bool busy) {
  // The chain's head, the fighter's index and its tag are all 0, so the head leads to this
  // fighter.
  f.world.combat.entry_chains.chains[0].head = 0;
  // There must be a fighter before its fields can be set; the list is not assumed to have one.
  f.world.combat.enemy_states.resize(1);
  f.world.combat.enemy_states[0].tag = 0;
  f.world.combat.enemy_states[0].placement.cell = cell;
  f.world.combat.enemy_states[0].busy = busy ? 1 : 0;
}

// The room counts as free when the party does not stand on the asked cell: with 4, 7 asked, a
// party at 4, 7 gives false and one at 4, 8 gives true.
TEST(WorldUpdate, TheAreaRequestDrawsFromTheBattleGeneratorAndAsksWhereThePartyStands) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 2> party_cell;
    bool free;
  } kCases[] = {
      {"the party stands on the asked cell", {4, 7}, false},
      {"the party stands elsewhere", {4, 8}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.add_chara(0);
    party_on_cell(f, c.party_cell, false);
    f.world.combat.area_request = 1;
    f.world.combat.world_random.state = 99;
    f.area->asked_cell = {4, 7};
    f.area->request_draws = true;
    // Copied before the update. One draw from the copy must give the number the area drew, and
    // comparing the two generators afterwards shows that the frame took exactly that one draw.
    Mt19937 expected = f.world.combat.mt;
    update_once(f, false);
    ASSERT_TRUE(f.area->seen_request);
    EXPECT_EQ(f.area->seen_request->random, &f.world.combat.mt);
    EXPECT_EQ(f.area->seen_request->room_free, c.free);
    EXPECT_EQ(f.area->seen_request->draw, expected.genrand());
    EXPECT_EQ(f.world.combat.mt, expected) << "the draw moved the battle generator";
    EXPECT_EQ(f.world.combat.world_random.state, 99u) << "the world's own generator is left alone";
  }
}

// Entering a room from outside the frame's update must hand the area the same generator as the
// request within it.
TEST(WorldUpdate, ARoomChangeOfTheHostDrawsFromTheBattleGeneratorToo) {
  FrameWorld f;
  testing::FixedRoomCheck free(true);
  EXPECT_TRUE(f.world.enter_room(1, 2, free));
  ASSERT_TRUE(f.area->seen_request);
  EXPECT_EQ(f.area->seen_request->random, &f.world.combat.mt);
}

// The second case turns over the three flags at once: the party is off the asked cell, the frame
// does not simulate and the party is busy.
TEST(WorldUpdate, TheAreaSeesTheWholeFrameContext) {
  struct Case {
    const char* name;
    bool skip;
    bool busy;
    std::array<std::int32_t, 2> party_cell;
  } kCases[] = {
      {"a simulated frame with an idle party on the cell", false, false, {3, 3}},
      {"a held entry step with a busy party elsewhere", true, true, {3, 4}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.add_chara(0);
    party_on_cell(f, c.party_cell, c.busy);
    f.world.flags.skip_entry_step = c.skip ? 1 : 0;
    f.area->asked_cell = {3, 3};
    f.world.camera.camera.selector = 0;
    // Kept here and not made by the helper, because the area must be given these very layers.
    desktop::Layers layers;
    f.world.update(FrameInput{}, layers, true, nullptr);
    ASSERT_TRUE(f.area->seen_frame);
    const auto& seen = *f.area->seen_frame;
    EXPECT_EQ(seen.random, &f.world.combat.mt);
    EXPECT_EQ(seen.layers, &layers);
    EXPECT_EQ(seen.chains, &f.world.combat.entry_chains);
    EXPECT_EQ(seen.fighters, &f.world.combat.enemy_states);
    EXPECT_EQ(seen.value_of_cell, (c.party_cell != std::array<std::int32_t, 2>{3, 3}));
    EXPECT_EQ(seen.step, !c.skip) << "simulating";
    EXPECT_EQ(seen.party_idle, !c.busy);
    const ps2f::Mat4& vp = f.world.camera.view_projection;
    // The bits are 1792.0 here and 1824.0 for y, subtracted times w, so that after the divide the
    // centre at 2048 falls on 256 and 224. The sums go through the console float functions because
    // they are compared exactly.
    EXPECT_EQ(seen.screen[0].x, ps2f::sub(vp[0].x, ps2f::mul(0x44E00000u, vp[0].w)));
    EXPECT_EQ(seen.screen[2].y, ps2f::sub(vp[2].y, ps2f::mul(0x44E40000u, vp[2].w)));
    EXPECT_EQ(seen.screen[1].z, vp[1].z);
  }
}

// The symbol is built into an effect request from its position, word, type and value plus fixed
// fields, while the ready-made request goes out unchanged after it. The note was queued with kind
// 9 and leaves with kind 1.
TEST(WorldUpdate, ThePendingSymbolsAndNotesGoOutWhole) {
  FrameWorld f;
  f.add_chara(0);
  const ps2f::Vec4 at{1, 2, 3, ps2f::kOne};
  f.world.combat.pending_symbols.push_back({at, 0x1122334455667788ull, 0x99, 0xABCD});
  EffectRequest own;
  own.kind = 4;
  own.file = "xeffect";
  own.lead[0] = 5;
  f.world.combat.pending_effects.push_back(own);
  f.world.combat.pending_notes.push_back({9, 0x77, at, {1, 2, 3, 4, 5, 6, 7}});
  desktop::Layers layers;
  f.world.update(FrameInput{}, layers, true, nullptr);

  EffectRequest symbol;
  symbol.lead[10] = 256;
  symbol.kind = 1;
  symbol.value = 0xABCD;
  symbol.file = "xgsymbol";
  symbol.object = "EFF_x008";
  symbol.position = at;
  symbol.word = 0x1122334455667788ull;
  symbol.scale = ps2f::kOne;
  symbol.type = 0x99;
  symbol.count = 20;
  EXPECT_EQ(f.fx->started, (std::vector<EffectRequest>{symbol, own}));
  EXPECT_EQ(f.fx->start_layers, &layers);
  EXPECT_EQ(f.fx->queued, (std::vector<EffectNote>{{1, 0x77, at, {1, 2, 3, 4, 5, 6, 7}}}))
      << "a note of kind 1 with the 48 bytes world combat wrote";
}

// The addresses are compared, not the contents, so a copied scene, party or camera would fail even
// if it were equal.
TEST(WorldUpdate, TheEffectDrawsAndTheCastGetTheFramesCollector) {
  FrameWorld f;
  const std::uint64_t player = f.add_chara(0);
  desktop::Layers layers;
  f.world.update(FrameInput{}, layers, true, nullptr);
  for (const auto* draw : {&f.fx->effect_layer, &f.fx->particles}) {
    ASSERT_TRUE(draw->has_value());
    const FxDraw& d = **draw;
    EXPECT_EQ(d.player_slot, player);
    EXPECT_EQ(d.scene, &f.world.combat.scene);
    EXPECT_EQ(d.party, &f.world.combat.entry_chains);
    EXPECT_EQ(d.members, &f.world.combat.members);
    EXPECT_EQ(d.camera, &f.world.camera.camera);
    EXPECT_EQ(d.wrap, f.world.wrap_bounds());
    EXPECT_EQ(d.layers, &layers);
  }
  EXPECT_EQ(f.cast->drawn_into, &layers);
  // The world holds another cast while this one draws, so code called from the draw cannot reach
  // it through the world. The check after it makes sure that it comes back.
  EXPECT_TRUE(f.cast->taken_out_while_drawing);
  EXPECT_EQ(&f.world.cast.get(), f.cast) << "and put back after";
}

// One frame sends three notices in a fixed order: the flag gives kind 2, the pending byte 0x42
// gives kind 1 with that value, and then the ready-made notice goes out.
TEST(WorldUpdate, TheBossNoticesCarryTheirWholeSixteenBytes) {
  FrameWorld f;
  f.add_chara(0);
  f.world.combat.boss = BossFight{};
  f.world.combat.boss->notice_flag = 1;
  f.world.combat.boss->pending_bytes = {0x42};
  AreaNotice own{.tag = 3, .byte = 4};
  own.rest = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  f.world.combat.boss->pending_notices = {own};
  update_once(f);
  ASSERT_EQ(f.area->notices.size(), 3u);
  struct Case {
    std::int32_t kind, value;
    // The tag, the byte and then the 14 further bytes make up the 16; what a short list leaves out
    // is zero.
    std::array<std::uint8_t, 16> payload;
  } kCases[] = {
      {2, 0, {2}},
      {1, 0x42, {1, 0x42}},
      {3, 4, {3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.area->notices[i].kind, kCases[i].kind);
    EXPECT_EQ(f.area->notices[i].value, kCases[i].value);
    EXPECT_EQ(f.area->notices[i].payload, kCases[i].payload);
  }
}

// Combat whose battle camera raises the eye by 50.0, given as float bits, so that a view made
// through it differs from a plain one.
class LiftingCombat final : public testing::RecordingCombat {
 public:
  using RecordingCombat::RecordingCombat;
  BattleCameraStep& battle_camera() override { return lifting; }
  testing::LiftingBattleCamera lifting{0x42480000u};
};

// The expected view is worked out with the raise put into the eye by hand and the selector at 0,
// which adds none of its own. A raise that was missed or applied twice would give another matrix.
TEST(WorldUpdate, TheViewMovesWithTheCameraAndTheBattleCamerasEffectView) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    bool skip;
    bool lifted;
  } kCases[] = {
      {"the battle camera mode looks through its effect view", 1, false, true},
      {"the first state looks as it is", 0, false, false},
      {"a held entry step still follows the camera", 1, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    testing::CallLog log;
    f.world.combat.ops = std::make_shared<LiftingCombat>(log);
    f.world.camera = FollowCamera::make(0, {0, 0, 0, ps2f::kOne}, {}, 0, {});
    f.world.camera.camera.selector = c.mode;
    f.world.flags.skip_entry_step = c.skip ? 1 : 0;
    update_once(f);
    // Read after the update, because the expected view must start from where the camera ended up
    // in this frame.
    const battle::CameraState& s = f.world.camera.camera.presets[0];
    ps2f::Vec4 eye = s.eye;
    if (c.lifted) eye.z = ps2f::add(eye.z, 0x42480000u);
    FollowCamera want = f.world.camera;
    testing::LiftingBattleCamera none;
    want.camera.presets[0].eye = eye;
    want.camera.selector = 0;
    follow_view(want, f.world.entry_place.position, none);
    EXPECT_EQ(f.world.camera.view, want.view);
    EXPECT_EQ(f.world.camera.view_projection, want.view_projection);
  }
}

// With the area gone, the frames, the entry step and the talk step must do without it, even with a
// request pending. The particles are still drawn in both frames.
TEST(WorldUpdate, AWorldWithoutAnAreaRunsItsFramesAndAreaSteps) {
  FrameWorld f;
  f.add_chara(0);
  f.world.area.reset();
  f.world.combat.area_request = 1;
  f.world.flags.talk_done = 0;
  update_once(f);
  update_once(f, false);
  f.world.area_entry_step({}, f.world.cast.get());
  EXPECT_EQ(f.world.combat.entry_done, 0) << "no entry without an area";
  f.world.host_talk_step(FrameInput{});
  EXPECT_EQ(count(f.log, "cast.talk_targets"), 0);
  EXPECT_EQ(count(f.log, "area.update"), 0);
  EXPECT_EQ(count(f.log, "fx.draw_particles"), 2);
}

// The first frame fills the grid four times and the second three times, 4 + 3 = 7. The unchanged
// address shows that the buffer is filled again and not replaced, so contexts made in the same
// frame share its contents.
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

// The flag has to be 0 again after the frame, or the next frame would still take the talk lookup
// as done.
TEST(WorldUpdate, TheHostsTalkLookupIsNotRunAgainButTheFlagIsCleared) {
  FrameWorld f;
  f.world.flags.talk_done = 1;
  update_once(f);
  EXPECT_EQ(f.world.flags.talk_done, 0);
}

TEST(WorldUpdateDeathTest, ABattleLogThatShrankStopsTheProcess) {
  // In this style the child process starts the test program afresh and runs just this test, which
  // avoids forking a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FrameWorld f;
  f.add_chara(0);
  f.world.combat.battle_log.resize(2);
  // The log goes from two records to one during the step. New records are those past the earlier
  // length, so a shorter log has no valid starting point and the update stops.
  f.combat->on_characters = [](WorldState& world) { world.combat.battle_log.pop_back(); };
  EXPECT_DEATH(update_once(f), "battle log shrank");
}

}  // namespace
}  // namespace tovel::world
