// The NPC cast's characters walk on the cast's own hit set when it was handed one, else
// on the area's: a dog of the cast runs its loop on the floor of the set chosen, and in
// an area without a set it stands where it was made.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "float_bits.h"
#include "hit_fixtures.h"
#include "marker_fixtures.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/world.h"
#include "world_fakes.h"

namespace tovel::world {
namespace {

using test::bits;
using test::real;

// An area whose characters walk on its set, when it has one.
class WalkSetArea final : public testing::BareArea {
 public:
  explicit WalkSetArea(std::optional<hit::HitSet> set) : BareArea(AreaType::Field), set_(std::move(set)) {}
  hit::HitSet* hit_set() override { return set_ ? &*set_ : nullptr; }

 private:
  std::optional<hit::HitSet> set_;
};

// A floor at height z under the whole of the dog's loop, with the walking mask's bits.
hit::HitSet walk_set_floor(float z) { return hit::testing::set_of(hit::testing::floor_square(4096, z, 2)); }

// The dogs' loop 2 laid out as a triangle 1000 a side from the origin.
std::shared_ptr<desktop::QrsFile> walk_set_town() {
  return testing::marker_file(
      {{"DMY_marker18", {0, 0, 0}}, {"DMY_marker19", {1000, 0, 0}}, {"DMY_marker20", {500, 800, 0}}},
      {"ANM_cdg1nut0", "ANM_cdg1nut1", "ANM_cdg1run0", "ANM_cdg1wal0"});
}

TEST(NpcWalkSet, ADogRunsOnTheCastsOwnSetElseOnTheAreas) {
  struct Case {
    const char* name;
    std::optional<float> area_floor, own_floor;
    bool town;  // the cast is a town's flag race holding the NPC cast
    std::optional<float> ground;  // where the dog runs; none: it stands still
  } kCases[] = {
      {"on the area's floor", 40.0f, std::nullopt, false, 40.0f},
      {"on the area's floor in a town's race cast", 40.0f, std::nullopt, true, 40.0f},
      {"in an area without a set it stands still", std::nullopt, std::nullopt, false, std::nullopt},
      {"the same in a town's race cast", std::nullopt, std::nullopt, true, std::nullopt},
      {"the cast's own set wins over the area's", 40.0f, -25.0f, false, -25.0f},
      {"the own set in an area without one", std::nullopt, -25.0f, true, -25.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    world.area = std::make_unique<WalkSetArea>(c.area_floor ? std::optional(walk_set_floor(*c.area_floor)) : std::nullopt);
    std::optional<hit::HitSet> own;
    if (c.own_floor) own = walk_set_floor(*c.own_floor);
    auto npcs = std::make_unique<NpcCast>();
    if (own) npcs->parts->hits = &*own;
    NpcCast& cast = *npcs;
    hit::HitSet* expected = own ? &*own : world.area->hit_set();
    ASSERT_EQ(npc_walk_set(cast, world), expected);

    // The dog's body joins the set it walks on, as the town's set-up will have it.
    const auto town = walk_set_town();
    hit::HitSet nowhere = hit::HitSet::make(0, {});
    auto dog = chara::MoggleWalker::make(town, 2, *town, expected != nullptr ? *expected : nowhere);
    ASSERT_TRUE(dog);
    const ps2f::Vec4 start = dog->position;
    NpcBody body{.record = std::move(*dog)};
    body.id = 60;
    cast.entries.push_back(make_npc_entry(std::move(body)));
    std::optional<moggle::FlagRace> race;
    if (c.town) race.emplace(std::nullopt, std::move(npcs));

    CastUpdate frame{&world, nullptr, nullptr};
    for (int n = 0; n < 30; ++n) {
      if (race) race->update(frame);
      else cast.update(frame);
    }
    const auto& ran = std::get<chara::MoggleWalker>(cast.entries[0].body.get()->record);
    if (!c.ground) {
      EXPECT_EQ(ran.position, start);
      continue;
    }
    EXPECT_GT(real(ran.position.x), real(start.x) + 100.0f) << "it ran toward its next point";
    EXPECT_EQ(ran.position.z, bits(*c.ground));
    ASSERT_EQ(expected->bodies().size(), 1u);
    EXPECT_EQ(expected->bodies()[0].id, ran.body.id);
  }
}

}  // namespace
}  // namespace tovel::world
