/*
 * Tests the host through which event scripts act on an area: its commands, its queries and the
 * long tasks a script waits on. Most tests use a quiet town and the fixture's run, which makes a
 * short-lived host, calls it and returns the trace lines written, so whatever lasts between calls
 * has to live in the scene. Tasks are started by a command and then polled with busy, which also
 * moves a stream or the colour task forward. Other tests call the area_events helpers directly,
 * and the last ones step an event machine against the host, for 100000 frames and for a message
 * that the player answers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "area_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/message_slot.h"
#include "tovel/event/host_records.h"
#include "tovel/event/state.h"
#include "tovel/fieldui/state.h"
#include "tovel/data/log.h"
#include "tovel/game/area_events.h"
#include "tovel/game/area_streams.h"
#include "tovel/gs/frame.h"
#include "tovel/game/host_core.h"
#include "tovel/game/mode_request.h"
#include "tovel/event/vm/vm.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"
#include "vm_driver.h"
#include "world_fakes.h"
#include "synthetic_area.h"

namespace tovel {
namespace {

using event::i16;

// Whether a line of the console log since the last take holds the text.
bool logged(std::string_view text) {
  // Taking the log empties it, so a second call cannot find a line that an earlier call has
  // already passed over. Check one text for each piece of output.
  for (const std::string& line : log::ConsoleLog::take())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Each test gets its own town, but all calls to run within one test share it.
class AreaEventHostTest : public testing::AreaTest {
 protected:
  // The base class is set up first, and only then is the town made. One test calls this again by
  // hand to get a fresh town for each row.
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::quiet_town();
  }
  // The trace lines the call wrote.
  std::vector<std::string> run(const std::function<void(AreaEventHost&)>& call) {
    // The new lines are found by position, which holds only while the trace is below its cap. Once
    // old lines are dropped from the front, the size stops growing and this would return nothing,
    // so the long test further down does not use run.
    const std::size_t before = scene->host.trace.size();
    // The record is new for every call. A value that a later call can still see was therefore kept
    // by the scene, its host or its world.
    AreaHostRecord record;
    AreaEventHost host(*scene, record);
    call(host);
    std::vector<std::string> lines;
    for (std::size_t i = before; i < scene->host.trace.size(); ++i) lines.push_back(scene->host.trace[i].text);
    return lines;
  }
  std::unique_ptr<AreaScene> scene;
};

TEST_F(AreaEventHostTest, EachCommandWritesItsTraceLine) {
  struct Case {
    const char* name;
    std::function<void(AreaEventHost&)> call;
    std::vector<std::string> lines;
  } kCases[] = {
      {"change_area", [](AreaEventHost& h) { h.change_area(0, 1); }, {"change_area 0 1"}},
      {"battle_ready", [](AreaEventHost& h) { h.battle_ready(); }, {"battle_ready"}},
      {"load_overlay", [](AreaEventHost& h) { h.load_overlay(event::OverlayId::Gcmn); }, {"load_overlay Gcmn"}},
      {"sound_effect", [](AreaEventHost& h) { h.sound_effect(-4); }, {"sound_effect -4"}},
      {"item_get_menu", [](AreaEventHost& h) { h.item_get_menu(1, 2, 3, 4); }, {"item_get_menu 1 2 3 4"}},
      {"target_forbid", [](AreaEventHost& h) { h.target_forbid(true); }, {"target_forbid true"}},
      {"change_request", [](AreaEventHost& h) { h.change_request(3, 9); }, {"change_request 3 9"}},
      {"set_frame_rate", [](AreaEventHost& h) { h.set_frame_rate(-1); }, {"set_frame_rate -1"}},
      {"condition_effect", [](AreaEventHost& h) { h.condition_effect(false); }, {"condition_effect false"}},
      {"fade", [](AreaEventHost& h) { h.fade(30, 128, true, false); }, {"fade 30 128 more=true"}},
      {"hold none", [](AreaEventHost& h) { h.hold(std::nullopt); }, {"hold None"}},
      {"hold some", [](AreaEventHost& h) { h.hold(std::pair<i16, i16>{1, 2}); }, {"hold Some((1, 2))"}},
      {"room", [](AreaEventHost& h) { h.room(2, 7); }, {"room 2 7"}},
      {"noise", [](AreaEventHost& h) { h.noise(3); }, {"noise 3"}},
      {"sound 8 -1", [](AreaEventHost& h) { h.sound(8, -1, 5, 0); }, {"sound 8 -1 5 0"}},
      {"map_on", [](AreaEventHost& h) { h.map_on(); }, {"map_on"}},
      {"camera end", [](AreaEventHost& h) { h.camera({event::CameraCommand::End{}}); }, {"camera End"}},
      {"camera orbit",
       [](AreaEventHost& h) { h.camera({event::CameraCommand::Orbit{10, -20, 300}}); },
       {"camera Orbit { rotx: 10, roty: -20, dist: 300 }"}},
      {"gimmick door", [](AreaEventHost& h) { h.gimmick({event::GimmickCommand::OpenDoor{}}); }, {"gimmick OpenDoor"}},
      {"announce",
       [](AreaEventHost& h) { h.announce({event::DesktopTarget::DesktopItem{3, 4}}); },
       {"announce DesktopItem { ty: 3, id: 4 }"}},
      {"menu_ban", [](AreaEventHost& h) { h.menu_ban(true); }, {"menu_ban true"}},
      {"enemy_put none", [](AreaEventHost& h) { h.enemy_put(5, std::nullopt); }, {"enemy_put 5 (no position)"}},
      // The town holds no foe 5 to put, and no foe 9 to take out.
      {"enemy_put at a point",
       [](AreaEventHost& h) { h.enemy_put(5, std::array<std::uint32_t, 4>{0x3F800000u, 0, 0xC1200000u, 0x3F800000u}); },
       {"enemy_put 5 [1065353216, 0, 3240099840, 1065353216] (not done)"}},
      {"remove a foe", [](AreaEventHost& h) { h.remove(5, 9); }, {"remove 5 9 (not done)"}},
      {"remove a member", [](AreaEventHost& h) { h.remove(2, 14); }, {"remove 2 14 (not done)"}},
      {"play_pass_done", [](AreaEventHost& h) { h.play_pass_done(); }, {"play_pass_done"}},
      {"remove_trap_done", [](AreaEventHost& h) { h.remove_trap_done(); }, {}},
      {"open_menu", [](AreaEventHost& h) { h.open_menu(12); }, {"open_menu 12"}},
      {"begin gate murk", [](AreaEventHost& h) { h.begin(event::HostTask::GateMurkAnim); }, {"gate_murk_anim"}},
      {"begin overlay", [](AreaEventHost& h) { h.begin(event::HostTask::Overlay); }, {}},
      {"end player skill", [](AreaEventHost& h) { h.end(event::HostTask::PlayerSkill); }, {"player_skill done"}},
      {"end stream", [](AreaEventHost& h) { h.end(event::HostTask::Stream); }, {}},
      {"item_get_menu_end", [](AreaEventHost& h) { h.item_get_menu_end(); }, {"item_get_menu_end"}},
      {"pause_block", [](AreaEventHost& h) { h.pause_block(true); }, {}},
  };
  // The rows run in order on one scene, so each meets what the earlier ones left. An empty list
  // means the command writes no line at all, as with remove_trap_done, while "(not done)" marks a
  // command that was traced but refused.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.call), c.lines);
  }
}

TEST_F(AreaEventHostTest, CommandsTheWorldRefusesSaySoButTheCameraNeverDoes) {
  // No character 77 is in the town: it cannot be made see-through.
  EXPECT_EQ(run([](AreaEventHost& h) { h.trans(2, 77, true); }),
            std::vector<std::string>{"trans 2 77 true (not done)"});
}

TEST_F(AreaEventHostTest, TheCommandsSetTheWorldsWordsForItsOwnParts) {
  world::EventHostWords& words = scene->world->link.events.host;
  run([](AreaEventHost& h) { h.battle_ready(); });
  EXPECT_EQ(words.battle_ready_timer, -1.0f);
  run([](AreaEventHost& h) { h.condition_effect(true); });
  EXPECT_EQ(words.condition_effect, 1);
  run([](AreaEventHost& h) { h.condition_effect(false); });
  EXPECT_EQ(words.condition_effect, 0);

  // A held character stays held until the record is freed.
  using Held = std::optional<std::pair<std::int16_t, std::int16_t>>;
  // The cast to the optional type lets the expected value be compared with the world's word
  // directly.
  const auto held = [](std::int16_t ty, std::int16_t code) { return Held(std::pair<std::int16_t, std::int16_t>{ty, code}); };
  run([](AreaEventHost& h) { h.hold(std::pair<i16, i16>{1, 2}); });
  EXPECT_EQ(words.hold, held(1, 2));
  // A second hold does not replace the first: (3, 4) is dropped while (1, 2) is held. Only after
  // the empty hold is (3, 4) taken.
  run([](AreaEventHost& h) { h.hold(std::pair<i16, i16>{3, 4}); });
  EXPECT_EQ(words.hold, held(1, 2));
  run([](AreaEventHost& h) { h.hold(std::nullopt); });
  EXPECT_EQ(words.hold, Held{});
  run([](AreaEventHost& h) { h.hold(std::pair<i16, i16>{3, 4}); });
  EXPECT_EQ(words.hold, held(3, 4));

  // The ban keeps the menu word it found.
  words.menu_word = 41;
  run([](AreaEventHost& h) { h.menu_ban(true); });
  EXPECT_EQ(words.menu_ban, 1);
  EXPECT_EQ(words.saved_menu_word, 41);
  EXPECT_EQ(scene->field_ui->ctrl.dim_state, 0);
  // The word is changed before the ban is lifted to show that lifting does not save it again: the
  // saved word stays 41 and does not become 5.
  words.menu_word = 5;
  run([](AreaEventHost& h) { h.menu_ban(false); });
  EXPECT_EQ(words.menu_ban, 0);
  EXPECT_EQ(words.saved_menu_word, 41);

  // The play pass's end brings the noise in only at play word 3.
  scene->field_ui->ctrl.noise = 0;
  // With play word 3 the trace line also gains "noise 1"; in the table of trace lines above the
  // same command writes only its name.
  words.play_word = 3;
  EXPECT_EQ(run([](AreaEventHost& h) { h.play_pass_done(); }), std::vector<std::string>{"play_pass_done noise 1"});
  EXPECT_EQ(scene->field_ui->ctrl.noise, 1);

  // The get-item menu opens on the item's key.
  run([](AreaEventHost& h) { h.item_get_menu(1, 2, 3, 4); });
  // The key packs the second argument into the high half and the third into the low half: 2 *
  // 65536 + 3 = 131075. A third argument of -1 gives -1 for the whole key and is not packed.
  EXPECT_EQ(scene->field_ui->ctrl.item_words.item_code, 2 << 16 | 3);
  EXPECT_EQ(scene->field_ui->ctrl.open_request, 29);
  run([](AreaEventHost& h) { h.item_get_menu(1, 2, -1, 4); });
  EXPECT_EQ(scene->field_ui->ctrl.item_words.item_code, -1);

  std::array<event::PositionSlot, event::kListSlots> positions{};
  // Every number goes across unchanged and in the same order. Slots that were not filled arrive
  // with key -1, so a reader can tell them from a position that was set.
  positions[3] = {0x3F800000u, 2, 3, 4, 7, 0x40000000u, 1, 2};
  run([&](AreaEventHost& h) { h.set_positions(positions); });
  EXPECT_EQ(words.positions[3], (world::EventPlacement{0x3F800000u, 2, 3, 4, 7, 0x40000000u, 1, 2}));
  EXPECT_EQ(words.positions[0].key, -1);

  // The gate murk's animation holds its task while the world's byte is set.
  bool busy = false;
  words.gate_murk_anim = 1;
  // The callback returns nothing to run, so the answer is carried out through a captured variable.
  // Later tests set it to the opposite first, so that a call that never ran would be noticed.
  run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::GateMurkAnim); });
  EXPECT_TRUE(busy);
  words.gate_murk_anim = 0;
  run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::GateMurkAnim); });
  EXPECT_FALSE(busy);
  words.player_skill = 1;
  run([](AreaEventHost& h) { h.end(event::HostTask::PlayerSkill); });
  EXPECT_EQ(words.player_skill, 0);
}

TEST_F(AreaEventHostTest, OnlyLessonsOneAndTwoSetTheLessonWord) {
  struct Case {
    event::MessageKind kind;
    std::uint8_t word, flag;
  } kCases[] = {
      {event::MessageKind::teach(2), 6, 1}, {event::MessageKind::teach(1), 5, 1}, {event::MessageKind::teach(3), 0, 0},
      {event::MessageKind::teach(0), 0, 0}, {event::MessageKind::speech(), 0, 0}, {event::MessageKind::info(), 0, 0},
  };
  // Lesson 1 gives word 5 and lesson 2 gives word 6, each with the flag set. Lessons 0 and 3,
  // speech and info leave both alone.
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("{}", c.kind));
    world::EventHostWords& words = scene->world->link.events.host;
    // Both words are cleared for each row, or the 6 from the first row would still be there when a
    // row expects 0.
    words.lesson_word = words.lesson_flag = 0;
    run([&](AreaEventHost& h) { h.message_open({.kind = c.kind, .event = 52, .msg = 1}); });
    EXPECT_EQ(words.lesson_word, c.word);
    EXPECT_EQ(words.lesson_flag, c.flag);
  }
}

TEST_F(AreaEventHostTest, TheMapOpensAndARoomChangeClosesIt) {
  // The state starts at 0 so that the 1 below can only come from map_on.
  scene->field_ui->ctrl.dim_state = 0;
  EXPECT_EQ(run([](AreaEventHost& h) { h.map_on(); }), std::vector<std::string>{"map_on"});
  EXPECT_EQ(scene->field_ui->ctrl.dim_state, 1);
  // A town takes no room: the map stays as it was.
  EXPECT_EQ(run([](AreaEventHost& h) { h.room(-1, 3); }), std::vector<std::string>{"room -1 3"});
  EXPECT_EQ(scene->field_ui->ctrl.dim_state, 1);
}

TEST_F(AreaEventHostTest, TheFileListReloadsOnlyWhereTheRoomChangeAimed) {
  event::EventState state;
  // The first number of an entry is its type. Types 3 and 4 add to the registration count and type
  // 2 does not, so a reload adds exactly 2 here.
  state.entries[0] = {3, 10, 0, 0};
  state.entries[1] = {4, 11, 0, 0};
  state.entries[2] = {2, 12, 0, 0};
  world::WorldState& w = *scene->world;
  struct Case {
    const char* name;
    std::int32_t kind, target;
    bool reloads;
  } kCases[] = {
      {"a field aimed elsewhere", 1, 0, false},
      {"another place", 3, 3, false},
      {"the place aimed at", 0, 0, true},
  };
  // Equal numbers are not enough by themselves: place kind 3 aimed at 3 still does not reload,
  // while kind 0 aimed at 0 does.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The town's own kind is put back after the call, so the next row and its checks start from an
    // unchanged place.
    const std::int32_t kind = w.place.kind;
    w.place.kind = c.kind;
    w.link.events.host.target_place_kind = c.target;
    // The count is compared as a difference because the state is shared by the rows and reloading
    // adds to it.
    const std::uint32_t before = state.npc_registration;
    const std::vector<std::string> lines = run([&](AreaEventHost& h) { h.reload_file_list(state); });
    w.place.kind = kind;
    EXPECT_EQ(lines, c.reloads ? std::vector<std::string>{"reload_file_list"} : std::vector<std::string>{});
    // Entries of types 3 and 4 count as registered characters.
    EXPECT_EQ(state.npc_registration - before, c.reloads ? 2u : 0u);
  }
}

TEST_F(AreaEventHostTest, MessageOpenKeepsItsKeyAndOpensTheFieldWindow) {
  EXPECT_EQ(run([](AreaEventHost& h) {
              h.message_open({.kind = event::MessageKind::speech(), .event = 52, .msg = 0});
              h.message_open({.kind = event::MessageKind::teach(2), .event = 52, .msg = 3});
            }),
            (std::vector<std::string>{"message_open 52 0 Speech", "message_open 52 3 Teach(2)"}));
  // A message key holds the event in the high half and the message in the low half, so event 52
  // gives 3407872 for message 0 and 3407875 for message 3. Both are kept in the order they were
  // opened.
  EXPECT_EQ(scene->host.opened_messages, (std::vector<std::uint32_t>{52u << 16, 52u << 16 | 3}));
  ASSERT_FALSE(scene->field_ui->events.empty());
  EXPECT_EQ(run([](AreaEventHost& h) { h.message_close(); }), std::vector<std::string>{"message_close"});
}

TEST_F(AreaEventHostTest, AnAreaMissingFromTheTableCarriesAZeroRecordIntoTheSceneChange) {
  // Area 4 is looked up first and has a record that is not zero. If the failed look-up of area 5
  // kept the previous record, {7, 8, 9} would show up in the scene change.
  scene->host.area_table[4] = {7, 8, 9};
  std::uint32_t present = 0;
  EXPECT_EQ(run([&](AreaEventHost& h) { present = h.area(4); }), std::vector<std::string>{"area 4 [7, 8, 9]"});
  EXPECT_EQ(present, 1u);
  EXPECT_EQ(run([&](AreaEventHost& h) { present = h.area(5); }), std::vector<std::string>{"area 5 [0, 0, 0]"});
  EXPECT_EQ(present, 0u);
  // The change takes its area from the last look-up, not from its own arguments: area 5 with three
  // zeros. The six arguments are stored in order as the place, and one mode request is queued.
  EXPECT_EQ(run([](AreaEventHost& h) { h.change_scene(1, 2, 3, 4, 5, 6); }),
            std::vector<std::string>{"change_scene 1 2 3 4 5 6"});
  EXPECT_EQ(scene->host.current_area, (CurrentArea{5, {0, 0, 0}}));
  EXPECT_EQ(scene->host.change_scene.kind, 0);
  EXPECT_EQ(scene->host.change_scene.pick.area, 5);
  EXPECT_EQ(scene->host.change_scene.pick.present, (std::array<std::uint32_t, 3>{}));
  EXPECT_EQ(scene->host.change_scene.place, (std::array<std::int16_t, 6>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(scene->host.requests.size(), 1u);
  EXPECT_EQ(scene->host.requests[0], (ModeRequest{request::ChangeMode{6, 7}}));
}

TEST_F(AreaEventHostTest, TheFrameRateOverrideSetsTheAreasDivisor) {
  EXPECT_EQ(scene->frame_divisor(), 2u);
  // Zero lifts the override and is not used as a divisor: the area goes from 2 to 1 and back to
  // its own 2.
  run([](AreaEventHost& h) { h.set_frame_rate(1); });
  EXPECT_EQ(scene->frame_divisor(), 1u);
  run([](AreaEventHost& h) { h.set_frame_rate(0); });
  EXPECT_EQ(scene->frame_divisor(), 2u);
}

TEST_F(AreaEventHostTest, ThePauseWaitsForPlayPastTheTenthFrameAndTheEventsEntry) {
  struct Case {
    const char* name;
    std::uint32_t step_phase, step_count;
    std::optional<std::int32_t> vm_phase;
    std::int32_t scene_phase;
    bool allowed;
  } kCases[] = {
      {"the tenth frame of play", 2, 10, std::nullopt, 4, false},
      {"the eleventh", 2, 11, std::nullopt, 4, true},
      {"still loading", 1, 40, std::nullopt, 4, false},
      {"events before their entry", 2, 11, 3, 4, false},
      {"events past their entry", 2, 11, 4, 4, true},
      {"events stopped", 2, 11, -1, 5, false},
  };
  // Play must be in step phase 2 with a count above 10, so 10 is refused and 11 allowed. If there
  // is an event machine, it must also have passed its entry: phase 3 is refused and 4 allowed.
  // Without a machine only the world's step decides.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene->world->step_phase = c.step_phase;
    scene->world->step_count = c.step_count;
    // The machine of the row before is removed first, since a row without a phase has to run with
    // no machine at all.
    scene->events.reset();
    if (c.vm_phase) {
      // The script set is empty because only the phase number is read here.
      scene->events = std::make_unique<event::EventVm>(
          std::make_shared<const event::ScriptSet>(std::vector<event::ScriptEvent>{}, std::uint8_t{0}));
      scene->events->state.phase = *c.vm_phase;
    }
    scene->phase = c.scene_phase;
    EXPECT_EQ(scene->entry_settled(), c.allowed);
  }
}

TEST_F(AreaEventHostTest, ThePauseBlockIsHandedOnOnce) {
  // The value outlives the short-lived host because the scene keeps it until it is asked for. The
  // first read hands it over and clears it, so an empty answer means no change and is different
  // from false.
  run([](AreaEventHost& h) { h.pause_block(true); });
  EXPECT_EQ(scene->pause_block(), std::optional<bool>(true));
  EXPECT_EQ(scene->pause_block(), std::nullopt);
  run([](AreaEventHost& h) { h.pause_block(false); });
  EXPECT_EQ(scene->pause_block(), std::optional<bool>(false));
  EXPECT_EQ(scene->pause_block(), std::nullopt);
}

TEST_F(AreaEventHostTest, MenuBanHidesTheHudAndLiftingItOpensIt) {
  // One ban sets both the menu and the target ban and takes away the allowed state; lifting it
  // turns all three back.
  run([](AreaEventHost& h) { h.menu_ban(true); });
  EXPECT_EQ(scene->field_ui->ctrl.menu_ban, 1);
  EXPECT_EQ(scene->field_ui->ctrl.target_ban, 1);
  EXPECT_EQ(scene->field_ui->ctrl.allow_state, 0);
  run([](AreaEventHost& h) { h.menu_ban(false); });
  EXPECT_EQ(scene->field_ui->ctrl.menu_ban, 0);
  EXPECT_EQ(scene->field_ui->ctrl.target_ban, 0);
  EXPECT_EQ(scene->field_ui->ctrl.allow_state, 1);
}

// A stream that plays `frames` frames, drawing from riv everi's generator on each.
class DrawingStream final : public AreaStream {
 public:
  // The world is held by reference, so it must outlive the stream. Here the scene owns both.
  DrawingStream(world::WorldState& world, int frames) : world_(world), frames_(frames) {}
  std::optional<gs::GsFrame> step(const PadFrame&, std::vector<ModeRequest>&) override {
    // The count is tested before it is lowered, so a stream of 1 frame gives a frame on its first
    // step and ends on its second.
    if (frames_-- <= 0) return std::nullopt;
    // The draw is imitated by moving the generator's state, which is what the host has to notice
    // and undo.
    world_.combat.world_random.state += 17;
    return gs::GsFrame{};
  }
  std::uint64_t random_state() const override { return 0; }
  ArchiveRef archive() const override { return {}; }

 private:
  world::WorldState& world_;
  int frames_;
};

TEST_F(AreaEventHostTest, TheScriptsStreamCountsAsPlayedAndPutsTheGeneratorBack) {
  // With no stream set, busy answers false at once and writes no line.
  bool busy = true;
  EXPECT_EQ(run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::Stream); }), std::vector<std::string>{});
  EXPECT_FALSE(busy);
  // Neither number can be played, and a script must not hang on that: each is traced, logged and
  // counted as played. Only for 4 does the log name a missing file.
  EXPECT_EQ(run([](AreaEventHost& h) { h.stream(-3); }), std::vector<std::string>{"stream -3"});
  EXPECT_TRUE(logged("events: stream -3; counted as played"));
  EXPECT_EQ(run([](AreaEventHost& h) { h.stream(4); }), std::vector<std::string>{"stream 4"});
  EXPECT_TRUE(logged("events: stream 4: not found: str8000e; counted as played"));

  // This is the state to go back to. It equals the world's own, so the draw of 17 takes the
  // generator from 1234 to 1251 on the first poll, and the second poll, which ends the stream,
  // returns it to 1234.
  scene->host.stream_random = 1234;
  scene->world->combat.world_random.state = 1234;
  scene->event_stream = std::make_unique<DrawingStream>(*scene->world, 1);
  EXPECT_EQ(run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::Stream); }), std::vector<std::string>{});
  EXPECT_TRUE(busy);
  EXPECT_EQ(run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::Stream); }),
            std::vector<std::string>{"stream done"});
  EXPECT_FALSE(busy);
  // The finished stream is released by the poll that ends it, so a script that polls again finds
  // no stream.
  EXPECT_FALSE(scene->event_stream);
  EXPECT_EQ(scene->world->combat.world_random.state, 1234u);
  EXPECT_TRUE(logged("a task drew rand() while the stream played"));
}

// The effect host as far as the ending goes: the names it was handed, busy until told.
class EndingFx final : public world::WorldFx {
 public:
  void set_pending(world::EffectSetup setup) override {
    // A setup without names leaves the earlier ones in place, so another effect cannot make the
    // ending look as if it had not begun.
    if (setup.player_names) names = std::move(setup.player_names);
  }
  // Not busy before the names arrive, busy from then on, and free again once the test sets
  // finished.
  bool is_busy() const override { return names.has_value() && !finished; }
  std::optional<desktop::PlayerNames> names;
  bool finished = false;
};

TEST_F(AreaEventHostTest, TheEndingHandsTheNamesToTheEffectHostAndWaitsOnItsRoll) {
  auto owned = std::make_unique<EndingFx>();
  // The reference is taken before ownership moves to the world. It stays good only as long as the
  // world keeps this effect host.
  EndingFx& fx = *owned;
  scene->world->set_fx(std::move(owned));
  bool busy = true;
  // Asked before the ending has begun, the task must not hold the script.
  run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::EndingKanji); });
  EXPECT_FALSE(busy);
  EXPECT_EQ(run([](AreaEventHost& h) { h.begin(event::HostTask::EndingKanji); }),
            std::vector<std::string>{"ending_kanji"});
  ASSERT_TRUE(fx.names);
  run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::EndingKanji); });
  EXPECT_TRUE(busy);
  fx.finished = true;
  run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::EndingKanji); });
  EXPECT_FALSE(busy);
}

TEST_F(AreaEventHostTest, BusyAnswersFalseWithoutAColourTaskOrForAnUnknownTask) {
  struct Case {
    event::HostTask task;
    bool busy;
  } kCases[] = {
      {event::HostTask::HodrinColour, false},
      {event::HostTask::Overlay, false},
      {event::HostTask::StaffRoll, false},
      {static_cast<event::HostTask>(7), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.task));
    // Starting from true means that the false has to be written by the call. The value 7 checks
    // that a number outside the known tasks is answered and does not make the script wait for
    // ever.
    bool busy = true;
    run([&](AreaEventHost& h) { busy = h.busy(c.task); });
    EXPECT_EQ(busy, c.busy);
  }
}

TEST_F(AreaEventHostTest, TheColourTaskRunsUntilItsProgramEnds) {
  EXPECT_EQ(run([](AreaEventHost& h) { h.hodrin_colour(1); }), std::vector<std::string>{"hodrin_colour 1"});
  ASSERT_TRUE(scene->host.colour_task);
  int frames = 0;
  bool busy = true;
  // Nothing but busy is called in the loop, so the poll itself must advance the colour program.
  // The limit of 10000 turns a program that never ends into a failed check instead of an endless
  // test.
  while (busy && frames < 10000) {
    run([&](AreaEventHost& h) { busy = h.busy(event::HostTask::HodrinColour); });
    ++frames;
  }
  EXPECT_FALSE(busy);
  EXPECT_LT(frames, 10000);
  // The task is removed when its program ends, which is also why a later poll would answer false.
  EXPECT_FALSE(scene->host.colour_task);
}

TEST(AreaEventFades, TheFadeSlotsStartContinueAndRunOut) {
  // A slot is written here as start level, end level, running and frames. Levels sit in the top
  // byte, so 128 is 0x80000000 and 64 is 0x40000000.
  HostCore core;
  // With no current fade, more and reset start slot 0 going from the level down to 0.
  area_events::fade_slots(core, 30, 128, true, true);
  EXPECT_EQ(core.fade_current, 0);
  EXPECT_EQ(core.fades[0], (FadeSlot{0x80000000u, 0, 1, 30}));
  // More without reset continues the current slot from where it was going.
  area_events::fade_slots(core, 10, 0x1FF, true, false);
  EXPECT_EQ(core.fades[0], (FadeSlot{0, 0xFF000000u, 1, 10}));
  // Plain fades take the free slots in turn; with all four running none starts.
  for (std::int32_t slot = 1; slot < 4; ++slot) {
    area_events::fade_slots(core, 30, 128, false, false);
    EXPECT_EQ(core.fade_current, slot);
  }
  // A copy is kept because the next two calls must leave all four slots exactly as they are.
  const auto full = core.fades;
  area_events::fade_slots(core, 30, 128, false, false);
  // When no slot is free the current one becomes -1, and a later call to continue then has nothing
  // to continue.
  EXPECT_EQ(core.fade_current, -1);
  EXPECT_EQ(core.fades, full);
  // More without reset while there is no current fade does nothing.
  area_events::fade_slots(core, 5, 5, true, false);
  EXPECT_EQ(core.fades, full);
  // A plain reset stops them all and starts slot 0.
  area_events::fade_slots(core, 8, 64, false, true);
  EXPECT_EQ(core.fade_current, 0);
  EXPECT_EQ(core.fades[0], (FadeSlot{0, 0x40000000u, 1, 8}));
  // The reset must also stop slots 1 to 3, which were still running from the loop above.
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(core.fades[i].running, 0u);
}

TEST(AreaEventSounds, EachSoundCommandQueuesAtMostOneRequest) {
  struct Case {
    std::int16_t cmd, p0, p1, p2;
    std::optional<ModeRequest> want;
  } kCases[] = {
      {0, 12, 0, 0, request::SqPlay{12}},
      {2, 3, 60, 100, request::SqFade{3, 100, 60, 3}},
      {4, -1, -1, 0, request::Se{-1}},  // p1 0xFFFF plays the effect even for a negative number
      {4, 5, 0x17F, 0, request::SeNote{5, 127}},
      {4, 5, 0x80, 0, request::SeNote{5, 0}},  // a negative note is taken as 0
      {4, -2, 3, 0, std::nullopt},
      {7, 0, 0, 0, request::VoiceStop{}},
      {8, 1, 90, 0, request::PortVolume{1, 90}},
      {8, -1, 90, 0, std::nullopt},
      {10, 0, 0, 0, request::HoldBgm{}},
      {1, 0, 0, 0, std::nullopt},
      {11, 0, 0, 0, std::nullopt},
  };
  // The fade takes its last two arguments in swapped order: 60 and 100 go in and come out as 100
  // and 60. For a note only the low byte counts, read as signed: 0x17F gives 127, and 0x80 would
  // be -128 and becomes 0. A negative effect number with an ordinary note, or a negative port,
  // queues nothing.
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("sound {} {} {} {}", c.cmd, c.p0, c.p1, c.p2));
    EXPECT_EQ(area_events::sound_request(c.cmd, c.p0, c.p1, c.p2), c.want);
  }
}

TEST(AreaEventParty, CharacterZeroShowsAs18UntilTheQuellDrainFlagIsSet) {
  SaveData save = SaveData::zeroed();
  // Only character 0 is changed; 4 passes through as it is. The flag is one byte of the save, and
  // once it is set 0 is shown as itself.
  EXPECT_EQ(area_events::party_display_id(save, 0), 18);
  EXPECT_EQ(area_events::party_display_id(save, 4), 4);
  save.set_u8(26481, 1);
  EXPECT_EQ(area_events::party_display_id(save, 0), 0);
}

TEST(AreaEventTrace, TheTraceKeepsItsLastLines) {
  HostCore core;
  for (std::size_t i = 0; i < HostCore::kTraceCap + 5; ++i) core.push_trace(fmt::format("line {}", i));
  ASSERT_EQ(core.trace.size(), HostCore::kTraceCap);
  EXPECT_EQ(core.trace.front().text, "line 5");
  EXPECT_EQ(core.trace.back().text, fmt::format("line {}", HostCore::kTraceCap + 4));
  EXPECT_TRUE(core.trace_capped);
}


namespace soak {

// Five hundred events whose only block plays a noise on every pass: every frame writes
// trace lines, which the host's cap holds.
std::vector<event::ScriptEvent> noisy_events(std::uint16_t count) {
  std::vector<event::ScriptEvent> events;
  // Events are numbered from 0 and all have the same single block, so the count changes how much
  // is run in a frame but not what is run.
  for (std::uint16_t n = 0; n < count; ++n)
    events.push_back(event::test::event(n, {event::test::block({event::test::ins(3), event::test::ins(97)})}));
  return events;
}

}  // namespace soak

TEST_F(AreaEventHostTest, TheQueriesAnswerFromTheWorldTheFieldUiAndThePad) {
  world::WorldState& w = *scene->world;
  // The seven numbers are all different, so two that were swapped in the answer would show.
  w.place.kind = 2, w.place.row = 3, w.place.place = 8, w.place.dungeon = 14, w.place.section = 5;
  w.place.floor = 1, w.place.room = 6;
  // The -1 is an empty place in the party, which is why the answer counts 2 members.
  w.party.party_ids = {0, 4, -1};
  scene->host.pad.pressed = 0x20;
  w.combat.boss_fight.id = 7;
  AreaHostRecord record;
  // One host serves all the queries here, since the answers matter and not the trace lines.
  AreaEventHost host(*scene, record);
  EXPECT_EQ(host.place(), (event::Place{2, 3, 8, 14, 5, 1, 6}));
  EXPECT_EQ(host.party(), (event::PartyAnswer{{0, 4, -1}, 2}));
  EXPECT_EQ(host.frame_rate(), 2);
  EXPECT_EQ(host.game_status(), 5);
  // A single shared button is enough: 0x20 is part of 0x30, while 0x40 has nothing in common with
  // it.
  EXPECT_TRUE(host.pad_pushed(0x30));
  EXPECT_FALSE(host.pad_pushed(0x40));
  EXPECT_EQ(host.field_menu(), std::nullopt) << "the town opens with no menu";

  // A boss counts while it stands; once its fight has finished it is not there.
  EXPECT_TRUE(host.boss(7));
  EXPECT_FALSE(host.boss(8));
  w.combat.boss_fight.finished = 1;
  EXPECT_FALSE(host.boss(7));
  w.combat.boss_fight = {};
  EXPECT_FALSE(host.boss(-1)) << "no boss is no boss -1";

  // The party fell: the flag, or the screen the frame started from it.
  EXPECT_FALSE(host.game_over());
  // Each of the two signs is tried without the other, as either must be enough. The flag is
  // cleared again before the screen is set.
  w.link.game_over = 1;
  EXPECT_TRUE(host.game_over());
  w.link.game_over = 0;
  scene->game_over = GameOverScreen{};
  EXPECT_TRUE(host.game_over());

  // A reference of no kind names nothing; the town has no area file, so no marker.
  EXPECT_FALSE(host.target_alive(0x09000001u, 0, 0));
  EXPECT_EQ(host.marker(3), std::nullopt);
  EXPECT_EQ(host.marker(-1), std::nullopt);
  EXPECT_EQ(host.story_area(5), std::nullopt);
}

TEST_F(AreaEventHostTest, AFoeTakesTheAngleOfTheScriptsPositionItIsPutAt) {
  std::array<world::EventPlacement, 16> positions{};
  // Slots 2 and 5 stand at the same x, y and z but differ in w and angle. The first row asks with
  // the w of slot 5 and still gets the angle of slot 2, which shows that w is ignored and the
  // lowest slot wins.
  positions[2] = {0x3F800000u, 0, 0xC1200000u, 0x3F800000u, 7, 0x3FC90FDBu, 1, 2};
  positions[5] = {0x3F800000u, 0, 0xC1200000u, 0, 9, 0x40490FDBu, 1, 2};
  struct Case {
    const char* name;
    std::array<std::uint32_t, 4> at;
    std::optional<std::uint32_t> angle;
  } kCases[] = {
      {"the first position at the point, w aside", {0x3F800000u, 0, 0xC1200000u, 0}, 0x3FC90FDBu},
      {"a point no position stands at", {0x3F800000u, 0, 0x41200000u, 0x3F800000u}, std::nullopt},
      // +0 and -0 are one number but two bit patterns.
      {"y as -0", {0x3F800000u, 0x80000000u, 0xC1200000u, 0x3F800000u}, std::nullopt},
  };
  // Coordinates are compared as bits and not as floats. The second row differs from the stored
  // point only in the sign of z, and an empty answer means that no angle applies, which is not the
  // same as an angle of 0.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(area_events::position_angle(positions, c.at), c.angle);
  }
}

class DoorArea final : public world::testing::BareArea {
 public:
  // The floor and room are recorded as they come, so the test can see which door was opened.
  // Closing takes no room and is only counted.
  void room_gimmick(std::int32_t floor, std::int32_t room) override { opened.push_back({floor, room}); }
  void room_reset() override { ++closed; }
  std::vector<std::pair<std::int32_t, std::int32_t>> opened;
  int closed = 0;
};

TEST_F(AreaEventHostTest, TheDoorGimmicksOpenAndCloseTheCurrentRoomsDoor) {
  world::WorldState& w = *scene->world;
  auto owned = std::make_unique<DoorArea>();
  DoorArea& area = *owned;
  w.area = std::move(owned);
  // The command names no room, so the pair {2, 5} expected below has to come from the world's
  // current place.
  w.place.floor = 2, w.place.room = 5;
  (void)log::ConsoleLog::take();
  using G = event::GimmickCommand;
  EXPECT_EQ(run([](AreaEventHost& h) { h.gimmick({G::OpenDoor{}}); }), std::vector<std::string>{"gimmick OpenDoor"});
  EXPECT_EQ(area.opened, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 5}}));
  EXPECT_EQ(run([](AreaEventHost& h) { h.gimmick({G::CloseDoor{}}); }), std::vector<std::string>{"gimmick CloseDoor"});
  EXPECT_EQ(area.closed, 1);
  // The smoke and the clearing do nothing; the radiator says once that it is missing.
  run([](AreaEventHost& h) { h.gimmick({G::BossSmoke{1, 2, 3, 4, 5}}); });
  run([](AreaEventHost& h) { h.gimmick({G::DeleteAll19{}}); });
  EXPECT_EQ(area.opened.size(), 1u);
  EXPECT_EQ(area.closed, 1);
  run([](AreaEventHost& h) { h.gimmick({G::Radiator{1, 2, 3, 4, 5, 6, 7, 8}}); });
  run([](AreaEventHost& h) { h.gimmick({G::Radiator{1, 2, 3, 4, 5, 6, 7, 8}}); });
  // The lines are counted straight from the log, because logged would say that the text is there
  // without saying how often. Two radiators were sent in separate runs and must give one line.
  int said = 0;
  for (const std::string& line : log::ConsoleLog::take())
    said += line.find("the radiator gimmick is not ported yet") != std::string::npos ? 1 : 0;
  EXPECT_EQ(said, 1) << "said once, on the first radiator";
}

TEST_F(AreaEventHostTest, TheThirdLessonsInputMarksTheLessonDoneAfterTheStep) {
  struct Case {
    const char* name;
    std::uint32_t pressed;
    std::uint8_t word;
  } kCases[] = {
      {"the third lesson's button", 0x04, 7},
      {"another button", 0x02, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row needs a new town: the lesson word, the machine and the buttons of the row before
    // would otherwise carry over.
    SetUp();
    const std::vector<event::ScriptEvent> events{event::test::event(1, {event::test::block({event::test::ins(38)})})};
    scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>(events, std::uint8_t{0}));
    // The machine and the scene are put past their entry phases so that the script runs at once.
    scene->events->state.phase = 5;
    scene->phase = 4;
    scene->host.pad.pressed = c.pressed;
    world::EventHostWords& words = scene->world->link.events.host;
    // The button is held for up to 8 frames and the loop stops when the word is set. The wrong
    // button uses up all 8 and leaves 0. Word 7 follows on from the 5 and 6 of the first two
    // lessons, but comes from running the area's events and not from opening a message.
    for (int frame = 0; frame < 8 && words.lesson_word == 0; ++frame) run_area_events(*scene);
    EXPECT_EQ(words.lesson_word, c.word);
    EXPECT_EQ(words.lesson_flag, c.word != 0 ? 1 : 0);
  }
}

TEST_F(AreaEventHostTest, ARepeatableScriptKeepsTheTraceAtItsCapFor100000Frames) {
  event::EventVm vm(std::make_shared<const event::ScriptSet>(soak::noisy_events(1), std::uint8_t{0}));
  vm.state.phase = 5;
  (void)log::ConsoleLog::take();
  std::size_t most = 0;
  for (int frame = 0; frame < 100000; ++frame) {
    AreaHostRecord record;
    AreaEventHost host(*scene, record);
    vm.step(host);
    // The size is watched after every frame as well as at the end, because a trace that grew past
    // the cap and was trimmed later would pass a check made only once.
    most = std::max(most, scene->host.trace.size());
  }
  EXPECT_EQ(scene->host.trace.size(), HostCore::kTraceCap);
  EXPECT_EQ(most, HostCore::kTraceCap);
  EXPECT_EQ(scene->host.trace.back().text, "noise 1");
  // The log is emptied before the loop, so the notice found here was written during this run.
  EXPECT_TRUE(logged("area event trace: keeping the last 10000 lines"));
}

// A script's message as a player meets it: event 52 opens its message 0 in the field's
// window, the player's confirm button (read from the world's save image) answers it, the
// window closes, and the event's next block runs. What the frames leave (the trace, the event word, the world)
// is the same on a second run.
struct MessageLeg {
  std::vector<std::string> trace;
  std::uint64_t word = 0;
  std::vector<std::uint64_t> hashes;
  // Stays -1 if the message is never answered, which fails the check on the frame.
  int answered_at = -1;
};

MessageLeg run_message_leg() {
  namespace et = event::test;
  // The first block opens message 0 and then sets bit 9 of the event's word; the second sets bit
  // 10. Bit 10 therefore shows that the script went on after the message.
  event::ScriptEvent e = et::event(52, {et::block({et::ins(5, {0}), et::ins(1, {9})}), et::block({et::ins(1, {10})})});
  const std::string line = "MESSAGE";
  e.messages = {event::make_message(0, std::nullopt, std::span(&line, 1))};
  const std::vector<event::ScriptEvent> events{e};
  // The machine is shared because the stage callback below holds it too, and it has to live as
  // long as the scene may call it.
  auto vm = std::make_shared<event::EventVm>(std::make_shared<const event::ScriptSet>(events, std::uint8_t{3}));
  vm->state.phase = 5;
  // The machine runs at the frame's event station with the area's host, as in a field
  // whose world plays (its field UI started afresh).
  testing::TestParts parts;
  parts.hosts = [vm](testing::StageLog& log) {
    log.on_stage = [vm](AreaStage stage, AreaScene& scene) {
      // The machine is stepped once a frame, at the events stage only, and not before the world
      // plays. Stepping it at other stages would run the script several times in a frame.
      if (stage != AreaStage::Events || scene.world->step_phase != 2) return;
      AreaHostRecord record;
      AreaEventHost host(scene, record);
      vm->step(host);
    };
  };
  std::unique_ptr<AreaScene> scene = testing::assembled_town(parts);
  // The scene's own machine gets no scripts, so the trace holds only what the machine in the
  // callback does.
  scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
  scene->phase = 4;
  // The button is read from the save because confirm can depend on it; a fixed mask could press
  // the wrong one.
  const std::uint32_t confirm = desktop::confirm_mask_of(scene->world->save_record.save);
  MessageLeg out;
  const desktop::Layers none;
  for (int frame = 0; frame < 600; ++frame) {
    // The player presses the confirm button every 40th frame from the 60th on.
    PadFrame pad;
    // Both conditions must hold, so the first press falls on frame 80, the next on 120, and so on.
    // Each lasts one frame.
    if (frame >= 60 && frame % 40 == 0) pad.pressed = confirm;
    (void)scene->step(pad);
    // The first trace line is the opening and the second is the answer, so the frame on which the
    // second appears is the one recorded.
    if (out.answered_at < 0 && scene->host.trace.size() >= 2) out.answered_at = frame;
    // One hash a frame lets two runs be compared all the way through and not only in their final
    // state.
    out.hashes.push_back(world::testing::world_hash(*scene->world, nullptr, none).whole());
  }
  for (const TraceLine& t : scene->host.trace) out.trace.push_back(t.text);
  out.word = event::state::event_word(scene->world->save_record.save, 52);
  return out;
}

TEST_F(AreaEventHostTest, AScriptsMessageInTheFieldIsAnsweredByThePlayerAndItsNextBlockRuns) {
  const MessageLeg first = run_message_leg();
  // The window closes itself once answered in a field; only a set-up window is closed by
  // the script.
  EXPECT_EQ(first.trace, (std::vector<std::string>{"message_open 52 0 Speech", "message_check 1"}));
  // The window answers two frames after the press that finds it waiting.
  EXPECT_TRUE(first.answered_at >= 62 && first.answered_at % 40 == 2) << "answered at frame " << first.answered_at;
  // Bits 9 and 10 together are 1536. The mask leaves out the other bits of the word, about which
  // this test makes no claim.
  EXPECT_EQ(first.word & ((1u << 9) | (1u << 10)), (1u << 9) | (1u << 10)) << "both blocks ran";
  // The second run builds its own scene and machine, so a difference would mean that something
  // besides the input and the starting state affects the outcome.
  const MessageLeg second = run_message_leg();
  EXPECT_EQ(second.trace, first.trace);
  EXPECT_EQ(second.word, first.word);
  EXPECT_EQ(second.hashes, first.hashes);
}

}  // namespace
}  // namespace tovel

