/*
 * Feeds field UI events one at a time to a quiet town's scene and checks what each leaves behind:
 * mode requests, scene and link fields, trace lines, saved member records, combat state or the
 * camera. The event's kind picks the action and its words a to d are operands, some of them packed
 * by byte. Most tests send events through handle_ui_event, while a few call the item-use,
 * character-code, breeder and drain-movie helpers directly. Case tables share one scene where
 * results can be cleared between cases and call SetUp again where a case changes too much.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/item.h"
#include "tovel/battle/param.h"
#include "tovel/data/log.h"
#include "tovel/desktop/message.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/area_ui_events.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/data/lcg64.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/world.h"
#include "world_fakes.h"

namespace tovel {
namespace {

// Words left out are 0, so a test names just the operands its kind is meant to read.
fieldui::FieldUiEvent event(std::uint64_t kind, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                            std::int32_t d = 0) {
  fieldui::FieldUiEvent e;
  e.kind = kind, e.a = a, e.b = b, e.c = c, e.d = d;
  return e;
}

class AreaUiEventsTest : public testing::AreaTest {
 protected:
  void SetUp() override {
    testing::AreaTest::SetUp();
    // The quiet town starts with an empty trace, which the tests below rely on when they compare
    // whole trace lists.
    scene = testing::quiet_town();
  }
  std::vector<std::string> traces() const {
    std::vector<std::string> out;
    for (const TraceLine& t : scene->host.trace) out.push_back(t.text);
    return out;
  }
  std::unique_ptr<AreaScene> scene;
};

TEST_F(AreaUiEventsTest, TheSoundAndDisplayKindsPushTheirRequests) {
  // The rows fix how operands are turned into requests. Kind 3 raises a negative first word to 0
  // but keeps the second's sign, so -5, 2 becomes 0, 2. Kind 66 swaps the middle two words, so 1,
  // 2, 3, 4 becomes 1, 3, 2, 4. Kind 67 does nothing for 0x100, whose low byte is 0, and starts
  // the actuator for 1. An empty list means the kind sends no request.
  struct Case {
    fieldui::FieldUiEvent e;
    std::vector<ModeRequest> want;
  } kCases[] = {
      {event(2, 41), {request::Se{41}}},
      {event(3, 5, -3), {request::SeNote{5, -3}}},
      {event(3, -5, 2), {request::SeNote{0, 2}}},
      {event(9), {request::VoiceStop{}}},
      {event(34, 6), {request::GateMurkSound{6}}},
      {event(60, 3, 4), {request::ChangeMode{3, 4}}},
      {event(65, -8, 12), {request::DisplayOffset{-8, 12}}},
      {event(66, 1, 2, 3, 4), {request::Volumes{1, 3, 2, 4}}},
      {event(67, 0), {}},
      {event(67, 0x100), {}},
      {event(67, 1), {request::Actuate{true, 160, 200}}},
      {event(8), {}},
      {event(19), {}},
      {event(23), {}},
      {event(26), {}},
      {event(39), {}},
      {event(62), {}},
      {event(15), {}},
      {event(59), {}},
      {event(69), {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.e.kind);
    // All rows share one scene, so the last row's requests must go before this row's are compared.
    scene->requests.clear();
    scene->handle_ui_event(c.e);
    EXPECT_EQ(scene->requests, c.want);
    EXPECT_TRUE(traces().empty());
  }
  // Kind 10 is kept out of the table because its first request is built from the save. The voice
  // options must come before the voice itself, so that they are in place when it plays.
  scene->handle_ui_event(event(10, 7, 8));
  ASSERT_EQ(scene->requests.size(), 2u);
  EXPECT_EQ(scene->requests[0], voice_options_request(scene->world->save_record.save));
  EXPECT_EQ(scene->requests[1], (ModeRequest{request::Voice{7, 8}}));
}

// The field UI's pause answer (kind 7, its drain's) goes before the event host's pending
// value; one ask spends both, so the second answers none.
TEST_F(AreaUiEventsTest, TheFieldUisPauseAnswerGoesBeforeTheEventHostsAndOneAskSpendsBoth) {
  // Lies outside the values 0, 1 and 2 that the rows use, and marks a row in which the field UI
  // sends nothing.
  constexpr std::int32_t kNoUi = -1;
  struct Case {
    const char* name;
    std::int32_t ui;    // kind 7's byte, or kNoUi
    std::uint8_t host;  // the event host's value: 0 allow, 1 block, 2 none
    std::optional<bool> first;
  } kCases[] = {
      {"neither", kNoUi, 2, std::nullopt},
      {"the host's block alone", kNoUi, 1, true},
      {"the host's allow alone", kNoUi, 0, false},
      {"the field UI's block alone", 1, 2, true},
      {"the field UI's allow over the host's block", 0, 1, false},
      {"the field UI's block over the host's allow", 1, 0, true},
      {"the field UI's no-change over the host's block", 2, 1, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The field UI's drain speaks first; the event host's block may come later in the frame.
    if (c.ui != kNoUi) scene->handle_ui_event(event(7, c.ui));
    // Despite its name this field carries the host's pause value here, with 2 for none.
    scene->host.game_over_started = c.host;
    EXPECT_EQ(scene->pause_block(), c.first);
    // Asking again in the same state must give no answer, or one block would be applied twice.
    EXPECT_EQ(scene->pause_block(), std::nullopt);
    EXPECT_EQ(scene->ui_pause_flag, 0);
    // The host's value is spent even where the field UI's answer won. Otherwise a covered block
    // would come up at the next ask.
    EXPECT_EQ(scene->host.game_over_started, 2);
  }
}

TEST_F(AreaUiEventsTest, TheSceneAndLinkKindsSetTheirFields) {
  AreaScene& s = *scene;
  world::SceneLink& link = s.world->link;
  s.handle_ui_event(event(5));
  // The leave is kept in two places, the scene and the world's link. Kinds 5 and 6 must change
  // both together.
  EXPECT_EQ(s.leaving, 1);
  EXPECT_EQ(link.leaving, 1);
  s.handle_ui_event(event(6));
  EXPECT_EQ(s.leaving, 0);
  EXPECT_EQ(link.leaving, 0);
  s.handle_ui_event(event(7, 3));
  EXPECT_EQ(s.ui_pause_flag, 1);
  // The word is stored as it came, with the flag beside it to say that an answer is waiting. That
  // is how a value of 0 differs from no answer.
  EXPECT_EQ(s.ui_pause_value, 3);
  EXPECT_EQ(s.host.game_over_started, 2) << "the event host's own value stays apart";
  s.handle_ui_event(event(11, 9));
  EXPECT_EQ(link.entered_menu, 9);
  s.handle_ui_event(event(30, -4));
  EXPECT_EQ(s.ui_frame_word, -4);
  s.handle_ui_event(event(35, 1));
  EXPECT_EQ(s.no_drawing, 1);
  s.handle_ui_event(event(45));
  EXPECT_EQ(link.hold, 1);
  s.handle_ui_event(event(46));
  // Kind 46 carries no operand and sets both bytes at once.
  EXPECT_EQ(link.carried_bytes, (std::array<std::uint8_t, 2>{1, 1}));
  s.handle_ui_event(event(52, 77));
  EXPECT_EQ(s.map_display.word, 77);
  s.handle_ui_event(event(53, 40));
  EXPECT_EQ(s.unported_menu, std::optional<std::uint16_t>(40));
  // The breeder's command is packed by byte: 12 << 8 is type 0 in the lowest byte and a = 12 in
  // the next.
  s.handle_ui_event(event(58, 12 << 8));
  EXPECT_EQ(link.breeder, 12) << "breeder command 0 keeps byte a";
}

TEST_F(AreaUiEventsTest, TheControllerWordsFollowKindSixtyEight) {
  // The words do not follow one pattern. Swap is 0 for 2 and 3 and 1 for the other values, while
  // the flag is 0 for 1 and 3 and 1 for the others. The type is the word itself read as unsigned,
  // so -1 becomes 0xFFFFFFFF.
  struct Case {
    std::int32_t v;
    std::uint32_t swap, type;
    std::uint8_t flag;
  } kCases[] = {{1, 1, 1, 0}, {2, 0, 2, 1}, {3, 0, 3, 0}, {0, 1, 0, 1}, {7, 1, 7, 1}, {-1, 1, 0xFFFFFFFFu, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.v);
    // Set to something other than 0 in each round, so the 0 expected below shows that the event
    // resets it.
    scene->world->link.controller_extra = 5;
    scene->handle_ui_event(event(68, c.v));
    const world::SceneLink& link = scene->world->link;
    EXPECT_EQ(link.events.button_swap, c.swap);
    EXPECT_EQ(link.controller_type, c.type);
    EXPECT_EQ(link.controller_flag, c.flag);
    EXPECT_EQ(link.controller_extra, 0);
  }
}

TEST_F(AreaUiEventsTest, GoingToAnAreaLeavesOnceAndLaterChangesWaitForIt) {
  // The scene needs an event machine here, since going to an area also changes that machine's
  // phase, checked below.
  scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
  scene->handle_ui_event(event(27, 12, -1, 305));
  EXPECT_EQ(scene->leaving_text, "to the area of words 12 -1 305");
  EXPECT_EQ(scene->events->state.phase, -1);
  EXPECT_EQ(scene->requests, (std::vector<ModeRequest>{request::GoToArea{{12, -1, 305}}}));

  // Both the place and the pending mark are kept from after the leave began, so the two later
  // events can be seen to change neither.
  const world::TownState before = scene->world->place;
  const bool pending = scene->world->town_change_pending();
  // Kinds 29 and 61 would change the town. With a leave under way they must be dropped, or the
  // world would start a second change on its way out.
  scene->handle_ui_event(event(29, 0, 3));
  scene->handle_ui_event(event(61));
  EXPECT_EQ(scene->world->place, before);
  EXPECT_EQ(scene->world->town_change_pending(), pending);
}

TEST_F(AreaUiEventsTest, ARefusedFlagRaceWarnsAndChangesNothing) {
  // The refusal ends in a warning alone; no request is sent for a race that did not begin.
  scene->handle_ui_event(event(31, 2));
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: the flag race did not start"});
  EXPECT_TRUE(scene->requests.empty());
}

TEST_F(AreaUiEventsTest, InvalidCharacterCodesDoNothing) {
  world::WorldState& w = *scene->world;
  // The top byte of a code says what sort of character it names and the low bits which one. 0,
  // 0x06 and 0xFF name no sort that resolves, while 0x02FFFFFF has the valid sort of a scene slot
  // but an index far past the slots.
  for (const std::int32_t code : {0, 0x06000001, static_cast<std::int32_t>(0xFF000000u), 0x02FFFFFF}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(char_code_slot(w, static_cast<std::uint32_t>(code)), std::nullopt);
    for (const std::uint64_t kind : {14u, 16u, 18u, 20u, 21u, 25u, 36u, 41u, 47u, 48u, 49u, 50u, 63u}) {
      SCOPED_TRACE(kind);
      // The code goes in both a and c, so a kind that takes its character from either word meets
      // the bad one.
      scene->handle_ui_event(event(kind, code, 3, code, 4));
    }
  }
  EXPECT_TRUE(scene->requests.empty());
  // One line for each of the four codes. The other kinds in the list leave neither a trace nor a
  // request.
  EXPECT_EQ(traces().size(), 4u) << "kind 41 traces each unresolved code";
  for (const std::string& t : traces()) EXPECT_TRUE(t.starts_with("drain_enemy ")) << t;
  EXPECT_FALSE(scene->drain_enemy);
}

TEST_F(AreaUiEventsTest, AnItemUseInAFightAnswersItsStepsAndOutsideOneBoostsTheSavedRecord) {
  world::WorldState& w = *scene->world;
  // The upper half, 12, picks the stat boosts and the lower half the row. The same value appears
  // as 0xC0000 in the trace and in the breeder cases further down.
  const std::uint32_t boost = 12 << 16 | 0;  // base value 0 up by 10
  // Outside a fight: no steps, the member's saved record takes the boost.
  const std::int16_t saved = battle::Param::load(w.save_record.save, 2).base[0];
  // 0x01000002 names member 2 by his saved record, which can be reached without a fight.
  EXPECT_TRUE(take_item_use(*scene, event(15, 0x01000002, static_cast<std::int32_t>(boost))).empty());
  EXPECT_EQ(battle::Param::load(w.save_record.save, 2).base[0], saved + 10);
  EXPECT_FALSE(scene->use_item);
  EXPECT_TRUE(traces().empty());
  // In a fight the player uses it on himself: traced, noted and played with its pause.
  w.combat = world::CombatState::make(std::make_shared<combat::CombatSetup>(), 1);
  // The player goes into slot 0, which is what the code 0x02000000 names in the use below. His
  // record starts with a base value of 0.
  w.combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
  w.combat.player_slot = 0;
  const fieldui::ControlCommands steps = take_item_use(*scene, event(15, 0x02000000, static_cast<std::int32_t>(boost)));
  ASSERT_EQ(steps.size(), 9u);
  EXPECT_EQ(steps.front(), (battle::item::ItemStep{battle::item::step::Pause{battle::Who::chara(0), true}}));
  // The boost goes to the fighter's own record in the scene, from 0 to 10.
  EXPECT_EQ(w.combat.scene.at(0).member()->base[0], 10);
  // The user's slot comes first and the target's second. Both are 0 because he uses the item on
  // himself, and a later skill step reads this pair.
  EXPECT_EQ(scene->use_item, (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(traces(), std::vector<std::string>{"use_item 0xc0000 "});
  EXPECT_EQ(battle::Param::load(w.save_record.save, 2).base[0], saved + 10) << "the saved record is left alone";
}

TEST_F(AreaUiEventsTest, TheDrainPagesRecordsAreTraced) {
  scene->handle_ui_event(event(40, 0x1234));
  // The code is traced in hex without padding, so the leading 0 of 0x09000001 is dropped.
  scene->handle_ui_event(event(41, 0x09000001));
  EXPECT_EQ(traces(), (std::vector<std::string>{"str_party 0x1234", "drain_enemy 0x9000001 false"}));
}

TEST_F(AreaUiEventsTest, ItemStepsMountWaitForTheMapOrAreTracedAsNotCarriedOut) {
  namespace s = battle::item::step;
  // Each row is a step and the whole trace it should leave. Steps the area does not carry out are
  // written out with their operands, so the text also fixes how each operand is named and printed.
  struct Case {
    battle::item::ItemStep step;
    std::vector<std::string> traces;
  } kCases[] = {
      {{s::Se{4}}, {"item step not carried out: Se(4)"}},
      {{s::SeNote{1, 2}}, {"item step not carried out: SeNote(1, 2)"}},
      {{s::UseItemRemark{true, 3}}, {"item step not carried out: UseItemRemark { last: true, code: 3 }"}},
      {{s::Frames{9}}, {"item step not carried out: Frames(9)"}},
      {{s::PanelStatus{2}}, {"item step not carried out: PanelStatus(2)"}},
      {{s::BgStatus{7}}, {"item step not carried out: BgStatus(7)"}},
      {{s::RemoveTrap{{1, 2, 3, 4}}}, {"item step not carried out: RemoveTrap(1, 2, 3, 4)"}},
      {{s::SysMsg{1, 2, 3}}, {"item step not carried out: SysMsg { kind: 1, id: 2, param: 3 }"}},
      {{s::ChangeMenu{5}}, {"item step not carried out: ChangeMenu(5)"}},
      {{s::PlwPause{true}}, {"item step not carried out: PlwPause(true)"}},
      {{s::Epitaph{4, true}}, {"item step not carried out: Epitaph { item: 4, parody: true }"}},
      {{s::BookStart{2}}, {"item step not carried out: BookStart(2)"}},
      {{s::EffHeal{battle::Who::chara(3)}}, {"item step not carried out: EffHeal(Char(3))"}},
      {{s::BoxEnt{battle::Who::me(), 9}}, {"item step not carried out: BoxEnt { on: Me, value: 9 }"}},
      {{s::NoDeath{battle::Who::target(), true}}, {"item step not carried out: NoDeath { on: Target, value: true }"}},
      {{s::Pause{battle::Who::nobody(), false}}, {"item step not carried out: Pause { on: Nobody, value: false }"}},
      {{s::ManualModeAI{-1}}, {"item step not carried out: ManualModeAI(-1)"}},
      {{s::OpenInfo{battle::item::StatusUp{2, 5}}}, {"item step not carried out: OpenInfo(StatusUp { stat: 2, amount: 5 })"}},
      {{s::OpenInfo{battle::item::ShowMap{}}}, {"item step not carried out: OpenInfo(ShowMap)"}},
      {{s::Affect{{.kind = 4, .p = {-1, 2, 3}, .on = battle::Who::target(), .by = battle::Who::me()}}},
       {"item step not carried out: Affect(Affect { kind: 4, p: EffectPayload { amount: -1, skill: 2, extra: 3 }, on: Target, by: Me })"}},
      {{s::WaitBook{}}, {"item step not carried out: WaitBook"}},
      {{s::WaitRide{}}, {"item step not carried out: WaitRide"}},
      {{s::WaitMap{}}, {}},
      {{s::Mogglesu{3}}, {"mogglesu 3"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(item_step_name(c.step));
    SetUp();
    // Stands for a wait already under way, the state the map step meets in its own row. The other
    // rows do not depend on it.
    scene->map_wait = 1;
    // Wraps the step as a field UI event, so it takes the same way in as one from the item menu.
    scene->handle_ui_event(fieldui::item_step_event(c.step));
    EXPECT_EQ(traces(), c.traces);
  }
  // Reads the scene left by the last row, which must stay the Moggle's step. SetUp runs before
  // each row, so a row added after it would rebuild the scene and lose the mount.
  EXPECT_EQ(scene->mount_state, 0u) << "the Moggle's step mounts";
}

// An item's skill step starts the skill as its user's action on the item's target, as the
// item menu's use left them; without a use, or with a user the scene does not hold, it
// starts nothing. Skill 161 puts a condition on at once.
TEST_F(AreaUiEventsTest, AnItemsSkillStepStartsItsUsersActionOnItsTarget) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> use;
    // How many actions the combat flow should hold after the step: one if the skill starts, none
    // if it does not.
    std::size_t actions;
  } kCases[] = {
      {"the player on the foe", std::pair<std::uint64_t, std::uint64_t>{0, 1}, 1},
      {"no use left by the menu", std::nullopt, 0},
      {"a user past the scene", std::pair<std::uint64_t, std::uint64_t>{7, 1}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    world::WorldState& w = *scene->world;
    // One set-up serves both the combat state and the call that makes the step, so the two read
    // the same skill table.
    auto shared = std::make_shared<combat::CombatSetup>();
    // Skill numbers are used as indexes, so 162 rows are the fewest that hold skill 161.
    shared->tables.skills.resize(162);
    shared->tables.skills[161].flags = 0x20002;
    w.combat = world::CombatState::make(shared, 1);
    w.combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    battle::FoeRow foe;
    foe.head.flags = 0x20;
    // The foe takes slot 1 and the player slot 0, matching the pair {0, 1} in the first row. Slot
    // 7 in the last row is past both.
    w.combat.scene.push(battle::Chara::new_foe(foe), 1);
    w.combat.player_slot = 0;
    Lcg64 random;
    // The step is made by the item code itself and not by hand, so the test follows whatever that
    // code puts in it.
    const std::optional<battle::item::ItemStep> step =
        battle::item::use_skill_on(shared->tables, w.combat.scene, 0, 1, 161, false, false, random);
    ASSERT_TRUE(step);
    // Set after the step is made, since the handler takes user and target from here. That is why
    // an empty pair starts nothing even though the step is good.
    scene->use_item = c.use;
    scene->handle_ui_event(fieldui::item_step_event(*step));
    EXPECT_EQ(w.combat.flow.borrow_mut()->actions.size(), c.actions);
    EXPECT_TRUE(traces().empty()) << "the step is carried out, not traced";
  }
}

TEST_F(AreaUiEventsTest, TheMoggleEventIsAllowedRefusedAndMountsWithEveryLayerBusy) {
  namespace s = battle::item::step;
  // With all layers in use the mount finds none to take. It must still go ahead and record -1 as
  // its layer.
  for (demo::FadeLayer& l : scene->host.near_fade.fade.layers) l.flags = demo::FadeLayer::kActive;
  scene->handle_ui_event(fieldui::item_step_event({s::Mogglesu{1}}));
  EXPECT_EQ(static_cast<std::int32_t>(scene->mount_layer), -1);
  // The same step again while the first mount is under way is refused, and the refusal gets its
  // own trace line.
  scene->handle_ui_event(fieldui::item_step_event({s::Mogglesu{1}}));
  EXPECT_EQ(traces(), (std::vector<std::string>{"mogglesu 1", "mogglesu 1 refused"}));
}

TEST_F(AreaUiEventsTest, BreederCommandsOfTheWrongKindDoNothing) {
  // Runs through type values from 0 to 9, with a scene rebuilt for each so that one command's
  // effect cannot hide another's.
  for (std::uint8_t type = 0; type <= 9; ++type) {
    SCOPED_TRACE(type);
    SetUp();
    scene->world->link.breeder = 0;
    // Type in byte 0, a = 5 in byte 1; a member code where an NPC is wanted.
    scene->handle_ui_event(event(58, type | 5 << 8, 0x01000002, 0, 0));
    // Type 3 hands its order to the member's AI; none of them traces anything.
    EXPECT_EQ(traces(), std::vector<std::string>{});
    // Type 0 alone stores its byte a, the 5 packed above, and needs no character for it. The other
    // types must leave the 0 set before the event.
    EXPECT_EQ(scene->world->link.breeder, type == 0 ? 5 : 0);
  }
  // Each byte of the first word differs, so a swapped pair would show: from the lowest up,
  // 0x04030201 gives type 1, then a, b and c as 2, 3 and 4. The other three words are passed on
  // whole, and the last keeps its sign.
  const BreederCommand c = breeder_command_of(event(58, 0x04030201, 0x05000009, 77, -2));
  EXPECT_EQ(c.type, 1);
  EXPECT_EQ(c.a, 2);
  EXPECT_EQ(c.b, 3);
  EXPECT_EQ(c.c, 4);
  EXPECT_EQ(c.code, 0x05000009u);
  EXPECT_EQ(c.value, 77u);
  EXPECT_EQ(c.extra, -2);
}

// Random events of every kind against a town: none reaches past a list, slot or offset.
TEST_F(AreaUiEventsTest, RandomEventsNeverReachOutOfRange) {
  // A fixed seed repeats the same numbers from run to run with one build, so a failure can be
  // reproduced.
  std::mt19937 random(118);
  // Built without limits, the distribution gives values from 0 up to the largest 32-bit number and
  // no negative ones. Those come from the last branch of value and from the 0xFF code.
  std::uniform_int_distribution<std::int32_t> word;
  const std::array<std::int32_t, 8> codes{0, 0x01000000, 0x02000000, 0x03000000, 0x04000000, 0x05000000, 0x06000000,
                                          static_cast<std::int32_t>(0xFF000000u)};
  // Mixes four sorts of operand: a whole random word, a small number from 0 to 39, a character
  // code with an index up to 255, and 0, -1 or -2. Whole words alone would seldom reach the code
  // behind the range checks.
  const auto value = [&] {
    const std::int32_t w = word(random);
    switch (random() % 4) {
      case 0: return w;
      case 1: return static_cast<std::int32_t>(w % 40);
      case 2: return codes[random() % codes.size()] | (w & 0xFF);
      default: return -static_cast<std::int32_t>(random() % 3);
    }
  };
  for (int i = 0; i < 3000; ++i) {
    fieldui::FieldUiEvent e = event(random() % 72, value(), value(), value(), value());
    // Kind 27 and the leave kinds would end the area; they are tried above.
    if (e.kind == 27 || e.kind == 29 || e.kind == 61 || e.kind == 5) continue;
    // An item step travels as a step object and not in the plain words, so kind 54 has to be built
    // by its own helper. Just the Moggle's step is tried, with a random operand.
    if (e.kind == 54) e = fieldui::item_step_event({battle::item::step::Mogglesu{value()}});
    // Nothing is compared here. The test fails if an event crashes or throws, so it tells most in
    // a build that checks memory access.
    scene->handle_ui_event(e);
    // Keeps the lists short over 3000 events; their content is not looked at.
    if (scene->requests.size() > 100) scene->requests.clear();
    if (scene->host.trace.size() > 100) scene->host.trace.clear();
  }
  (void)log::ConsoleLog::take();
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

// Kind 37's movie by the drained character's kind: entry 8 unresolved, entry k below 8,
// entry 11 from 8 on; table A once the field UI's drain has its result.
TEST_F(AreaUiEventsTest, TheDrainMovieFollowsTheDrainedCharactersKind) {
  world::WorldState& w = *scene->world;
  const auto slot_of_kind = [](std::int32_t kind) {
    battle::CharaHead head;
    head.kind_source = kind;
    return battle::Chara::new_inline(std::move(head), {});
  };
  // The three slots answer to the codes 0x02000000, 0x02000001 and 0x02000002. The third has a bit
  // set above its low half to show that the bit is left out: 0x10007 counts as kind 7 and gives
  // 100, where a kind of 8 or more would give 111.
  w.combat.scene.slots = {slot_of_kind(9), slot_of_kind(5), slot_of_kind(0x10007)};
  // Modes 0 and 2 hand the value back as the movie's number, even a negative one. Mode 1 reads it
  // as a character code: slot 0 has kind 9, so it uses entry 11 and gives 111 before the drain is
  // done and 117 after. Code 0x02000009 finds no slot, so it uses entry 8 and gives 109.
  struct Case {
    std::int32_t mode, value;
    bool drained;
    std::int32_t want;
  } kCases[] = {
      {0, 321, false, 321},          {2, -4, true, -4},
      {1, 0x02000000, false, 111},   {1, 0x02000000, true, 117},
      {1, 0x02000001, false, 111},   {1, 0x02000001, true, 96},
      {1, 0x02000002, false, 100},   {1, 0x02000009, false, 109},
      {1, 0x09000000, true, 115},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("mode {} value {:#x} drained {}", c.mode, c.value, c.drained));
    // This one flag picks between the two movie tables, so the same code can give two numbers.
    scene->field_ui->ctrl.drain.done = c.drained;
    EXPECT_EQ(drain_movie_number(*scene, c.mode, c.value), c.want);
  }
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }
// Coordinates are held as the bit patterns of floats, with the last one set to one. Points built
// here can therefore be compared exactly with those in the camera.
ps2f::Vec4 point(float x, float y) { return {fbits(x), fbits(y), 0, ps2f::kOne}; }

// An area whose map is ready or not and that answers a town request with a field.
class FieldOfTown final : public world::testing::BareArea {
 public:
  // The arguments are ignored. An empty field stands for an area that names no field to go to.
  std::optional<world::TownRecord> town_request(bool, const world::TownState&, std::int32_t) override {
    return field;
  }
  // The ask is noted before the answer, so refused asks are counted too.
  bool show_map(std::int32_t kind, world::RoomContext&) override {
    kinds.push_back(kind);
    return ready;
  }
  std::optional<world::TownRecord> field;
  bool ready = true;
  std::vector<std::int32_t> kinds;
};

// The world owns the area after this. The reference stays good because moving the pointer does not
// move the object, but it ends when another area is installed.
FieldOfTown& install_area(AreaScene& scene) {
  auto area = std::make_unique<FieldOfTown>();
  FieldOfTown& held = *area;
  scene.world->area = std::move(area);
  return held;
}

// The event camera's stored shot, as the breeder's commands leave it.
std::string shot(const AreaScene& scene) {
  const battle::Camera& c = scene.world->camera.camera;
  // The cases look for selector 3 together with this preset, the one at index 2.
  const auto& p = c.presets[2];
  return fmt::format("selector {} target {},{} eye {},{}", c.selector, std::bit_cast<float>(p.target.x),
                     std::bit_cast<float>(p.target.y), std::bit_cast<float>(p.eye.x), std::bit_cast<float>(p.eye.y));
}

battle::Param member_record(const AreaScene& scene, std::size_t id) {
  // Loads a copy from the save at each call, so it shows what has been stored up to then.
  return battle::Param::load(scene.world->save_record.save, id);
}

void set_member(AreaScene& scene, std::size_t id, const std::function<void(battle::Param&)>& change) {
  battle::Param p = member_record(scene, id);
  change(p);
  // The change was made on a loaded copy, and the save does not have it until this store.
  p.store(scene.world->save_record.save, id);
}

// What the world does for the breeder's camera and item commands, the map wait, the way
// to the town's field and the world's question: each case arranges the scene, acts as
// the field UI, the frame or the session would, and looks at what changed.
TEST_F(AreaUiEventsTest, TheBreedersCommandsTheMapWaitTheFieldAndTheWorldsQuestionReachTheWorld) {
  namespace st = battle::item::step;
  // Puts the command's type in the lowest byte of the first word and leaves a, b and c at 0. The
  // character code goes in the second word and the value in the third.
  const auto breeder = [](std::uint8_t type, std::uint32_t code = 0, std::uint32_t value = 0) {
    return event(58, type, static_cast<std::int32_t>(code), static_cast<std::int32_t>(value));
  };
  // Copies the event into the returned function, because the case runs after the temporary event
  // is gone.
  const auto ui = [](fieldui::FieldUiEvent e) { return [e](AreaScene& s) { s.handle_ui_event(e); }; };
  const auto with_npc = [](AreaScene& s) {
    auto cast = std::make_unique<world::NpcCast>();
    // Position and look point differ on purpose, so a camera with target and eye swapped would be
    // noticed.
    cast->entries = {{0, {.id = 7, .flags = 0, .position = point(3, 3), .look = point(4, 4)}}};
    s.world->cast.put(std::move(cast));
  };
  struct Case {
    const char* name;
    // Run in this order for each case. The scene passed to them is the one SetUp has just built.
    std::function<void(AreaScene&)> arrange, act, expect;
  } kCases[] = {
      {"58 type 1 turns the camera from the breeder's look point to the breeder",
       [&](AreaScene& s) { with_npc(s), s.world->talk.current = world::CharRef::npc(7); }, ui(breeder(1)),
       [](AreaScene& s) { EXPECT_EQ(shot(s), "selector 3 target 3,3 eye 4,4"); }},
      {"58 type 1 with nobody spoken to leaves the camera",
       [&](AreaScene& s) { with_npc(s), s.world->talk.previous = world::CharRef::npc(7); }, ui(breeder(1)),
       [](AreaScene& s) { EXPECT_NE(s.world->camera.camera.selector, 3); }},
      {"58 type 7 turns the camera from the player to the one spoken to before",
       [](AreaScene& s) {
         battle::Scene& scene = s.world->combat.scene;
         scene.slots.push_back(battle::Chara::new_inline({}, {}));
         scene.slots.back().pos = point(3, 3);
         // Taken after the push, so the last slot is the character added above.
         s.world->talk.previous = world::CharRef::scene(scene.slot_count() - 1);
       },
       ui(breeder(7)),
       [](AreaScene& s) {
         const world::WorldState& w = *s.world;
         EXPECT_EQ(w.camera.camera.selector, 3);
         EXPECT_EQ(w.camera.camera.presets[2].target, point(3, 3));
         // The eye is compared with the world's own reference point for the player, so the case
         // does not depend on where the town puts him.
         EXPECT_EQ(w.camera.camera.presets[2].eye, w.player_reference());
       }},
      {"58 type 7 with nobody spoken to before leaves the camera", with_npc, ui(breeder(7)),
       [](AreaScene& s) { EXPECT_NE(s.world->camera.camera.selector, 3); }},
      {"58 type 2 raises a member's base value in the save",
       [](AreaScene& s) { set_member(s, 2, [](battle::Param& p) { p.base[0] = 5; }); },
       ui(breeder(2, 0x01000002, 0xC0000)), [](AreaScene& s) { EXPECT_EQ(member_record(s, 2).base[0], 15); }},
      {"58 type 2 with row 24 lowers a value no further than 0",
       [](AreaScene& s) { set_member(s, 3, [](battle::Param& p) { p.base[4] = 3; }); },
       ui(breeder(2, 0x01000003, 0xC0018)), [](AreaScene& s) { EXPECT_EQ(member_record(s, 3).base[4], 0); }},
      {"58 type 2 stops the maximum HP at 9999 after the first volume",
       [](AreaScene& s) {
         // The limit of 9999 is tested with the volume past 0. Starting at 9990, the boost would
         // go over it and is cut there.
         s.world->volume = 1;
         set_member(s, 0, [](battle::Param& p) { p.max_hp = 9990; });
       },
       ui(breeder(2, 0x01000000, 0xC001E)), [](AreaScene& s) { EXPECT_EQ(member_record(s, 0).max_hp, 9999); }},
      {"58 type 2 lets the first volume's maximum SP grow past 999",
       [](AreaScene& s) {
         // In volume 0 the boost of 15 takes 990 to 1005, with no stop at 999.
         s.world->volume = 0;
         set_member(s, 0, [](battle::Param& p) { p.max_sp = 990; });
       },
       ui(breeder(2, 0x01000000, 0xC001F)), [](AreaScene& s) { EXPECT_EQ(member_record(s, 0).max_sp, 1005); }},
      {"58 type 2 with a value outside the stat boosts changes nothing",
       [](AreaScene& s) { set_member(s, 2, [](battle::Param& p) { p.base[0] = 5; }); },
       ui(breeder(2, 0x01000002, 0xD0000)), [](AreaScene& s) { EXPECT_EQ(member_record(s, 2).base[0], 5); }},
      {"58 type 2 for a member past the save's records or of a negative id changes nothing", [](AreaScene&) {},
       [&](AreaScene& s) {
         // A full copy of the save, so the comparison below would show a stray write anywhere in
         // it and not just in a member's record.
         const SaveData before = s.world->save_record.save;
         // 0x16 is member 22, past the records; 0xFFFF reads as -1 in a signed 16-bit id; and
         // 0x02000001 names a scene slot, which is not a saved member.
         for (const std::uint32_t code : {0x01000016u, 0x0100FFFFu, 0x02000001u}) s.handle_ui_event(breeder(2, code, 0xC0000));
         EXPECT_TRUE(std::ranges::equal(s.world->save_record.save.bytes(), before.bytes()));
       },
       [](AreaScene&) {}},
      {"a map wait holds while the map is not ready", [](AreaScene& s) { install_area(s).ready = false; },
       ui(fieldui::item_step_event({st::WaitMap{}})), [](AreaScene& s) { EXPECT_EQ(s.map_wait, 1); }},
      {"a map wait ends once the map is ready, asked with the area's special flag",
       [](AreaScene& s) {
         install_area(s);
         // The flag is handed to the map as the kind to show, so the list of asks below must hold
         // a 1.
         s.world->area_record.special_flag = 1;
         s.map_wait = 1;
       },
       ui(fieldui::item_step_event({st::WaitMap{}})),
       [](AreaScene& s) {
         EXPECT_EQ(s.map_wait, 0);
         // The cast holds because install_area put this type there. One entry means that the step
         // asked once and did not go on after the map was ready.
         EXPECT_EQ(static_cast<FieldOfTown&>(*s.world->area).kinds, std::vector<std::int32_t>{1});
       }},
      {"the frame asks again while the wait holds and lets it go once the map is ready",
       [](AreaScene& s) {
         install_area(s);
         s.map_wait = 1;
         s.world->step_phase = 2, s.world->step_count = 5;
       },
       [](AreaScene& s) { (void)s.step(PadFrame{}); },
       [](AreaScene& s) {
         EXPECT_EQ(s.map_wait, 0);
         // Checks that the frame did ask the area, so the wait was not simply dropped.
         EXPECT_FALSE(static_cast<FieldOfTown&>(*s.world->area).kinds.empty());
       }},
      {"61 takes the world to its town's field", [](AreaScene& s) { install_area(s).field = world::TownRecord::by_kind(1, 12); },
       ui(event(61)),
       [](AreaScene& s) {
         EXPECT_EQ(s.world->place.kind, 1);
         EXPECT_EQ(s.world->place.dungeon, 12);
         // The place already names the field, kind 1 and number 12, while the change itself is
         // still pending.
         EXPECT_TRUE(s.world->town_change_pending());
       }},
      {"gofield answers that the world goes to its town's field",
       [](AreaScene& s) { install_area(s).field = world::TownRecord::by_kind(1, 3); },
       [](AreaScene& s) { EXPECT_TRUE(s.press_action("gofield")); },
       [](AreaScene& s) { EXPECT_EQ(s.world->place.dungeon, 3); }},
      {"gofield where the area names no field answers false", [](AreaScene& s) { install_area(s); },
       [](AreaScene& s) { EXPECT_FALSE(s.press_action("gofield")); },
       [](AreaScene& s) { EXPECT_FALSE(s.world->town_change_pending()); }},
      {"the world's question opens its talk in the field UI and waits for the answer",
       [](AreaScene& s) { EXPECT_EQ(s.field_ui->ctrl.box.window_state, 0); },
       [](AreaScene& s) {
         // The question waits in the world's event list and is acted on when the requests are
         // taken, not in this assignment.
         s.world->events = {{.tag = 1, .first = 0x1000}};
         (void)s.take_requests();
       },
       [](AreaScene& s) {
         EXPECT_EQ(s.message_wait, 1);
         const desktop::MessageBox& box = s.field_ui->ctrl.box;
         EXPECT_EQ(box.window_state, 1) << "the box opens";
         EXPECT_EQ(box.position, desktop::MessageBox::kBottom);
         // Stops here if the trace is empty, since the next line reads its first entry.
         ASSERT_EQ(s.host.trace.size(), 1u);
         EXPECT_EQ(s.host.trace[0].text, "message_open story");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Cases change the save, the area, the cast and the camera, so each needs a new scene or it
    // would start from the last one's changes.
    SetUp();
    c.arrange(*scene);
    c.act(*scene);
    c.expect(*scene);
  }
}

}  // namespace
}  // namespace tovel
