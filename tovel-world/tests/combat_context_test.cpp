/*
 * Checks the answers world combat depends on: whether a party member stands on a cell, whether the
 * party is idle, what an area and the world hand over as combat context, which bounds apply, how
 * points wrap and which sky a story map has. The chain tests share a fixture in which one slot
 * number indexes the nodes, the entries and the enemy states alike, so those vectors have to stay
 * in step. The context test uses a fake area that notes the room it was asked about, then asks
 * again with the optional answers removed.
 */
#include "tovel/world/combat_ops.h"

#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/load_fakes.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/story_map.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// An enemy state that is (tag 0 or 1) or is not (tag 2) there, on a cell.
battle::EnemyState state_on(std::uint8_t tag, std::array<std::int32_t, 2> cell, std::uint8_t busy = 0) {
  battle::EnemyState s;
  s.tag = tag;
  s.placement.cell = cell;
  s.busy = busy;
  return s;
}

// An entry whose state is boxed in the chains.
battle::Entry boxed_on(std::array<std::int32_t, 2> cell) {
  // Only the cell is filled in, so the boxed state starts out idle until a test raises busy
  // through the chains.
  battle::EntryBoxState box;
  box.placement.cell = cell;
  return battle::CircleEntry{battle::Box<battle::EntryBoxState>(box)};
}

// Chain 0: slots 0 (a live enemy state) and 1 (boxed in its entry); chain 1: slot 2;
// chain 2 (never asked): slot 3.
struct ChainFixture {
  battle::EntryChains chains;
  // states[1] keeps its default, which leaves slot 1 to be answered by the state boxed in its
  // entry.
  std::vector<battle::EnemyState> states = std::vector<battle::EnemyState>(4);
  ChainFixture() {
    chains.nodes.resize(4);
    chains.entries.resize(4);
    // The numbers read as first slot, last slot and count: this chain starts at slot 0, ends at
    // slot 1 and holds two.
    chains.chains[0] = {0, 1, 2};
    // A walk from the head gets to slot 1 only through this link.
    chains.nodes[0].next = 1;
    chains.nodes[1].prev = 0;
    chains.chains[1] = {2, 2, 1};
    chains.chains[2] = {3, 3, 1};
    chains.entries[1] = boxed_on({10, 11});
    states[0] = state_on(0, {1, 2});
    states[2] = state_on(1, {3, 4});
    // Slot 3 is both placed and busy, so it would spoil the cell test and the idle test alike if
    // chain 2 were asked.
    states[3] = state_on(0, {5, 6}, 1);
  }
};

TEST(PartyChains, CellFreeOfPartyAsksChainsZeroAndOne) {
  ChainFixture f;
  struct Case {
    const char* name;
    std::array<std::int32_t, 2> cell;
    bool free;
  } kCases[] = {
      {"a live enemy state of chain 0", {1, 2}, false},
      {"a state boxed in chain 0's entry", {10, 11}, false},
      {"chain 1's head", {3, 4}, false},
      {"chain 2 is not asked", {5, 6}, true},
      {"nobody there", {0, 0}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cell_free_of_party(f.chains, f.states, c.cell), c.free);
  }
  // An empty enemy state whose entry boxes nothing has no record at all.
  f.states[0].tag = battle::EnemyState::kEmpty;
  // The cell {1, 2} is still written in the emptied state; the tag alone stops it from counting.
  EXPECT_TRUE(cell_free_of_party(f.chains, f.states, {1, 2}));
  // The live state wins over a state boxed at the same slot.
  f.states[0].tag = 0;
  f.chains.entries[0] = boxed_on({7, 7});
  EXPECT_FALSE(cell_free_of_party(f.chains, f.states, {1, 2}));
  EXPECT_TRUE(cell_free_of_party(f.chains, f.states, {7, 7}));
  // Emptying the live state uncovers the boxed one, so {7, 7} turns from free to taken without the
  // entry changing.
  f.states[0].tag = battle::EnemyState::kEmpty;
  EXPECT_FALSE(cell_free_of_party(f.chains, f.states, {7, 7}));
  // A foe entry keeps no boxed state.
  f.chains.entries[0] = battle::FoeEntry{};
  EXPECT_TRUE(cell_free_of_party(f.chains, f.states, {7, 7}));
}

TEST(PartyChains, PartyIdleUntilAMemberOfTheFirstTwoChainsIsBusy) {
  ChainFixture f;
  // Slot 3 is busy but only in chain 2.
  EXPECT_TRUE(party_idle(f.chains, f.states));
  // boxed(1) reaches the state inside the entry, so this write changes the fixture's own chains.
  f.chains.boxed(1)->busy = 1;
  EXPECT_FALSE(party_idle(f.chains, f.states));
  // Lowered again so that the next failure to be idle can come only from slot 2, the head of chain
  // 1.
  f.chains.boxed(1)->busy = 0;
  f.states[2].busy = 1;
  WorldState world;
  // The world gets the same chains and states, so its member function has to agree with the free
  // one.
  world.combat.entry_chains = f.chains;
  world.combat.enemy_states = f.states;
  EXPECT_FALSE(world.party_idle());
}

// An area answering the combat context's questions and noting the room it was asked.
class CombatArea final : public testing::RecordingArea {
 public:
  CombatArea() : RecordingArea(AreaType::Dungeon, 0) {}
  std::optional<ps2f::Vec4> combat_point() const override { return point; }
  void combat_grid(std::vector<std::uint8_t>& grid) const override { grid = {1, 2, 3}; }
  std::optional<RoomRect> room_bounds(std::int32_t room) const override {
    asked_room = room;
    return rect;
  }
  std::optional<ps2f::Vec4> point;
  std::optional<RoomRect> rect;
  // Mutable because the const room_bounds writes it; -99 differs from the room 12 used below, so a
  // query that never came would show.
  mutable std::int32_t asked_room = -99;
};

TEST(CombatContext, TakesTheAreasAnswersAndTheInputsInOrder) {
  CombatArea area;
  // The context's common_flag is expected to be 1, so this word must not be passed on whole.
  area.common.flags = 0x101;
  area.point = ps2f::Vec4{1, 2, 3, 4};
  area.rect = RoomRect{5, 6, 7};
  FollowCamera camera;
  camera.lock_flag = 9;
  SaveData save = SaveData::zeroed();
  WorldState world;
  world.place.room = 12;
  world.event_id = 66;
  world.event_flags = 3;
  world.talk_gates = {1, 1, 0, 0};
  world.talk.current = CharRef::npc(4);
  world.flags.party_free = 0;
  world.area_record.code = 77;
  std::array<std::uint8_t, 32> caller{};
  // Only the last of the 32 bytes is set, so a copy that stopped short would fail the check on
  // caller[31].
  caller[31] = 0xAB;

  const CombatContext c = WorldState::combat_context(area, camera, save, caller, world.combat_inputs());
  EXPECT_EQ(area.asked_room, 12);
  EXPECT_EQ(c.grid, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(c.area_record.code, 77);
  // The context points at the caller's area data, camera and save instead of copying them, so
  // these three must outlive it.
  EXPECT_EQ(c.common, &area.common);
  EXPECT_EQ(c.camera, &camera);
  EXPECT_EQ(c.save, &save);
  EXPECT_EQ(c.caller[31], 0xAB);
  EXPECT_EQ(c.place.room, 12);
  EXPECT_EQ(c.point, (ps2f::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(c.event_id, 66);
  EXPECT_EQ(c.event_flags, 3u);
  // The rectangle {5, 6, 7} is split: the first two numbers become the position, the third the
  // size.
  EXPECT_EQ(c.room_position, (std::array<std::int32_t, 2>{5, 6}));
  EXPECT_EQ(c.room_size, 7);
  EXPECT_EQ(c.menu_only, 1);
  EXPECT_EQ(c.camera_flag, 9);
  EXPECT_EQ(c.has_target, 1);
  EXPECT_EQ(c.common_flag, 1);
  EXPECT_EQ(c.cleared_byte, 0);
  EXPECT_EQ(c.party_free, 0);

  // Without a point or a room both are zero.
  area.point.reset();
  area.rect.reset();
  // has_target follows the current talk partner: npc 4 gave 1 above, none gives 0 below.
  world.talk.current = CharRef::none();
  const CombatContext d = WorldState::combat_context(area, camera, save, caller, world.combat_inputs());
  EXPECT_EQ(d.point, ps2f::Vec4{});
  EXPECT_EQ(d.room_size, 0);
  EXPECT_EQ(d.has_target, 0);
}

TEST(CombatBounds, TheAreasOwnThenTheDungeonsThenTheWrap) {
  AreaCommon own;
  own.flags = 1;
  // Plain words, not float bits: they are only handed through and compared. The order is the low
  // pair, then the high pair.
  own.bounds = {1, 2, 3, 4};
  AreaCommon none;
  TownState town, dungeon;
  // The first case pairs this dungeon with an area that has bounds, which shows that the area is
  // asked before the kind of place.
  dungeon.kind = 2;
  struct Case {
    const char* name;
    const AreaCommon* common;
    const TownState* place;
    Bounds bounds;
  } kCases[] = {
      {"own bounds win", &own, &dungeon, {1, 2, 3, 4}},
      {"a dungeon spans 0 to 60000", &none, &dungeon, {0, 0, 0x476A6000u, 0x476A6000u}},
      {"elsewhere -24000 to 24000", &none, &town, {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(combat_bounds(*c.common, *c.place), c.bounds);
  }
}

TEST(CombatCxWrap, ManyPointsKeptNearAtOnceComeBackAsOneAtATime) {
  auto at = [](float x, float y, float z) {
    return ps2f::Vec4{std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z),
                      ps2f::kOne};
  };
  CombatCx cx;
  cx.bounds = {std::bit_cast<std::uint32_t>(-2000.0f), std::bit_cast<std::uint32_t>(-1000.0f),
               std::bit_cast<std::uint32_t>(2000.0f), std::bit_cast<std::uint32_t>(1000.0f)};
  // The origin sits near a corner of a 4000 by 2000 field. From x 1800 the point at x -1900 is
  // 3700 away, more than half the width, while its image at 2100 is only 300 away.
  cx.wrap_origin = at(1800, -900, 0);
  // Covers a near neighbour, a point across both edges, one within half a span on both axes, one
  // outside the bounds and one just inside them.
  const std::vector<ps2f::Vec4> points = {at(1900, -950, 4), at(-1900, 950, 4), at(0, 0, -3), at(3500, 2500, 1),
                                          at(-1999, 999, 0)};
  // keep_near_each rewrites its argument, so it works on a copy and the originals remain for the
  // single-point path.
  std::vector<ps2f::Vec4> kept = points;
  cx.keep_near_each(kept);
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(kept[i], cx.wrap_point(cx.near_point(points[i])));
}

TEST(StoryMap, SkyIsTheLastSkySystemOrNone) {
  BossArena first, last;
  first.mode = 0;
  first.colour_a = {1, 1, 1, 1};
  last.mode = 1;
  last.colour_b = {2, 2, 2, 2};
  // Two systems of kind 36 precede one of another kind, so the sky is the last of its kind and not
  // simply the last element.
  const std::vector<StoryMapSystem> systems = {{36, first}, {36, last}, {4, {}}};
  const BossArena sky = story_map_sky(systems);
  EXPECT_EQ(sky.mode, 1);
  EXPECT_EQ(sky.colour_b, (ps2f::Vec4{2, 2, 2, 2}));
  // This view holds just the system of kind 4, so there is no sky to find.
  const BossArena none = story_map_sky(std::span<const StoryMapSystem>(systems).last(1));
  EXPECT_FALSE(none.present());
  EXPECT_EQ(none.colour_a, ps2f::Vec4{});
}

}  // namespace
}  // namespace tovel::world
