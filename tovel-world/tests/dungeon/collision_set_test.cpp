// The dungeon's hit set: over the placed meshes of the current room through every entry,
// leave, reload and floor change, keeping the bodies registered in it; and the set the
// built dungeon answers the world with.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "dungeon_build_fixture.h"
#include "hit_fixtures.h"
#include "room_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/place.h"
#include "tovel/world/hit.h"

namespace tovel::dungeon {
namespace {

using testing::fbits;

// Straight down through the point, 50 above and below it.
chara::SweepHit dungeon_probe(hit::HitSet& set, const ps2f::Vec4& at) {
  return set.sweep({at.x, at.y, ps2f::add(at.z, fbits(50.0f)), ps2f::kOne},
                   {at.x, at.y, ps2f::sub(at.z, fbits(50.0f)), ps2f::kOne}, 0x10, true);
}

TEST(DungeonHitSet, FollowsEveryRoomChangeKeepingItsBody) {
  testing::Fixture f;
  // The room object's first place node stands on a floor square; the second floor's room
  // 0 is room 0 again, elsewhere.
  auto models = std::make_shared<AreaModels>(*f.area.models);
  models->model.hits[901] = {hit::HitMesh::make(hit::testing::floor_square(64, 0, 0x10), 901, 0)};
  f.area.models = models;
  f.area.floors.resize(2);
  f.area.floors[1].rooms[0] = f.room0();
  f.area.floors[1].rooms[0].centre = {5000, 6000};
  chara::HitEntry body;
  body.id = 9;
  f.area.hit_set.add_body(body);

  struct Step {
    const char* name;
    std::function<void(DungeonArea&)> act;
    bool floor_under;  // the place node's floor is among the meshes
  } kSteps[] = {
      {"room 0 entered", [](DungeonArea& a) { go_to_room(a, 0, 0, true); }, true},
      {"room 1, without a room object", [](DungeonArea& a) { go_to_room(a, 0, 1, true); }, false},
      {"back in room 0", [](DungeonArea& a) { go_to_room(a, 0, 0, false); }, true},
      {"down to room 0 of the second floor", [](DungeonArea& a) { go_to_room(a, 1, 0, true); }, true},
      {"its pieces made again", [](DungeonArea& a) { reload_room(a, 1, 0); }, true},
      {"the room left", [](DungeonArea& a) { clear_room(a); }, false},
      {"entered again as the map enters it", [](DungeonArea& a) { enter_floor(a, 1, 0, true); }, true},
  };
  std::vector<ps2f::Vec4> before;  // where the last step's meshes stood
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    s.act(f.area);
    hit::HitSet& set = f.area.hit_set;
    const std::vector<hit::HitMesh>& placed = f.area.placed_meshes;
    ASSERT_EQ(set.meshes().size(), placed.size());
    std::vector<ps2f::Vec4> standing;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(set.meshes()[i].tris, placed[i].tris);
      EXPECT_EQ(set.meshes()[i].placement, placed[i].placement);
      EXPECT_EQ(set.meshes()[i].key, placed[i].key);
      if (placed[i].size() != 0) standing.push_back(placed[i].placement[3]);
    }
    EXPECT_EQ(standing.size(), s.floor_under ? 1u : 0u);
    // The set answers where the meshes stand now, as a set made over them would, and no
    // more where the last room's stood.
    hit::HitSet fresh = hit::HitSet::make(f.area.sqrt_sel, placed);
    for (const ps2f::Vec4& at : standing) {
      const chara::SweepHit hit = dungeon_probe(set, at);
      EXPECT_TRUE(hit.hit);
      EXPECT_EQ(hit, dungeon_probe(fresh, at));
    }
    for (const ps2f::Vec4& at : before) {
      if (std::ranges::find(standing, at) == standing.end()) {
        EXPECT_FALSE(dungeon_probe(set, at).hit);
      }
    }
    before = standing;
    ASSERT_EQ(set.bodies().size(), 1u);
    EXPECT_EQ(set.bodies()[0].id, 9);
  }
}

TEST(DungeonHitSet, TheBuiltDungeonAnswersItsOwnSet) {
  auto made = make_dungeon_area(testing::shared_group().table(), testing::archive(), testing::random_input());
  ASSERT_TRUE(made) << made.error();
  world::Area& area = **made;
  DungeonArea& d = *dungeon_of(area);
  ASSERT_EQ(area.hit_set(), &d.hit_set);
  EXPECT_EQ(d.hit_set.selector(), 1) << "the volume's square root";
  EXPECT_EQ(d.hit_set.meshes().size(), d.placed_meshes.size());
}

}  // namespace
}  // namespace tovel::dungeon
