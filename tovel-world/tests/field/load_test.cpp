// The field as the world loads it: `WorldState::load` through neighbours whose field is
// the real one.
#include <algorithm>

#include <gtest/gtest.h>

#include "field_area_fixture.h"
#include "field_walk.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/world.h"

namespace tovel::field {
namespace {

using testing::FieldNeighbours;

TEST(FieldLoad, TheWorldLoadsTheRealFieldRestoresItsRecordAndGoesOnWithoutAMap) {
  struct Case {
    const char* name;
    bool saved;  // the save record holds a field state
    world::FieldSave want;
  } kCases[] = {
      {"no saved field state", false, world::FieldSave::fresh()},
      {"a saved field state", true, world::FieldSave{{ps2f::Vec4{1, 2, 3, 4}, ps2f::Vec4{5, 6, 7, 8}, ps2f::Vec4{}, ps2f::Vec4{}}, 9}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldNeighbours n;
    n.archive = testing::field_archive();
    auto loaded = [&] {
      if (!c.saved) return testing::load_field_world(n, n.archive);
      // The same load with a field state in its save record.
      n.disc_volume = Volume::from_index(1);
      world::LoadArgs args;
      args.save_record = world::testing::record_in_town(0);
      args.save_record.field_state_tag = 1;
      args.save_record.field_state = c.want.state;
      args.save_record.field_value = c.want.value;
      args.place.kind = 1;
      args.place.previous_kind = 1;
      args.place.dungeon = 0;
      args.area_record = testing::field_record(1);
      args.area_record.special_value = 7;
      args.party = world::PartyBlock::fresh();
      return world::WorldState::load(n, std::move(args));
    }();
    ASSERT_TRUE(loaded) << loaded.error().error;
    ASSERT_NE(loaded->area, nullptr);
    EXPECT_EQ(loaded->area->type_id(), world::AreaType::Field);
    FieldState* field = field_of(*loaded->area);
    ASSERT_NE(field, nullptr) << "the load holds the field the neighbours built";
    EXPECT_EQ(field->saved, c.want);
    EXPECT_FALSE(field->map) << "without a disc archive the map is left out";
    EXPECT_NE(std::ranges::find(n.calls, "field"), n.calls.end());
    EXPECT_NE(std::ranges::find(n.calls, "restore_field"), n.calls.end());
    // The load told the field where the party enters.
    const world::EntryPlace entry = loaded->area->entry_place({loaded->place, 0, 1});
    EXPECT_EQ(field->common.focus_x, entry.position.x);
    EXPECT_EQ(field->common.focus_y, entry.position.y);
  }
}

TEST(FieldLoad, TheDirectBuildAndTheLoadedFieldAreTheSameField) {
  FieldNeighbours n;
  n.archive = testing::field_archive();
  auto loaded = testing::load_field_world(n, n.archive);
  ASSERT_TRUE(loaded) << loaded.error().error;
  const world::AreaRecord record = testing::field_record(1);
  auto built = build_field_area(testing::field_table(), testing::field_build(n.archive, record));
  ASSERT_TRUE(built) << built.error();
  const FieldState& a = *field_of(*loaded->area);
  const FieldState& b = *field_of(**built);
  EXPECT_EQ(a.start, b.start);
  ASSERT_EQ(a.objects.size(), b.objects.size());
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    EXPECT_EQ(a.objects[i].kind, b.objects[i].kind);
    EXPECT_EQ(a.objects[i].position, b.objects[i].position);
  }
}

}  // namespace
}  // namespace tovel::field

namespace tovel::field {
namespace {

// The walk's field has its map: every frame draws the map window around the party, and
// the window moves with it.
TEST(FieldLoad, TheWalksMapIsDrawnEveryFrameAndFollowsTheParty) {
  const auto walked = testing::walk_field(12);
  ASSERT_EQ(walked.size(), 12u);
  for (const testing::FieldWalkFrame& f : walked) EXPECT_GT(f.map_items, 0u);
  EXPECT_NE(walked.front().map, walked.back().map);
}

}  // namespace
}  // namespace tovel::field
