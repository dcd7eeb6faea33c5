// What the area entry step tells the area when it asks for the battle set-up.
#include <gtest/gtest.h>

#include "support/combat_fakes.h"
#include "support/load_fakes.h"
#include "support/world_fakes.h"

namespace tovel::world {
namespace {

// Stores a copy of each context it is asked with, so the test can read the values after the entry
// step has returned.
class LayoutArea final : public testing::RecordingArea {
 public:
  LayoutArea() : RecordingArea(AreaType::Dungeon, 0) {}
  EncounterLayout encounter_layout(const LayoutContext& context) override {
    asked.push_back(context);
    return {};
  }
  std::vector<LayoutContext> asked;
};

// Each case sets the world's fields to known numbers and follows them into the context. In the
// first, room 4 becomes entry_room, field type 9 encounter_type, rank 5 encounter_level and shared
// entry 7 entry_value.
TEST(AreaEntryStep, TheLayoutContextIsFilledFromTheEntry) {
  struct Case {
    const char* name;
    std::int32_t kind, room, dungeon;
    std::uint32_t field_type;
    std::int32_t rank, code, shared_entry;
    LayoutContext want;
  } kCases[] = {
      {"a dungeon room", 2, 4, 131, 9, 5, 131, 7,
       {.entry_value = 7, .value = 131, .entry_kind = 2, .entry_room = 4, .encounter_type = 9,
        .encounter_level = 5, .encounter_class = 131}},
      {"a field", 1, -1, 3, 4, 8, 3, 0,
       {.entry_value = 0, .value = 3, .entry_kind = 1, .entry_room = -1, .encounter_type = 4,
        .encounter_level = 8, .encounter_class = 3}},
      // The value is the area record's code, the class the entry's code (the town state's
      // dungeon); a load makes them one.
      {"the record's code apart from the town state's dungeon", 2, 0, 131, 12, 1, 6, -3,
       {.entry_value = -3, .value = 6, .entry_kind = 2, .entry_room = 0, .encounter_type = 12,
        .encounter_level = 1, .encounter_class = 131}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, because the layout is asked for only once in a world's life.
    WorldState world;
    world.save_record.save = SaveData::zeroed();
    auto area = std::make_unique<LayoutArea>();
    // Kept because the world takes over the area on the next line; it is valid as long as the
    // world holds that area.
    LayoutArea* room = area.get();
    world.area = std::move(area);
    world.combat.ops = std::make_shared<testing::RecordingCombatOps>();
    world.place.kind = c.kind;
    world.place.room = c.room;
    world.place.dungeon = c.dungeon;
    world.area_record.field_type = c.field_type;
    world.area_record.rank = c.rank;
    world.area_record.code = c.code;
    world.party.shared_entry = c.shared_entry;
    testing::RecordingCast cast;
    world.area_entry_step({}, cast);
    // The second step must not ask again, so the count stays at 1.
    world.area_entry_step({}, cast);
    // Stops the test on a wrong count, since reading asked[0] from an empty list would be out of
    // range.
    ASSERT_EQ(room->asked.size(), 1u) << "asked once per world";
    const LayoutContext& got = room->asked[0];
    // Compared field by field so that a failure names the value that went astray.
    EXPECT_EQ(got.entry_value, c.want.entry_value);
    EXPECT_EQ(got.value, c.want.value);
    EXPECT_EQ(got.entry_kind, c.want.entry_kind);
    EXPECT_EQ(got.entry_room, c.want.entry_room);
    EXPECT_EQ(got.encounter_type, c.want.encounter_type);
    EXPECT_EQ(got.encounter_level, c.want.encounter_level);
    EXPECT_EQ(got.encounter_class, c.want.encounter_class);
  }
}

}  // namespace
}  // namespace tovel::world
