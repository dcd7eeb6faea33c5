// World combat's default answers for the party AI's board: the posts of world combat and
// of the ride reach the members' inboxes, and the player's member id is its record's. The
// fighting party's record answers whether the whole party is down.
#include <gtest/gtest.h>

#include "tovel/world/combat_ops.h"
#include "tovel/world/ride.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// A post with no delay lands in the member's inbox at once, and the answer follows the front
// argument: 1 for front 0, 0 for front 1. A delayed post answers -1 and reaches the inbox only
// after that many steps.
TEST(PartyBoard, WorldCombatsPostsReachTheBoard) {
  struct Case {
    const char* name;
    std::int16_t front;
    std::uint16_t delay;
    std::uint64_t tag;
    std::int32_t answer;
    // The call passes slot 5 in every row, so the tag decides whether it is kept: tag 1 gives a
    // subject of 5, tag 0 gives none.
    std::optional<battle::Slot> about;
  } kCases[] = {
      {"now, about slot 5", 0, 0, 1, 1, 5},
      {"now, no subject", 1, 0, 0, 1, std::nullopt},
      {"later", 0, 4, 1, -1, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    world.combat.player_slot = 0;
    const std::uint16_t id = world.combat.party_ai.add_member(0);
    CombatOps ops;
    EXPECT_EQ(ops.post_party_message(world, 0x10008, id, -1, c.front, c.delay, 42, c.tag, 5), c.answer);
    // Runs zero times for the immediate rows and four times for "later", which is exactly enough
    // for a delay of 4 to fall due.
    for (int i = 0; i < c.delay; ++i) world.combat.party_ai.step();
    const battle::MemberAi& m = world.combat.party_ai.member_ais.at(0);
    ASSERT_EQ(m.inbox_count, 1);
    // Read through inbox_front rather than a fixed index, so the check holds wherever the post was
    // put.
    const battle::BoardMessage& got = m.inbox[static_cast<std::size_t>(m.inbox_front)];
    EXPECT_EQ(got.kind, 0x10008u);
    EXPECT_EQ(got.value, 42);
    EXPECT_EQ(got.about, c.about);
  }
}

// The id needs both a player slot and an AI record for that slot; with either absent the answer is
// 0xFFFF.
TEST(PartyBoard, TheRideOverMessageComesFromThePlayersMemberId) {
  WorldState world;
  MountServices mount;
  EXPECT_EQ(mount.player_member_id(world), 0xFFFF) << "no player";
  world.combat.player_slot = 3;
  EXPECT_EQ(mount.player_member_id(world), 0xFFFF) << "no record";
  // Makes the id (6) differ from the slot (3), so returning the slot by mistake would fail.
  world.combat.party_ai.next_id = 6;
  EXPECT_EQ(world.combat.party_ai.add_member(3), 6);
  EXPECT_EQ(mount.player_member_id(world), 6);
  mount.post_party_message(world, {.message = 0x1000E, .sender = 6, .receiver = -1, .value = 0, .delay = 15,
                                   .second = -1});
  // No step has run, so the delay of 15 keeps the message on the board, due at 15. Its value of -1
  // is the call's second, not the call's value of 0.
  const battle::BoardMessage& waiting = world.combat.party_ai.board[0];
  EXPECT_EQ(waiting.in_use, 1);
  EXPECT_EQ(waiting.due, 15u);
  EXPECT_EQ(waiting.value, -1);
  EXPECT_FALSE(waiting.about);
}

// In these rows states 1 to 4 count as down, while 0 and 5 do not. With no members counted the
// answer is true.
TEST(WorldParty, AllDownAnswersTheFightingPartysRecord) {
  struct Case {
    const char* name;
    std::array<std::optional<battle::Slot>, 3> members;
    std::array<std::uint16_t, 3> states;
    std::uint32_t count;
    bool down;
  } kCases[] = {
      {"no party counted", {std::nullopt, std::nullopt, std::nullopt}, {0, 0, 0}, 0, true},
      {"the player stands", {0, std::nullopt, std::nullopt}, {0, 0, 0}, 1, false},
      {"the player down, a member reviving", {0, 2, std::nullopt}, {3, 0, 5}, 2, false},
      {"the player and a member down", {0, 2, std::nullopt}, {3, 0, 4}, 2, true},
      {"three down", {0, 1, 2}, {1, 2, 3}, 3, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    world.combat.scene.slots.resize(3);
    // States are indexed by scene slot, not by party place. In "the player and a member down" slot
    // 1 has state 0, but the members are slots 0 and 2, so the answer is still true.
    for (std::size_t i = 0; i < c.states.size(); ++i) world.combat.scene.at(i).state = c.states[i];
    world.combat.party = {c.members, {0, 4, battle::Party::kNoId}, c.count};
    const CombatOps ops;
    EXPECT_EQ(ops.all_down(world), c.down);
  }
  WorldState fresh;
  EXPECT_TRUE(CombatOps{}.all_down(fresh)) << "a world before its party is placed counts none";
}

TEST(WorldParty, FollowFindMirrorsTheSlotIntoItsFollowRecord) {
  WorldState world;
  world.combat.scene.slots.resize(2);
  battle::Chara& c = world.combat.scene.at(1);
  c.motion = 5;
  c.motion_flags = 0x28;
  c.target = 0;
  CombatOps ops;
  ops.follow_find(world, 1);
  ASSERT_EQ(world.combat.party_ai.follow_ais.size(), 1u);
  const battle::FollowAi& f = world.combat.party_ai.follow_ais.at(1);
  EXPECT_EQ(f.follow_state, 5);
  EXPECT_EQ(f.target, std::optional<battle::Slot>{0});
  EXPECT_EQ((std::array<std::uint8_t, 4>{f.moving, f.running, f.lit, f.stopped}),
            (std::array<std::uint8_t, 4>{1, 1, 0, 0}));
  // The second call updates the record for slot 1 in place: 0x10 sets stopped and clears the
  // moving left by 0x28, and the size stays 1.
  c.motion_flags = 0x10;
  ops.follow_find(world, 1);
  EXPECT_EQ(world.combat.party_ai.follow_ais.at(1).stopped, 1);
  EXPECT_EQ(world.combat.party_ai.follow_ais.at(1).moving, 0);
  EXPECT_EQ(world.combat.party_ai.follow_ais.size(), 1u);
}

}  // namespace
}  // namespace tovel::world
