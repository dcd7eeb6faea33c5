// The story map as the world loads it: `WorldState::load` reaching the story-map builder
// through the game's neighbours, a set switched in play, the map left, and entered again.
#include <algorithm>

#include <gtest/gtest.h>

#include <algorithm>

#include "load_fakes.h"
#include "story_map_fixture.h"
#include "tovel/world/game_neighbours.h"
#include "tovel/world/story_map.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The fakes for everything but the story map, which the game's neighbours build with
// their slot filled as the game fills it.
class StoryNeighbours final : public testing::FakeNeighbours {
 public:
  StoryNeighbours() : game(Volume::from_index(0)) { game.slots.story_map = &build_story_map; }
  Built<std::unique_ptr<Area>> story_map(StoryMapBuild& build) override {
    calls.push_back("story_map");
    return game.story_map(build);
  }
  GameNeighbours game;
};

LoadArgs story_args(std::int32_t code, WorldSaveRecord record, KeptArea carry = {}) {
  LoadArgs args;
  args.assets = testing::story_archive();
  args.save_record = std::move(record);
  args.place.kind = 1;
  args.place.previous_kind = 1;
  args.place.dungeon = code;
  args.area_record.field_type = 20;
  args.area_record.story_value = 1;
  args.carry = std::move(carry);
  args.party = PartyBlock::fresh();
  return args;
}

TEST(StoryMapLoad, TheWorldEntersAStoryMapSavesItAndEntersTheKeptMapAgain) {
  StoryNeighbours n;
  auto world = WorldState::load(n, story_args(15, testing::record_in_town(0)));
  ASSERT_TRUE(world) << world.error().error;
  ASSERT_NE(world->area, nullptr);
  EXPECT_EQ(world->area->type_id(), AreaType::StoryMap);
  EXPECT_EQ(std::ranges::count(n.calls, "field"), 0) << "a story map is no field";
  Area* map = world->area.get();

  // The story switches the map to its second set; a save holds the map's values.
  world->ask_town_change(-1);
  EXPECT_EQ(story_map_info(*map)->set, 1);
  WorldSaveRecord saved = save_record(*world);
  KeptArea kept = world->finish();
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Area>>(kept)) << "area 15's map is kept";

  auto again = WorldState::load(n, story_args(15, std::move(saved), std::move(kept)));
  ASSERT_TRUE(again) << again.error().error;
  EXPECT_EQ(again->area.get(), map) << "the kept map is entered again";
  EXPECT_EQ(story_map_info(*again->area)->set, 1) << "with the set it was left in";
}

TEST(StoryMapLoad, AMapThatIsNotKeptIsBuiltAfreshAndAFieldStaysAField) {
  StoryNeighbours n;
  auto world = WorldState::load(n, story_args(16, testing::record_in_town(0)));
  ASSERT_TRUE(world) << world.error().error;
  EXPECT_EQ(world->area->type_id(), AreaType::StoryMap);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(world->finish()));

  LoadArgs field = story_args(16, testing::record_in_town(0));
  field.area_record.story_value = 0;
  auto plain = WorldState::load(n, std::move(field));
  ASSERT_TRUE(plain) << plain.error().error;
  EXPECT_EQ(plain->area->type_id(), AreaType::Field);
}

}  // namespace
}  // namespace tovel::world
