/*
 * Drives the operations a host calls on a WorldState, from resolving characters and moving between
 * towns and rooms to closing the world with finish. host_world installs a HostArea whose fields a
 * test sets as answers, and whose vectors record what the world asked. The world owns that area
 * and HostWorld keeps a borrowed pointer to it, which holds until finish gives the area away.
 * Character lookups rest on the pairs list and the six slots set up there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/world_fakes.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// An area that answers the host operations' slots as a test sets them, recording what it
// was asked.
class HostArea final : public testing::BareArea {
 public:
  // The type handed to the base and the dungeon field below are separate, so a test that needs
  // both has to set both.
  explicit HostArea(AreaType type = AreaType::Town) : BareArea(type) {}

  std::optional<std::uint32_t> place_code() const override { return code; }
  std::optional<ps2f::Vec4> own_position() const override { return own; }
  std::int32_t request_value(const RequestQuery&) override { return request; }
  std::optional<TownRecord> town_request(bool flag, const TownState&, std::int32_t value) override {
    // Recorded before answering, so a request that gets no town is still seen.
    asked_flags.push_back(flag);
    asked_values.push_back(value);
    return town;
  }
  bool enter_room(std::int32_t row, std::int32_t column, RoomContext& context) override {
    rooms.emplace_back(row, column);
    // Asks the room check once and ignores its result, so a test can count the question even when
    // the room is refused.
    context.room_free.free(row, column);
    return accept_room;
  }
  bool show_map(std::int32_t kind, RoomContext& context) override {
    map_kinds.push_back(kind);
    map_points.push_back(context.player);
    return map_shown;
  }
  bool is_dungeon() const override { return dungeon; }
  // Logs the call and keeps neither argument; the tests need just its place in the order.
  void restore_floor(std::shared_ptr<FloorState> floor, std::shared_ptr<LeaveRecords> leaves) override {
    (void)floor;
    (void)leaves;
    (*log).push_back("restore_floor");
  }
  KeptArea park(std::unique_ptr<Area> self, ParkedFloors floors) override {
    (*log).push_back(fmt_floors(floors));
    // Returning here lets self go out of scope and destroys this area, so no member may be touched
    // afterwards.
    if (!dungeon) return {};
    // The area ends up inside the value it returns, which is how a dungeon lives on after its
    // world is finished.
    floors.floors[0] = std::move(self);
    return floors;
  }

  // Three empty floors under key 9 read as "park key 9 - - -"; a filled one would read " floor"
  // instead of " -".
  static std::string fmt_floors(const ParkedFloors& floors) {
    std::string s = "park key " + std::to_string(floors.key);
    for (const auto& f : floors.floors) s += f ? " floor" : " -";
    return s;
  }

  std::optional<std::uint32_t> code;
  std::optional<ps2f::Vec4> own;
  std::int32_t request = -1;
  std::optional<TownRecord> town;
  bool accept_room = false;
  bool dungeon = false;
  // Shared, because the area may be destroyed during finish; a test that copies the pointer first
  // can still read the log.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  std::vector<bool> asked_flags;
  std::vector<std::int32_t> asked_values;
  bool map_shown = true;
  std::vector<std::int32_t> map_kinds;
  std::vector<ps2f::Vec4> map_points;
  std::vector<std::pair<std::int32_t, std::int32_t>> rooms;
};

struct HostWorld {
  WorldState world;
  HostArea* area = nullptr;
};

HostWorld host_world(AreaType type = AreaType::Town) {
  auto area = std::make_unique<HostArea>(type);
  // Taken before the area is moved into the parts, after which the unique_ptr is null.
  HostArea* raw = area.get();
  TownParts parts{.volume = 1, .town = std::move(area)};
  parts.texts = {"Alba", "Brin", "Cole"};
  HostWorld w{WorldState::make(std::move(parts)), raw};
  // Character 0 is at slot 4 and character 7 at slot 2, so an id can never be mistaken for its
  // slot in these tests.
  w.world.combat.pairs = {{0, 4}, {7, 2}};
  // Six entries, the same as the scene's slots, so slot 5 is the last valid one and 6 the first
  // out of range.
  w.world.combat.slot_status.assign(6, 0);
  w.world.combat.scene.slots.resize(6);
  return w;
}

// Counts the events instead of looking for one, so a change that is announced twice would be
// noticed.
std::size_t town_events(const WorldState& world) {
  return static_cast<std::size_t>(std::ranges::count(world.events, WorldEvent::kPlaceChanged, &WorldEvent::tag));
}

TEST(HostOps, EventCodesNameMembersAndSlotsInRange) {
  const HostWorld w = host_world();
  struct Case {
    const char* name;
    std::uint32_t code;
    // Whether the code gives a reference at all. This is apart from the slot below, since a ride,
    // an object or an NPC is named and still has no slot.
    bool names;
    std::optional<std::uint64_t> slot;
  } kCases[] = {
      {"kind 0 names nothing", 0x00000007, false, std::nullopt},
      {"kind 1: a listed member", 0x01000007, true, 2},
      {"kind 1: only the low 16 bits are the id", 0x01FF0007, true, 2},
      {"kind 1: a member not listed", 0x01000003, true, std::nullopt},
      {"kind 2: a slot in range", 0x02000005, true, 5},
      {"kind 2: the slot count is out of range", 0x02000006, true, std::nullopt},
      {"kind 3: the ride has no slot", 0x03000000, true, std::nullopt},
      {"kind 4: an object has no slot", 0x04000010, true, std::nullopt},
      {"kind 5: an NPC has no slot", 0x05000029, true, std::nullopt},
      {"kind 6 names nothing", 0x06000001, false, std::nullopt},
      {"kind 255 names nothing", 0xFF000001, false, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The top byte is the kind, and a member's id is in the low 16 bits: 0x01FF0007 is kind 1 with
    // id 7, which resolves to slot 2, and the FF between them is ignored.
    const auto ref = CharRef::from_event_code(c.code);
    ASSERT_EQ(ref.has_value(), c.names);
    if (ref) {
      EXPECT_EQ(w.world.resolve_char(*ref), c.slot);
    }
  }
}

TEST(HostOps, APendingArrivalReplacesOnlyAnotherCharacter) {
  struct Case {
    const char* name;
    // Previous starts as NPC 1 in every case, so a shift from current to previous can be told from
    // no change.
    CharRef current, previous, given;
    bool changes;
  } kCases[] = {
      {"the same member", CharRef::member(7), CharRef::npc(1), CharRef::member(7), false},
      {"another member", CharRef::member(7), CharRef::npc(1), CharRef::member(8), true},
      {"any ride is the ride", CharRef::ride(), CharRef::npc(1), CharRef::ride(), false},
      {"the same slot", CharRef::scene(3), CharRef::npc(1), CharRef::scene(3), false},
      {"another slot", CharRef::scene(3), CharRef::npc(1), CharRef::scene(4), true},
      {"the same object", CharRef::object(16), CharRef::npc(1), CharRef::object(16), false},
      {"an NPC of the member's id", CharRef::member(7), CharRef::npc(1), CharRef::npc(7), true},
      {"none over none", CharRef::none(), CharRef::npc(1), CharRef::none(), false},
      {"a member over none", CharRef::none(), CharRef::npc(1), CharRef::member(0), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HostWorld w = host_world();
    w.world.talk.current = c.current;
    w.world.talk.previous = c.previous;
    w.world.set_pending_arrival(c.given);
    // On a change the old current moves to previous and the older previous is lost: with member 7
    // current and member 8 given, the pair becomes 8 and 7. Giving the same character again must
    // leave both, or previous would turn into a copy of current.
    const CharRef want_current = c.changes ? c.given : c.current;
    const CharRef want_previous = c.changes ? c.current : c.previous;
    EXPECT_EQ(w.world.talk.current.tag(), want_current.tag());
    EXPECT_EQ(w.world.talk.current.slot(), want_current.slot());
    EXPECT_EQ(w.world.talk.previous.tag(), want_previous.tag());
    EXPECT_EQ(w.world.talk.previous.slot(), want_previous.slot());
  }
  HostWorld w = host_world();
  w.world.talk.current = CharRef::member(7);
  EXPECT_EQ(w.world.pending_slot(), 2u);
  // The same number as the member above, but the tag decides: an NPC has no slot.
  w.world.talk.current = CharRef::npc(7);
  EXPECT_EQ(w.world.pending_slot(), std::nullopt);
}

TEST(HostOps, TextsOutsideTheListAreEmpty) {
  const HostWorld w = host_world();
  struct Case {
    std::int32_t index;
    const char* text;
  } kCases[] = {{-1, ""}, {0, "Alba"}, {2, "Cole"}, {3, ""}, {-0x7FFFFFFF - 1, ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    // Widening with the sign first turns -1 into the largest std::size_t, so negative indexes end
    // up far past the end of the list and read as empty text like index 3.
    EXPECT_EQ(w.world.text(static_cast<std::size_t>(static_cast<std::int64_t>(c.index))), c.text);
  }
}

TEST(HostOps, PlayFramesStopAtTheCap) {
  struct Case {
    // Adding 100 from 40 below the cap ends at the cap, a start at the cap stays there, and a
    // negative amount such as -5 changes nothing.
    std::int32_t start, frames, end;
  } kCases[] = {{TownState::kCounterCap - 40, 100, TownState::kCounterCap},
                {TownState::kCounterCap, 1, TownState::kCounterCap},
                {10, 100, 110},
                {10, -5, 10}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.frames);
    HostWorld w = host_world();
    w.world.place.counters = {c.start, c.start, c.start, c.start};
    w.world.add_play_frames(c.frames);
    EXPECT_EQ(w.world.place.counters, (std::array<std::int32_t, 4>{c.end, c.end, c.end, c.end}));
  }
}

TEST(HostOps, PlaceCodeSetsBit31OrLeavesTheRecord) {
  HostWorld w = host_world();
  RequestQuery query;
  query.place = 1234;
  // The area has no code yet, so the query must keep its 1234.
  w.world.place_code(query);
  EXPECT_EQ(query.place, 1234);
  w.area->code = 0x00ABCDEF;
  w.world.place_code(query);
  // Setting bit 31 turns 0x00ABCDEF into 0x80ABCDEF. The field is signed and becomes negative,
  // hence the cast before comparing.
  EXPECT_EQ(static_cast<std::uint32_t>(query.place), 0x80ABCDEFu);
}

TEST(HostOps, GateMurkAnswersAndKeepsTheEntryCameraOnlyFromATown) {
  struct Case {
    const char* name;
    std::int32_t kind, previous_kind, section;
    std::uint8_t state;
    // Two separate results. Murk follows the gate's state, 8 or 9 but not 7, even when the place
    // is a town; the camera flag also depends on the kinds of the place and of the one before it.
    bool murk, camera_kept;
  } kCases[] = {
      {"a dungeon gate in murk from a town", 2, 0, 1, 8, true, true},
      {"state 9 is murk too", 2, 0, 2, 9, true, true},
      {"a dungeon gate without murk", 2, 0, 1, 7, false, false},
      {"a dungeon gate in murk from a field", 2, 1, 1, 8, true, false},
      {"a negative value reads the first gate", 2, 0, -1, 8, true, true},
      {"a value above 2 is no murk", 2, 0, 3, 8, false, false},
      {"a field from a town keeps it", 1, 0, 0, 0, false, true},
      {"a field from a dungeon does not", 1, 2, 0, 0, false, false},
      {"a town clears it", 0, 0, 0, 8, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HostWorld w = host_world();
    w.world.place.kind = c.kind;
    w.world.place.previous_kind = c.previous_kind;
    w.world.place.section = c.section;
    w.world.host.gate_states = {0, 0, 0};
    // A negative section is stored at gate 0, the one the world is expected to read for it. A
    // section above 2 has no gate, so nothing is written and the index stays inside the three
    // entries.
    if (c.section <= 2) w.world.host.gate_states[static_cast<std::size_t>(c.section < 0 ? 0 : c.section)] = c.state;
    // Starts set, so that a case which must clear it can be seen to do so.
    w.world.flags.entry_camera_flag = 1;
    EXPECT_EQ(w.world.clear_gate_murk(), c.murk);
    EXPECT_EQ(w.world.flags.entry_camera_flag, c.camera_kept ? 1 : 0);
  }
}

TEST(HostOps, TownChangesTellTheHost) {
  HostWorld w = host_world();
  w.world.place.place = -1;
  // With no town, marked by -1, this settles on town 0. It also writes that into the save record
  // and announces the change.
  w.world.refresh_town();
  EXPECT_EQ(w.world.place.place, 0);
  EXPECT_EQ(w.world.place.kind, 0);
  EXPECT_EQ(w.world.save_record.save.u8_at(TownState::kSaveTown), 0);
  EXPECT_TRUE(w.world.town_change_pending());
  w.world.change_town(0, 3);
  EXPECT_EQ(w.world.place.place, 3);
  // One event from refresh_town and one from change_town; the second is added and does not replace
  // the first.
  EXPECT_EQ(town_events(w.world), 2u);
}

TEST(HostOps, TownRequestsCarryTheFieldTypesLayoutFlag) {
  struct Case {
    std::uint32_t field_type;
    bool flag;
  } kCases[] = {{4, true}, {0, false}, {10, false}, {11, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.field_type);
    HostWorld w = host_world();
    w.world.area_record.field_type = c.field_type;
    w.world.ask_town_change(5);
    ASSERT_EQ(w.area->asked_flags.size(), 1u);
    EXPECT_EQ(w.area->asked_flags[0], c.flag);
    EXPECT_EQ(w.area->asked_values[0], 5);
    // The area gave no town, so being asked is not enough to start a change.
    EXPECT_FALSE(w.world.town_change_pending());
  }
  HostWorld w = host_world();
  w.area->town = TownRecord::by_kind(1, 12);
  // Called without a value this time. The area's answer, kind 1 with number 12, is copied into the
  // place, and the number lands in dungeon.
  w.world.ask_town_change();
  EXPECT_EQ(w.world.place.kind, 1);
  EXPECT_EQ(w.world.place.dungeon, 12);
  EXPECT_TRUE(w.world.town_change_pending());
}

// The way to the town's field answers whether the area named one; an answer of the none
// form is no answer and tells the host nothing.
TEST(HostOps, TheWayToTheFieldAnswersWhetherTheWorldMoves) {
  struct Case {
    const char* name;
    std::optional<TownRecord> answer;
    bool moves;
    std::int32_t kind;
  } kCases[] = {
      {"a field by kind", TownRecord::by_kind(1, 4), true, 1},
      {"no answer", std::nullopt, false, 0},
      {"an answer of the none form", TownRecord{}, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostWorld w = host_world();
    w.area->town = c.answer;
    EXPECT_EQ(w.world.go_to_field(), c.moves);
    EXPECT_EQ(w.world.place.kind, c.kind);
    EXPECT_EQ(w.world.town_change_pending(), c.moves);
  }
  WorldState bare;
  EXPECT_FALSE(bare.go_to_field()) << "no area, no field";
}

// The map is ready when the area says so, asked with the special-area word of the record
// and the player's point; without an area nothing waits.
TEST(HostOps, TheMapIsReadyWhenTheAreaSaysSo) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    HostWorld w = host_world(AreaType::Dungeon);
    w.area->map_shown = shown;
    w.world.area_record.special_flag = 1;
    EXPECT_EQ(w.world.map_ready(), shown);
    EXPECT_EQ(w.area->map_kinds, std::vector<std::int32_t>{1});
    ASSERT_EQ(w.area->map_points.size(), 1u);
    EXPECT_EQ(w.area->map_points[0], w.world.player_reference());
  }
  WorldState bare;
  EXPECT_TRUE(bare.map_ready());
}

TEST(HostOps, AnAcceptedRoomMovesTheTownState) {
  // Shared by all the rooms of this test, so its count goes on rising; it is checked right after
  // the first refusal.
  testing::FixedRoomCheck free(true);
  HostWorld refused = host_world(AreaType::Dungeon);
  const TownState before = refused.world.place;
  EXPECT_FALSE(refused.world.enter_room(3, 4, free));
  EXPECT_EQ(refused.world.place, before);
  EXPECT_TRUE(refused.world.events.empty());
  EXPECT_EQ(free.asked, 1);
  EXPECT_FALSE(refused.world.enter_room(-1, 4, free));
  // Row -1 is turned away before the area hears of it, so the area has still seen just the first
  // request.
  EXPECT_EQ(refused.area->rooms.size(), 1u);

  struct Case {
    std::int32_t kind;
    // Kinds 1 and 2 clear the first two counters and keep 30 and 40; kinds 0 and -1 clear all
    // four.
    std::array<std::int32_t, 4> counters;
  } kCases[] = {{2, {0, 0, 30, 40}}, {0, {0, 0, 0, 0}}, {-1, {0, 0, 0, 0}}, {1, {0, 0, 30, 40}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    HostWorld w = host_world(AreaType::Dungeon);
    w.area->accept_room = true;
    w.world.place.kind = c.kind;
    w.world.place.place = 6;
    w.world.place.floor = 1;
    w.world.place.room = 2;
    w.world.place.counters = {10, 20, 30, 40};
    EXPECT_TRUE(w.world.enter_room(3, 4, free));
    // The floor and room being left become the previous ones, while the arguments 3 and 4 become
    // the new floor and room.
    EXPECT_EQ(w.world.place.previous_floor, 1);
    EXPECT_EQ(w.world.place.previous_room, 2);
    EXPECT_EQ(w.world.place.previous_kind, c.kind);
    EXPECT_EQ(w.world.place.kind, c.kind);
    EXPECT_EQ(w.world.place.floor, 3);
    EXPECT_EQ(w.world.place.room, 4);
    // The first argument of enter_room went into floor; row reads 1 and not 3.
    EXPECT_EQ(w.world.place.row, 1);
    EXPECT_EQ(w.world.place.counters, c.counters);
    EXPECT_EQ(town_events(w.world), 1u);
  }
}

TEST(HostOps, TheAreaMarkGoesToTheAreaWhenItKeepsItsOwn) {
  HostWorld w = host_world();
  w.world.save_record.area_mark = {1, 5};
  w.world.set_area_mark(9);
  // The given number replaces the first field and the second rises by 13, here from 5 to 18.
  EXPECT_EQ(w.world.save_record.area_mark, (AreaMark{9, 18}));
  // With this flag set the area's own mark takes the change, going from {2, 1} to {4, 14} by the
  // same step of 13, and the save record stays at {9, 18}.
  w.area->base_edit().mark_flag = 1;
  w.area->base_edit().mark = {2, 1};
  w.world.set_area_mark(4);
  EXPECT_EQ(w.area->base().mark, (AreaMark{4, 14}));
  EXPECT_EQ(w.world.save_record.area_mark, (AreaMark{9, 18}));
}

TEST(HostOps, RegisteringStopsAtFiveCharacters) {
  HostWorld w = host_world();
  // Id 0 already has the first place, so its entry just sets the value 11. Ids 5, 6, 8 and 9 fill
  // the other four, after which the second entry for id 0 and the new id 10 come too late.
  std::vector<CastListEntry> list = {{0, 0, 0, 11}, {0, 5, 0, 12}, {0, 6, 0, 13}, {0, 8, 0, 14},
                                     {0, 9, 0, 15}, {0, 0, 0, 16}, {0, 10, 0, 17}};
  w.world.register_cast(list);
  const auto& e = w.world.party.cast_entries;
  EXPECT_EQ(e.count, 5u);
  EXPECT_EQ(e.entries[0], (CastEntry{0, 1, 11}));
  EXPECT_EQ(e.entries[1], (CastEntry{5, 0, 12}));
  EXPECT_EQ(e.entries[4], (CastEntry{9, 0, 15}));
  // Once five are registered the rest is skipped, even an id registered already.
  EXPECT_EQ(e.entries[0].value, 11);
  // The host still gets the whole list of seven, with the two skipped entries in it.
  EXPECT_EQ(w.world.host.registered, list);
}

TEST(HostOps, TheHostsListsAndTheEffectHooks) {
  HostWorld w = host_world();
  const std::array<std::int32_t, 3> values = {1, -1, 0x12345};
  w.world.set_host_values(values);
  // Values are cut to their low 16 bits: -1 becomes 0xFFFF and 0x12345 becomes 0x2345.
  EXPECT_EQ(w.world.host_values, (std::vector<std::uint16_t>{1, 0xFFFF, 0x2345}));
  w.world.push_host_flag(56);
  w.world.push_host_flag(57);
  EXPECT_EQ(w.world.host.flags, (std::vector<std::uint8_t>{56, 57}));
  const std::array<PlacementRecord, 2> points = {PlacementRecord{{1, 2, 3, 4}, 7, 8, 9}, PlacementRecord{}};
  w.world.set_points(points);
  EXPECT_EQ(w.world.placement_records.size(), 2u);
  EXPECT_EQ(w.world.placement_records[0].id, 7);

  class BusyFx final : public WorldFx {
   public:
    bool is_busy() const override { return true; }
  };
  EXPECT_FALSE(w.world.fx_query(0));
  w.world.set_fx(std::make_unique<BusyFx>());
  EXPECT_TRUE(w.world.fx_query(0));
  // A null hook is allowed and takes the effects away again, so the query answers false as it did
  // before one was set.
  w.world.set_fx(nullptr);
  EXPECT_FALSE(w.world.fx_query(0));

  RequestQuery query;
  w.area->request = 42;
  EXPECT_EQ(w.world.area_requests(query), 42);

  w.world.entry_place.position = {1, 1, 1, 1};
  EXPECT_EQ(w.world.entry_place_now().position, (ps2f::Vec4{1, 1, 1, 1}));
  // A position of the area's own wins over the stored entry place, which is used as long as the
  // area gives none.
  w.area->own = ps2f::Vec4{5, 6, 7, 8};
  EXPECT_EQ(w.world.entry_place_now().position, (ps2f::Vec4{5, 6, 7, 8}));
}

TEST(HostOps, CastForwardsRunWithTheCastTakenOut) {
  HostWorld w = host_world();
  std::vector<CastType> seen;
  // The callback reads the world through this pointer while a forward is running, so w must stay
  // where it is.
  WorldState* world = &w.world;
  w.world.cast.put(std::make_unique<testing::RecordingCast>([&] { seen.push_back(world->cast.get().type_id()); }));
  EXPECT_EQ(w.world.cast_script_signal(77), 77);
  EXPECT_FALSE(w.world.cast_host_command(1));
  EXPECT_FALSE(w.world.cast_racing());
  EXPECT_EQ(w.world.cast_npc_ids().marker, -1);
  // The callback found no cast in the world, which means the cast is lifted out of its holder
  // during the call. Code run from inside a cast therefore cannot reach that cast through the
  // world.
  EXPECT_EQ(seen, (std::vector<CastType>{CastType::None}));
  // The cast is put back afterwards; otherwise later forwards would find none.
  EXPECT_EQ(w.world.cast.get().type_id(), CastType::Npc);
}

TEST(HostOps, FinishHandsALeavingDungeonItsRecordsThenParksIt) {
  struct Case {
    const char* name;
    AreaType type;
    bool dungeon, combat_answers;
    bool changed_place;
    std::vector<std::string> log;
    std::vector<bool> unchanged;
    bool parked;
    // Defaults to 1, so just the case before the entry step has to name it.
    std::uint8_t entry_done = 1;
  } kCases[] = {
      {"a dungeon whose entry step ran", AreaType::Dungeon, true, true, false,
       {"restore_floor", "park key 9 - - -"}, {true}, true},
      {"a dungeon left for another place", AreaType::Dungeon, true, true, true,
       {"restore_floor", "park key 9 - - -"}, {false}, true},
      {"a dungeon world combat answers nothing for", AreaType::Dungeon, true, false, false,
       {"park key 9 - - -"}, {true}, true},
      {"a dungeon before its entry step", AreaType::Dungeon, true, true, false, {"park key 9 - - -"}, {}, true, 0},
      {"a town asks world combat nothing", AreaType::Town, false, true, false, {"park key 9 - - -"}, {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HostWorld w = host_world(c.type);
    w.area->dungeon = c.dungeon;
    // Copies the shared pointer before finish. In the town case the area is destroyed there, and
    // reading w.area afterwards would be invalid.
    const auto log = w.area->log;
    w.world.parked_floors.key = 9;
    // A reset place has equal current and previous values, which finish reports as unchanged;
    // setting previous_section to 4 below makes them differ.
    w.world.place = {};
    if (c.changed_place) w.world.place.previous_section = 4;
    w.world.combat.entry_done = c.entry_done;
    std::vector<bool> unchanged;
    FinishLeave leave{[&](WorldState&, bool same) -> std::optional<DungeonLeave> {
      unchanged.push_back(same);
      // Without a leave record there is nothing to restore, so restore_floor is skipped and the
      // area is parked directly.
      if (!c.combat_answers) return std::nullopt;
      return DungeonLeave{};
    }};
    const KeptArea kept = w.world.finish(leave);
    // The order matters: restore_floor needs the area still in the world's hands, and park gives
    // it away.
    EXPECT_EQ(*log, c.log);
    // An empty list means the callback was not called, as for the town and for a dungeon whose
    // entry_done is 0.
    EXPECT_EQ(unchanged, c.unchanged);
    ASSERT_EQ(std::holds_alternative<ParkedFloors>(kept), c.parked);
    if (c.parked) {
      EXPECT_TRUE(std::get<ParkedFloors>(kept).floors[0]);
    }
    // Once finished, the world has given up its area, its texts and its cast, whether or not the
    // area was kept.
    EXPECT_FALSE(w.world.area);
    EXPECT_TRUE(w.world.texts.empty());
    EXPECT_EQ(w.world.cast.get().type_id(), CastType::None);
  }
}

}  // namespace
}  // namespace tovel::world
