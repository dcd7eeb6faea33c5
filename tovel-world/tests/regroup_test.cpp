/*
 * Checks how a party is regrouped in its scene, how a combat ride is built, and how the camera
 * judges a point by angle and distance. Regrouping reads a record per slot, places the records,
 * writes them back, then lets the slots follow and rebuilds the battle party from the ids. The
 * fakes log calls or return values derived from their arguments, so the tests can check both the
 * order of steps and which call produced a result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>

#include "battle_kit.h"
#include "npc_fixtures.h"
#include "tovel/world/regroup.h"
#include "tovel/world/world.h"
#include "world_fakes.h"

namespace tovel::world {
namespace {

// Vectors and camera values hold floats as raw 32-bit words, so the tests build and compare them
// by bit pattern, without any rounding.
std::uint32_t rbits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Writes calls and their arguments into one text list, so a single comparison covers order and
// slots. The write returns slot + 10, which lets a test trace a member flag of 13 back to the
// write of slot 3.
class RecordingPartySync final : public PartySync {
 public:
  std::vector<std::string> calls;
  std::map<std::uint64_t, std::uint8_t> kind_bytes;
  std::vector<PartySyncRecord> written;

  PartySyncRecord sync_record(WorldState&, std::uint64_t slot) override {
    calls.push_back(fmt::format("record {}", slot));
    // The slot is not filled in here, so the slots 3 and 4 seen later in the write calls must have
    // been set by the regrouping itself.
    PartySyncRecord r;
    r.facing = 5;
    // Indexing the map adds a zero for a slot that has no entry, so a test sets only the kind
    // bytes that differ from 0.
    r.kind_byte = kind_bytes[slot];
    return r;
  }
  std::uint8_t sync_to_scene(WorldState&, const PartySyncRecord& r) override {
    calls.push_back(fmt::format("write {}", r.slot));
    written.push_back(r);
    return static_cast<std::uint8_t>(r.slot + 10);
  }
  void follow_find(WorldState&, std::uint64_t slot) override { calls.push_back(fmt::format("follow {}", slot)); }
  void place_present_members(WorldState&, std::vector<PartySyncRecord>& records, AreaCommon&) override {
    calls.push_back(fmt::format("place members {}", records.size()));
  }
  void place_cast_entries(WorldState&, std::vector<PartySyncRecord>& records, AreaCommon&, std::int32_t value) override {
    calls.push_back(fmt::format("place entries {} {}", records.size(), value));
  }
};

WorldState party_world() {
  WorldState world;
  world.area = std::make_unique<testing::BareArea>(AreaType::Field);
  // The pairs give an id and then its scene slot: id 7 stands in slot 3 and id 9 in slot 4.
  world.combat.pairs = {{0, 0}, {7, 3}, {9, 4}};
  // Slot 4 has no member record.
  world.combat.members[0] = {};
  world.combat.members[3] = {};
  return world;
}

TEST(Regroup, PlacesThenWritesFollowsAndRebuildsThePartyRecord) {
  // The flag changes just the placing step: true places the present members, false places the cast
  // entries with the value 6. The calls before and after it are the same.
  for (bool place : {true, false}) {
    SCOPED_TRACE(place);
    WorldState world = party_world();
    world.party.party_ids = {0, 9, -1};
    RecordingPartySync sync;
    EXPECT_EQ(regroup_party(world, sync, place, 6), 0);
    const std::vector<std::string> calls = {
        "record 0", "record 3", "record 4", place ? "place members 3" : "place entries 3 6",
        "write 0",  "write 3",  "write 4",  "follow 0", "follow 3", "follow 4"};
    EXPECT_EQ(sync.calls, calls);
    // Slot 4 is written as well, but its result of 14 is dropped: a slot without a member record
    // must not gain one.
    ASSERT_EQ(world.combat.members.size(), 2u);
    EXPECT_EQ(world.combat.members[0].flag, 10);
    EXPECT_EQ(world.combat.members[3].flag, 13);
    const battle::Party& party = world.combat.party;
    // The id -1 becomes kNoId and is not counted. Id 9 is looked up in the pairs, so its party
    // place holds slot 4, not the id.
    EXPECT_EQ(party.ids, (std::array<std::uint32_t, 3>{0, 9, battle::Party::kNoId}));
    EXPECT_EQ(party.count, 2u);
    EXPECT_EQ(party.members[0], std::optional<battle::Slot>{0});
    EXPECT_EQ(party.members[1], std::optional<battle::Slot>{4});
    EXPECT_FALSE(party.members[2].has_value());
  }
}

TEST(Regroup, APartyOfNegativeIdsFindsNoMember) {
  WorldState world = party_world();
  world.party.party_ids = {-1, -1, -1};
  RecordingPartySync sync;
  // Leftovers from an earlier party are put in first, to show that a failed regroup clears the
  // count and the members instead of keeping them.
  world.combat.party.count = 3;
  world.combat.party.members[0] = 3;
  EXPECT_EQ(regroup_party(world, sync, true, 0), -1);
  EXPECT_EQ(world.combat.party.count, 0u);
  EXPECT_EQ(world.combat.party.ids, battle::Party::none().ids);
  EXPECT_FALSE(world.combat.party.members[0].has_value());
}

TEST(Regroup, PlacingOneCharacterSetsItsPositionFacingAndHeading) {
  WorldState world = party_world();
  RecordingPartySync sync;
  sync.kind_bytes[4] = 2;
  const ps2f::Vec4 at{rbits(10), rbits(20), rbits(30), rbits(1)};
  // The character is named by id, not slot. Three records are written in a run, so id 7 (slot 3)
  // is record 1 of the first run and id 9 (slot 4) is record 5 overall, the last of the second.
  place_and_regroup(world, sync, 7, at, 16384);
  place_and_regroup(world, sync, 9, at, 16384);
  ASSERT_EQ(sync.written.size(), 6u);
  const PartySyncRecord& moved = sync.written[1];
  EXPECT_EQ(moved.position, at);
  EXPECT_EQ(moved.facing, 16384);
  // A full turn is 65536, so a facing of 16384 is a quarter turn. The comparison is on the bits,
  // so a heading off by one in the last place fails.
  EXPECT_EQ(moved.heading, 0x3FC90FDBu);  // pi / 2 exactly as the console rounds it
  EXPECT_EQ(sync.written[0].position, ps2f::Vec4{});
  // A record of kind byte 2 keeps its facing but takes the heading.
  const PartySyncRecord& kept = sync.written[5];
  EXPECT_EQ(kept.facing, 5);
  EXPECT_EQ(kept.heading, 0x3FC90FDBu);
  // The given position must hold, and the run goes without the step that places the present
  // members.
  EXPECT_TRUE(std::ranges::find(sync.calls, std::string("place members 3")) == sync.calls.end());
}

TEST(Regroup, PartySlotsOfARangeSkipFoesAndTheExcludedSlot) {
  battle::testkit::SceneBuilder builder;
  // Slots 0, 2, 3 and 5 have one of the flags 1, 2 or 4 and count as party; 0x20 in slot 1 and 0
  // in slot 4 do not.
  for (std::uint32_t flags : {1u, 0x20u, 2u, 4u, 0u, 1u}) builder.inline_slot({.flags = flags});
  const battle::Scene sides = builder.build();
  const std::vector<std::uint16_t> values = {10, 11, 12, 13, 14, 15, 16};
  using Slots = std::vector<std::pair<std::uint16_t, std::uint64_t>>;
  // The end of the range is exclusive, and a slot number also indexes the values, so slot 2 pairs
  // with 12. Slot 3 would qualify but is the excluded one.
  EXPECT_EQ(party_slots_in_range(sides, values, 0, 6, 3), (Slots{{10, 0}, {12, 2}, {15, 5}}));
  EXPECT_EQ(party_slots_in_range(sides, values, 2, 4, std::nullopt), (Slots{{12, 2}, {13, 3}}));
  EXPECT_TRUE(party_slots_in_range(sides, values, 3, 3, std::nullopt).empty());
  EXPECT_TRUE(party_slots_in_range(sides, values, 4, 2, std::nullopt).empty());
  // There is a value for slot 6 but the scene ends at slot 5, so a range that runs past the scene
  // stops the program instead of being cut short.
  EXPECT_DEATH(party_slots_in_range(sides, values, 5, 7, std::nullopt), "party slot 6");
}

// The two object names can be changed between builds to decide which parts the model file can
// supply, and the counter tells whether a ride was really started.
class RecordingRide final : public RideServices {
 public:
  std::string first = "CMP_ride0", second = "CMP_ride02";
  int started = 0;
  std::string ride_object_name(std::uint16_t) override { return first; }
  std::string ride_object_name_for_kind(std::uint16_t, std::int32_t) override { return second; }
  RideState start_ride(std::int32_t kind, const ps2f::Vec4& position, const ps2f::Vec4& direction, const QrsShare&,
                       RidePart&, RidePart* second_part, Rand& random) override {
    ++started;
    // The fourth field reports whether a second part was handed over, which is how the test sees
    // that the builder passed one on.
    return {kind, position, direction, second_part ? 1 : 0, 0x42C80000u, random.next_u32() >> 3};
  }
  std::uint8_t flag_byte() const override { return 1; }
};

TEST(CombatRides, AreBuiltOnlyWhenTheFirstObjectIsThere) {
  Mt19937 rng;
  RecordingRide services;
  const auto file = testing::clip_model({}, {"CMP_ride0", "CMP_ride02"});
  auto ride = build_combat_ride(1, {}, {}, file, services, rng);
  ASSERT_TRUE(ride);
  EXPECT_TRUE(ride->second);
  EXPECT_EQ(ride->first.words, (std::array<std::int32_t, 4>{0x100, 0x40000001, 7, -1}));
  EXPECT_EQ(ride->first.values[1], rbits(95.0f));
  EXPECT_EQ(ride->state.value, 1);
  EXPECT_EQ(ride->flag, 1);
  EXPECT_EQ(ride->names, (std::vector<std::string>{"CMP_ride0", "CMP_ride02"}));

  services.second = "CMP_none";
  auto single = build_combat_ride(1, {}, {}, file, services, rng);
  ASSERT_TRUE(single);
  EXPECT_FALSE(single->second);

  services.first = "CMP_missing";
  // Taken while the two earlier rides are still alive, so the count includes whatever they hold. A
  // refused build must leave it as it was and must not start a ride, hence two starts after three
  // builds.
  const long uses = file.use_count();
  EXPECT_FALSE(build_combat_ride(1, {}, {}, file, services, rng));
  EXPECT_EQ(file.use_count(), uses);
  EXPECT_EQ(services.started, 2);
}

TEST(CombatRides, TheTableServicesAnswerFromTheRideTables) {
  Combat group;
  group.ride_anims = {"RIDE_st0", "RIDE_id0", "CMP_ride0"};
  group.ride_anims_pg = {"a", "b", "CMP_rid0s"};
  group.ride_angles = {0, 0, 0, 0, 0};
  group.ride_seek_types = {0, 1};
  group.ride_seek_ranges = {250.0f, 900.0f};
  struct Case {
    std::uint8_t volume;
    std::int32_t kind;
    const char* second;
    float range, size;
  } kCases[] = {{0, 0, "CMP_rid0s", 0.0f, 100.0f}, {1, 1, "CMP_rid2s", 900.0f, 125.0f},
                {2, 5, "CMP_rid6s", 250.0f, 125.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.volume));
    TableRideServices services(std::make_shared<const battle::RideTables>(battle::RideTables::from(group, c.volume)));
    EXPECT_EQ(services.ride_object_name(2), "CMP_ride0");
    // An index past the names gives an empty name. 0x8002 below is not masked down to 2 either.
    EXPECT_EQ(services.ride_object_name(0xFFFF), "");
    // In the later volumes the digit in the second name is the kind plus one: kind 1 gives
    // CMP_rid2s and kind 5 gives CMP_rid6s.
    EXPECT_EQ(services.ride_object_name_for_kind(2, c.kind), c.second);
    EXPECT_EQ(services.ride_object_name_for_kind(0x8002, c.kind), "");
    EXPECT_EQ(services.flag_byte(), c.volume);
    battle::testkit::ScriptedRand rng({0x80u});
    RidePart first;
    const RideState state = services.start_ride(c.kind, {1, 2, 3, 4}, {5, 6, 7, 8}, {}, first, nullptr, rng);
    EXPECT_EQ(state.kind, c.kind);
    EXPECT_EQ(state.position, (ps2f::Vec4{1, 2, 3, 4}));
    EXPECT_EQ(state.direction, (ps2f::Vec4{5, 6, 7, 8}));
    // Kind 1 has seek type 1 and so the range 900. Kind 5 lies past the two seek types and gets
    // the first range, 250, while volume 0 gives 0.
    EXPECT_EQ(state.value, std::bit_cast<std::int32_t>(c.range));
    EXPECT_EQ(state.size, std::bit_cast<std::uint32_t>(c.size));
    // The scripted draw 0x80 is shifted right by three, which gives 0x10.
    EXPECT_EQ(state.draw, 0x10u);
  }
}

// Preset 0 looks along positive x and preset 1 along positive y, both from the origin, so one
// point can tell which preset was used.
battle::Camera looking_east() {
  battle::Camera camera;
  camera.presets[0].eye = {0, 0, 0, rbits(1)};
  camera.presets[0].target = {rbits(100), 0, 0, rbits(1)};
  camera.presets[1].eye = {0, 0, 0, rbits(1)};
  camera.presets[1].target = {0, rbits(100), 0, rbits(1)};
  return camera;
}

TEST(CameraTests, TheArcFollowsThePresetOfTheModeByte) {
  battle::Camera camera = looking_east();
  // The field is 48000 wide and wraps, so x = -47000 is the same place as x = 1000, in front of an
  // eye that looks east.
  const battle::FieldBounds bounds{rbits(-24000), rbits(-24000), rbits(24000), rbits(24000)};
  struct Case {
    std::uint8_t mode;
    float x, y;
    bool inside;
  } cases[] = {{0, 500, 10, true}, {1, 500, 10, true}, {2, 500, 10, false}, {2, 10, 500, true}, {0, -500, 0, false},
               // Across the wrap the point lies just east of the eye.
               {0, -47000, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::pair{c.mode, c.x}));
    // Modes 0 and 1 use preset 0 and mode 2 uses preset 1, which is why the point (500, 10) is
    // inside for the first two and outside for the third.
    camera.selector = c.mode;
    EXPECT_EQ(in_camera_arc({camera, bounds, 0}, {rbits(c.x), rbits(c.y), 0, rbits(1)}, 0x2000), c.inside);
  }
}

TEST(CameraTests, ApproachScalesTheFactorAndTellsWhetherItMoves) {
  const battle::Camera camera = looking_east();
  const battle::FieldBounds bounds{rbits(-24000), rbits(-24000), rbits(24000), rbits(24000)};
  // 4384 from the eye: 384 past the far limit of 4000 over a fade of 400.
  const ps2f::Vec4 far{rbits(4384), 0, 0, rbits(1)};
  // The factor is 1 - 384 / 400 = 0.04. With the flag at 0 the answer's value is this scaled
  // factor and not the 1.0 passed in.
  const CameraAnswer a = camera_approach({camera, bounds, 0}, far, rbits(180), rbits(180), rbits(1.0f), true);
  EXPECT_NEAR(std::bit_cast<float>(a.factor), 0.04f, 1e-6);
  EXPECT_EQ(a.value, a.factor);
  EXPECT_EQ(a.flag, 0);
  EXPECT_EQ(a.moving, 0);
  // Close to the eye the factor sets the flag: the given value is used and it moves.
  const ps2f::Vec4 close{rbits(200), 0, 0, rbits(1)};
  // Here the factor is 2 * 56 / 81, about 1.38, yet the value stays at the 2.0 passed in because
  // the flag is set.
  const CameraAnswer held = camera_approach({camera, bounds, 0}, close, rbits(180), rbits(180), rbits(2.0f), true);
  EXPECT_EQ(held.flag, 1);
  EXPECT_EQ(held.value, rbits(2.0f));
  EXPECT_EQ(held.moving, 1);
  EXPECT_NEAR(std::bit_cast<float>(held.factor), 2.0f * (200.0f - 144.0f) / 81.0f, 1e-4);
  // The wide distances keep it whole.
  const CameraAnswer wide = camera_approach({camera, bounds, 1}, far, rbits(180), rbits(180), rbits(1.0f), true);
  EXPECT_EQ(wide.factor, rbits(1.0f));
  EXPECT_EQ(wide.moving, 1);
}

}  // namespace
}  // namespace tovel::world
