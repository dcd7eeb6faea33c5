#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/item.h"
#include "tovel/data/log.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/area_ui_events.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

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
    scene->requests.clear();
    scene->handle_ui_event(c.e);
    EXPECT_EQ(scene->requests, c.want);
    EXPECT_TRUE(traces().empty());
  }
  scene->handle_ui_event(event(10, 7, 8));
  ASSERT_EQ(scene->requests.size(), 2u);
  EXPECT_EQ(scene->requests[0], voice_options_request(scene->world->save_record.save));
  EXPECT_EQ(scene->requests[1], (ModeRequest{request::Voice{7, 8}}));
}

TEST_F(AreaUiEventsTest, TheSceneAndLinkKindsSetTheirFields) {
  AreaScene& s = *scene;
  world::SceneLink& link = s.world->link;
  s.handle_ui_event(event(5));
  EXPECT_EQ(s.leaving, 1);
  EXPECT_EQ(link.leaving, 1);
  s.handle_ui_event(event(6));
  EXPECT_EQ(s.leaving, 0);
  EXPECT_EQ(link.leaving, 0);
  s.handle_ui_event(event(7, 3));
  EXPECT_EQ(s.host.game_over_started, 3);
  s.handle_ui_event(event(11, 9));
  EXPECT_EQ(link.entered_menu, 9);
  s.handle_ui_event(event(30, -4));
  EXPECT_EQ(s.ui_frame_word, -4);
  s.handle_ui_event(event(35, 1));
  EXPECT_EQ(s.no_drawing, 1);
  s.handle_ui_event(event(45));
  EXPECT_EQ(link.hold, 1);
  s.handle_ui_event(event(46));
  EXPECT_EQ(link.carried_bytes, (std::array<std::uint8_t, 2>{1, 1}));
  s.handle_ui_event(event(52, 77));
  EXPECT_EQ(s.map_display.word, 77);
  s.handle_ui_event(event(53, 40));
  EXPECT_EQ(s.unported_menu, std::optional<std::uint16_t>(40));
  s.handle_ui_event(event(58, 12 << 8));
  EXPECT_EQ(link.breeder, 12) << "breeder command 0 keeps byte a";
}

TEST_F(AreaUiEventsTest, TheControllerWordsFollowKindSixtyEight) {
  struct Case {
    std::int32_t v;
    std::uint32_t swap, type;
    std::uint8_t flag;
  } kCases[] = {{1, 1, 1, 0}, {2, 0, 2, 1}, {3, 0, 3, 0}, {0, 1, 0, 1}, {7, 1, 7, 1}, {-1, 1, 0xFFFFFFFFu, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.v);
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
  scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
  scene->handle_ui_event(event(27, 12, -1, 305));
  EXPECT_EQ(scene->leaving_text, "to the area of words 12 -1 305");
  EXPECT_EQ(scene->events->state.phase, -1);
  EXPECT_EQ(scene->requests, (std::vector<ModeRequest>{request::GoToArea{{12, -1, 305}}}));

  const world::TownState before = scene->world->place;
  const bool pending = scene->world->town_change_pending();
  scene->handle_ui_event(event(29, 0, 3));
  scene->handle_ui_event(event(61));
  EXPECT_EQ(scene->world->place, before);
  EXPECT_EQ(scene->world->town_change_pending(), pending);
}

TEST_F(AreaUiEventsTest, ARefusedFlagRaceWarnsAndChangesNothing) {
  scene->handle_ui_event(event(31, 2));
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: the flag race did not start"});
  EXPECT_TRUE(scene->requests.empty());
}

TEST_F(AreaUiEventsTest, InvalidCharacterCodesDoNothing) {
  world::WorldState& w = *scene->world;
  for (const std::int32_t code : {0, 0x06000001, static_cast<std::int32_t>(0xFF000000u), 0x02FFFFFF}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(char_code_slot(w, static_cast<std::uint32_t>(code)), std::nullopt);
    for (const std::uint64_t kind : {14u, 16u, 18u, 20u, 21u, 25u, 36u, 41u, 47u, 48u, 49u, 50u, 63u}) {
      SCOPED_TRACE(kind);
      scene->handle_ui_event(event(kind, code, 3, code, 4));
    }
  }
  EXPECT_TRUE(scene->requests.empty());
  EXPECT_EQ(traces().size(), 4u) << "kind 41 traces each unresolved code";
  for (const std::string& t : traces()) EXPECT_TRUE(t.starts_with("drain_enemy ")) << t;
  EXPECT_FALSE(scene->drain_enemy);
}

TEST_F(AreaUiEventsTest, TheDrainPagesRecordsAreTraced) {
  scene->handle_ui_event(event(40, 0x1234));
  scene->handle_ui_event(event(41, 0x09000001));
  EXPECT_EQ(traces(), (std::vector<std::string>{"str_party 0x1234", "drain_enemy 0x9000001 false"}));
}

TEST_F(AreaUiEventsTest, ItemStepsMountWaitForTheMapOrAreTracedAsNotCarriedOut) {
  namespace s = battle::item::step;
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
      {{s::WaitMap{}}, {"map_ready: not ported yet"}},
      {{s::Mogglesu{3}}, {"mogglesu 3"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(item_step_name(c.step));
    SetUp();
    scene->map_wait = 1;
    scene->handle_ui_event(fieldui::item_step_event(c.step));
    EXPECT_EQ(traces(), c.traces);
  }
  EXPECT_EQ(scene->mount_state, 0u) << "the Moggle's step mounts";
}

TEST_F(AreaUiEventsTest, TheMoggleEventIsAllowedRefusedAndMountsWithEveryLayerBusy) {
  namespace s = battle::item::step;
  for (demo::FadeLayer& l : scene->host.near_fade.fade.layers) l.flags = demo::FadeLayer::kActive;
  scene->handle_ui_event(fieldui::item_step_event({s::Mogglesu{1}}));
  EXPECT_EQ(static_cast<std::int32_t>(scene->mount_layer), -1);
  scene->handle_ui_event(fieldui::item_step_event({s::Mogglesu{1}}));
  EXPECT_EQ(traces(), (std::vector<std::string>{"mogglesu 1", "mogglesu 1 refused"}));
}

TEST_F(AreaUiEventsTest, BreederCommandsOfTheWrongKindDoNothing) {
  for (std::uint8_t type = 0; type <= 9; ++type) {
    SCOPED_TRACE(type);
    SetUp();
    scene->world->link.breeder = 0;
    // Type in byte 0, a = 5 in byte 1; a member code where an NPC is wanted.
    scene->handle_ui_event(event(58, type | 5 << 8, 0x01000002, 0, 0));
    const std::vector<std::string> want = type == 7   ? std::vector<std::string>{"face_previous_target: not ported yet"}
                                          : type == 8 ? std::vector<std::string>{"reload_member: not ported yet"}
                                          : type == 3 ? std::vector<std::string>{"member_ai_command: not ported yet"}
                                                      : std::vector<std::string>{};
    EXPECT_EQ(traces(), want);
    EXPECT_EQ(scene->world->link.breeder, type == 0 ? 5 : 0);
  }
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
  std::mt19937 random(118);
  std::uniform_int_distribution<std::int32_t> word;
  const std::array<std::int32_t, 8> codes{0, 0x01000000, 0x02000000, 0x03000000, 0x04000000, 0x05000000, 0x06000000,
                                          static_cast<std::int32_t>(0xFF000000u)};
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
    if (e.kind == 54) e = fieldui::item_step_event({battle::item::step::Mogglesu{value()}});
    scene->handle_ui_event(e);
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
  w.combat.scene.slots = {slot_of_kind(9), slot_of_kind(5), slot_of_kind(0x10007)};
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
    scene->field_ui->ctrl.drain.done = c.drained;
    EXPECT_EQ(drain_movie_number(*scene, c.mode, c.value), c.want);
  }
}

}  // namespace
}  // namespace tovel
