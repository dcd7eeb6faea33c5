#include <gtest/gtest.h>

#include "support/combat_fakes.h"
#include "support/load_fakes.h"
#include "support/world_fakes.h"
#include "tovel/world/systems/npc_cast.h"

namespace tovel::world {
namespace {

// A dungeon room that counts its room events and answers the boss's point and arena
// it was given.
class BossRoom final : public testing::RecordingArea {
 public:
  BossRoom() : RecordingArea(AreaType::Dungeon, 0) {}
  void room_event(std::int32_t row, std::int32_t column) override { events.emplace_back(row, column); }
  std::optional<ps2f::Vec4> boss_point() const override { return point; }
  BossArena boss_arena() const override { return arena; }
  EncounterLayout encounter_layout(const LayoutContext&) override {
    ++layouts;
    return {};
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> events;
  std::optional<ps2f::Vec4> point;
  BossArena arena;
  int layouts = 0;
};

// A world standing in a dungeon room, floor 1 and room 2, with fakes that record what the step
// does. The tests set up the world or the fakes' answers first and call run() last.
struct EntryFixture {
  WorldState world;
  std::shared_ptr<testing::RecordingCombatOps> ops = std::make_shared<testing::RecordingCombatOps>();
  BossRoom* room = nullptr;
  testing::RecordingCast cast;
  EntryFixture() {
    world.save_record.save = SaveData::zeroed();
    auto area = std::make_unique<BossRoom>();
    // The raw pointer is taken before the area moves into the world, which owns it from then on;
    // `room` is valid as long as the world keeps this area.
    room = area.get();
    world.area = std::move(area);
    world.combat.ops = ops;
    world.place.kind = 2;
    world.place.floor = 1;
    world.place.room = 2;
    world.entry_place.position = {5, 5, 5, 5};
  }
  void run() { world.area_entry_step({}, cast); }
};

TEST(AreaEntryStep, RunsOncePerWorld) {
  EntryFixture f;
  f.run();
  f.run();
  EXPECT_EQ(f.ops->entry_steps, 1);
  EXPECT_EQ(f.cast.calls, 1);
  EXPECT_EQ(f.room->layouts, 1);
  EXPECT_EQ(f.world.combat.entry_done, 1);
}

// Without combat operations there are no room events, but the cast is still called, and the second
// run is still held back.
TEST(AreaEntryStep, AnAreaWithoutWorldCombatStillRunsOnce) {
  EntryFixture f;
  f.world.combat.ops.reset();
  f.run();
  f.run();
  EXPECT_EQ(f.cast.calls, 1);
  EXPECT_EQ(f.room->events.size(), 0u);
}

// Four of the six entries in the edited lists have a kind above 0: the 3 added to the first list
// and the 5, 6 and 7 of the second. The world's own lists hold just two entries, so four events
// can only come from the edited copies. A negative row or column names no room and gives no event.
TEST(AreaEntryStep, RoomEventsAreCountedFromTheListsTheStepLeft) {
  struct Case {
    const char* name;
    std::int32_t row, column;
    std::size_t events;
  } kCases[] = {{"both set", 1, 2, 4}, {"a negative row", -1, 2, 0}, {"a negative column", 1, -1, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryFixture f;
    f.world.place.floor = c.row;
    f.world.place.room = c.column;
    f.world.entry_list_a = {{.kind = 0}, {.kind = -1}};
    f.ops->edit_lists = [](CombatEntryLists& lists) {
      lists.list_a.push_back({.kind = 3});
      lists.list_b = {{.kind = 5}, {.kind = 6}, {.kind = 7}};
    };
    f.run();
    EXPECT_EQ(f.room->events.size(), c.events);
    if (c.events) { EXPECT_EQ(f.room->events[0], (std::pair<std::int32_t, std::int32_t>{c.row, c.column})); }
    // The world's own lists are untouched.
    EXPECT_EQ(f.world.entry_list_a.size(), 2u);
    EXPECT_TRUE(f.world.entry_list_b.empty());
  }
}

TEST(AreaEntryStep, TheEntryPointGoesIntoTheAreasCommonPart) {
  EntryFixture f;
  f.ops->answer.point = std::array<std::int32_t, 2>{7, 9};
  f.run();
  // The answer's two values are stored behind a leading 1.
  EXPECT_EQ(f.room->common.entry_point, (std::array<std::int32_t, 3>{1, 7, 9}));
}

TEST(AreaEntryStep, AMissingBossFileIsAWarningAndTheAreaGoesOn) {
  EntryFixture f;
  f.ops->answer.boss = 4;
  // The load is tried once, fails, and no boss is placed, yet the cast is still called.
  f.ops->boss_error = "no file xboss04";
  f.run();
  EXPECT_EQ(f.ops->boss_loads, (std::vector<std::uint32_t>{4}));
  EXPECT_TRUE(f.ops->bosses.empty());
  EXPECT_EQ(f.room->events.size(), 0u);
  EXPECT_EQ(f.cast.calls, 1);
}

// The places are tried in order: the area's boss point, the player, the entry place. Every
// candidate has its own number (1, 2 and 5), so the result shows which one was taken.
TEST(AreaEntryStep, TheBossStandsAtItsPointOrThePlayerOrTheEntryPlace) {
  struct Case {
    const char* name;
    std::optional<ps2f::Vec4> boss_point;
    bool player;
    ps2f::Vec4 at;
  } kCases[] = {
      {"the area's boss point", ps2f::Vec4{1, 1, 1, 1}, true, {1, 1, 1, 1}},
      {"the player", std::nullopt, true, {2, 2, 2, 2}},
      {"the entry place without a player", std::nullopt, false, {5, 5, 5, 5}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryFixture f;
    f.room->point = c.boss_point;
    if (c.player) {
      f.world.combat.scene.slots.resize(1);
      f.world.combat.scene.slots[0].pos = {2, 2, 2, 2};
      f.world.combat.player_slot = 0;
      f.world.combat.party_ai.follow_ais[0] = {};
    }
    f.world.event_id = 12;
    f.world.event_flags = 34;
    // The rest of the save is zero, so this byte is the only saved value that can show up in the
    // boss's parameters.
    f.world.save_record.save.set_u8(0x652F, 1);
    f.ops->answer.boss = 3;
    f.run();
    ASSERT_EQ(f.ops->bosses.size(), 1u);
    const auto& boss = f.ops->bosses[0];
    EXPECT_EQ(boss.point, c.at);
    // The entry step is told the player's place even when the boss takes the area's point: 2 in
    // the first case, where the boss stands at 1.
    EXPECT_EQ(f.ops->entry_player, (c.at == ps2f::Vec4{1, 1, 1, 1} ? ps2f::Vec4{2, 2, 2, 2} : c.at));
    // No arena of the area's own: all zero.
    EXPECT_EQ(boss.arena.mode, 0);
    EXPECT_EQ(boss.params.added, (std::array<std::int32_t, 3>{34, 12, 2}));
    EXPECT_EQ(boss.params.last, std::uint64_t{1} << 48);
    EXPECT_TRUE(boss.flag);
  }
}

TEST(AreaEntryStep, EntryParamsComeFromTheWorld) {
  EntryFixture f;
  f.world.area_record.level_a = 2;
  f.world.area_record.level_b = 10;
  // Kind 1 replaces the fixture's 2; with the record's 2 and 10 the derived level is 45.
  f.world.place.kind = 1;
  f.run();
  EXPECT_TRUE(f.ops->entry_params.level_derived);
  EXPECT_EQ(f.ops->entry_params.level, 45);
}

}  // namespace
}  // namespace tovel::world
