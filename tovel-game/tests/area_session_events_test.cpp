#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "recording_scene.h"
#include "synthetic_area.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/work.h"
#include "tovel/game/area_events.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/session.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using testing::TestParts;

// What the run saw: the phase of each frame, and the phase the frame was in when the
// world first held the scripts' placing.
struct Seen {
  AreaScene* scene = nullptr;
  std::vector<std::int32_t> phases;
  std::optional<std::int32_t> placed_in;
};

// The area's scripts as a machine without a program: the hosts give the town one when
// it first runs, and play the script's part of the entry, its entry data ready and, once
// the world holds the copy, its placements final with one main character and one cast
// entry.
TestParts scripted(std::shared_ptr<Seen> seen) {
  TestParts parts;
  parts.hosts = [seen](testing::StageLog& log) {
    log.on_stage = [seen](AreaStage stage, AreaScene& scene) {
      if (stage == AreaStage::Count) {
        seen->scene = &scene;
        if (!scene.events) {
          scene.events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
          scene.phase = 1;
        }
      }
      if (stage != AreaStage::Events) return;
      event::EventState& st = scene.events->state;
      if (scene.phase == 2 && scene.phase_step == 0 && st.phase == 0) {
        st.mc_entries[0] = event::EntrySlot{1, 2, 3, 4};
        st.entries[0] = event::EntrySlot{3, 10, 11, 12};
        st.phase = 1;
      } else if (scene.phase == 2 && scene.phase_step == 2) {
        st.phase = 3;
      }
      const std::int32_t before = scene.phase;
      run_area_events(scene);
      if (!seen->placed_in && !scene.world->link.events.placed.empty()) seen->placed_in = before;
      // The world holds its set-up while the scripts place their characters, as it does
      // while its entry is pending.
      scene.world->flags.setup_hold = scene.phase == 2;
    };
  };
  return parts;
}

std::vector<std::string> run_scripted_town(Seen& out) {
  auto seen = std::make_shared<Seen>();
  auto session = Session::start_in_area(testing::area_inputs(), testing::marked_save(5), nullptr, std::nullopt,
                                        world::TownState{}, std::make_unique<testing::FakeAreaMaker>(scripted(seen)));
  EXPECT_TRUE(session) << session.error();
  if (!session) return {};
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    seen->scene = nullptr;
    gs::GsFrame frame = (*session)->step(PadFrame{});
    std::string world = "none";
    if (seen->scene) {
      const desktop::Layers none;
      world = fmt::format("{:016x}", world::testing::world_hash(*seen->scene->world, nullptr, none).whole());
      seen->phases.push_back(seen->scene->phase);
    }
    lines.push_back(fmt::format("{} items {} world {}", i, frame.items.size(), world));
  }
  out = *seen;
  out.scene = nullptr;
  return lines;
}

class AreaSessionEventsTest : public testing::AreaTest {};

TEST_F(AreaSessionEventsTest, AScriptedTownPlacesItsEntryAndRunsItsEventsTheSameOnTwoRuns) {
  Seen a, b;
  const std::vector<std::string> first = run_scripted_town(a);
  const std::vector<std::string> second = run_scripted_town(b);
  ASSERT_EQ(first.size(), 300u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(a.placed_in, std::optional<std::int32_t>(2)) << "the placing comes in the entry phase";
  ASSERT_FALSE(a.phases.empty());
  EXPECT_EQ(a.phases.back(), 4) << "the events run with the cast allowed to hold them";
  EXPECT_TRUE(std::is_sorted(a.phases.begin(), a.phases.end()));
  EXPECT_EQ(a.phases, b.phases);
}

}  // namespace
}  // namespace tovel
