// Whole areas' systems walked frame after frame: the same build walks the same way.
#include <gtest/gtest.h>

#include "systems_fixtures.h"
#include "tovel/world/systems/tables.h"

namespace tovel::systems {
namespace {

// A built set of systems with the schedules that step it. The generator lives here because run
// hands each frame a pointer to it, so the draws of one frame move on the state the next one
// starts from; it is empty for areas built without one.
struct Walker {
  Systems systems;
  AreaSchedules schedules;
  std::optional<Rng> rng;
};

// Folds one frame into a 64-bit FNV-1a hash. Commands and notes go in field by field and in order,
// so a swapped pair shows as well as a changed value.
std::uint64_t walk_hash(const std::vector<DrawCommand>& commands, const std::vector<world::EffectNote>& notes,
                        const std::optional<Rng>& rng) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&](std::uint64_t v) {
    // Lowest byte first by shifting, so the hash does not depend on the machine's byte order.
    for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  };
  mix(commands.size());
  for (const DrawCommand& c : commands) {
    mix(c.code);
    mix(c.argument);
    mix(c.index);
    for (std::uint32_t w : c.payload) mix(w);
    mix(c.kind);
  }
  mix(notes.size());
  for (const world::EffectNote& n : notes) {
    mix(n.kind);
    mix(n.value);
  }
  // An absent generator hashes like one with seed 0 and count 0.
  mix(rng ? rng->seed : 0);
  mix(rng ? rng->count : 0);
  return h;
}

Walker field0() {
  const FieldTypeInfo* info = field_type_info(0);
  BuildContext c = testing::field_context(info);
  c.rng = Rng{1234, 0};
  auto built = testing::field_systems(0, c, 1);
  EXPECT_TRUE(built);
  return {std::move(*built), {info->full, info->draw_only, true}, c.rng};
}
Walker dungeon0() {
  const DungeonTypeInfo* info = dungeon_type_info(0);
  BuildContext c;
  c.dungeon = std::make_shared<DungeonModelSet>();
  Walker w{*Systems::from_descs(info->descs, c), {info->full, info->draw_only, false}, std::nullopt};
  RoomEventContext room;
  // The room program runs in its own order before the first frame, so the walk starts from systems
  // that have had their room events.
  for (const RoomProgramStep& step : info->room_program) w.systems.room_event(step.kind, step.phase, room);
  return w;
}
Walker town1() {
  const TownSystemsRecord* town = town_record(1, 0);
  BuildContext c;
  return {*Systems::from_descs(town->descs, c), {town->schedule, town->schedule, false}, std::nullopt};
}
Walker story16() {
  const StoryMapRecord* story = story_map_record(16, 0);
  SaveData save = SaveData::zeroed();
  BuildContext c;
  c.stage = StoryStageView{"se*", &save, 0};
  Walker w{*Systems::from_descs(story->permanent, c), {}, std::nullopt};
  // Stage 0 goes in once the permanent systems exist, is then linked, and gives the schedules; run
  // repeats that order for stage 1.
  EXPECT_TRUE(w.systems.replace_stage(story->stages[0].descs, c));
  w.systems.link_stage({});
  w.schedules = {story->stages[0].full, story->stages[0].draw_schedule(), false};
  return w;
}

// 600 frames, every fourth one draw-only; on frame 300 a story map enters its next stage.
std::vector<std::uint64_t> run(Walker (*make)(), bool story) {
  Walker w = make();
  std::vector<DrawCommand> commands, scratch;
  std::vector<world::EffectNote> notes;
  FrameView view;
  std::vector<std::uint64_t> hashes;
  for (int n = 0; n < 600; ++n) {
    if (story && n == 300) {
      BuildContext c;
      const StoryStage& next = story_map_record(16, 0)->stages[1];
      EXPECT_TRUE(w.systems.replace_stage(next.descs, c));
      w.systems.link_stage(view);
      w.schedules = {next.full, next.draw_schedule(), false};
    }
    // Frames 0, 50, 100 and 150 send first values 0, 2, 1 and 0. On frame 300 the event comes
    // after the stage change, so the new stage receives it.
    if (n % 50 == 0) {
      StoryContext context;
      w.systems.story_event({static_cast<std::uint8_t>(n % 3), 1}, context);
    }
    notes.clear();
    FrameContext frame{nullptr, &view, &commands, &notes, 0, 0, w.rng ? &*w.rng : nullptr};
    run_area_frame(w.systems, w.schedules, n % 4 != 3, frame, scratch);
    hashes.push_back(walk_hash(commands, notes, w.rng));
  }
  return hashes;
}

TEST(SystemsWalk, SixHundredFramesWalkAlikeTwice) {
  struct Case {
    const char* name;
    Walker (*make)();
    bool story;
    std::size_t kinds;
  } kCases[] = {
      {"field type 0", field0, false, 11},
      {"dungeon type 0", dungeon0, false, 5},
      {"town 1", town1, false, 7},
      {"story map 16", story16, true, 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // This walker is only counted and thrown away; each run below builds its own, so no Walker
    // carries state from one walk to the next.
    EXPECT_EQ(c.make().systems.entries.size(), c.kinds);
    const std::vector<std::uint64_t> first = run(c.make, c.story);
    ASSERT_EQ(first.size(), 600u);
    EXPECT_EQ(first, run(c.make, c.story));
  }
}

}  // namespace
}  // namespace tovel::systems
