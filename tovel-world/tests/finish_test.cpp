// An area leave and the next load meet: a dungeon's floors are parked by the leave and
// taken up again by the load.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/load_fakes.h"
#include "tovel/world/load.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// A dungeon floor that parks itself at its floor index, as dungeons do.
class ParkingDungeon final : public testing::RecordingArea {
 public:
  ParkingDungeon(int tag, std::int32_t floor) : RecordingArea(AreaType::Dungeon, tag), floor_(floor) {}
  bool is_dungeon() const override { return true; }
  void restore_floor(std::shared_ptr<FloorState>, std::shared_ptr<LeaveRecords>) override { ++restored; }
  KeptArea park(std::unique_ptr<Area> self, ParkedFloors floors) override {
    floors.floors[static_cast<std::size_t>(std::clamp(floor_, 0, 2))] = std::move(self);
    return floors;
  }
  int restored = 0;

 private:
  std::int32_t floor_;
};

class ParkingNeighbours final : public testing::FakeNeighbours {
 public:
  Built<std::unique_ptr<Area>> dungeon(const ArchiveRef&, std::uint8_t, const AreaRecord&, const TownState& place,
                                       const std::array<std::int32_t, 128>&) override {
    return std::make_unique<ParkingDungeon>(next_tag++, place.section);
  }
  int next_tag = 20;
};

LoadArgs dungeon_args(std::int32_t floor, std::int32_t previous_floor, std::int32_t room, KeptArea carry) {
  LoadArgs args;
  args.save_record = testing::record_in_town(0);
  args.place.kind = 2;
  args.place.previous_kind = 2;
  args.place.section = floor;
  args.place.previous_section = previous_floor;
  args.place.room = room;
  args.area_record.field_type = 4;
  args.party = PartyBlock::fresh();
  args.carry = std::move(carry);
  return args;
}

TEST(AreaLeave, ADungeonsFloorsAreParkedAndTakenUpAgain) {
  ParkingNeighbours n;
  int leaves = 0;
  const FinishLeave leave{[&](WorldState&, bool) -> std::optional<DungeonLeave> {
    ++leaves;
    return DungeonLeave{};
  }};

  // The first floor, built fresh, then left for the second.
  auto first = WorldState::load(n, dungeon_args(0, 0, 2, {}));
  ASSERT_TRUE(first) << first.error().error;
  auto* floor0 = static_cast<ParkingDungeon*>(first->area.get());
  EXPECT_EQ(floor0->tag, 20);
  first->combat.entry_done = 1;
  KeptArea kept = first->finish(leave);
  EXPECT_EQ(floor0->restored, 1);
  ASSERT_TRUE(std::holds_alternative<ParkedFloors>(kept));
  EXPECT_EQ(std::get<ParkedFloors>(kept).floors[0].get(), floor0);

  // The second floor, built fresh; the first stays parked while the party is there.
  auto second = WorldState::load(n, dungeon_args(1, 0, 2, std::move(kept)));
  ASSERT_TRUE(second) << second.error().error;
  EXPECT_EQ(static_cast<ParkingDungeon*>(second->area.get())->tag, 21);
  EXPECT_EQ(second->parked_floors.floors[0].get(), floor0);
  // The room the party left floor 0 from, which the dungeon keeps as the key.
  second->parked_floors.key = 6;
  second->combat.entry_done = 1;
  kept = second->finish(leave);
  EXPECT_EQ(leaves, 2);

  // Down again from floor 1 at that room: the first floor is taken up and re-entered.
  auto third = WorldState::load(n, dungeon_args(0, 1, 6, std::move(kept)));
  ASSERT_TRUE(third) << third.error().error;
  ASSERT_EQ(third->area.get(), floor0);
  EXPECT_TRUE(floor0->resumed);
  ASSERT_TRUE(floor0->reentered);
  EXPECT_EQ(*floor0->reentered, 6);
  EXPECT_EQ(third->place.previous_kind, 2);
  EXPECT_TRUE(third->parked_floors.floors[1]);
}

}  // namespace
}  // namespace tovel::world
