/*
 * Runs the world's host commands against fake neighbours: placing and turning NPCs, storing camera
 * shots, holding the party, striking a character, and changing foes and display values.
 * CommandWorld joins a FrameWorld to a RecordingCommands and a RecordingWriteBack that write into
 * one log, so a test can check which services were called and in what order. An NPC command is
 * offered to the service first; when that refuses, the world does what it can on the NPC's record
 * itself. Tests steer the service's answers through the commands pointer before they call the
 * world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "frame_fakes.h"
#include "load_fakes.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/host_commands.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

using testing::CallLog;
using testing::FrameWorld;

using ps2f::kOne;

// Vec4 holds its floats as 32-bit words, so values are written and compared by their bits.
std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }
ps2f::Vec4 point(float x, float y) { return {fbits(x), fbits(y), 0, kOne}; }

// A kept placement the world only carries: the address stands for world combat's record.
std::shared_ptr<const battle::SavedChara> kept_at(const int& marker) {
  // Sharing an empty owner gives a pointer that is not null yet owns nothing, so nobody frees the
  // int behind it. It serves for comparing addresses and must not be read through, and the marker
  // has to outlive it.
  return {std::shared_ptr<const battle::SavedChara>(), reinterpret_cast<const battle::SavedChara*>(&marker)};
}

// The neighbours' side of the hosts' commands, logging each call.
class RecordingCommands final : public HostCommandServices {
 public:
  explicit RecordingCommands(CallLog& log) : log_(log) {}
  std::vector<std::string_view> marker_names(std::uint8_t) override { return {}; }
  std::optional<NpcShotPoints> npc_shot_points(std::uint8_t volume) override {
    // Logged ahead of the refusal, so the log shows that the tables were asked for even when there
    // are none.
    log_.push_back(fmt::format("shot_points {}", volume));
    if (no_tables) return std::nullopt;
    return shots;
  }
  bool no_tables = false;
  // Keeps the points the world worked out for the command and answers with takes. The default of
  // false hands the command back to the world, which then acts on the record.
  bool npc_actor_command(WorldState&, NpcEntry& npc, const ActorCommand& command,
                         const std::optional<ps2f::Vec4>& target, const std::optional<ps2f::Vec4>& reference) override {
    log_.push_back(fmt::format("actor {} kind={}", npc.record.id, command.kind));
    seen_target = target;
    seen_reference = reference;
    return takes;
  }
  // Takes the player's position from the services as well as keeping the view, so a test can check
  // that both give the same point.
  bool camera_command(EventCamera&, FollowCamera&, const CameraCommand& command, const CameraCommandView& view,
                      EventCameraServices& services) override {
    log_.push_back(fmt::format("camera {} town={} volume={}", command.kind, view.town_value, view.volume));
    seen_view = view;
    seen_player = services.player_position();
    return false;
  }
  std::shared_ptr<const battle::SavedChara> keep_placement(WorldState&, battle::Slot slot) override {
    log_.push_back(fmt::format("keep {}", slot));
    return kept_at(marker);
  }
  // The logged true or false tells whether the very address that keep_placement gave out has come
  // back.
  void restore_placement(WorldState&, WorldChara& record, const battle::SavedChara& kept) override {
    log_.push_back(fmt::format("restore {} {}", record.id, &kept == kept_at(marker).get()));
  }
  void strike(WorldState&, WorldChara& record) override { log_.push_back(fmt::format("strike {}", record.id)); }
  void set_member_mode(WorldState&, battle::Slot slot, std::uint16_t value) override {
    log_.push_back(fmt::format("mode {} {}", slot, value));
  }
  void reset_member_ai(WorldState&, battle::Slot slot, std::int32_t value) override {
    log_.push_back(fmt::format("reset_ai {} {}", slot, value));
  }

  bool takes = false;
  std::optional<ps2f::Vec4> seen_target, seen_reference;
  std::optional<CameraCommandView> seen_view;
  ps2f::Vec4 seen_player;
  NpcShotPoints shots;
  int marker = 0;

 private:
  CallLog& log_;
};

class RecordingWriteBack final : public MountServices {
 public:
  explicit RecordingWriteBack(CallLog& log) : log_(log) {}
  void write_back(WorldState&, std::span<const WorldChara> records) override {
    // One entry for each record in the span, so writing back more than the changed character would
    // show in the log.
    for (const WorldChara& r : records) log_.push_back(fmt::format("write_back {} display={}", r.id, r.display));
  }

 private:
  CallLog& log_;
};

// A cast of NPCs: 7 with flag 8, 29 with flag 16, 30 with flag 16 only (so not found).
struct CommandWorld {
  // Owns the world, and through it the objects that the two raw pointers below look at.
  FrameWorld f;
  RecordingCommands* commands = nullptr;
  NpcCast* npcs = nullptr;

  CommandWorld() {
    auto services = std::make_unique<RecordingCommands>(f.log);
    // The raw pointer is taken before the move, because afterwards services is empty and the world
    // owns the object. The cast below is handled the same way.
    commands = services.get();
    f.world.command_services = std::move(services);
    f.world.mount_services = std::make_unique<RecordingWriteBack>(f.log);
    auto cast = std::make_unique<NpcCast>();
    cast->entries = {{0, {.id = 7, .flags = 8, .position = point(100, 0), .look = point(1, 2)}},
                     {0, {.id = 29, .flags = 16, .position = point(0, 0)}},
                     {0, {.id = 30, .flags = 16}}};
    npcs = cast.get();
    f.world.cast.put(std::move(cast));
  }
  // Picks by place in the list and not by id: 0 is NPC 7, 1 is NPC 29 and 2 is NPC 30.
  NpcRecord& npc(std::size_t i) { return npcs->entries[i].record; }
  // A character of the scene's foe chain with its side flags and id.
  std::uint64_t add_foe(std::int16_t id, std::uint32_t sides = 0x20) {
    // The flags and id are written over whatever add_chara set up, and the slot then joins the foe
    // chain. The default side 0x20 counts as a foe for enemy_put, as 0x40 does, while 0x01 does
    // not.
    const std::uint64_t slot = f.add_chara(id, 3);
    f.world.combat.scene.slots[slot].head().flags = sides;
    f.world.combat.scene.slots[slot].head().char_id = id;
    f.world.combat.scene.foes.push_back(slot);
    return slot;
  }
};

TEST(HostCommands, NpcCommandsTheBodyRefusesChangeTheRecord) {
  const std::uint32_t east = battle::angle_to_radians(0x4000);
  struct Case {
    const char* name;
    NpcCommand command;
    bool done;
    ps2f::Vec4 position;
    std::uint32_t facing;
  } kCases[] = {
      {"put at ten times the point", {NpcCommandKind::Put, 7, {1, 2, 3, 0}}, true,
       {fbits(10), fbits(20), fbits(30), kOne}, 0},
      {"turn at once with no change time", {NpcCommandKind::Turn, 7, {0x4000, 0, 0, 0}}, true, point(100, 0), east},
      {"a timed turn is the body's", {NpcCommandKind::Turn, 7, {0x4000, 3, 0, 0}}, false, point(100, 0), 0},
      {"walks are the body's", {NpcCommandKind::WalkPos, 7, {1, 2, 3, 0}}, false, point(100, 0), 0},
      {"NPC 29 is found by flag 16", {NpcCommandKind::Put, 29, {1, 1, 1, 0}}, true,
       {fbits(10), fbits(10), fbits(10), kOne}, 0},
      {"an NPC without its flag is not found", {NpcCommandKind::Put, 30, {1, 1, 1, 0}}, false, {}, 0},
      {"an unknown NPC", {NpcCommandKind::Put, 99, {1, 1, 1, 0}}, false, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandWorld w;
    // The service refuses by default, so a change here is the world's own work. Put scales by ten,
    // (1, 2, 3) becoming (10, 20, 30), and Turn acts when its second value, the change time, is 0.
    // Walks and timed turns return false and leave the record as it was.
    EXPECT_EQ(w.f.world.run_npc_command(c.command, {}), c.done);
    const std::size_t i = c.command.npc == 29 ? 1 : c.command.npc == 30 ? 2 : 0;
    // NPC 99 has no record to compare. NPC 30 does, and it must still hold its starting zeros.
    if (c.command.npc == 99) continue;
    EXPECT_EQ(w.npc(i).position, c.position);
    EXPECT_EQ(w.npc(i).facing, c.facing);
  }
}

TEST(HostCommands, TheNpcsBodyTakesTheCommandWithItsPoints) {
  CommandWorld w;
  w.commands->takes = true;
  // A foe of id 12 to face.
  const std::uint64_t foe = w.add_foe(12);
  w.f.world.combat.scene.slots[foe].pos = point(100, 100);
  // 12 is the id of the foe to face, and the body receives that foe's place both as target and as
  // reference.
  EXPECT_TRUE(w.f.world.run_npc_command({NpcCommandKind::Face, 7, {5, 12, 0, 0}}, {}));
  EXPECT_EQ(w.f.log, (CallLog{"actor 7 kind=8"}));
  EXPECT_EQ(w.commands->seen_target, point(100, 100));
  EXPECT_EQ(w.commands->seen_reference, point(100, 100));
  EXPECT_EQ(w.npc(0).facing, 0u) << "the body turns the NPC, not the world";
  EXPECT_EQ(w.f.world.cast.get().type_id(), CastType::Npc) << "the cast is back";
  // Refused, a face with no change time turns the record toward the foe at once.
  w.commands->takes = false;
  EXPECT_TRUE(w.f.world.run_npc_command({NpcCommandKind::Face, 7, {5, 12, 0, 0}}, {}));
  // The stored facing has passed through whole angle units, so the expected value makes the same
  // trip from radians and back; the bare heading could differ in its last bits.
  EXPECT_EQ(w.npc(0).facing, battle::angle_to_radians(battle::radians_to_angle(
                                 battle::heading(point(100, 0), point(100, 100)))));
  EXPECT_FALSE(w.f.world.run_npc_command({NpcCommandKind::Face, 7, {5, 13, 0, 0}}, {})) << "no such foe";
}

TEST(HostCommands, PutMarkerSearchesTheFirstFifteenPointsOutsideTownsAndTheMarkersInATown) {
  const auto holder = std::make_shared<int>(0);
  // A pointer that is not null and keeps the int alive, though no scene lies behind it. The lookup
  // below ignores its first argument, so nothing there reads through it.
  const auto scene = std::shared_ptr<const QrsFile>(holder, reinterpret_cast<const QrsFile*>(holder.get()));
  int asked = 0;
  const MarkerLookup lookup = [&](const QrsFile&, std::uint8_t, std::uint32_t n) -> std::optional<Marker> {
    ++asked;
    if (n != 4) return std::nullopt;
    return Marker{point(40, 4), {}};
  };
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int16_t marker;
    bool done;
    ps2f::Vec4 position;
    std::uint32_t facing;
    int asked;
  } kCases[] = {
      {"a field's point with its angle", 1, 3, true, {3, 0, 0, kOne}, battle::angle_to_radians(300), 0},
      {"a dungeon's point", 2, 14, true, {14, 0, 0, kOne}, battle::angle_to_radians(1400), 0},
      {"the sixteenth point is not searched", 1, 15, false, point(100, 0), 0, 0},
      {"a town's marker keeps the facing", 0, 4, true, point(40, 4), 0, 1},
      {"a town without the marker", 0, 3, false, point(100, 0), 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandWorld w;
    auto area = std::make_unique<testing::RecordingArea>(AreaType::Town, 0);
    area->scene = scene;
    w.f.world.area = std::move(area);
    // The area is built as a town in all the cases, so it is place.kind that chooses between the
    // marker lookup for 0 and the placement records for 1 and 2.
    w.f.world.place.kind = c.kind;
    for (std::int32_t i = 0; i < 20; ++i) {
      // Record i has the x word i and the angle i * 100, so marker 3 must give x 3 and angle 300.
      // The position is taken unscaled, unlike Put, and its w of 0 comes out as 1.0. With twenty
      // records, index 15 is refused by the search limit and not for want of a record.
      w.f.world.placement_records.push_back(
          {.position = {static_cast<std::uint32_t>(i), 0, 0, 0}, .id = i, .angle = i * 100});
    }
    // The lookup counts through a reference and is shared by the cases, so the count has to start
    // again from 0.
    asked = 0;
    EXPECT_EQ(w.f.world.run_npc_command({NpcCommandKind::PutMarker, 7, {c.marker, 0, 0, 0}}, lookup), c.done);
    EXPECT_EQ(w.npc(0).position, c.position);
    EXPECT_EQ(w.npc(0).facing, c.facing);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(HostCommands, StoredShotsTowardAnNpcAndTowardTheArrival) {
  CommandWorld w;
  w.commands->shots.eyes[1] = point(5, 5);
  w.commands->shots.targets[1] = point(6, 6);
  // camera_toward_npc finds NPC 29 even with no flags at all. Without flag 8 the shot comes from
  // the NPC's own look point and position, not from the table.
  w.npc(1).flags = 0;
  w.npc(1).position = point(3, 3);
  w.npc(1).look = point(4, 4);
  const auto shot_of = [&](ps2f::Vec4 target, ps2f::Vec4 eye) {
    const auto& s = w.f.world.camera.camera.presets[2];
    // Index 2 fills presets[2] and puts the selector at 3, one higher. The table's points for it
    // come from place 1 of eyes and targets.
    return w.f.world.camera.camera.selector == 3 && s.target == target && s.eye == eye;
  };
  EXPECT_TRUE(w.f.world.camera_toward_npc(CharRef::npc(29), 2));
  EXPECT_TRUE(shot_of(point(3, 3), point(4, 4))) << "from its look point to the NPC";
  EXPECT_TRUE(w.f.world.camera_toward_npc(CharRef::npc(7), 2));
  EXPECT_TRUE(shot_of(point(6, 6), point(5, 5))) << "a server's NPC takes the table's second points";
  // Two shots but one entry: NPC 29 was served without asking for the table.
  EXPECT_EQ(w.f.log, (CallLog{"shot_points 0"}));
  for (const std::int32_t index : {0, 5}) EXPECT_FALSE(w.f.world.camera_toward_npc(CharRef::npc(7), index));
  EXPECT_FALSE(w.f.world.camera_toward_npc(CharRef::npc(99), 1));
  EXPECT_FALSE(w.f.world.camera_toward_npc(CharRef::member(0), 1));

  const std::uint64_t player = w.f.add_chara(0);
  w.f.world.combat.scene.slots[player].pos = point(8, 8);
  const std::uint64_t other = w.f.add_chara(4, 1);
  w.f.world.combat.scene.slots[other].pos = point(9, 9);
  EXPECT_FALSE(w.f.world.camera_toward_arrival()) << "nobody arrived yet";
  w.f.world.talk.previous = CharRef::scene(other);
  // The talk's previous character counts as the one who arrived and becomes the target, and the
  // eye is put at the player's place.
  EXPECT_TRUE(w.f.world.camera_toward_arrival());
  EXPECT_TRUE(shot_of(point(9, 9), point(8, 8)));
}

TEST(HostCommands, AVolumeWithoutItsWorldTablesRefusesTheTableLookups) {
  // No disc of the fourth volume is known to this process: its tables cannot be read,
  // and the lookups answer nothing where they stopped the program.
  HostCommandServices services;
  // This is the plain service and not the recording one, so its own answer for an unreadable
  // volume is what gets checked.
  EXPECT_TRUE(services.marker_names(3).empty());
  EXPECT_FALSE(services.npc_shot_points(3));
  CommandWorld w;
  w.commands->no_tables = true;
  EXPECT_FALSE(w.f.world.camera_toward_npc(CharRef::npc(7), 2)) << "a server's NPC needs the table's points";
  EXPECT_TRUE(w.f.world.camera_toward_npc(CharRef::npc(29), 2)) << "any other NPC needs none";
}

TEST(HostCommands, TheCameraCommandSeesThePlayerThePlaceAndTheVolumeWithTheCastOut) {
  CommandWorld w;
  const std::uint64_t player = w.f.add_chara(0);
  w.f.world.combat.scene.slots[player].pos = point(8, 8);
  w.f.world.place.kind = 2;
  w.f.world.volume = 1;
  // The false is the service's own answer handed on. The town value of 2 in the log comes from
  // place.kind.
  EXPECT_FALSE(w.f.world.camera_command({.kind = 4}, {}));
  EXPECT_EQ(w.f.log, (CallLog{"camera 4 town=2 volume=1"}));
  ASSERT_TRUE(w.commands->seen_view);
  EXPECT_EQ(w.commands->seen_view->player.position, point(8, 8));
  EXPECT_EQ(w.commands->seen_player, point(8, 8));
  // Without the characters' event camera the command is done at once.
  WorldState bare;
  EXPECT_TRUE(bare.camera_command({}, {}));
}

TEST(HostCommands, APartyHoldKeepsAndGivesBackTheListedCharactersPlacements) {
  CommandWorld w;
  w.f.add_chara(0);
  w.f.add_chara(5, 1);
  const std::uint64_t unrecorded = w.f.add_chara(3, 1);
  // Character 3 stays in the scene but loses its member record, so there is nothing to keep for
  // it. Character 18 is left out as well, which leaves slots 0 and 1 in the log.
  w.f.world.combat.members.erase(unrecorded);
  w.f.add_chara(18, 1);
  w.f.world.keep_placements();
  EXPECT_EQ(w.f.log, (CallLog{"keep 0", "keep 1"}));
  const auto& backup = w.f.world.party.chara_state_backup;
  // The backup is indexed by character id, whereas the log names slots: character 5 stands in slot
  // 1.
  EXPECT_TRUE(backup[0] && backup[5]);
  EXPECT_FALSE(backup[3]) << "a slot without its own member record keeps nothing";

  w.f.log.clear();
  w.f.world.set_party_hold(true);
  w.f.world.release_party_hold();
  EXPECT_EQ(w.f.world.flags.party_free, 1);
  EXPECT_EQ(w.f.world.combat.hold, 1);
  // Counting and searching leave room for other log entries and for either order of the two
  // restores.
  EXPECT_EQ(std::ranges::count_if(w.f.log, [](const std::string& l) { return l.starts_with("restore"); }), 2);
  EXPECT_NE(std::ranges::find(w.f.log, "restore 5 true"), w.f.log.end());
}

TEST(HostCommands, AStruckCharacterIsWrittenBackWithItsPartysSlots) {
  CommandWorld w;
  w.f.add_chara(0);
  w.f.add_chara(6, 1);
  EXPECT_FALSE(w.f.world.strike_character(9));
  EXPECT_TRUE(w.f.log.empty());
  EXPECT_TRUE(w.f.world.strike_character(6));
  // The strike comes before the write-back, so the record handed on is the struck one. The slots
  // are looked up after that, with one follow_find for each of the two characters.
  EXPECT_EQ(w.f.log, (CallLog{"strike 6", "write_back 6 display=0", "combat.follow_find 0", "combat.follow_find 1"}));
  EXPECT_EQ(w.f.world.combat.party.count, 1u) << "the party's slots are counted again";
}

TEST(HostCommands, MembersSyncedAtOnceByRequestKind) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint64_t slot;
    CallLog want;
  } kCases[] = {
      {"kind 49 syncs with the value", 49, 1, {"combat.sync_member 1 70000 false"}},
      {"kind 50 sets the mode's 16 bits", 50, 1, {"mode 1 4464"}},
      {"another kind", 51, 1, {}},
      {"a slot past the scene", 49, 5, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandWorld w;
    w.f.add_chara(0);
    w.f.add_chara(2, 1);
    // 70000 does not fit in 16 bits: kind 50 keeps 70000 - 65536 = 4464, while kind 49 passes the
    // full value. The scene has two slots, so slot 5 must lead to no call.
    w.f.world.sync_member_now(c.kind, c.slot, 70000);
    EXPECT_EQ(w.f.log, c.want);
  }
}

TEST(HostCommands, EnemyPutMovesEveryFoeOfTheIdAndResetsItsAiInModeOne) {
  for (const std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CommandWorld w;
    struct Foe {
      std::uint32_t sides;
      std::int16_t id;
      bool ai;
    } foes[] = {{0x20, 7, true}, {0x40, 7, false}, {0x01, 7, true}, {0x20, 8, true}};
    // The foes take slots 0 to 3 in this order. Slot 1 has the wanted id but no AI record, so it
    // is moved and not reset; slot 2 has both, yet its side 0x01 keeps it where it is.
    for (const Foe& foe : foes) {
      const std::uint64_t slot = w.add_foe(foe.id, foe.sides);
      if (foe.ai) w.f.world.combat.party_ai.member_ais[slot] = {};
    }
    // Slots it leaves alone keep a new slot's place.
    const ps2f::Vec4 unmoved = battle::Chara{}.pos;
    w.f.world.enemy_put(7, point(50, 60), mode, 9);
    const auto& slots = w.f.world.combat.scene.slots;
    EXPECT_EQ(slots[0].pos, point(50, 60));
    EXPECT_EQ(slots[1].pos, point(50, 60));
    EXPECT_EQ(slots[2].pos, unmoved) << "a party side is no foe";
    EXPECT_EQ(slots[3].pos, unmoved);
    EXPECT_EQ(w.f.log, mode == 1 ? CallLog{"reset_ai 0 9"} : CallLog{});
  }
}

TEST(HostCommands, EnemyPutInModeOneGivesTheFoesAiRecordTheValueAndACountFromZero) {
  for (const std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CommandWorld w;
    // Puts the plain service in the recorder's place, so that the reset really reaches the AI
    // record. The recorder is destroyed here, and w.commands must not be used from this line on.
    w.f.world.command_services = std::make_unique<HostCommandServices>();
    const std::uint64_t put = w.add_foe(7);
    const std::uint64_t other = w.add_foe(8);
    w.add_foe(7);
    for (const std::uint64_t slot : {put, other}) {
      battle::MemberAi& ai = w.f.world.combat.party_ai.member_ais[slot];
      ai.host_value = 3;
      ai.host_count = 41;
      ai.active = 1;
    }
    w.f.world.enemy_put(7, point(50, 60), mode, 9);
    // Reading with at adds no entry for a slot that has none, which the size check at the end
    // relies on.
    const auto& ais = w.f.world.combat.party_ai.member_ais;
    EXPECT_EQ(ais.at(put).host_value, mode == 1 ? 9 : 3);
    EXPECT_EQ(ais.at(put).host_count, mode == 1 ? 0u : 41u);
    EXPECT_EQ(ais.at(put).active, 1) << "the rest of the record stays";
    EXPECT_EQ(ais.at(other).host_value, 3) << "a foe of another id";
    EXPECT_EQ(ais.at(other).host_count, 41u);
    // The foe of the id without a record is put and gets none.
    EXPECT_EQ(ais.size(), 2u);
  }
}

TEST(HostCommands, TransSetsTheDisplayValueOfAMemberAnNpcOrAFoe) {
  struct Case {
    const char* name;
    std::int32_t kind, code;
    bool found;
    CallLog log;
  } kCases[] = {
      {"a registered character", 2, 4, true,
       {"write_back 4 display=3", "combat.follow_find 0", "combat.follow_find 1", "combat.follow_find 2"}},
      {"the second place", 2, -1, true,
       {"write_back 4 display=3", "combat.follow_find 0", "combat.follow_find 1", "combat.follow_find 2"}},
      {"an empty third place", 2, -2, false, {}},
      {"the party's count word names id 2, listed nowhere", 2, -3, false, {}},
      {"a listed character that is not registered", 2, 12, false, {}},
      {"an NPC", 3, 7, true, {}},
      {"an NPC without its flag", 4, 30, false, {}},
      {"a foe", 5, 12, true, {}},
      {"no such foe", 6, 13, false, {}},
      {"another kind", 7, 4, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommandWorld w;
    w.f.add_chara(0);
    w.f.add_chara(4, 1);
    const std::uint64_t foe = w.add_foe(12);
    // A code below zero counts into this list: -1 reads place 1, which holds 4, so it gives the
    // same log as code 4, and -2 reads the empty place 2. Code -3 runs on to the member count,
    // whose 2 is then taken for an id.
    w.f.world.party.party_ids = {0, 4, -1};
    w.f.world.party.member_count = 2;
    w.f.world.party.cast_entries.entries[1] = {.id = 4};
    w.f.world.party.cast_entries.entries[2] = {.id = 2};
    EXPECT_EQ(w.f.world.trans(c.kind, c.code, 3), c.found);
    EXPECT_EQ(w.f.log, c.log);
    // NPCs and foes get the value straight in their records, without the write-back a party member
    // causes, so their expected logs are empty.
    EXPECT_EQ(w.npc(0).display, c.kind == 3 ? 3 : 0);
    EXPECT_EQ(w.f.world.combat.members[foe].display, c.kind == 5 ? 3 : 0);
  }
}

}  // namespace
}  // namespace tovel::world
