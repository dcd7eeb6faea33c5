/*
 * Checks how a dungeon layout's rooms and items become battle entries. room_value reads the layout
 * alone, while room_cells and room_marked_cells also write to it: they set a handled room's kind
 * to 255 and link an object into the kObjects chain when a type is found. The tests therefore look
 * at both the marks and the chain. The last test goes through add_prepared, where the characters
 * join the scene's lists and no foe chain.
 */
#include <vector>

#include <gtest/gtest.h>

#include "entry_kit.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using testkit::EntryArea;
using testkit::point;

RoomCell room(float x, std::uint8_t mark, std::int8_t number, std::uint32_t w = ps2f::kOne) {
  ps2f::Vec4 at = point(x, 100);
  at.w = w;
  return {at, 1, number, mark};
}

// The object kinds of chain 2, head to tail.
std::vector<std::int32_t> object_kinds(const EntryArea& a) {
  std::vector<std::int32_t> out;
  for (const Slot s : a.chains.walk(EntryChains::kObjects)) out.push_back(a.chains.boxed(s)->placement.kind);
  return out;
}

// A room counts as taken when its kind is 255. In the first case that rules out the third room, so
// the second gives its raw w word, 12, although an item with 99 is there; items count once no open
// room is left.
TEST(RoomValue, TakesTheLastRoomNotTakenElseTheLastItem) {
  struct Case {
    const char* name;
    std::vector<RoomCell> rooms;
    std::vector<RoomItem> items;
    std::uint32_t value;
  } kCases[] = {
      {"the last open room", {room(0, 0, 0, 11), room(1, 2, 1, 12), room(2, 255, 2, 13)}, {{.value = 99}}, 12},
      {"every room taken", {room(0, 255, 0, 11)}, {{.value = 98}, {.value = 99}}, 99},
      {"nothing at all", {}, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DungeonLayout layout;
    layout.rooms = c.rooms;
    layout.items = c.items;
    EXPECT_EQ(room_value(layout), c.value);
  }
}

TEST(RoomCells, RoomsMarkedZeroAndTheItemsDrawTheirTypeBelowAHundred) {
  EntryArea a;
  a.chains = EntryChains::make(a.cx);
  DungeonLayout layout;
  layout.rooms = {room(0, 0, 0), room(100, 1, 1), room(200, 0, 2), room(300, 2, 3), room(400, 0, 4)};
  layout.items = {{point(500, 0), 0, 5, 0}};
  // The draws below show the limits: 9 gives type 30, 10 and 29 give 31, and 30 places nothing.
  // The room that drew 30 is marked 255 all the same.
  layout.drawn_types = {30, 31};
  // Draws of 9 and 10 sit on the first type's edge, 29 and 30 on the second's.
  std::vector<std::uint32_t> draws{9, 10, 30, 29};
  std::vector<std::uint32_t> asked;
  // The callback pops one draw per call and reads front() unchecked, so draws needs a value for
  // each of the four cells that ask: rooms 0, 2 and 4, then the item.
  room_cells(a.chains, a.cx, a.hooks, layout, [&](std::uint32_t n) {
    asked.push_back(n);
    const std::uint32_t d = draws.front();
    draws.erase(draws.begin());
    return d;
  });
  EXPECT_EQ(asked, (std::vector<std::uint32_t>(4, 100)));
  EXPECT_EQ(object_kinds(a), (std::vector<std::int32_t>{30, 31, 31}));
  std::vector<std::uint8_t> marks;
  for (const RoomCell& r : layout.rooms) marks.push_back(r.kind);
  EXPECT_EQ(marks, (std::vector<std::uint8_t>{255, 1, 255, 2, 255}));
  const EntryPlacement& first = a.chains.boxed(a.chains.walk(EntryChains::kObjects)[0])->placement;
  // The last two key words follow the cell's own second and third fields: 1 and number 0 for this
  // room, 0 and 5 for the item.
  EXPECT_EQ(first.key, (std::array<std::int32_t, 4>{2, a.cx.id_for(2), 1, 0}));
  EXPECT_EQ((std::pair{first.group_word, first.ground}), (std::pair{2, 0}));
  const EntryPlacement& item = a.chains.boxed(a.chains.walk(EntryChains::kObjects)[2])->placement;
  EXPECT_EQ(item.key, (std::array<std::int32_t, 4>{2, a.cx.id_for(2), 0, 5}));
}

TEST(RoomMarkedCells, TheFlagsOrTheFloorTypeChooseAndTheRoomGivesTheHeading) {
  struct Case {
    const char* name;
    std::uint8_t flags;
    std::int32_t type_word;
    std::int32_t kind;
  } kCases[] = {
      {"flag 1 seals", 1, 1, 44}, {"flag 2 takes", 2, 1, 20}, {"both: the first wins", 3, 1, 44},
      {"the floor type's", 0, 1, 36}, {"a floor type past the table", 0, 5, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    // A kind-20 object looks for the area's word among the taken ones, all zero here.
    a.cx.area_code = 5;
    a.chains = EntryChains::make(a.cx);
    DungeonLayout layout;
    layout.rooms = {room(0, 2, 1), room(100, 0, 0), room(200, 2, 7)};
    layout.marked_flags = c.flags;
    layout.type_word = c.type_word;
    layout.kind_types = {35, 36};
    // Angles are looked up by room number: room 1 gets the second one, pi / 2 as float bits, while
    // room 7 lies past the two angles and gets 0.
    layout.angles = {0, 0x3FC90FDBu};
    room_marked_cells(a.chains, a.cx, a.hooks, layout);
    EXPECT_EQ(layout.rooms[0].kind, 255);
    EXPECT_EQ(layout.rooms[1].kind, 0);
    EXPECT_EQ(layout.rooms[2].kind, 255);
    const std::vector<Slot> slots = a.chains.walk(EntryChains::kObjects);
    ASSERT_EQ(slots.size(), c.kind >= 0 ? 2u : 0u);
    if (slots.empty()) continue;
    EXPECT_EQ(a.chains.boxed(slots[0])->placement.kind, c.kind);
    EXPECT_EQ(a.chains.boxed(slots[0])->placement.heading, 0x3FC90FDBu);
    EXPECT_EQ(a.chains.boxed(slots[1])->placement.heading, 0u) << "no angle for room 7";
  }
}

TEST(AddPrepared, EachGroupJoinsItsListAndTheSlotsComeBackInOrder) {
  EntryArea a;
  a.chains = EntryChains::make(a.cx);
  // One character and one state go in first, so the prepared slots start at 1, and states, which
  // grows along with the scene, ends at 4.
  a.scene.push(Chara::new_inline({}, {}), 0);
  a.states.resize(1);
  PreparedGroups groups;
  for (const float x : {10.0f, 20.0f}) {
    Chara body = Chara::new_inline({}, {});
    body.pos = point(x, 0);
    groups[0].push_back({std::move(body), {}, FoeEntry{}});
  }
  groups[2].push_back({Chara::new_inline({}, {}), {}, ObjectEntry{Box<EntryBoxState>(EntryBoxState{})}});
  const std::vector<Slot> slots = entry::add_prepared(a.chains, a.cx, groups);
  EXPECT_EQ(slots, (std::vector<Slot>{1, 2, 3}));
  // The group's index picks the list, not the entry type: the FoeEntry characters of group 0 join
  // the party.
  EXPECT_EQ(a.scene.party.items(), (std::vector<Slot>{0, 1, 2}));
  EXPECT_TRUE(a.scene.foes.items().empty());
  EXPECT_EQ(a.scene.others.items(), (std::vector<Slot>{3}));
  EXPECT_EQ(a.scene.at(2).pos, point(20, 0));
  EXPECT_EQ(a.states.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<FoeEntry>(a.chains.entries[1]));
  EXPECT_TRUE(std::holds_alternative<ObjectEntry>(a.chains.entries[3]));
  EXPECT_TRUE(a.chains.walk(EntryChains::kFoes).empty()) << "prepared characters link no chain";
}

}  // namespace
}  // namespace tovel::battle
