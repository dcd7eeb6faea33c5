#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "recording_scene.h"
#include "synthetic_area.h"
#include "tovel/data/log.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/state.h"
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
    "count", "take output", "world flags", "ride", "input hook", "map button", "game-over start", "menu orders",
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
       {"count", "take output", "world flags", "input hook", "game-over start", "menu orders", "stream picture",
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
    if (c.with_events) scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
    scene->phase = c.phase;
    auto names = names_of(*scene);
    // Stage names only: the world's own step counters move on underneath.
    (void)scene->step(PadFrame{});
    EXPECT_EQ(*names, c.want);
  }
}

TEST_F(AreaFrameTest, AGameOverScreenThatTookOverIsTheWholeFrame) {
  auto scene = testing::assembled_town();
  scene->game_over = GameOverSlot{4};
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
  EXPECT_EQ(scene->use_item, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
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

// The session entered into a town, 120 frames of it, a line per frame: the scene kind,
// the loading card, the frame's item count and the world's hash.
std::vector<std::string> run_town(std::unique_ptr<Session> session) {
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) {
    const gs::GsFrame frame = session->step(PadFrame{});
    const SessionState& s = session->state();
    std::string world = "none";
    if (s.scene && s.scene->scene_save()) world = std::to_string(s.scene->scene_save()->play_time());
    lines.push_back(fmt::format("{} kind {} loading {} items {} save {} {}", i, static_cast<int>(session->scene_kind()),
                                s.loading.has_value(), frame.items.size(), world,
                                session->status_text().substr(0, 24)));
  }
  return lines;
}

TEST_F(AreaFrameTest, ATownEnteredThreeWaysPlaysTheSameOnTwoRuns) {
  const auto start = [] {
    auto s = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                    world::TownState{}, std::make_unique<testing::FakeAreaMaker>());
    EXPECT_TRUE(s) << s.error();
    return s ? std::move(*s) : nullptr;
  };
  auto first = start();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->state().loading);
  const std::vector<std::string> a = run_town(std::move(first));
  const std::vector<std::string> b = run_town(start());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.back().substr(0, 10), "119 kind 3");
}

}  // namespace
}  // namespace tovel
