// World combat's default answers for the party AI's board: the posts of world combat and
// of the ride reach the members' inboxes, and the player's member id is its record's.
#include <gtest/gtest.h>

#include "tovel/world/combat_ops.h"
#include "tovel/world/ride.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

TEST(PartyBoard, WorldCombatsPostsReachTheBoard) {
  struct Case {
    const char* name;
    std::int16_t front;
    std::uint16_t delay;
    std::uint64_t tag;
    std::int32_t answer;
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
    for (int i = 0; i < c.delay; ++i) world.combat.party_ai.step();
    const battle::MemberAi& m = world.combat.party_ai.member_ais.at(0);
    ASSERT_EQ(m.inbox_count, 1);
    const battle::BoardMessage& got = m.inbox[static_cast<std::size_t>(m.inbox_front)];
    EXPECT_EQ(got.kind, 0x10008u);
    EXPECT_EQ(got.value, 42);
    EXPECT_EQ(got.about, c.about);
  }
}

TEST(PartyBoard, TheRideOverMessageComesFromThePlayersMemberId) {
  WorldState world;
  MountServices mount;
  EXPECT_EQ(mount.player_member_id(world), 0xFFFF) << "no player";
  world.combat.player_slot = 3;
  EXPECT_EQ(mount.player_member_id(world), 0xFFFF) << "no record";
  world.combat.party_ai.next_id = 6;
  EXPECT_EQ(world.combat.party_ai.add_member(3), 6);
  EXPECT_EQ(mount.player_member_id(world), 6);
  mount.post_party_message(world, {.message = 0x1000E, .sender = 6, .receiver = -1, .value = 0, .delay = 15,
                                   .second = -1});
  const battle::BoardMessage& waiting = world.combat.party_ai.board[0];
  EXPECT_EQ(waiting.in_use, 1);
  EXPECT_EQ(waiting.due, 15u);
  EXPECT_EQ(waiting.value, -1);
  EXPECT_FALSE(waiting.about);
}

}  // namespace
}  // namespace tovel::world
