#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../tovel-desktop/tests/support/picture.h"
#include "app_kit.h"
#include "area_fixture.h"
#include "fieldui_fixture.h"
#include "menu_rig.h"
#include "party_rig.h"
#include "recording_scene.h"
#include "synthetic_area.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/log.h"
#include "tovel/event/vm/vm.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/keyitem.h"
#include "tovel/fieldui/menus/skill.h"
#include "tovel/fieldui/menus/target.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_cards.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/session.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using testing::TestParts;
using Names = std::vector<std::string>;

class AreaFrameTest : public testing::AreaTest {
 protected:
  static std::shared_ptr<Names> names_of(AreaScene& scene) {
    return static_cast<testing::StageLog&>(*scene.hosts).names;
  }
};

const Names kPlayingFrame{
    "count", "take output", "world flags", "ride", "input hook", "map button", "menu orders",
    "field UI", "field UI: streams", "field UI: mount", "field UI: map wait", "field UI: party cards",
    "field UI: other cards", "field UI: run", "field UI: drain", "field UI: close after menu", "stream picture",
    "world step", "effect music", "gate stream", "member commands", "notices", "effect sounds", "merchant sound",
    "notice screens", "map and HUD", "flash fade", "fades", "markers", "overlay", "place code", "output",
};

TEST_F(AreaFrameTest, AFrameRunsItsStagesInTheirOrder) {
  struct Case {
    const char* name;
    std::int32_t phase;
    bool with_events;
    Names want;
  } kCases[] = {
      {"a playing area without events", 0, false, kPlayingFrame},
      {"events at phase 1 run first", 1, true,
       [] {
         Names n = kPlayingFrame;
         n.insert(n.begin() + 1, "events");
         return n;
       }()},
      {"phase 5 keeps the ride, the map button, the field UI, the map and the fades still", 5, true,
       {"count", "take output", "world flags", "input hook", "menu orders", "stream picture",
        "world step", "effect music", "gate stream", "member commands", "notices", "effect sounds", "merchant sound",
        "notice screens", "flash fade", "markers", "overlay", "place code", "output"}},
      {"phase 2 shows the entry screen", 2, true,
       [] {
         Names n = kPlayingFrame;
         n.insert(n.begin() + 1, "events");
         n.insert(n.end() - 1, "entry screen");
         return n;
       }()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto scene = testing::assembled_town();
    scene->world->step_phase = 2, scene->world->step_count = 5;
    scene->world->link.map_byte = 1;
    if (c.with_events) scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
    scene->phase = c.phase;
    auto names = names_of(*scene);
    // Stage names only: the world's own step counters move on underneath.
    (void)scene->step(PadFrame{});
    EXPECT_EQ(*names, c.want);
  }
}

// What the world raised reaches the scene and the field UI once, and the field UI's
// flags and open menu reach the world every frame.
TEST_F(AreaFrameTest, TheWorldAndTheSceneTradeTheirFlagsEachFrame) {
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  fieldui::FieldUiState& ui = *scene->field_ui;
  w.step_phase = 2, w.step_count = 5;
  auto names = names_of(*scene);
  const auto ran = [&](const char* stage) { return std::count(names->begin(), names->end(), stage); };

  // A quiet frame: no map button without the map byte, no game-over start.
  w.link.open_menu = 9;
  (void)scene->step(PadFrame{});
  EXPECT_EQ(ran("map button"), 0);
  EXPECT_EQ(ran("game-over start"), 0);
  EXPECT_EQ(w.link.open_menu, ui.open_menu_id());
  EXPECT_EQ(w.link.field_ui_flags, ui.world_flags());
  EXPECT_FALSE(scene->game_over);
  EXPECT_EQ(scene->pause_block(), std::nullopt);

  // The party fell and the player locked on: both are taken once.
  names->clear();
  w.link.game_over = 1, w.link.status = 1, w.link.map_byte = 1;
  (void)scene->step(PadFrame{});
  EXPECT_EQ(ran("game-over start"), 1);
  EXPECT_EQ(ran("map button"), 1);
  EXPECT_EQ(w.link.game_over, 0);
  EXPECT_EQ(w.link.status, 0);
  ASSERT_TRUE(scene->game_over);
  // The screen's overlay, later in the same frame, has made its first move.
  EXPECT_EQ(scene->game_over->state, 1u);
  EXPECT_EQ(ui.ctrl.menu_ban, 1);
  EXPECT_EQ(ui.ctrl.lock_on, 1);
  EXPECT_EQ(scene->pause_block(), std::optional<bool>(true));
  EXPECT_EQ(scene->pause_block(), std::nullopt);

  // The next frame the world sees the ban and the lock-on in the field UI's flags.
  names->clear();
  (void)scene->step(PadFrame{});
  EXPECT_EQ(ran("game-over start"), 0);
  EXPECT_EQ(w.link.field_ui_flags & 0x01000100u, 0x01000100u);
}

// The world's talk step leaves its menu orders among its host requests; the frame hands
// them to the field UI in its own records and leaves the rest for their readers.
TEST_F(AreaFrameTest, TheWorldsMenuOrdersReachTheFieldUiAndTheOtherRequestsStay) {
  using world::HostRequest;
  struct Case {
    const char* name;
    HostRequest request;
    bool taken;
    fieldui::WorldMenuRequest order;
  } kCases[] = {
      {"the top menu of a press", {.kind = 9, .half = 2}, true, {.kind = 9, .menu_or_arg = 2}},
      {"a member's menu", {.kind = 0, .half = 7, .word = 41, .first = 3, .second = 23}, true,
       {.kind = 0, .menu_or_arg = 7, .first_id = 41, .menu = 23}},
      {"a townsperson's talk", {.kind = 5, .half = 1, .word = 1, .first = std::uint64_t{88} << 32, .second = 4}, true,
       {.kind = 5, .menu_or_arg = 1, .first_id = 1, .second_id = 88, .menu = 4}},
      {"a townsperson's service", {.kind = 6, .half = 1, .word = 88, .first = 2, .second = 4}, true,
       {.kind = 6, .menu_or_arg = 4, .first_id = 88, .menu = 4}},
      {"the end of a lock", {.kind = 10}, true, {.kind = 10}},
      {"a blocked target", {.kind = 8, .half = 7}, false, {}},
      {"a camera shot", {.kind = HostRequest::kCameraShot, .camera = world::CameraShot{}}, false, {}},
      {"a cast output", {.kind = HostRequest::kCastOutput, .half = 3}, false, {}},
  };
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    w.host_requests = {c.request};
    const std::vector<fieldui::WorldMenuRequest> orders = take_menu_orders(w);
    ASSERT_EQ(orders.size(), c.taken ? 1u : 0u);
    EXPECT_EQ(w.host_requests.size(), c.taken ? 0u : 1u);
    if (!c.taken) continue;
    EXPECT_EQ(orders[0].kind, c.order.kind);
    EXPECT_EQ(orders[0].menu_or_arg, c.order.menu_or_arg);
    EXPECT_EQ(orders[0].first_id, c.order.first_id);
    EXPECT_EQ(orders[0].second_id, c.order.second_id);
    EXPECT_EQ(orders[0].menu, c.order.menu);
  }

  // A frame takes the press's order, and the field UI is asked to open that list.
  w.step_phase = 2, w.step_count = 5;
  w.host_requests = {{.kind = 9, .half = 1}, {.kind = 8, .half = 7}};
  fieldui::FieldUiState& ui = *scene->field_ui;
  ui.ctrl.open_request = 0xFFFF;
  (void)scene->step(PadFrame{});
  EXPECT_TRUE(ui.ctrl.open_request == 1 || ui.open_menu_id() == 1) << ui.ctrl.open_request;
  ASSERT_EQ(w.host_requests.size(), 1u);
  EXPECT_EQ(w.host_requests[0].kind, 8);
}

TEST_F(AreaFrameTest, AGameOverScreenThatTookOverIsTheWholeFrame) {
  auto scene = testing::assembled_town();
  scene->game_over = GameOverScreen{.state = 4};
  scene->requests.clear();
  const std::uint32_t world_steps = scene->world->step_count;
  const gs::GsFrame frame = scene->step(PadFrame{});
  EXPECT_EQ(frame.clear_colour, 0x4Fu);
  EXPECT_EQ(*names_of(*scene), (Names{"count", "game over"}));
  EXPECT_EQ(scene->world->step_count, world_steps);
  EXPECT_EQ(scene->frame_count, 1u);
}

TEST_F(AreaFrameTest, AStreamThatOwnsThePictureKeepsTheWorldStill) {
  TestParts parts;
  parts.hosts = [](testing::StageLog& log) {
    log.on_field_ui_stage = [](FieldUiStage s, AreaScene& scene) {
      if (s != FieldUiStage::Streams) return;
      gs::GsFrame frame;
      frame.clear_colour = 0x77;
      scene.pending_output = std::move(frame);
    };
  };
  auto scene = testing::assembled_town(parts);
  scene->world->step_phase = 2, scene->world->step_count = 5;
  scene->stream_owns_picture = 1;
  const gs::GsFrame frame = scene->step(PadFrame{});
  EXPECT_EQ(frame.clear_colour, 0x77u);
  const Names& names = *names_of(*scene);
  EXPECT_EQ(names.back(), "stream picture");
  EXPECT_EQ(std::count(names.begin(), names.end(), "world step"), 0);
}

TEST_F(AreaFrameTest, ItemUsesInOneFrameAreBounded) {
  TestParts parts;
  parts.hosts = [](testing::StageLog& log) {
    // Every run of the field UI asks for one more item use.
    log.on_field_ui_stage = [](FieldUiStage s, AreaScene& scene) {
      if (s == FieldUiStage::Run) scene.field_ui->events.push_back({.kind = 15, .a = 1, .b = 2});
    };
  };
  auto scene = testing::assembled_town(parts);
  scene->world->step_phase = 2, scene->world->step_count = 5;
  (void)scene->step(PadFrame{});
  const Names& names = *names_of(*scene);
  EXPECT_EQ(std::count(names.begin(), names.end(), "field UI: run"), 1 + static_cast<int>(kItemUsesPerFrame));
  EXPECT_FALSE(scene->field_ui->events.empty());
  EXPECT_FALSE(scene->use_item) << "a user code naming nobody is no use";
  (void)scene->step(PadFrame{});
  const auto w = log::ConsoleLog::take();
  EXPECT_EQ(std::count(w.begin(), w.end(), "WARN: more than 16 item uses in a frame; the rest wait"), 1);
}

TEST_F(AreaFrameTest, TheGeneratorsAreLentToTheFieldUiAndTakenBack) {
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  w.save_record.save.set_u8(300, 0x21);
  const Mt19937 before = w.combat.mt;
  scene->lend_generators();
  EXPECT_EQ(scene->ui_context->rng, before);
  EXPECT_EQ(scene->ui_context->save->u8_at(300), 0x21);
  (void)scene->ui_context->rng.genrand();
  scene->take_back_generators();
  EXPECT_NE(w.combat.mt, before);
  EXPECT_EQ(w.save_record.save.u8_at(300), 0x21);
}

// What a stage leaves behind: the world's hash, the field UI's ban and event list, the
// frame's place word and the scene's requests, folded into one word.
std::uint64_t stage_digest(const AreaScene& scene) {
  const desktop::Layers none;
  std::uint64_t h = world::testing::world_hash(*scene.world, nullptr, none).whole();
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(scene.world->flags.talk_done);
  mix(scene.field_ui->ctrl.menu_ban);
  mix(scene.field_ui->events.size());
  mix(scene.place_word);
  mix(scene.requests.size());
  return h;
}

// Each of these stages changes what the frame leaves: made a no-op, its case fails.
TEST_F(AreaFrameTest, TheInputHookTheResetThePlaceCodeAndTheEntryScreenEachChangeTheArea) {
  struct Case {
    const char* name;
    AreaStage stage;
    std::function<void(AreaScene&)> set_up;
    bool changes;
  } kCases[] = {
      {"the input hook looks for a talk", AreaStage::InputHook, [](AreaScene&) {}, true},
      {"the place code goes into the place word", AreaStage::PlaceCode,
       [](AreaScene& s) { dynamic_cast<world::testing::RecordingArea&>(*s.world->area).code = 0x123456; }, true},
      {"the entry screen hands its window's sound on", AreaStage::EntryScreen,
       [](AreaScene& s) {
         s.events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
         s.phase = 2;
         const desktop::TextBytes lines[] = {desktop::text_bytes("hello")};
         s.field_ui->set_slot_mode(true);
         s.field_ui->slot.open(1, 0, std::nullopt, lines);
       },
       true},
      {"a loading world resets the field UI", AreaStage::FieldUiReset, [](AreaScene& s) { s.world->step_phase = 1; },
       true},
      {"not before the world's first count", AreaStage::FieldUiReset,
       [](AreaScene& s) { s.world->step_phase = 1, s.world->step_count = 0xFFFFFFFFu; }, false},
      {"not while the entry waits for its placements", AreaStage::FieldUiReset,
       [](AreaScene& s) { s.world->step_phase = 1, s.world->link.events.entry_pending = 1; }, false},
      {"not while the gate's stream plays", AreaStage::FieldUiReset,
       [](AreaScene& s) { s.world->step_phase = 1, s.world->link.gate = 1, s.world->link.gate_stage = 2; }, false},
      {"once the gate's stream is done", AreaStage::FieldUiReset,
       [](AreaScene& s) { s.world->step_phase = 1, s.world->link.gate = 1, s.world->link.gate_stage = 3; }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto stages = std::make_shared<std::vector<std::pair<AreaStage, std::uint64_t>>>();
    TestParts parts;
    parts.hosts = [stages](testing::StageLog& log) {
      log.on_stage = [stages](AreaStage s, AreaScene& scene) {
        stages->emplace_back(s, stage_digest(scene));
        // The event window raised a sound this frame.
        if (s == AreaStage::EntryScreen) scene.field_ui->slot.codes = {{.code = desktop::kCodeSound, .a = 17}};
      };
    };
    auto scene = testing::assembled_town(parts);
    scene->world->step_phase = 2, scene->world->step_count = 5;
    scene->field_ui->ctrl.menu_ban = 1;
    c.set_up(*scene);
    const gs::GsFrame frame = scene->step(PadFrame{});
    // The frame carries the word its area gave, the place code's among them.
    EXPECT_EQ(frame.place_word, scene->place_word);
    if (c.stage == AreaStage::PlaceCode) {
      EXPECT_EQ(frame.place_word, 0x80123456u);
    }
    const auto at = std::ranges::find(*stages, c.stage, &std::pair<AreaStage, std::uint64_t>::first);
    if (!c.changes) {
      EXPECT_EQ(at, stages->end());
      continue;
    }
    ASSERT_NE(at, stages->end());
    const std::uint64_t after = at + 1 == stages->end() ? stage_digest(*scene) : (at + 1)->second;
    EXPECT_NE(at->second, after);
  }
}

// The area's own console slot has no commands, whatever the line; the session's console
// answers the lines itself.
TEST_F(AreaFrameTest, TheAreasConsoleSlotHasNoCommands) {
  auto scene = testing::assembled_town(TestParts{});
  for (const char* line : {"", "help", "god", "gold 500"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(scene->console_command(line), "no console commands here");
  }
}

// FNV-1a of what a frame draws: its pictures' sizes and every item's kind, vertices and
// the model files it names.
std::uint64_t frame_hash(const gs::GsFrame& frame) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  mix(frame.clear_colour);
  for (const gs::GsFileTexture& t : frame.file_textures) mix(t.width), mix(t.height), mix(t.data.size());
  for (const gs::GsItem& item : frame.items) {
    mix(item.index());
    if (const auto* b = std::get_if<gs::GsBatch>(&item)) {
      mix(b->prim);
      for (const gs::GsVertex& v : b->vertices) {
        mix(std::bit_cast<std::uint32_t>(v.x)), mix(std::bit_cast<std::uint32_t>(v.y)), mix(v.z);
        mix(std::bit_cast<std::uint32_t>(v.u)), mix(std::bit_cast<std::uint32_t>(v.v));
        mix(std::bit_cast<std::uint32_t>(v.rgba));
      }
    } else if (const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) {
      for (char c : (*m)->file) mix(static_cast<std::uint8_t>(c));
      mix((*m)->nodes.size());
    }
  }
  return h;
}

// The entry screen's event message is laid over the area's frame: the frame keeps every
// item and picture the area drew (here a long flash over the screen), and the message
// window's items come after them, their text pictures numbered past the area's.
TEST_F(AreaFrameTest, TheEntryScreensMessageIsLaidOverTheAreasFrame) {
  const auto tenth_frame = [](bool message) {
    auto scene = testing::assembled_town();
    scene->world->step_phase = 2, scene->world->step_count = 5;
    scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
    scene->phase = 2;
    (void)scene->flash_fade.fade.flash(100, 0x80402010u);
    if (message) {
      const desktop::TextBytes lines[] = {desktop::text_bytes("hello")};
      scene->field_ui->set_slot_mode(true);
      scene->field_ui->slot.open(1, 0, std::nullopt, lines);
    }
    gs::GsFrame frame;
    for (int i = 0; i < 10; ++i) frame = scene->step(PadFrame{});
    return frame;
  };
  const gs::GsFrame area = tenth_frame(false), both = tenth_frame(true);
  ASSERT_FALSE(area.items.empty());
  ASSERT_GT(both.items.size(), area.items.size()) << "the message's window is on the frame";
  gs::GsFrame under = gs::copy_frame(both);
  under.items.resize(area.items.size());
  under.file_textures.resize(std::min(under.file_textures.size(), area.file_textures.size()));
  EXPECT_EQ(frame_hash(under), frame_hash(area)) << "the area's own items come first, unchanged";
  const auto first_own = static_cast<std::int32_t>(area.file_textures.size());
  for (std::size_t i = area.items.size(); i < both.items.size(); ++i) {
    SCOPED_TRACE(i);
    const auto* batch = std::get_if<gs::GsBatch>(&both.items[i]);
    ASSERT_NE(batch, nullptr) << "the message draws batches only";
    if (batch->texture)
      if (const auto* picture = std::get_if<gs::texref::Picture>(&*batch->texture)) {
        EXPECT_GE(picture->id, first_own);
      }
  }
}

// A way into the town: its name and the session it starts.
struct TownWay {
  const char* name;
  std::function<std::unique_ptr<Session>(TestParts)> start;
};

// The scene as the frames see it: the hosts note it at every frame's count.
TestParts noting(std::shared_ptr<AreaScene*> seen) {
  TestParts parts;
  parts.hosts = [seen](testing::StageLog& log) {
    log.on_stage = [seen](AreaStage stage, AreaScene& scene) {
      if (stage == AreaStage::Count) *seen = &scene;
    };
  };
  return parts;
}

// A session standing in a recorded scene of the kind, over the area disc.
std::unique_ptr<Session> standing_in(SceneKind kind, TestParts parts,
                                     const std::function<void(testing::RecordingScene&)>& script) {
  auto session = std::make_unique<Session>(testing::area_inputs(), std::make_unique<testing::FakeAreaMaker>(parts));
  auto scene = std::make_unique<testing::RecordingScene>(kind, std::make_shared<testing::CallLog>(),
                                                         testing::marked_save(5), nullptr);
  script(*scene);
  session->state().scene = std::move(scene);
  return session;
}

const TownWay kTownWays[] = {
    {"start_in_area",
     [](TestParts parts) {
       auto s = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                       world::TownState{}, std::make_unique<testing::FakeAreaMaker>(parts));
       EXPECT_TRUE(s) << s.error();
       return s ? std::move(*s) : nullptr;
     }},
    // The desktop's gate names town 1; its mode change goes in with the loading card.
    {"gate_pick",
     [](TestParts parts) {
       return standing_in(SceneKind::Desktop, parts, [](testing::RecordingScene& desk) {
         desk.gate_pick = true;
         PlaceRecord gate;
         gate.place = {0, 1, -2, -2, -2, -2};
         desk.gate = gate;
         desk.script[1] = {request::ChangeMode{5, 0}};
       });
     }},
    // The top page logs in to the town of the save's town byte, with no loading card.
    {"log_in",
     [](TestParts parts) {
       return standing_in(SceneKind::TopPage, parts, [](testing::RecordingScene& top) {
         top.save->save->set_u8(world::TownState::kSaveTown, 2);
         top.script[1] = {request::ChangeArea{0, 2}, request::ChangeMode{5, 0}};
       });
     }},
};

// 120 frames of the session, a line a frame: the scene kind, the loading card, the
// frame's item count and hash, and the area world's hash once it runs. The pictures of
// the frames in `keep` are kept for a person to look at (the loading card's text is in
// the synthetic font, whose glyphs are blank).
std::vector<std::string> run_town(const TownWay& way, const std::vector<int>& keep) {
  auto seen = std::make_shared<AreaScene*>(nullptr);
  std::unique_ptr<Session> session = way.start(noting(seen));
  if (!session) return {};
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) {
    gs::GsFrame frame = session->step(PadFrame{});
    const SessionState& s = session->state();
    std::string world = "none";
    if (s.scene && s.scene->kind() == SceneKind::Area && *seen) {
      const desktop::Layers none;
      world = fmt::format("{:016x}", world::testing::world_hash(*(*seen)->world, nullptr, none).whole());
    }
    const std::uint32_t place = *seen ? (*seen)->place_word : 0;
    // The frame carries the word its area gave.
    if (s.scene && s.scene->kind() == SceneKind::Area && *seen) {
      EXPECT_EQ(frame.place_word, place) << i;
    }
    lines.push_back(fmt::format("{} kind {} loading {} items {} frame {:016x} place {:08x} world {}", i,
                                static_cast<int>(session->scene_kind()), s.loading.has_value(), frame.items.size(),
                                frame_hash(frame), place, world));
    if (std::find(keep.begin(), keep.end(), i) == keep.end()) continue;
    if (auto picture = desktop::testing::draw_headless(std::move(frame), testing::area_archive()))
      desktop::testing::keep_png(picture->width, picture->height, picture->rgba, TOVEL_TEST_TMP "/area_town",
                                 fmt::format("{}_{:03}", way.name, i));
  }
  return lines;
}

// The town's battle scene with the player (slot 0), a member (slot 1) standing by it and
// a foe (slot 2), each listed and able to act.
void stage_scene(world::WorldState& w) {
  const auto chara = [](std::uint32_t flags, std::uint32_t id) {
    battle::CharaHead head;
    head.flags = flags, head.id = id;
    battle::Chara c = battle::Chara::new_inline(std::move(head), {});
    c.pos = {std::bit_cast<std::uint32_t>(10.0f), 0, std::bit_cast<std::uint32_t>(20.0f),
             std::bit_cast<std::uint32_t>(1.0f)};
    return c;
  };
  w.combat.scene.slots = {chara(1, 0), chara(2, 2), chara(0x20, 7)};
  w.combat.scene.party = battle::SlotList{0, 1};
  w.combat.scene.foes = battle::SlotList{2};
  w.combat.player_slot = 0;
}

// The field UI's input of the staged town after the edit.
fieldui::HostInput staged_input(const std::function<void(world::WorldState&)>& edit) {
  auto scene = testing::assembled_town();
  stage_scene(*scene->world);
  edit(*scene->world);
  return field_ui_input(*scene);
}

// The field UI's menus read what the area gives them each frame: each of these values
// follows the area and world combat, and with it the answer of the menu that reads it.
TEST_F(AreaFrameTest, TheFieldUisInputFollowsTheAreaAndWorldCombat) {
  // An ordinary item (class 2, neither of the categories usable anywhere) is refused as
  // not allowed here exactly where the area kind is 0, where the idols are allowed.
  const fieldui::InventoryEntry herb{.id = 5, .kind = 13, .count = 1};
  struct Case {
    const char* name;
    std::function<void(world::WorldState&)> edit;
    std::int32_t area_kind;
    bool skill_use;
    std::int32_t in_battle;
    bool break_off;
    // The party's member numbers, the player's 0 even where the face shows row 18.
    std::array<std::int32_t, 3> party_rows = {0, -1, -1};
  } kCases[] = {
      {"a town as it stands", [](world::WorldState&) {}, 2, false, 0, false},
      {"a party of three", [](world::WorldState& w) { w.party.party_ids = {0, 2, 5}; }, 2, false, 0, false,
       {0, 2, 5}},
      {"a field type 7 area", [](world::WorldState& w) { w.area_record.field_type = 7; }, 0, false, 0, false},
      {"a field type 8 area of rank 5",
       [](world::WorldState& w) { w.area_record.field_type = 8, w.area_record.rank = 5; }, 5, false, 0, false},
      {"a field type past the last", [](world::WorldState& w) { w.area_record.field_type = 40; }, 2, false, 0, false},
      {"a field with the player in the scene", [](world::WorldState& w) { w.place.kind = 1; }, 2, true, 0, false},
      {"a field without the player",
       [](world::WorldState& w) { w.place.kind = 1, w.combat.player_slot.reset(); }, 2, false, 0, false},
      {"a fight", [](world::WorldState& w) { w.combat.mode_tracker.mode = 1; }, 2, false, 1, false},
      {"an event of the world's", [](world::WorldState& w) { w.event_id = 3; }, 2, false, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fieldui::HostInput in = staged_input(c.edit);
    EXPECT_EQ(in.area_kind, c.area_kind);
    EXPECT_EQ(in.skill_use, c.skill_use);
    EXPECT_EQ(in.in_battle, c.in_battle);
    EXPECT_EQ(in.break_off, c.break_off);
    EXPECT_EQ(in.party_rows, c.party_rows);
    auto ui = fieldui::testing::small_state();
    desktop::SaveContext context = desktop::SaveContext::make_default();
    fieldui::FieldUiFrame frame = fieldui::FieldUiFrame::build(in);
    ui->fill_context(frame, PadFrame{}, context, 1);
    EXPECT_EQ(fieldui::item_usable_now(*ui, frame, herb), c.area_kind != 0);
  }
}

// The key item and skill menus answer by what the area gives them: an idol is refused
// away from an area of kind 0 and used there; a skill is warned off (warning 0) where
// skills may not be used and aimed (the target menu) where they may.
TEST_F(AreaFrameTest, TheIdolsAndTheSkillsAnswerByTheAreasInput) {
  struct Case {
    const char* name;
    std::function<void(world::WorldState&)> edit;
    std::int16_t idol_step, idol_message;
    std::int16_t skill_menu;
  } kCases[] = {
      {"a town", [](world::WorldState&) {}, 10, 8, 4},
      {"a field type 7 field", [](world::WorldState& w) { w.place.kind = 1, w.area_record.field_type = 7; }, 2, 0, 65},
      {"a field type 5 field", [](world::WorldState& w) { w.place.kind = 1, w.area_record.field_type = 5; }, 10, 8, 65},
  };
  constexpr std::int32_t kIdol = 274;
  constexpr std::uint16_t kHeal = 7;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fieldui::HostInput in = staged_input(c.edit);

    // The key items' idol page, the idol held.
    fieldui::testing::MenuRig keys(6);
    for (std::size_t i = 0; i < fieldui::kKeyItemIds; ++i) keys.save().set_u8(3324 + i, 0);
    keys.save().set_u8(3324 + kIdol, 1);
    keys.save().set_u8(26481, 1);
    fieldui::MenuList& l = keys.list();
    l.parent = 1, l.rows_shown = 8, l.width = 10, l.cursor_column = 3, l.cursor_row = 0, l.first_row = 0;
    keys.input.party_rows = {0, -1, -1};
    keys.input.area_kind = in.area_kind;
    keys.step(fieldui::key_items_update);
    keys.step(fieldui::key_items_update, keys.confirm());
    EXPECT_EQ(keys.ctrl().step, c.idol_step);
    EXPECT_EQ(keys.ctrl().sub_counter, c.idol_message);

    // The skill menu with one party skill the player has the points for.
    fieldui::testing::MenuRig skills(4);
    auto tables = std::make_shared<battle::Tables>(*skills.state->personal.menus.tables);
    tables->skills.resize(200);
    tables->skills[kHeal].block[0] = 3;
    tables->skills[kHeal].sp_cost = 12;
    tables->skills[kHeal].flags = 1;
    skills.state->personal.menus.tables = tables;
    const std::size_t slots = fieldui::skill_slots_offset(0);
    for (std::size_t j = 0; j < fieldui::kSkillSlots; ++j) skills.save().set_u16(slots + 2 * j, 0xFFFF);
    skills.save().set_u16(slots, kHeal);
    skills.list().rows_shown = 6, skills.list().width = 12, skills.list().parent = 0;
    skills.input.skill_use = in.skill_use;
    skills.input.party[0]->sp = 99;
    skills.step(fieldui::skill_update);
    skills.list().cursor_row = 0;
    skills.step(fieldui::skill_update, skills.confirm());
    EXPECT_EQ(skills.ctrl().requested, c.skill_menu);
    if (c.skill_menu == 4) {
      EXPECT_EQ(skills.ctrl().sub_counter, 0);
    }
  }
}

// The orders menu lists a member's rows by the area's battle and break-off flags: the
// equipment alone out of a fight, three rows in one, six when the world's event also
// breaks the talk off.
TEST_F(AreaFrameTest, TheOrdersMenusRowsFollowTheAreasBattleAndBreakOffFlags) {
  struct Case {
    const char* name;
    std::function<void(world::WorldState&)> edit;
    std::int16_t rows;
  } kCases[] = {
      {"no fight", [](world::WorldState&) {}, 1},
      {"a fight", [](world::WorldState& w) { w.combat.mode_tracker.mode = 1; }, 3},
      {"a fight and an event", [](world::WorldState& w) { w.combat.mode_tracker.mode = 1, w.event_id = 2; }, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fieldui::HostInput in = staged_input(c.edit);
    fieldui::testing::PartyRig p(71);
    fieldui::testing::chat_texts(*p.rig.state);
    p.slot(1, 4);
    p.c().lists[71].parent = 3;
    p.c().orders[0] = 0;
    p.rig.input.in_battle = in.in_battle;
    p.rig.input.break_off = in.break_off;
    p.frame();
    EXPECT_EQ(p.c().lists[71].rows_shown, c.rows);
  }
}

// An area skill reaches the records of its target's group: the scene's listed characters
// reach the target menu as the area's cards, the player's among the party's.
TEST_F(AreaFrameTest, TheAreaSkillsGroupsHoldTheScenesListedCharacters) {
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  stage_scene(w);
  const fieldui::HostInput in = field_ui_input(*scene);
  const auto reference = [&](battle::Slot slot) { return build_slot_card(w, slot)->reference; };
  // The member's flags make it the party's, the foe's the foes'; the player's record
  // (flag 1 alone) is neither.
  ASSERT_EQ(in.area_groups[0].size(), 1u);
  EXPECT_EQ(in.area_groups[0][0].reference, reference(1));
  ASSERT_EQ(in.area_groups[1].size(), 1u);
  EXPECT_EQ(in.area_groups[1][0].reference, reference(2));
  ASSERT_EQ(in.area_groups[2].size(), 1u);
  EXPECT_EQ(in.area_groups[2][0].reference, reference(0));

  // A skill aimed at another party member where they stand reaches the member's record;
  // without the area's cards it reaches nobody.
  auto ui = fieldui::testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  fieldui::CharaView aimed = *build_slot_card(w, 1);
  aimed.reference = 0x01000063;
  const fieldui::AreaSkill reach{.id = 1, .radius = 1000.0f, .flags = 1};
  struct Case {
    const char* name;
    fieldui::HostInput input;
    std::int32_t first;
  } kCases[] = {{"the area's input", in, reference(1)}, {"an empty input", fieldui::HostInput{}, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fieldui::FieldUiFrame frame = fieldui::FieldUiFrame::build(c.input);
    ui->fill_context(frame, PadFrame{}, context, 1);
    fieldui::add_area_targets(*ui, frame, reach, aimed.position, aimed, false);
    EXPECT_EQ(ui->ctrl.target_words.area[0], c.first);
  }
}

TEST_F(AreaFrameTest, ATownEnteredThreeWaysPlaysTheSameOnTwoRuns) {
  for (const TownWay& way : kTownWays) {
    SCOPED_TRACE(way.name);
    const std::vector<std::string> a = run_town(way, {20, 119});
    const std::vector<std::string> b = run_town(way, {});
    ASSERT_EQ(a.size(), 120u);
    EXPECT_EQ(a, b);
    // The area is the scene from the first frame on, and stays; the card shows while
    // the gate's and the start's entries load, not after a log in.
    EXPECT_EQ(a.front().substr(0, 8), "0 kind 3");
    EXPECT_EQ(a.back().substr(0, 10), "119 kind 3");
    EXPECT_EQ(a.back().find("world none"), std::string::npos);
    EXPECT_EQ(a[20].find("loading true") != std::string::npos, std::string_view(way.name) != "log_in");
  }
}

}  // namespace
}  // namespace tovel
