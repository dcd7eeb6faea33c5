/*
 * Takes a party on and off its Moggle through the world's own methods and checks the calls made on
 * the mount services, the collision list and the ride's flags. Stowing removes the members from
 * the list and requests their mounts, the dismount removes the Moggle's entry, restoring puts the
 * members back by the player, and the end of the ride drops its record and model. Restoring has to
 * come before that end, since it needs the ride record. The fakes override different services, so
 * some tests script the answers and others run on the defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "support/frame_fakes.h"
#include "support/mount_fakes.h"
#include "support/world_fakes.h"
#include "tovel/data/log.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

using testing::RecordingMount;

// The world owns the mount services, and the pointer beside it only looks into them. Moving the
// pair keeps the pointer good, because the services stay where they are on the heap; replacing the
// world's services would leave it dangling.
struct MountWorld {
  WorldState world;
  RecordingMount* ride = nullptr;
};

// The player (slot 10), member 5 (slot 11) and member 6 without a collision entry (slot
// 12) are registered; the player and member 5 stand in the area's collision list.
MountWorld mount_world(std::int32_t kind = 1, std::uint8_t volume = 1) {
  TownParts parts{.volume = volume, .town = std::make_unique<testing::BareArea>()};
  MountWorld w{WorldState::make(std::move(parts))};
  auto services = std::make_unique<RecordingMount>();
  // The pointer must be taken before the next line, which moves the services into the world and
  // leaves the local owner empty.
  w.ride = services.get();
  w.world.mount_services = std::move(services);
  w.world.place.kind = kind;
  w.world.combat.pairs = {{0, 10}, {5, 11}, {6, 12}};
  auto& entries = w.world.party.cast_entries;
  entries.entries[1] = {5, 1, 0};
  entries.entries[2] = {6, 1, 0};
  // Entry 0 keeps its default values but is counted, so the three entries cover the player and
  // both members.
  entries.count = 3;
  w.ride->records = {
      {.id = 0, .slot = 10, .collision = {0, 1, 1}, .has_collision = true},
      {.id = 5, .slot = 11, .collision = {4107, 1, 1}, .has_collision = true},
      {.id = 6, .slot = 12},
  };
  // Owner 99 belongs to nobody in the party. It is there to show that taking members in and out
  // leaves other entries alone.
  w.ride->list = {{0, 1, 1}, {4107, 1, 1}, {99, 1, 1}};
  w.ride->player = PlayerPose{10, {1, 2, 3, 4}, {0, 0, 5, 0}};
  return w;
}

// Keeps the list's order, so the tests can also see that restored members are added at the end.
std::vector<std::int32_t> mount_owners(const std::vector<CollisionEntry>& list) {
  std::vector<std::int32_t> out;
  for (const auto& e : list) out.push_back(e.owner);
  return out;
}

TEST(Ride, TheHostsMountAndDismountRunInItsOrder) {
  MountWorld w = mount_world();
  RecordingMount& r = *w.ride;

  // Members without a collision entry are passed over: member 6 in slot 12 is neither unregistered
  // nor given a mount request, and slots 10 and 11 get one each.
  w.world.stow_party();
  EXPECT_EQ(r.log, (std::vector<std::string>{"records", "unregister 0", "unregister 4107", "write back", "follow",
                                             "party slots", "request slot 10", "request slot 11"}));
  EXPECT_EQ(mount_owners(r.list), (std::vector<std::int32_t>{99}));
  EXPECT_EQ(r.requests, (std::vector<MountRequest>{{.slot = 10}, {.slot = 11}}));
  // The comparison above leaves these fields at their defaults on the expected side. Checking the
  // numbers too means that a changed default cannot pass unnoticed.
  EXPECT_EQ(r.requests[0].kind, 6);
  EXPECT_EQ(r.requests[0].sub_kind, 24);
  EXPECT_EQ(r.requests[0].value, 2);
  EXPECT_EQ(w.world.ride.companion, 1);

  ASSERT_TRUE(w.world.load_moggle(2));
  EXPECT_EQ(w.world.ride.moggle_kind, 2);
  EXPECT_EQ(w.world.ride.moggle_loaded, 1);
  // World combat's ride begins: its record and the Moggle's own collision entry.
  w.world.ride.riding = 1;
  w.world.ride.ride_record = std::make_unique<MountRecord>();
  w.world.ride.ride_record->registered = 1;
  r.list.push_back({kMoggleOwner, 1, 1});
  w.world.flags.dismount_wait = 1;

  // The log is emptied before a new stage, so the next comparison holds the calls of that stage
  // alone.
  r.log.clear();
  // Takes just the Moggle out of the list and marks the transition. The ride record is switched
  // off but kept, because restoring the party still needs it.
  w.world.begin_dismount();
  EXPECT_EQ(r.log, (std::vector<std::string>{"remove 65535"}));
  EXPECT_EQ(mount_owners(r.list), (std::vector<std::int32_t>{99}));
  EXPECT_EQ(w.world.ride.ride_record->active, 0);
  EXPECT_EQ(w.world.ride.ride_record->registered, 0);
  EXPECT_EQ(w.world.ride.ride_transition, 1);
  EXPECT_EQ(w.world.flags.dismount_wait, 0);

  r.log.clear();
  w.world.restore_party();
  EXPECT_EQ(r.log, (std::vector<std::string>{"records", "register 0", "register 4107", "write back", "follow",
                                             "party slots", "party params", "message"}));
  // The members come back behind owner 99, so their places in the list differ from those they had
  // before the mount.
  EXPECT_EQ(mount_owners(r.list), (std::vector<std::int32_t>{99, 0, 4107}));
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], (PartyMessage{.message = 0x1000E, .sender = 3, .receiver = -1, .value = 0, .delay = 15,
                                         .second = -1}));
  // The members stand around the player; the player keeps its own place.
  EXPECT_EQ(r.records[1].position, (ps2f::Vec4{1, 2, 3, 4}));
  // The position copies the player's four words, with 4 as the last, while the placement ends in
  // 1.
  EXPECT_EQ(r.records[1].placement, (ps2f::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(r.records[0].placement, ps2f::Vec4{});
  EXPECT_EQ(w.world.ride.companion, 0);
  EXPECT_EQ(w.world.ride.moggle_loaded, 0);

  r.log.clear();
  // Ending the ride calls no service. It only clears the world's own state, so whatever the
  // services must undo has to be done by the dismount and the restore before it.
  w.world.end_ride();
  EXPECT_TRUE(r.log.empty());
  EXPECT_FALSE(w.world.ride.ride_record);
  EXPECT_FALSE(w.world.ride.moggle_model);
  EXPECT_EQ(w.world.ride.riding, 0);
  EXPECT_EQ(w.world.ride.ride_state, 0u);
  EXPECT_EQ(w.world.ride.ride_transition, 0);
}

TEST(Ride, AMoggleThatFailsToLoadKeepsTheLastOne) {
  MountWorld w = mount_world();
  ASSERT_TRUE(w.world.load_moggle(1));
  // A marker value: if a failing load touched the ride's state before it knew the result, the 9
  // would be lost.
  w.world.ride.counter = 9;
  w.ride->load_error = "not found: moggle4";
  const auto failed = w.world.load_moggle(4);
  ASSERT_FALSE(failed);
  // The message is the file name followed by the error the services gave, so the caller can tell
  // which file was meant.
  EXPECT_EQ(failed.error(), "moggle4: not found: moggle4");
  EXPECT_EQ(w.world.ride.moggle_kind, 1);
  EXPECT_EQ(w.world.ride.counter, 9u);
  EXPECT_EQ(w.world.ride.moggle_loaded, 1);
  // The load did reach the services, so the kept state comes from handling the failure and not
  // from an early return.
  EXPECT_EQ(w.ride->log.back(), "load moggle4 CMP_trall");
}

// A field mounts even in volume 0, while a town needs a later volume and a dungeon is refused. The
// place is judged apart from the load: a refusal resets the ride, but a load that fails leaves its
// state as it was.
TEST(Ride, RaceMountsByPlaceAndVolume) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint8_t volume;
    bool player_collision;
    bool load_fails;
    bool mounted;
    std::size_t requests;
  } kCases[] = {
      {"a field in the first volume", 1, 0, true, false, true, 1},
      {"a root town in a later volume", 0, 2, true, false, true, 1},
      {"a root town in the first volume", 0, 0, true, false, false, 0},
      {"a dungeon", 2, 1, true, false, false, 0},
      {"a player without a collision entry", 1, 1, false, false, true, 0},
      {"a Moggle that does not load", 1, 1, true, true, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MountWorld w = mount_world(c.kind, c.volume);
    // The player's collision entry decides only whether a mount request is sent. Without one the
    // ride still begins, with no requests.
    w.ride->records[0].has_collision = c.player_collision;
    if (c.load_fails) w.ride->load_error = "broken";
    // Companion 1 and counter 7 are markers that tell the two failures apart: a refused place sets
    // both to 0, a failed load leaves both.
    w.world.ride.companion = 1;
    w.world.ride.counter = 7;
    EXPECT_EQ(w.world.race_mount(3), c.mounted);
    EXPECT_EQ(w.ride->requests.size(), c.requests);
    EXPECT_EQ(w.world.ride.riding, c.mounted ? 1 : 0);
    EXPECT_EQ(w.world.ride.ride_state, c.mounted ? 1u : 0u);
    EXPECT_EQ(w.world.ride.ride_transition, 0);
    if (c.mounted) {
      EXPECT_EQ(w.world.ride.ride_start, 1);
      EXPECT_EQ(w.world.ride.moggle_loaded, 1);
      EXPECT_EQ(w.ride->records[0].mounted, 1);
      EXPECT_EQ(w.ride->records[0].listed, 0);
      // The race mounts the player alone. The member stays listed and gets no request, unlike in
      // stow_party, which takes the members too.
      EXPECT_EQ(w.ride->records[1].listed, 1);
      if (c.requests) {
        EXPECT_EQ(w.ride->requests[0].slot, 10u);
      }
    } else if (!c.load_fails) {
      // Refused: the Moggle just loaded is dropped again.
      EXPECT_EQ(w.world.ride.moggle_loaded, 0);
      EXPECT_EQ(w.world.ride.mode, 2);
      EXPECT_EQ(w.world.ride.counter, 0u);
      EXPECT_EQ(w.world.ride.companion, 0);
      EXPECT_FALSE(w.world.ride.moggle_model);
    } else {
      EXPECT_EQ(w.world.ride.counter, 7u);
      EXPECT_EQ(w.world.ride.companion, 1);
    }
  }

  MountWorld busy = mount_world();
  // A ride state other than 0 turns the race mount away before anything is loaded, so the ride
  // under way keeps its Moggle.
  busy.world.ride.ride_state = 3;
  EXPECT_FALSE(busy.world.race_mount(1));
  EXPECT_EQ(busy.ride->loads, 0);
  EXPECT_TRUE(busy.ride->log.empty());
}

TEST(Ride, WithoutARideRecordOnlyFlagsChange) {
  MountWorld w = mount_world();
  w.world.ride.riding = 1;
  w.world.ride.moggle_loaded = 1;
  // With no ride record there is no entry to take out, but the transition is still marked so that
  // the end of the ride can clear it.
  w.world.begin_dismount();
  EXPECT_EQ(w.world.ride.ride_transition, 1);
  w.world.end_ride();
  EXPECT_TRUE(w.ride->log.empty());
  EXPECT_EQ(mount_owners(w.ride->list), (std::vector<std::int32_t>{0, 4107, 99}));
  EXPECT_EQ(w.world.ride.riding, 0);
  EXPECT_EQ(w.world.ride.ride_transition, 0);
  EXPECT_EQ(w.world.ride.moggle_loaded, 0);

  // A Moggle entry that is not in the list takes nothing else out.
  w.world.ride.ride_record = std::make_unique<MountRecord>();
  w.world.ride.ride_record->registered = 1;
  // The record says it is registered, yet the list has no entry for the Moggle. The removal must
  // match by owner and not drop, say, the last entry.
  w.world.begin_dismount();
  EXPECT_EQ(mount_owners(w.ride->list), (std::vector<std::int32_t>{0, 4107, 99}));
  // Restoring needs the player and a ride record.
  w.ride->player.reset();
  w.ride->log.clear();
  // The ride record still exists at this point, so it is the absent player pose alone that makes
  // the restore do nothing.
  w.world.restore_party();
  EXPECT_TRUE(w.ride->log.empty());
}

// A change of place takes a riding party off the Moggle: the stowed members stand again
// by the player and the ride goes; a party on foot is left as it is.
TEST(Ride, LeavingAPlaceTakesTheRidingPartyOffTheMoggle) {
  struct Case {
    const char* name;
    bool riding;
    std::vector<std::string> log;
  } kCases[] = {
      {"on the Moggle", true,
       {"records", "register 0", "register 4107", "write back", "follow", "party slots", "party params", "message",
        "remove 65535"}},
      {"on foot", false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MountWorld w = mount_world();
    // Both cases start with a stowed party, so the difference in the result comes from the riding
    // state and not from the members.
    w.world.stow_party();
    if (c.riding) {
      w.world.ride.riding = 1;
      w.world.ride.ride_record = std::make_unique<MountRecord>();
      w.world.ride.ride_record->registered = 1;
      w.ride->list.push_back({kMoggleOwner, 1, 1});
    }
    w.ride->log.clear();
    // Here the members are restored before the Moggle's entry is removed, the reverse of the
    // dismount the host runs. Both steps come before the ride record is dropped.
    w.world.prepare_leave();
    EXPECT_EQ(w.ride->log, c.log);
    EXPECT_FALSE(w.world.ride.ride_record);
    EXPECT_EQ(w.world.ride.riding, 0);
    // On foot nothing is restored, so the companion flag set by stowing stays at 1.
    EXPECT_EQ(w.world.ride.companion, c.riding ? 0 : 1);
  }
}

TEST(Ride, TheTownsMoggleSlotsComeFromTheSaveImage) {
  SaveData save = SaveData::zeroed();
  // A town's set takes 24 bytes and a place in it 2, so the flags of town 1 are at 8634, 8636 and
  // 8638. A value of 1 makes the place available.
  for (std::size_t town = 1; town <= 4; ++town)
    for (std::size_t place = 0; place < 3; ++place) save.set_u16(8610 + 24 * town + 2 * place, 1);
  // Clears the middle place of town 3, at byte 8684. Only that slot should vanish; its neighbours
  // keep their numbers instead of moving up.
  save.set_u16(8610 + 24 * 3 + 2 * 1, 0);
  MountWorld w = mount_world();
  w.world.save_record.save = save;
  using Slots = std::array<std::optional<std::int32_t>, 3>;
  // Set 0 has no slots, and a set above 4 (-146) none either.
  const Slots kSlots[] = {{}, {0, 1, 2}, {0, 3, 4}, {0, std::nullopt, 6}, {0, 7, 8}, {}};
  for (std::int32_t row = 0; row <= 5; ++row) {
    SCOPED_TRACE(row);
    w.world.place.row = row;
    // The first place gives slot 0 in the four sets, and the other two give 2 * (row - 1) + place:
    // row 3 has 5 and 6, and its 5 is the one cleared above.
    EXPECT_EQ(w.world.moggle_slots(), kSlots[row]);
  }
}

// Only what a test world lacks is faked: the table store's ride tables, the model's
// loading and the characters. The file name and the party's places are the world's own.
class TableMount final : public MountServices {
 public:
  std::vector<WorldChara> records;
  std::vector<std::string> files;
  std::optional<PlayerPose> player;

  std::shared_ptr<const combat::MoggleParams> ride_params(std::uint8_t volume) override {
    Combat group;
    group.ride_files = {"moggle0", "moggle1"};
    // The angles differ from one another, so members 1 and 2 can be told apart by where they end
    // up.
    group.ride_angles = {0, 0x4000, -0x4000, 0x2000, 0x6000};
    return std::make_shared<const combat::MoggleParams>(battle::RideTables::from(group, volume));
  }
  std::expected<std::shared_ptr<const combat::ModelRecord>, std::string> load_prop(const ArchiveRef&,
                                                                                std::string_view file,
                                                                                std::string_view) override {
    files.emplace_back(file);
    // A null record inside a successful result: the load counts as done although there is no
    // model.
    return std::shared_ptr<const combat::ModelRecord>();
  }
  std::vector<WorldChara> chara_records(WorldState&) override { return records; }
  void write_back(WorldState&, std::span<const WorldChara> written) override {
    // Keeps what the world wrote back, so the test can read the placements after the restore.
    records.assign(written.begin(), written.end());
  }
  std::optional<PlayerPose> player_pose(WorldState&) override { return player; }
  // Its party has no scene slots; the placements alone are looked at.
  void set_party_params(WorldState&) override {}
};

TEST(Ride, TheMoggleFileAndThePartysPlacesComeFromTheRideTables) {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  WorldState world = WorldState::make(std::move(parts));
  auto owned = std::make_unique<TableMount>();
  TableMount& mount = *owned;
  world.mount_services = std::move(owned);
  world.combat.pairs = {{0, 10}, {5, 11}, {6, 12}};
  world.party.cast_entries.entries[1] = {5, 1, 0};
  world.party.cast_entries.entries[2] = {6, 1, 0};
  world.party.cast_entries.count = 3;
  mount.records = {{.id = 0, .slot = 10}, {.id = 5, .slot = 11}, {.id = 6, .slot = 12}};
  const ps2f::Vec4 at{std::bit_cast<std::uint32_t>(500.0f), std::bit_cast<std::uint32_t>(-20.0f),
                      std::bit_cast<std::uint32_t>(8.0f), ps2f::kOne};
  // The heading is a float in radians kept as bits, and it goes into the third word of the pose's
  // last vector.
  const std::uint32_t heading = std::bit_cast<std::uint32_t>(1.25f);
  mount.player = PlayerPose{10, at, {0, 0, heading, 0}};

  ASSERT_TRUE(world.load_moggle(1));
  EXPECT_EQ(mount.files, (std::vector<std::string>{"moggle1"}));
  // A kind past the file list names no file.
  ASSERT_TRUE(world.load_moggle(2));
  EXPECT_EQ(mount.files.back(), "");
  // The load with an empty name also succeeded and made kind 2 the current one, so kind 1 is
  // loaded again before the party is placed.
  ASSERT_TRUE(world.load_moggle(1));

  // An empty record is enough here: the restore needs one to exist before it places anybody.
  world.ride.ride_record = std::make_unique<MountRecord>();
  world.restore_party();
  const auto& angles = world.ride.moggle_params->angles;
  // The last argument is the member's place in the cast entries, 1 and 2, and not its id or slot.
  // The expected point uses the angles the world itself keeps.
  EXPECT_EQ(mount.records[1].placement, battle::ride::side_point(at, angles, heading, 1));
  EXPECT_EQ(mount.records[2].placement, battle::ride::side_point(at, angles, heading, 2));
  EXPECT_NE(mount.records[1].placement, mount.records[2].placement);
  EXPECT_EQ(mount.records[1].position, at);
  // The default without tables leaves the member at the player's position.
  EXPECT_EQ(world.mount_services->MountServices::ride_placement(nullptr, at, {}, 1), at);
}

// The ride tables of a group made in code and the default model load, which has no model
// to give yet.
class ModellessMount final : public MountServices {
 public:
  // Only the tables are supplied, as a load needs them for the file name. The model load and the
  // character calls keep their defaults.
  std::shared_ptr<const combat::MoggleParams> ride_params(std::uint8_t volume) override {
    Combat group;
    group.ride_files = {"moggle0", "moggle1"};
    group.ride_angles = {1, 2, 3, 4, 5};
    return std::make_shared<const combat::MoggleParams>(battle::RideTables::from(group, volume));
  }
};

// A world of the second volume in a field with the mount given, its warnings captured.
WorldState field_world(std::unique_ptr<MountServices> mount) {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  WorldState world = WorldState::make(std::move(parts));
  world.mount_services = std::move(mount);
  // Kind 1 is a field, where a race mount is allowed, so a test that wants a refusal has to change
  // the kind itself.
  world.place.kind = 1;
  testing::capture_warnings();
  return world;
}

TEST(Ride, WithoutTheMogglesModelTheMountIsReportedAndGoesOn) {
  WorldState world = field_world(std::make_unique<ModellessMount>());
  (void)log::ConsoleLog::take();
  ASSERT_TRUE(world.load_moggle(1));
  EXPECT_EQ(log::ConsoleLog::take(),
            std::vector<std::string>{"WARN: the Moggle: moggle1: the Moggle's model is not ported yet"});
  // The loaded flag says that a ride is ready, not that there is a model. Code that draws or moves
  // the Moggle has to test the model on its own.
  EXPECT_EQ(world.ride.moggle_loaded, 1);
  EXPECT_EQ(world.ride.moggle_kind, 1);
  EXPECT_FALSE(world.ride.moggle_model) << "no model, but a ride";
  EXPECT_TRUE(world.race_mount(1)) << "the flag race mounts as well";
  EXPECT_EQ(world.ride.riding, 1);
}

TEST(Ride, AMountHandsWorldCombatThePendingMountAndTheRidesEndTakesItBack) {
  WorldState world = field_world(std::make_unique<ModellessMount>());
  ASSERT_TRUE(world.load_moggle(1));
  // A reference, so the checks after end_ride see the changed state and not a copy from before.
  const RideGroup& ride = world.combat.ride;
  ASSERT_TRUE(ride.mount.has_value());
  // Compares the pointers: combat shares the world's ride tables instead of holding a set of its
  // own.
  EXPECT_EQ(ride.mount->tables, world.ride.moggle_params);
  EXPECT_EQ(ride.mount->model, nullptr) << "the model is not loaded yet";
  EXPECT_EQ(ride.mount->number, 1);
  EXPECT_EQ(ride.world_ride, 1);
  EXPECT_EQ(ride.active, 1);
  // The end clears both the pending mount and a ride that combat may have begun from it, along
  // with the two flags.
  world.end_ride();
  EXPECT_FALSE(ride.mount.has_value());
  EXPECT_FALSE(ride.record.has_value());
  EXPECT_EQ(ride.world_ride, 0);
  EXPECT_EQ(ride.active, 0);
  // A race mount the place refuses takes the combat ride back at once.
  world.place.kind = 2;
  // The mount is handed to combat by the load, before the place is judged, so the refusal has to
  // undo that too.
  EXPECT_FALSE(world.race_mount(1));
  EXPECT_FALSE(ride.mount.has_value());
  EXPECT_EQ(ride.world_ride, 0);
  (void)log::ConsoleLog::take();
}

// The ride tables' mount whose player stands at the origin, so the party comes back.
class PosedMount final : public MountServices {
 public:
  // A default pose is still a pose: the restore goes ahead, while an empty optional would make it
  // do nothing.
  std::optional<PlayerPose> player_pose(WorldState&) override { return PlayerPose{}; }
};

TEST(Ride, ThePartyComingBackFromARideIsRecoveredWithoutItsStoredStatesBeingWritten) {
  WorldState world = field_world(std::make_unique<PosedMount>());
  // The two members are pushed in order and land in slots 0 and 1, which the pairs below rely on.
  for (int i = 0; i < 2; ++i) world.combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
  world.combat.pairs = {{0, 0}, {1, 1}};
  battle::Chara& member = world.combat.scene.at(1);
  // State 5 is what the restore has to clear. The hit points must then equal the maximum of 300
  // set here.
  member.state = 5;
  member.max_hp = 300;
  // A stored state for the member would put it down; the ride's end does not write it.
  auto stored = std::make_shared<battle::SavedChara>();
  stored->block[0] = 2;
  world.party.chara_state_backup[1] = stored;
  // Without this the restore would return early, and the member would keep state 5.
  world.ride.ride_record = std::make_unique<MountRecord>();
  world.restore_party();
  EXPECT_EQ(member.state, 0) << "the reviving member stands again";
  EXPECT_EQ(member.hp, 300);
  // The other member is still at state 0, so recovering the party does not disturb one who was
  // already standing.
  EXPECT_EQ(world.combat.scene.at(0).state, 0);
}

}  // namespace
}  // namespace tovel::world
