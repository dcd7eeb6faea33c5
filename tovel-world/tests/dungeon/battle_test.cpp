// The dungeon's answers to a starting battle and its battle-field record, on model files
// built in code.
#include "tovel/world/dungeon/battle.h"
#include "tovel/world/dungeon/battle_setup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "body_fixture.h"
#include "tovel/world/dungeon/area.h"

namespace tovel::dungeon {
namespace {

constexpr std::uint32_t pbits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Slot 4 (point kind 3) is "DMY_gate3", slot 0 (kind 0) "DMY_gate0"; the rest name nothing.
constexpr std::array<GimmickPattern, 8> kSlots = {
    GimmickPattern{"DMY_gate0"}, {"-1"}, {"-2"}, {"-3"}, {"DMY_gate3"}, {"-5"}, {"-6"}, {"-7"}};

// "OBJ_room" with its nodes at the given places, named in order.
AreaModelsRef room_models(const std::vector<std::pair<const char*, std::array<float, 3>>>& nodes) {
  // Objects are added before the animation that refers to them, since the clip and the nodes are
  // known to it by the index that object() returns.
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t clip = q.object("OBJ_room");
  test::AnimBuilder a(clip, 1);
  a.frame(0);
  for (const auto& [name, at] : nodes) test::at(a, q.object(name), at);
  q.anim(a);
  auto models = std::make_shared<AreaModels>();
  models->model.file = test::parse_qrs(q);
  return models;
}

// The room sits at floor 1, place 3, so a gate that reports its floor and room wrongly cannot pass
// by both being 0. The flags belong to the markers found in the room, in their order, and not to
// the eight slots.
DungeonArea one_room_area(AreaModelsRef models, std::vector<std::uint8_t> flags) {
  DungeonArea area;
  area.models = std::move(models);
  area.floors.resize(2);
  DungeonRoom& room = area.floors[1].rooms[3];
  room.model = "OBJ_room";
  room.marker_flags = std::move(flags);
  area.floors[1].room_order = {3, 7};  // room 7 is empty
  return area;
}

// The marker at y 2000 gives a gate at 2000 - 400 = 1600, with x and z unchanged. The facing is
// compared as bits, so it has to be exactly 0.0f.
TEST(DungeonBattle, AKindThreeMarkerStandsFourHundredBehindItself) {
  DungeonArea area = one_room_area(room_models({{"DMY_gate3", {1000, 2000, 0}}}), {1});
  const std::vector<GatePoint> gates = gate_points(area, kSlots);
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_EQ(gates[0].position, (ps2f::Vec4{pbits(1000), pbits(1600), pbits(0), pbits(1)}));
  EXPECT_EQ(gates[0].facing, 0u);
  EXPECT_EQ(gates[0].floor, 1);
  EXPECT_EQ(gates[0].room, 3);
  EXPECT_EQ(gates[0].kind, 3);
}

float as_float(std::uint32_t v) { return std::bit_cast<float>(v); }

// A marker of every point kind at (100, 200, 0) in a room turned half round: each kind's
// offset and facing turn with the room.
TEST(DungeonBattle, GatePointsTurnWithTheRoom) {
  // The fourth slot names no node, so eight slots give seven kinds: slots 0 to 2 are kinds 0 to 2,
  // and slots 4 to 7 are kinds 3 to 6.
  constexpr std::array<GimmickPattern, 8> kEvery = {GimmickPattern{"DMY_k0"}, {"DMY_k1"}, {"DMY_k2"}, {"-"},
                                                    {"DMY_k3"},                {"DMY_k4"}, {"DMY_k5"}, {"DMY_k6"}};
  DungeonArea area = one_room_area(room_models({{"DMY_k0", {100, 200, 0}},
                                                {"DMY_k1", {100, 200, 0}},
                                                {"DMY_k2", {100, 200, 0}},
                                                {"DMY_k3", {100, 200, 0}},
                                                {"DMY_k4", {100, 200, 0}},
                                                {"DMY_k5", {100, 200, 0}},
                                                {"DMY_k6", {100, 200, 0}}}),
                                   {1, 1, 1, 1, 1, 1, 1});
  // A half turn takes (100, 200) to (-100, -200), and a kind's offset is turned along with it.
  area.floors[1].rooms[3].yaw = yaw_of_rotation(2);
  const std::vector<GatePoint> gates = gate_points(area, kEvery);
  ASSERT_EQ(gates.size(), 7u);
  // Turning the values back shows each kind's own offset. Kinds 0 to 2 have none, kind 3 has (0,
  // -400, 0), kind 4 (-200, -100, 150), kind 5 (0, 0, 150) and kind 6 (0, -150, 0). For kind 3,
  // (100, 200 - 400) = (100, -200) turns into (-100, 200).
  struct Expect {
    float x, y, z;
  } kAt[] = {{-100, -200, 0}, {-100, -200, 0}, {-100, -200, 0}, {-100, 200, 0},
             {100, -100, 150}, {-100, -200, 150}, {-100, -50, 0}};
  for (std::uint8_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(int(k));
    EXPECT_EQ(gates[k].kind, k);
    EXPECT_NEAR(as_float(gates[k].position.x), kAt[k].x, 0.01);
    EXPECT_NEAR(as_float(gates[k].position.y), kAt[k].y, 0.01);
    EXPECT_NEAR(as_float(gates[k].position.z), kAt[k].z, 0.01);
  }
  // Kind 0 looks from the point behind it; kind 1 at the point itself, (-100, -50);
  // the others along their turned x axis.
  EXPECT_NEAR(std::abs(as_float(gates[0].facing)), std::numbers::pi_v<float>, 1e-4);
  // The point's x goes first and its y second, which gives about -2.034; the other way round it
  // would be about -2.678.
  EXPECT_NEAR(as_float(gates[1].facing), std::atan2(-100.0f, -50.0f), 1e-4);
  // A half turn may come out as pi or as -pi, depending on rounding, so the sign is dropped before
  // the comparison.
  for (std::size_t k = 2; k < 7; ++k) EXPECT_NEAR(std::abs(as_float(gates[k].facing)), std::numbers::pi_v<float>, 1e-4);
}

// The model names DMY_gate3 before DMY_gate0, yet the list begins with slot 0, so the order comes
// from the slots and not from the file.
TEST(DungeonBattle, MarkersAreListedBySlotAndOnlyPresentOnesBecomeGates) {
  const AreaModelsRef models =
      room_models({{"DMY_gate3", {1, 2, 3}}, {"DMY_gate0", {4, 5, 6}}, {"DMY_gate0x", {7, 8, 9}}});
  DungeonRoom room;
  room.model = "OBJ_room";
  const std::vector<RoomMarker> markers = room_markers(*models, kSlots, room);
  ASSERT_EQ(markers.size(), 2u) << "a longer name is no marker";
  EXPECT_EQ(markers[0].first, 0u);
  // Row 3 of the marker's matrix holds its position, and x 4 belongs to DMY_gate0.
  EXPECT_EQ(markers[0].second[3].x, pbits(4));
  EXPECT_EQ(markers[1].first, 4u);
  // A model name that the file lacks and a room with no model name both give an empty list, not an
  // error.
  room.model = "OBJ_missing";
  EXPECT_TRUE(room_markers(*models, kSlots, room).empty());
  room.model.reset();
  EXPECT_TRUE(room_markers(*models, kSlots, room).empty());

  // The flags are matched to the two markers found: 0 drops the one of slot 0 and 1 keeps the one
  // of slot 4, which is kind 3. Were they matched by slot number, slot 4 would lie past the end of
  // the two flags.
  DungeonArea area = one_room_area(models, {0, 1});
  const std::vector<GatePoint> gates = gate_points(area, kSlots);
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_EQ(gates[0].kind, 3);
  area.floors[1].rooms[3].marker_flags = std::vector<std::uint8_t>{1};
  ASSERT_EQ(gate_points(area, kSlots).size(), 1u) << "markers past the flags are left out";
  EXPECT_EQ(gate_points(area, kSlots)[0].kind, 0);
}

// The level does not move the band steadily in one direction: type 9 gives band 3 at level 3, band
// 1 at level 5 and band 4 at level 6. Type 4 changes from 3 to 4 between levels 5 and 6, and type
// 8 from 5 to 4.
TEST(DungeonBattle, BandsFollowTheEncounter) {
  struct Case {
    std::uint32_t type;
    std::int32_t level;
    std::int32_t band;
  } kCases[] = {{9, 5, 1}, {12, 0, 2}, {3, 9, 2}, {4, 5, 3}, {4, 6, 4}, {5, 0, 1}, {6, 9, 1}, {7, 3, 0},
                {8, 5, 5}, {8, 6, 4}, {9, 3, 3}, {9, 6, 4}, {10, 3, 3}, {10, 4, 5}, {10, 6, 4}};
  for (const Case& c : kCases) EXPECT_EQ(encounter_band(c.type, c.level), c.band) << c.type << " " << c.level;
}

// Room 2, with the kind-4 item, has no point of kind 0 or 1, while room 5, with the kind-7 item,
// keeps both unless active is true. Kinds 2 and 3 are present in room 2 even with active set.
TEST(DungeonBattle, MarkersArePresentByKindItemsAndDraws) {
  const std::vector<MarkerItem> items = {{.floor = 1, .room = 2, .kind = 4}, {.floor = 1, .room = 5, .kind = 7}};
  struct Case {
    std::uint8_t kind;
    std::int32_t room;
    bool active;
    bool present;
    // The number of draws is part of the result, because one draw more or less would shift every
    // later value taken from the same generator. A point refused by an item or by active takes
    // none.
    std::uint32_t draws;
  } kCases[] = {
      {0, 2, false, false, 0}, {0, 5, false, true, 1},  {0, 5, true, false, 0}, {1, 2, false, false, 0},
      {1, 5, false, true, 0},  {1, 5, true, false, 0},  {2, 2, true, true, 0},  {3, 2, true, true, 1},
      {6, 9, false, true, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("kind {} room {}", c.kind, c.room));
    // Each case starts with no generator at all. One that needs no draw has to leave it unset, and
    // one that does creates it from seed 13 and moves it by a single draw.
    std::optional<Rng> rng;
    EXPECT_EQ(point_present(rng, items, c.active, c.kind, 1, c.room), c.present);
    if (c.draws == 0) {
      EXPECT_FALSE(rng);
    } else {
      EXPECT_EQ(rng, (Rng{2438, 1})) << "the first draw from seed 13";
    }
  }
  // 2438 leaves 38: a draw leaving 20 keeps kind 0, one leaving 30 drops kind 3.
  std::uint32_t s20 = 1, s30 = 1;
  while (Rng::step(s20) % 100 != 20) ++s20;
  while (Rng::step(s30) % 100 != 30) ++s30;
  // The loops count up from 1 to the first seed whose next step leaves the wanted remainder. Kind
  // 3 is dropped at 30 and kept at 38 above, so its answer changes somewhere between the two,
  // while kind 0 is kept at both 20 and 38.
  std::optional<Rng> a = Rng{s20, 0}, b = Rng{s30, 0};
  EXPECT_TRUE(point_present(a, {}, false, 0, 0, 0));
  EXPECT_FALSE(point_present(b, {}, false, 3, 0, 0));
}

TEST(DungeonBattle, AnUnsetGeneratorIsHandedOnAsThirteen) {
  DungeonArea area;
  EXPECT_EQ(battle_rng(area), (Rng{13, 0}));
  EXPECT_EQ(area.rng, (Rng{13, 0}));
  // A generator that is already set comes back as it is, its count of 9 included; asking for it is
  // not a draw.
  area.rng = Rng{5, 9};
  EXPECT_EQ(battle_rng(area), (Rng{5, 9}));
}

// The digit behind "pr" becomes the point's digit and sorts the list, so OBJ_0pr2 comes before
// OBJ_0pr5a although the file names it later. Four nodes give three points, because the one at (0,
// 0, 0) is left out.
TEST(DungeonBattle, PlacementPointsComeByDigitFromTheRoomObject) {
  const AreaModelsRef models = room_models(
      {{"OBJ_0pr5a", {1, 2, 3}}, {"OBJ_0pr2", {4, 5, 6}}, {"OBJ_0pr3", {0, 0, 0}}, {"OBJ_0pr5b", {7, 8, 9}}});
  DungeonArea area;
  area.models = models;
  EXPECT_TRUE(placement_points(area, 0, false).empty()) << "no room object";
  // The object is posed with the identity matrix, so the points come out at the very coordinates
  // given to the nodes.
  area.special_object = area::area_posed_object(*models, false, "OBJ_room", ps2f::Mat4::identity(), 1);
  ASSERT_TRUE(area.special_object);
  const std::vector<PlacementPoint> points = placement_points(area, 0, false);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], (PlacementPoint{2, pbits(4), pbits(5), pbits(6)}));
  EXPECT_EQ(points[1], (PlacementPoint{5, pbits(1), pbits(2), pbits(3)}));
  EXPECT_EQ(points[2].digit, 5);
  EXPECT_EQ(points[2].weight, pbits(1.0f));
  // An entry kind of 14, the last argument set and a single-floor dungeon each suppress the points
  // alone, even though the room object is there.
  EXPECT_TRUE(placement_points(area, 14, false).empty());
  EXPECT_TRUE(placement_points(area, 0, true).empty());
  area.single_floor = true;
  EXPECT_TRUE(placement_points(area, 0, false).empty());
}

// Floor 0 room 0 at the origin: a kind-3 marker at (1000, 2000, 0), a room point at
// (100, 0, 0) and a placement node of digit 4.
DungeonArea battle_area() {
  test::QrsBuilder q;
  q.object("_");
  const std::int32_t clip = q.object("OBJ_room");
  test::AnimBuilder a(clip, 1);
  a.frame(0);
  test::at(a, q.object("DMY_gate3"), {1000, 2000, 0});
  test::at(a, q.object("QPT_1"), {100, 0, 0});
  test::at(a, q.object("OBJ_0pr4"), {5, 6, 7});
  q.anim(a);
  auto models = std::make_shared<AreaModels>();
  models->model.file = test::parse_qrs(q);
  DungeonArea area;
  area.models = models;
  area.points = {"PPT_", "QPT_"};
  area.floors.resize(1);
  DungeonRoom& room = area.floors[0].rooms[0];
  room.model = "OBJ_room";
  room.marker_flags = std::vector<std::uint8_t>{1};
  // Kind and set differ from each other and from the indices, so a BattleRoom with two fields
  // exchanged would not compare equal.
  room.kind = 2;
  room.set = 9;
  area.floors[0].room_order = {0};
  area.special_object = area::area_posed_object(*models, false, "OBJ_room", ps2f::Mat4::identity(), 1);
  area.dungeon_type = 4;
  return area;
}

// A token of an incomplete record: only its identity is compared.
template <class T>
std::shared_ptr<T> token(int& place) {
  // The pointer owns the small int made here and merely carries the address of place, so T's
  // destructor is not needed and place is left alone when the token goes.
  return std::shared_ptr<T>(std::make_shared<int>(0), reinterpret_cast<T*>(&place));
}

// Two things last between the calls: battle_ready in the area, which decides whether a set-up is
// made, and kept, which the call empties. Neither depends on the other, so the second call returns
// a record without a set-up.
TEST(DungeonBattleField, TheSetUpIsMadeOncePerVisitAndTheKeptBattleComesBack) {
  DungeonArea area = battle_area();
  int a = 0, b = 0;
  // The tokens carry the addresses of a and b, which lets the checks below tell record and list
  // apart.
  KeptBattle kept{token<world::FloorState>(a), token<world::LeaveRecords>(b)};
  const BattleEntry entry{.entry_kind = 0, .entry_room = 0, .type = 9, .level = 5, .klass = 131};
  const DungeonBattleField first = dungeon_battle_field(area, kept, nullptr, kSlots, entry);
  ASSERT_TRUE(first.setup);
  EXPECT_EQ(first.setup->band, 1);
  EXPECT_EQ(first.setup->class_flag, 1);
  EXPECT_EQ(first.setup->dungeon_type, 4);
  ASSERT_EQ(first.setup->gates.size(), 1u);
  EXPECT_EQ(first.setup->gates[0].position, (ps2f::Vec4{pbits(1000), pbits(1600), 0, pbits(1)}));
  ASSERT_EQ(first.setup->rooms.size(), 1u);
  ASSERT_EQ(first.setup->rooms[0].size(), 15u) << "empty slots are listed too";
  EXPECT_EQ(first.setup->rooms[0][0], (BattleRoom{{0, 0}, 2, 9, 0}));
  EXPECT_FALSE(first.setup->items) << "no gimmick set";
  EXPECT_EQ(first.setup->has_gimmicks, 0);
  EXPECT_EQ(first.rng, (Rng{13, 0}));
  EXPECT_EQ(area.rng, (Rng{13, 0}));
  EXPECT_EQ(first.kept_record.get(), reinterpret_cast<world::FloorState*>(&a));
  EXPECT_EQ(first.kept_list.get(), reinterpret_cast<world::LeaveRecords*>(&b));
  // The battle is moved out of kept and not copied, so a later call cannot hand the same one back
  // again.
  EXPECT_FALSE(kept.record);
  EXPECT_FALSE(kept.list);
  ASSERT_EQ(first.placement.size(), 1u);
  EXPECT_EQ(first.placement[0], (PlacementPoint{4, pbits(5), pbits(6), pbits(7)}));
  EXPECT_EQ(first.last, -1);

  // A new record without a list is put in, now with the address of b, so the next result cannot be
  // a leftover of the first battle.
  kept.record = token<world::FloorState>(b);
  const DungeonBattleField second = dungeon_battle_field(area, kept, nullptr, kSlots, {.type = 12});
  EXPECT_FALSE(second.setup) << "a second battle in the same visit";
  EXPECT_EQ(second.kept_record.get(), reinterpret_cast<world::FloorState*>(&b));
  // Clearing this field is also how leaving through the exit starts a new visit.
  area.battle_ready = 0;
  const DungeonBattleField after = dungeon_battle_field(area, kept, nullptr, kSlots, {.type = 12});
  ASSERT_TRUE(after.setup) << "a new visit";
  EXPECT_EQ(after.setup->band, 2);
  EXPECT_EQ(after.setup->class_flag, 0);
}

// The room point lies at (100, 0). The first item is 11000 away and snaps to it; the second, at
// exactly 12000, does not. The last three are at distance 0 in x and y but fail for another
// reason: a value of 5, a floor of -1 and a room without a model.
TEST(DungeonBattleField, ItemsSnapToTheNearestRoomPointCloserThanTwelveThousand) {
  DungeonArea area = battle_area();
  BattleGimmicks set;
  set.items = {{.kind = 3, .value = 6, .floor = 0, .room = 0, .x = 100, .y = 11000},
               {.kind = 3, .value = 6, .floor = 0, .room = 0, .x = 100, .y = 12000},
               {.kind = 3, .value = 5, .floor = 0, .room = 0, .x = 100, .y = 0},
               {.kind = 3, .value = 6, .floor = -1, .room = 0, .x = 100, .y = 0},
               {.kind = 3, .value = 6, .floor = 0, .room = 4, .x = 100, .y = 0}};
  set.gimmicks = {{.floor = 0, .room = 0, .kind = 5, .active = 1, .next = 20}};
  const DungeonBattleSetup s = build_battle_setup(area, &set, kSlots, 3, false);
  ASSERT_EQ(s.item_points.size(), 5u);
  EXPECT_EQ(s.item_points[0], (ItemPoint{1, {pbits(100), 0, 0, pbits(1)}}));
  // A refused item keeps its entry with found at 0, so item_points stays in step with the items
  // and can be read by the same index.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(s.item_points[i].found, 0) << i;
  EXPECT_EQ(s.items, set.items);
  EXPECT_EQ(s.gimmicks, set.gimmicks);
  EXPECT_EQ(s.has_gimmicks, 1);

  // Each of the next two calls has one reason to give no placement points: the active gimmick in
  // floor 0 room 0, and then, with no set given, the entry kind 14. The area does have a digit-4
  // node that would otherwise supply one.
  KeptBattle kept;
  EXPECT_TRUE(dungeon_battle_field(area, kept, &set, kSlots, {}).placement.empty()) << "an active gimmick stands here";
  EXPECT_TRUE(dungeon_battle_field(area, kept, nullptr, kSlots, {.entry_kind = 14}).placement.empty());
}

TEST(DungeonBattleField, TheUsedGimmickIsTheFirstUsedDoorOfTheDungeon) {
  DungeonArea area = battle_area();
  area.exit_value = 7;
  area.slot = 2;
  area.gimmicks = {GimmickRecord{.floor = 0, .room = 1}, GimmickRecord{.floor = 0, .room = 3}};
  // Slot 3 is filled in the second record alone, so the two gimmicks answer differently when a
  // used door points at them.
  area.gimmicks[1].slots[3] = 4;
  const BattleGimmicks set;
  EXPECT_EQ(build_battle_setup(area, &set, kSlots, 0, false).used_gimmick, 0) << "no door used";
  // The entry's first two numbers equal exit_value 7 and slot 2, and its last two are the floor
  // and room of the second gimmick. The answer goes from 0 to 1.
  area.used_doors[5] = {7, 2, 0, 3};
  EXPECT_EQ(build_battle_setup(area, &set, kSlots, 0, false).used_gimmick, 1);
  // Entry 0 comes before entry 5 and points at the first gimmick. The search stops there and does
  // not go on to the door that gave 1, so the lowest matching index decides.
  area.used_doors[0] = {7, 2, 0, 1};
  EXPECT_EQ(build_battle_setup(area, &set, kSlots, 0, false).used_gimmick, 0) << "the first leads nowhere";
  EXPECT_EQ(build_battle_setup(area, nullptr, kSlots, 0, false).used_gimmick, 0);
}

}  // namespace
}  // namespace tovel::dungeon
