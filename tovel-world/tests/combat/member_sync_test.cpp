/*
 * Checks how a member's sync record changes when it stands, withdraws or takes a new state, both
 * directly and through the world's commands. `sync_member_now` fetches a record through the ops,
 * edits it and writes it back, so the log and the written records show the order and the result.
 * The direct tests start from one moving record and pass the meshes by pointer. Turn, act and
 * volume change under separate conditions, which the case tables vary.
 */
#include "tovel/world/combat/member_sync.h"

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "hit_fixtures.h"
#include "support/combat_fakes.h"
#include "support/load_fakes.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/hit.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace member_sync_test {

using hit::testing::pt;
using hit::testing::set_of;
using testing::SyncLog;

constexpr std::int32_t kSync = 49, kMode = 50;
// A quarter turn in radians, the follow facing the turns aim at.
constexpr std::uint32_t kQuarter = 0x3FC90FDBu;
// A turn block holds a 16-bit angle and not radians, so the expected value goes through the
// conversion.
const std::int16_t kQuarterAngle = chara::world_radians_to_angle(kQuarter);

// A member's record as a slot in motion leaves it: out of the neutral state, its volume
// not in the meshes, its follow facing a quarter turn.
SyncRecord moving_member() {
  SyncRecord r;
  r.slot = 2;
  // Volume ids are 4096 plus the slot, which gives 4098 for slot 2; 4097 in the withdrawal test is
  // another member's.
  r.volume_id = 4098;
  r.volume.words = {1, 2, 3, 4, 5};
  r.volume.a = pt(10, 20, 0);
  r.follow_head.z = kQuarter;
  r.state = 2;
  r.fade = 0x3F000000u;  // 0.5
  r.act = 9;
  r.act_playing = 7;
  r.act_flags = {1, 1, 1, 1, 1, 1};
  r.turn_flag = 1;
  return r;
}

// A dungeon of three members' slots, the player in slot 0, its re-syncs written to `ops`.
void set_up(WorldState& world, std::shared_ptr<SyncLog> ops) {
  world.save_record.save = SaveData::zeroed();
  world.area = std::make_unique<testing::RecordingArea>(AreaType::Dungeon, 0);
  // The tests keep their own pointer to the ops, so they can read the log after the world has
  // taken this one.
  world.combat.ops = std::move(ops);
  for (int i = 0; i < 3; ++i) world.combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
  world.combat.player_slot = 0;
}

TEST(MemberSync, WorldCommandsResyncTheMemberThroughItsRecord) {
  struct Case {
    const char* name;
    std::int32_t kind;
    battle::Slot slot;
    bool has_record;
    std::vector<std::string> log;
    std::uint8_t flag_after;
  } const kCases[] = {
      {"a mode change of a member", kMode, 2, true, {"record 2 3", "write 2 3", "follow 2"}, 7},
      {"a mode change without a record holds", kMode, 2, false, {"record 2 1", "write 2 1", "follow 2"}, 0},
      {"the player's mode: no follow refresh", kMode, 0, true, {"record 0 3", "write 0 3"}, 7},
      {"a re-sync of a member", kSync, 1, true, {"record 1 3", "write 1 3", "follow 1"}, 7},
      {"a slot past the scene is left alone", kMode, 9, true, {}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    auto ops = std::make_shared<SyncLog>();
    set_up(world, ops);
    // A case without a record must leave the map empty. The ops then see flag 1 instead of 3, and
    // the check below uses `find` because indexing would itself add an entry.
    if (c.has_record) world.combat.members[c.slot].flag = 3;
    world.sync_member_now(c.kind, c.slot, 1);
    EXPECT_EQ(ops->log, c.log);
    const auto it = world.combat.members.find(c.slot);
    EXPECT_EQ(it != world.combat.members.end(), c.has_record);  // no record is made
    if (it != world.combat.members.end()) {
      EXPECT_EQ(it->second.flag, c.flag_after);
    }
  }
}

// Coming out of state 2 restores the full fade, clears a flag and registers the volume. From state
// 0 only the act can change: 10 becomes 2 with -1 playing, while 12 stays.
TEST(MemberSync, AStandingMemberComesToRestInTheMeshesAndTurnsAfresh) {
  struct Case {
    const char* name;
    bool stand, meshes, registered, turn;
    std::uint16_t state;
    std::int16_t act;
    // What the record then holds, and the bodies the meshes hold.
    std::uint16_t state_after;
    std::uint32_t fade_after;
    std::int16_t act_after, playing_after;
    // `flag6` counts from one and is `act_flags[5]`; its neighbour `act_flags[4]` must stay 1.
    std::uint8_t flag6_after, registered_after;
    std::size_t bodies;
  } const kCases[] = {
      {"a moving member stands", true, true, false, true, 2, 9, 0, ps2f::kOne, 2, -1, 0, 1, 1},
      {"a registered volume is not added twice", true, true, true, true, 2, 11, 0, ps2f::kOne, 2, -1, 0, 1, 0},
      {"at rest only the act changes", true, true, false, true, 0, 10, 0, 0x3F000000u, 2, -1, 1, 0, 0},
      {"acts outside 9 to 11 stay", true, true, false, true, 0, 12, 0, 0x3F000000u, 12, 7, 1, 0, 0},
      {"without meshes the volume waits", true, false, false, true, 2, 9, 0, ps2f::kOne, 2, -1, 0, 0, 0},
      {"the party down: nothing stands", false, true, false, true, 2, 9, 2, 0x3F000000u, 9, 7, 1, 0, 0},
      {"without a turn", true, true, false, false, 2, 9, 0, ps2f::kOne, 2, -1, 0, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    hit::HitSet hits = set_of({});
    SyncRecord r = moving_member();
    r.state = c.state;
    r.act = c.act;
    // The set is empty even in the registered case, so its expected count of 0 shows that the
    // record's flag, not a search of the set, stops the add.
    r.volume.registered = c.registered ? 1 : 0;
    if (c.turn) r.turn = battle::TurnBlock{0, 5, 3, 9};
    stand_sync(r, c.stand, c.meshes ? &hits : nullptr);
    EXPECT_EQ(r.state, c.state_after);
    EXPECT_EQ(r.fade, c.fade_after);
    EXPECT_EQ(r.act, c.act_after);
    EXPECT_EQ(r.act_playing, c.playing_after);
    EXPECT_EQ(r.act_flags[5], c.flag6_after);
    EXPECT_EQ(r.act_flags[4], 1);
    EXPECT_EQ(r.volume.registered, c.registered ? 1 : c.registered_after);
    ASSERT_EQ(hits.bodies().size(), c.bodies);
    if (c.bodies == 1) {
      // Under the record's id, with the record's turn flag as its second byte.
      EXPECT_EQ(hits.bodies()[0], volume_entry(r.volume, 4098, 1, 1));
      EXPECT_EQ(hits.bodies()[0].position, pt(10, 20, 0));
    }
    // The turn restarts toward the follow facing whether the member stood or not.
    if (c.turn) {
      // From {0, 5, 3, 9} all four fields are replaced, so nothing of the old turn carries over.
      EXPECT_EQ(r.turn, (battle::TurnBlock{1, kQuarterAngle, 64, 0}));
    } else {
      EXPECT_FALSE(r.turn.has_value());
    }
  }
}

// Withdrawal needs the member shown and a non-zero fade; otherwise act, clip, follow values and
// volume stay as they were. When it goes ahead the act becomes 12, which also plays if the member
// was in state 0 with act 2 or 4; act 5 or state 4 leaves -1 playing. The listing is decided apart
// from this: even a hidden member loses it, and a running turn keeps it.
TEST(MemberSync, AWithdrawingMemberLeavesItsActAndTheMeshesAndIsDelisted) {
  struct Case {
    const char* name;
    std::uint8_t shown;
    std::uint32_t fade;
    std::uint16_t state;
    std::int16_t act;
    std::optional<battle::TurnBlock> turn;
    std::int16_t act_after, playing_after;
    std::size_t bodies_after;
    std::uint8_t listed_after;
  } const kCases[] = {
      {"a walking member", 1, ps2f::kOne, 0, 4, std::nullopt, 12, 12, 1, 0},
      {"a neutral member", 1, ps2f::kOne, 0, 2, std::nullopt, 12, 12, 1, 0},
      {"an out member plays nothing", 1, ps2f::kOne, 4, 2, std::nullopt, 12, -1, 1, 0},
      {"another act plays nothing", 1, ps2f::kOne, 0, 5, std::nullopt, 12, -1, 1, 0},
      {"a hidden member keeps its act", 0, ps2f::kOne, 0, 4, std::nullopt, 4, 7, 2, 0},
      {"a zero-exponent fade counts as none", 1, 0x00400000u, 0, 4, std::nullopt, 4, 7, 2, 0},
      {"a running turn keeps the listing", 1, ps2f::kOne, 0, 4, battle::TurnBlock{1, 0, 0, 0}, 12, 12, 1, 1},
      {"a still turn does not", 1, ps2f::kOne, 0, 4, battle::TurnBlock{0, 0, 0, 0}, 12, 12, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SyncRecord r = moving_member();
    r.act_flags[0] = c.shown;
    // 0x00400000 is not zero as bits, but its exponent field is, and it must be read as no fade. A
    // plain comparison with 0 would let that member withdraw.
    r.fade = c.fade;
    r.state = c.state;
    r.act = c.act;
    r.turn = c.turn;
    r.clip_end = 1;
    r.follow_values = {6, 8};
    r.listed = 1;
    // The volume stands in the meshes beside another member's.
    hit::HitSet hits = set_of({});
    // The other volume is added first, so index 0 must hold 4097 whether one or two bodies are
    // left.
    chara::HitEntry other = volume_entry(r.volume, 4097, 0, 0);
    chara::HitEntry own = volume_entry(r.volume, 4098, 0, 0);
    hits.add_body(other);
    hits.add_body(own);
    r.volume.registered = 1;
    withdraw_sync(r, &hits);
    // Act 12 can mark a withdrawal because no case starts with it.
    const bool withdrew = c.act_after == 12;
    EXPECT_EQ(r.act, c.act_after);
    EXPECT_EQ(r.act_playing, c.playing_after);
    EXPECT_EQ(r.clip_end, withdrew ? 0 : 1);
    EXPECT_EQ(r.follow_values, (std::array<std::int16_t, 2>{static_cast<std::int16_t>(withdrew ? 0 : 6), 8}));
    EXPECT_EQ(r.act_flags[2], withdrew ? 0 : 1);
    EXPECT_EQ(r.volume.registered, withdrew ? 0 : 1);
    ASSERT_EQ(hits.bodies().size(), c.bodies_after);
    EXPECT_EQ(hits.bodies()[0].id, 4097);  // only its own volume leaves
    EXPECT_EQ(r.listed, c.listed_after);
  }
}

// Unlike a stand, a state change keeps the turn's third field at 3 and puts the new value in the
// counter. Value 0 also replaces angle 5 with the follow angle, and value 5 turns mode 0 into -2
// but leaves mode 1.
TEST(MemberSync, AMemberWithATurnTakesTheNewState) {
  struct Case {
    const char* name;
    std::uint16_t value;
    std::int8_t mode;
    std::int8_t mode_after;
    std::int16_t angle_after;
  } const kCases[] = {
      {"reviving from mode 0 gives mode -2", 5, 0, -2, 5},
      {"reviving keeps another mode", 5, 1, 1, 5},
      {"the active state aims the turn", 0, 0, 0, kQuarterAngle},
      {"another state only counts", 2, 0, 0, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SyncRecord r = moving_member();
    r.mode = c.mode;
    r.turn = battle::TurnBlock{0, 5, 3, 9};
    state_sync(r, c.value);
    EXPECT_EQ(r.turn, (battle::TurnBlock{1, c.angle_after, 3, static_cast<std::int16_t>(c.value)}));
    EXPECT_EQ(r.mode, c.mode_after);
  }
  // Without a turn the record is the member's as it was.
  SyncRecord plain = moving_member();
  // Value 5 would change the mode of a record with a turn, so comparing the whole record shows
  // that a missing turn holds back the mode as well.
  state_sync(plain, 5);
  EXPECT_EQ(plain, moving_member());
}

TEST(MemberSync, TheWorldsCommandsWriteTheEditedRecord) {
  struct Case {
    const char* name;
    std::int32_t kind, value;
    bool party_up;
    std::uint16_t state_after;
    std::int16_t counter_after;
    std::int8_t mode_after;
  } const kCases[] = {
      {"a mode change to reviving", kMode, 5, true, 2, 5, -2},
      {"a stand with the party up", kSync, 1, true, 0, 0, 0},
      {"a stand with the party down", kSync, 1, false, 2, 0, 0},
      {"a re-sync without standing", kSync, 0, true, 2, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    auto ops = std::make_shared<SyncLog>();
    ops->preset = moving_member();
    ops->preset.turn = battle::TurnBlock{0, 5, 3, 9};
    set_up(world, ops);
    // A stand depends on the party and not on the synced member being listed in it: slot 0 is
    // listed here while slot 2 is re-synced.
    if (c.party_up) {
      world.combat.party.members[0] = 0;
      world.combat.party.count = 1;
    }
    world.sync_member_now(c.kind, 2, c.value);
    ASSERT_EQ(ops->written.size(), 1u);
    const SyncRecord& w = ops->written[0];
    EXPECT_EQ(w.state, c.state_after);
    ASSERT_TRUE(w.turn.has_value());
    // Each re-sync restarts the turn, so the counter drops from 9 to 0 even where the state stays
    // 2. The mode change writes its value 5 there instead.
    EXPECT_EQ(w.turn->counter, c.counter_after);
    EXPECT_EQ(w.turn->turning, 1);
    EXPECT_EQ(w.mode, c.mode_after);
    // The world's commands reach no meshes: the volume waits for a re-sync that has them.
    EXPECT_EQ(w.volume.registered, 0);
  }
}

}  // namespace member_sync_test
}  // namespace tovel::world
