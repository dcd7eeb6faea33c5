#include "tovel/world/moggle/race_cast.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "gate_fixture.h"
#include "moggle/moggle_fixture.h"
#include "moggle_models.h"
#include "race_fixture.h"
#include "race_run_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/frame_ops.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/town.h"
#include "tovel/world/world.h"

namespace tovel::moggle {
namespace {

using world::CastEntries;
using world::CastEntry;
using world::CharRef;

std::uint32_t cast_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float cast_float(std::uint32_t v) { return std::bit_cast<float>(v); }

chara::RaceGate gate_at(float x, float y, float z, float yaw) {
  chara::RaceGate gate;
  gate.position = {cast_bits(x), cast_bits(y), cast_bits(z), ps2f::kOne};
  gate.yaw = cast_bits(yaw);
  return gate;
}

// Members 0 to 2 in the first three slots, the rest as the case gives.
CastEntries entries_of(std::array<std::int32_t, 5> ids) {
  CastEntries entries;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    entries.entries[k].id = ids[k];
    if (ids[k] != -1) ++entries.count;
  }
  return entries;
}

TEST(FlagRaceParty, AMemberTakesItsOwnSlotOrTheFirstFreeOne) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 5> ids;
    std::int32_t id;
    std::optional<std::size_t> slot;
    std::uint32_t count_after;
  } kCases[] = {
      {"its own slot", {0, 4, -1, -1, -1}, 4, 1, 2},
      {"the first free slot", {0, -1, 6, -1, -1}, 9, 1, 3},
      {"a sixth member with five slots full", {0, 4, 6, 7, 8}, 9, std::nullopt, 5},
      {"five in, even its own slot", {0, 4, 6, 7, 8}, 6, std::nullopt, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CastEntries entries = entries_of(c.ids);
    const CastEntries before = entries;
    EXPECT_EQ(race_party_slot(entries, c.id), c.slot);
    EXPECT_EQ(entries.count, c.count_after);
    if (c.slot) {
      EXPECT_EQ(entries.entries[*c.slot].id, c.id);
    } else {
      EXPECT_EQ(entries, before);
    }
  }
}

TEST(FlagRaceParty, MembersStandOnTheCircleAroundTheGate) {
  struct Case {
    const char* name;
    // The gate's yaw in the 16-bit unit.
    std::int16_t yaw;
    std::size_t slot;
    float x, y;
    std::uint16_t facing;
  } kCases[] = {
      {"slot 0 in front", 0, 0, 1000, 1850, 0x8000},
      {"slot 1 an eighth turn on", 0, 1, 1106.066f, 1893.934f, 0x8000},
      {"slot 2 an eighth turn back", 0, 2, 893.934f, 1893.934f, 0x8000},
      {"slot 3 a quarter turn on", 0, 3, 1150, 2000, 0x8000},
      {"slot 4 three eighths back", 0, 4, 893.934f, 2106.066f, 0x8000},
      // A quarter turn in radians reads back as 16383 units.
      {"a gate turned a quarter", 16384, 0, 1150, 2000, 0xBFFF},
      {"its slot 3 faces the same way", 16384, 3, 1000, 2150, 0xBFFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const chara::RaceGate gate = gate_at(1000, 2000, 30, cast_float(chara::world_angle_to_radians(c.yaw)));
    const RacePartyPoint p = race_party_point(gate.position, gate.yaw, c.slot);
    EXPECT_NEAR(cast_float(p.position.x), c.x, 0.02f);
    EXPECT_NEAR(cast_float(p.position.y), c.y, 0.02f);
    EXPECT_EQ(p.position.z, cast_bits(30));
    EXPECT_EQ(p.position.w, ps2f::kOne);
    EXPECT_EQ(p.facing, c.facing);
  }
}

// World combat's side of a member joining, as the flag race asks it.
class JoiningOps final : public world::CombatOps {
 public:
  std::vector<world::MemberEntry> entered;
  // Each character joins at the next slot, as world combat's enlistment lists it.
  void enter_member_chara(world::WorldState& world, const world::MemberEntry& entry) override {
    entered.push_back(entry);
    world.combat.pairs.push_back({entry.id, entered.size()});
  }
};

class PropServices final : public world::CharaServices {
 public:
  std::expected<std::shared_ptr<chara::Prop>, std::string> load_prop(const ArchiveRef&, const std::string& file,
                                                                     const std::string&) override {
    if (file == "broken") return std::unexpected("broken");
    return std::make_shared<chara::Prop>();
  }
};

// The player at scene slot 0, members 4 and 6 at slots 1 and 2.
struct PartyWorld {
  world::WorldState world;
  std::shared_ptr<JoiningOps> ops = std::make_shared<JoiningOps>();

  PartyWorld() {
    world::CombatState& c = world.combat;
    c.ops = ops;
    c.scene.slots.resize(3);
    c.pairs = {{0, 0}};
    world.chara = std::make_unique<PropServices>();
    world.chara_files = {"", "", "", "", "c04", "", "c06", "broken"};
    world.party.party_ids = {0, 6, -1};
    world.entry_place.members = {ps2f::Vec4{1, 1, 1, 1}, ps2f::Vec4{2, 2, 2, 2}, ps2f::Vec4{3, 3, 3, 3}};
    world.party.cast_entries = entries_of({0, -1, -1, -1, -1});
  }
};

TEST(FlagRace, AddsPartyMembersAroundTheGateUntilFiveSlotsAreFull) {
  PartyWorld w;
  FlagRace cast(gate_at(1000, 2000, 30, 0), nullptr);

  ASSERT_TRUE(cast.add_party_member(&w.world, 4));
  ASSERT_TRUE(cast.add_party_member(&w.world, 6));
  // World combat took both on: 4 at the origin, 6 (the party's second) at the start
  // camera's first point.
  ASSERT_EQ(w.ops->entered.size(), 2u);
  EXPECT_EQ(w.ops->entered[0].id, 4);
  EXPECT_EQ(w.ops->entered[0].position, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(w.ops->entered[0].index, 1u);
  EXPECT_EQ(w.ops->entered[1].position, (ps2f::Vec4{1, 1, 1, 1}));
  EXPECT_EQ(w.ops->entered[1].index, 2u);
  // Then each was set on the gate's circle by its slot.
  const auto& gate = *cast.gate;
  EXPECT_EQ(w.world.combat.scene.at(1).pos, race_party_point(gate.position, gate.yaw, 1).position);
  EXPECT_EQ(w.world.combat.scene.at(2).pos, race_party_point(gate.position, gate.yaw, 2).position);
  EXPECT_EQ(battle::FollowAi::entry(w.world.combat.party_ai, 2).rot.z, chara::world_angle_to_radians(-32768));
  EXPECT_EQ(w.world.party.cast_entries.entries[1], (CastEntry{4, 1, 0, 0}));

  // One the scene holds already loads nothing and is not taken on again.
  EXPECT_EQ(w.world.combat.pairs, (std::vector<world::SceneEntry>{{0, 0}, {4, 1}, {6, 2}}));
  EXPECT_TRUE(cast.add_party_member(&w.world, 4));
  EXPECT_EQ(w.ops->entered.size(), 2u);

  // A member without a model file, or whose model fails, still takes its slot.
  EXPECT_TRUE(cast.add_party_member(&w.world, 7));
  EXPECT_TRUE(cast.add_party_member(&w.world, 9));
  EXPECT_EQ(w.ops->entered.size(), 2u);
  EXPECT_EQ(w.world.party.cast_entries.count, 5u);

  // A sixth is not placed.
  const world::CastEntries full = w.world.party.cast_entries;
  EXPECT_FALSE(cast.add_party_member(&w.world, 11));
  EXPECT_EQ(w.world.party.cast_entries, full);
  EXPECT_EQ(w.ops->entered.size(), 2u);
}

TEST(FlagRace, StartsARaceOnlyFromTheSecondVolumeAndOnlyOnce) {
  const ArchiveRef assets = world::testing::race_archive();
  world::testing::RaceFileSet no_cup;
  no_cup.cup_file = false;
  struct Case {
    const char* name;
    ArchiveRef assets;
    std::uint8_t volume;
    std::int32_t town;
    bool starts;
    std::int32_t server;
  } kCases[] = {
      {"volume 2, town 3", assets, 1, 3, true, 3},
      {"town 6 races in root town 1", assets, 2, 6, true, 1},
      {"a town past 7 races in root town 0", assets, 3, 12, true, 0},
      {"a negative town too", assets, 3, -1, true, 0},
      {"not on the first volume", assets, 0, 3, false, 0},
      {"not without the race's files", world::testing::race_archive(no_cup), 1, 3, false, 0},
      {"not without assets", nullptr, 1, 3, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FlagRace cast(gate_at(0, 0, 0, 0), nullptr);
    EXPECT_EQ(cast.start_race(c.assets, c.volume, c.town, 5), c.starts);
    EXPECT_EQ(cast.is_racing(), c.starts);
    if (!c.starts) continue;
    EXPECT_EQ(cast.run->server, c.server);
    EXPECT_EQ(cast.run->moggle, 5);
    // A second start while the run exists changes nothing.
    const RaceRun* first = cast.run.get();
    EXPECT_FALSE(cast.start_race(c.assets, c.volume, c.town, 2));
    EXPECT_EQ(cast.run.get(), first);
    EXPECT_EQ(cast.run->moggle, 5);
  }
}

TEST(FlagRace, RaceCommandsReachOnlyARunningRace) {
  world::WorldState world;
  world.assets = world::testing::race_archive();
  world.volume = 1;
  world.save_record.save.set_u8(world::TownState::kSaveTown, 2);
  FlagRace cast(gate_at(0, 0, 0, 0), nullptr);

  // Stop and leave without a run answer false; so do the race bytes without a Moggle.
  for (std::uint64_t command : {1u, 2u, 3u, 4u}) EXPECT_FALSE(cast.host_command(&world, command)) << command;
  EXPECT_FALSE(cast.focus_point());
  EXPECT_EQ(cast.npc_ids(CharRef::none(), CharRef::none()).timer_running, 2);

  // Any other low byte starts the race with the upper word's Moggle.
  EXPECT_TRUE(cast.host_command(&world, std::uint64_t{3} << 32 | 0x77));
  ASSERT_TRUE(cast.run);
  EXPECT_EQ(cast.run->moggle, 3);
  EXPECT_EQ(cast.run->server, 2);
  EXPECT_EQ(cast.focus_point(), world::RideParams{});

  EXPECT_TRUE(cast.host_command(&world, 2));
  EXPECT_EQ(cast.run->leave, 1);
  EXPECT_TRUE(cast.host_command(&world, 1));
  EXPECT_EQ(cast.run->race_over, 1);
  EXPECT_EQ(cast.run->end_mark, 1);
  EXPECT_EQ(cast.focus_point()->race_over, 1);
  cast.run->hud.time = 1234;
  cast.run->hud.rank = 2;
  const world::NpcIds ids = cast.npc_ids(CharRef::none(), CharRef::none());
  EXPECT_EQ(ids.race_status, 2u << 24 | 1u << 16 | 1234u);
  EXPECT_EQ(ids.timer_running, 0);
}

TEST(FlagRace, FindsTheGateInAndOutOfARace) {
  FlagRace cast(gate_at(10, 20, 30, 0), nullptr);
  auto check_gate = [&] {
    const world::FoundChara found = cast.find({nullptr, CharRef::object(kRaceGateObject)});
    ASSERT_TRUE(found.found());
    EXPECT_EQ(found.tag, 4);
    EXPECT_EQ(found.name, "Tumult Gate");
    EXPECT_EQ(found.position, cast.gate->position);
    EXPECT_EQ(found.reach, cast_bits(100.0f));
    EXPECT_EQ(found.angle, 8192);
    EXPECT_EQ(found.present, 1);
  };
  check_gate();
  ASSERT_TRUE(cast.start_race(world::testing::race_archive(), 1, 0, 0));
  check_gate();

  // Other objects and references name nothing; a town whose gate failed has none.
  EXPECT_FALSE(cast.find({nullptr, CharRef::object(15)}).found());
  EXPECT_FALSE(cast.find({nullptr, CharRef::member(16)}).found());
  EXPECT_FALSE(cast.find({nullptr, CharRef::npc(16)}).found());
  FlagRace gateless(std::nullopt, nullptr);
  EXPECT_FALSE(gateless.find({nullptr, CharRef::object(kRaceGateObject)}).found());
}

TEST(FlagRace, TheGateIsATalkTargetAndHearsItsCommands) {
  FlagRace cast(gate_at(100, 47900, 30, 0), nullptr);
  world::TalkTargets targets;
  targets.player = {cast_bits(50), cast_bits(100), 0, ps2f::kOne};
  cast.talk_targets(targets);
  ASSERT_EQ(targets.list.size(), 1u);
  const world::TalkTarget& t = targets.list[0];
  EXPECT_EQ(t.kind, 4);
  EXPECT_EQ(t.sub_kind, 16);
  // The offset is taken the short way round the repeating world.
  EXPECT_EQ(t.offset, systems::wrap_delta(cast.gate->position, targets.player));
  EXPECT_NEAR(cast_float(t.offset.y), -200.0f, 0.01f);
  EXPECT_EQ(t.angle, 8192);
  EXPECT_EQ(t.radius, cast_bits(60.0f));

  struct Case {
    const char* name;
    std::int32_t before, command, after;
  } kCases[] = {{"11 opens a closed gate", 0, 11, 1},
                {"11 keeps an open one open", 4, 11, 3},
                {"0 closes it", 4, 0, 5},
                {"other commands leave it", 4, 7, 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cast.gate->state.state = c.before;
    cast.actor_command(nullptr, CharRef::object(kRaceGateObject), c.command, 0);
    EXPECT_EQ(cast.gate->state.state, c.after);
  }
}

TEST(FlagRace, MarksTheFlagsOnThePartyDisplayOnlyWhileRacing) {
  FlagRace cast(gate_at(0, 0, 0, 0), nullptr);
  cast.flags.resize(3);
  for (std::size_t k = 0; k < 3; ++k) {
    cast.flags[k].marker_slot = 2 - k;
    cast.flags[k].position = {cast_bits(float(k)), 0, 0, ps2f::kOne};
    cast.flags[k].marker_value = static_cast<std::int32_t>(10 + k);
  }
  cast.flags[1].marker_slot = 7;
  world::FlagMarkers markers;
  markers.slots[1].value = 99;
  cast.display_list(markers);
  EXPECT_EQ(markers.slots[0].present, 2);
  EXPECT_EQ(markers.slots[1].value, 99);

  ASSERT_TRUE(cast.start_race(world::testing::race_archive(), 1, 0, 0));
  cast.display_list(markers);
  EXPECT_EQ(markers.slots[2].present, 1);
  EXPECT_EQ(markers.slots[2].value, 10);
  EXPECT_EQ(markers.slots[0].present, 1);
  EXPECT_EQ(markers.slots[0].position.x, cast_bits(2));
  EXPECT_EQ(markers.slots[1].present, 0);
  EXPECT_EQ(markers.slots[1].value, 0);
}

}  // namespace
}  // namespace tovel::moggle

namespace tovel::moggle {
namespace {

TEST(FlagRace, UpdateStepsTheRunAndHandsOnItsRequestsUntilItEnds) {
  world::WorldState world;
  world.volume = 1;
  world::CombatState& c = world.combat;
  c.scene.slots.resize(1);
  c.slot_status.assign(1, 0);
  c.player_slot = 0;
  // A ride of world combat's own already runs, so the race's does not begin.
  world.ride.ride_state = 2;
  const Race race = world::testing::race_run_tables();
  FlagRace cast(std::nullopt, nullptr);
  cast.tables = RaceRunTables{&race, {}};
  ASSERT_TRUE(cast.start_race(world::testing::race_archive(), 1, 3, 0));
  world::testing::RecordingFades fades;

  // Without the area host's fades the run waits.
  world::CastUpdate frame{&world, nullptr, nullptr};
  cast.update(frame);
  EXPECT_EQ(cast.run->state, 0);
  EXPECT_TRUE(cast.outputs.empty());

  frame.fades = &fades;
  cast.update(frame);
  EXPECT_EQ(cast.outputs, (std::vector<RaceCastOutput>{{0, {5, 0, 0, {}}, 0, {}}}));
  EXPECT_TRUE(cast.run->requests.empty());
  cast.update(frame);
  // The player stands on the start line, held; the ride did not begin, so only the
  // intro's request goes out.
  EXPECT_EQ(c.scene.at(0).pos, (ps2f::Vec4{world::testing::race_run_bits(3), world::testing::race_run_bits(1),
                                           world::testing::race_run_bits(10), ps2f::kOne}));
  EXPECT_EQ(c.slot_status[0] & 1, 1);
  EXPECT_EQ(world.camera.camera.selector, 3);
  EXPECT_EQ(cast.outputs, (std::vector<RaceCastOutput>{{0, chara::RaceRequest::with_value(3, 3), 0, {}}}));

  // Once the player is down from the Moggle the run hands on its last request and goes.
  cast.run->state = 15;
  cast.update(frame);
  EXPECT_EQ(cast.outputs, (std::vector<RaceCastOutput>{{0, chara::RaceRequest::with_half(9, 0), 0, {}}}));
  EXPECT_TRUE(cast.is_racing());
  cast.update(frame);
  EXPECT_FALSE(cast.is_racing());
  EXPECT_TRUE(cast.outputs.empty());
  cast.update(frame);
  EXPECT_TRUE(cast.outputs.empty());
}

}  // namespace
}  // namespace tovel::moggle

namespace tovel::moggle {
namespace {

std::uint64_t batches_on(const desktop::Layers& layers, std::int16_t layer) {
  std::uint64_t n = 0;
  for (const auto& [l, count] : layers.batch_counts())
    if (l == layer) n += count;
  return n;
}

std::uint64_t all_batches(const desktop::Layers& layers) {
  std::uint64_t n = 0;
  for (const auto& entry : layers.batch_counts()) n += entry.second;
  return n;
}

TEST(FlagRace, DrawsTheRaceDisplayOnlyWhileRacingAndTheGateNearThePlayer) {
  world::WorldState world;
  world.volume = 1;
  world.combat.scene.slots.resize(1);
  world.combat.slot_status.assign(1, 0);
  world.combat.player_slot = 0;
  world.combat.scene.at(0).pos = {cast_bits(1000), cast_bits(1900), cast_bits(30), ps2f::kOne};
  auto gate = chara::RaceGate::build(*world::testing::gate_archive(), "tugate", *world::testing::gate_town_file());
  ASSERT_TRUE(gate) << gate.error();
  gate->state.state = 1;
  const Race race = world::testing::race_run_tables();
  world::testing::RecordingFades fades;
  world::CastUpdate frame{&world, nullptr, &fades};
  const ps2f::Mat4 view = ps2f::Mat4::identity();
  const auto drawn = [&](FlagRace& cast) {
    desktop::Layers layers;
    world::CastDraw d{&world, &view, nullptr, &layers};
    cast.draw(d);
    return layers;
  };

  FlagRace bare(std::nullopt, nullptr);
  bare.update(frame);
  EXPECT_EQ(all_batches(drawn(bare)), 0u);

  FlagRace cast(std::move(*gate), nullptr);
  cast.tables = RaceRunTables{&race, {}};
  for (int k = 0; k < 3; ++k) cast.update(frame);
  const desktop::Layers in_town = drawn(cast);
  EXPECT_GT(all_batches(in_town), 0u);
  EXPECT_EQ(batches_on(in_town, kRaceHudLayer), 0u);

  // A race at its count-down shows the count-down's item on the display's layer.
  ASSERT_TRUE(cast.start_race(world::testing::race_archive(), 1, 0, 0));
  cast.run->state = 7;
  cast.update(frame);
  ASSERT_EQ(cast.run->hud.overlay.size(), 1u);
  const desktop::Layers racing = drawn(cast);
  EXPECT_GT(batches_on(racing, kRaceHudLayer), 0u);
  EXPECT_GT(all_batches(racing), batches_on(racing, kRaceHudLayer));
}

TEST(FlagRace, DrawsItsCourseFlagsWhileARaceRunsUntilTheyAreGone) {
  world::WorldState world;
  world.combat.scene.slots.resize(1);
  world.combat.slot_status.assign(1, 0);
  world.combat.player_slot = 0;
  world.combat.scene.at(0).pos = {0, 0, 0, ps2f::kOne};
  // A flag with a body: the small Moggle's block stands in for the flag's model.
  const ArchiveRef files = test::moggle_town_archive();
  auto file = desktop::QrsFile::load(*files, "cdogbodb");
  ASSERT_TRUE(file);
  auto body = chara::prop_by_object_name(*file, "CMP_trall");
  ASSERT_TRUE(body);
  RaceFlag model;
  model.file = *file;
  model.body = std::make_shared<const chara::Prop>(std::move(*body));
  model.pose = chara::Pose::make(**file, "ANM_cdganut0");
  FlagRace cast(std::nullopt, nullptr);
  const Race race = world::testing::race_run_tables();
  cast.tables = RaceRunTables{&race, {}};
  cast.flags.resize(1);
  cast.flags[0].model = model;
  cast.flags[0].position = {cast_bits(1000), 0, 0, ps2f::kOne};
  world::CastUpdate frame{&world, nullptr, nullptr};
  const ps2f::Mat4 view = ps2f::Mat4::identity();
  const auto batches = [&] {
    desktop::Layers layers;
    world::CastDraw d{&world, &view, nullptr, &layers};
    cast.draw(d);
    return all_batches(layers);
  };

  ASSERT_TRUE(cast.start_race(world::testing::race_archive(), 1, 0, 0));
  cast.update(frame);
  ASSERT_TRUE(cast.run);
  const std::uint64_t with_flag = batches();
  EXPECT_GT(with_flag, 0u) << "the standing flag is drawn";

  // Taken, it fades and is drawn while it fades; once gone it is not drawn.
  cast.flags[0].position = {cast_bits(150), 0, 0, ps2f::kOne};
  cast.update(frame);
  EXPECT_EQ(cast.flags[0].frame.state, 1);
  EXPECT_EQ(batches(), with_flag);
  for (int k = 0; k < 20 && cast.flags[0].frame.state != 2; ++k) cast.update(frame);
  ASSERT_EQ(cast.flags[0].frame.state, 2);
  EXPECT_EQ(batches(), 0u);
}

}  // namespace
}  // namespace tovel::moggle

namespace tovel::moggle {
namespace {

TEST(FlagRace, AFlagTheRiderReachesQueuesItsRequestsAndCountsForTheRace) {
  world::WorldState world;
  world.combat.scene.slots.resize(1);
  world.combat.slot_status.assign(1, 0);
  world.combat.player_slot = 0;
  world.combat.scene.at(0).pos = {cast_bits(0), cast_bits(0), cast_bits(0), ps2f::kOne};
  FlagRace cast(std::nullopt, nullptr);
  const Race race = world::testing::race_run_tables();
  cast.tables = RaceRunTables{&race, {}};
  cast.flags.resize(2);
  cast.flags[0].position = {cast_bits(199), 0, 0, ps2f::kOne};
  cast.flags[0].marker_slot = 2;
  cast.flags[1].position = {cast_bits(201), 0, 0, ps2f::kOne};
  world::CastUpdate frame{&world, nullptr, nullptr};

  // In town a flag is taken all the same; only a race counts it.
  cast.update(frame);
  const ps2f::Vec4 at = cast.flags[0].position;
  EXPECT_EQ(cast.outputs, (std::vector<RaceCastOutput>{{0, {1, 0, 240, at}, 0, {}}, {0, {2, 0, 0, at}, 0, {}}}));
  EXPECT_EQ(cast.flags[0].frame.state, 1);
  EXPECT_EQ(cast.flags[1].frame.state, 0);
  cast.update(frame);
  EXPECT_TRUE(cast.outputs.empty());

  // In a race the taken flag's marker goes to the lap being ridden.
  ASSERT_TRUE(cast.start_race(world::testing::race_archive(), 1, 0, 0));
  cast.run->hud.laps = 1;
  cast.flags[1].position = {cast_bits(150), 0, 0, ps2f::kOne};
  cast.flags[1].marker_slot = 0;
  cast.update(frame);
  EXPECT_EQ(cast.outputs.size(), 2u);
  EXPECT_EQ(cast.run->hud.lap_flags, (std::array<std::int8_t, 3>{-1, 0, -1}));
}

}  // namespace
}  // namespace tovel::moggle

namespace tovel::moggle {
namespace {

TEST(FlagRace, ARunningRaceDrivesItsMoggleThroughTheIntroToTheCountDown) {
  world::WorldState world;
  world.volume = 1;
  world.combat.scene.slots.resize(1);
  world.combat.slot_status.assign(1, 0);
  world.combat.player_slot = 0;
  world.ride.ride_state = 2;
  // A race volume's hit set: race creatures only test the ground there.
  hit::HitSet hits = hit::HitSet::make(1, {});
  SaveData save = SaveData::zeroed();
  MoggleInputs in;
  in.table = testing::sample_table();
  in.save = &save;
  in.hits = &hits;
  in.row.id = 200;
  in.body = testing::clip_prop({"ANM_cdganut0"});
  auto made = Moggle::make(in);
  ASSERT_TRUE(made);
  // Race Moggle 2 of the run, standing at its start.
  made->state = 9;
  made->kind = 1;
  made->chara_id = kFormIdBase + 2;
  auto npcs = std::make_unique<world::NpcCast>();
  npcs->parts->hits = &hits;
  world::NpcBody body{.record = std::move(*made)};
  body.id = 50;
  npcs->entries.push_back(world::make_npc_entry(std::move(body)));

  const Race race = world::testing::race_run_tables();
  FlagRace cast(std::nullopt, std::move(npcs));
  const std::vector<ps2f::Vec4> form_points{testing::point(0, 0), testing::point(1, 0), testing::point(2, -900)};
  cast.tables = RaceRunTables{&race, {}, form_points, {testing::point(5, 5)}};
  ASSERT_TRUE(cast.start_race(world::testing::race_archive(), 1, 3, 2));
  world::testing::RecordingFades fades;
  world::CastUpdate frame{&world, nullptr, &fades};
  const auto& creature = std::get<Moggle>(cast.npcs()->entries[0].body.get()->record);

  // The run waits in its intro until the creature's own steps (2 to 4) bring it to its
  // end; then the race's camera and the count-down follow.
  std::array<int, 7> reached{};
  int frames = 0;
  for (; frames < 600 && cast.run && cast.run->state != 7; ++frames) {
    cast.update(frame);
    if (cast.run && cast.run->intro_phase < reached.size() && reached[cast.run->intro_phase] == 0)
      reached[cast.run->intro_phase] = frames + 1;
  }
  ASSERT_TRUE(cast.run);
  ASSERT_EQ(cast.run->state, 7) << "the intro stopped at step " << cast.run->intro_phase;
  EXPECT_EQ(cast.run->intro_phase, 6);
  // The creature takes step 2 on the frame the run sets it; its start clip waits 7
  // frames, its run 92, and the intro's end 62 more.
  EXPECT_EQ(reached[2], 0);
  EXPECT_GT(reached[3], reached[1]);
  EXPECT_EQ(reached[4] - reached[3], 7);
  EXPECT_EQ(reached[5] - reached[4], 92);
  EXPECT_EQ(reached[6] - reached[5], 62);
  // The creature took the race's form and was sent to its form's point.
  EXPECT_EQ(creature.form, 2);
  EXPECT_EQ(creature.target, form_points[2]);
  // Once the run has gone the creatures are held no more.
  EXPECT_EQ(cast.npcs()->parts->race.step, nullptr);
}

}  // namespace
}  // namespace tovel::moggle
