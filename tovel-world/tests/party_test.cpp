/*
 * Checks the world's party operations on a FrameWorld, whose fakes for the cast, the characters
 * and combat record their calls in one shared log. Tests set the party block and the scene
 * directly, run one operation, then compare the block, combat's own party record and the log.
 * Since the log is shared, comparing it whole also fixes the order of calls across the services.
 * Where the character fake stands in for the party motion, its preset answer and slots take the
 * place of a real join, so those tests cover what the world does around it. Later tests cover
 * statuses, battle commands and the party hold.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_fakes.h"

namespace tovel::world {
namespace {

using testing::FrameWorld;

// Matches a whole log line, so the arguments must agree as well as the call's name.
bool logged(const testing::CallLog& log, std::string_view call) {
  return std::ranges::find(log, call) != log.end();
}

// The cast is asked only when the id is unregistered and a place is free. A refusal stops the add
// before the motion; in the other rows the motion runs and gives the answer, even for a full
// party.
TEST(Party, TheCastConsentsOnlyToANewMemberOfAPartyWithRoom) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> ids;
    bool registered;
    bool consent;
    bool asked;
    std::int32_t answer;
  } cases[] = {
      {"a new member, a free place", {0, -1, -1}, false, true, true, 1},
      {"a registered member skips the consent", {0, -1, -1}, true, false, false, 1},
      {"a full party skips the consent", {0, 3, 4}, false, false, false, -1},
      {"a refusing cast changes nothing", {0, -1, -1}, false, false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.world.party.party_ids = c.ids;
    // The id alone makes 7 registered here; the entry count is left as it was.
    if (c.registered) f.world.party.cast_entries.entries[1] = {7, 0, 0};
    f.cast->consent = c.consent;
    // The fake motion answers 1 when the last place is free and -1 when the party is full. In the
    // refusing row it would answer 1, so the expected -1 shows that the motion was never reached.
    f.chara->motion_answer = c.ids[2] == -1 ? 1 : -1;
    f.add_chara(0);
    const PartyBlock before = f.world.party;
    EXPECT_EQ(f.world.add_party_member(7), c.answer);
    EXPECT_EQ(f.cast->consent_asked, c.asked ? 1 : 0);
    const bool motion = logged(f.log, "chara.party_motion 0 7");
    EXPECT_EQ(motion, !(c.asked && !c.consent));
    if (!motion) {
      EXPECT_EQ(f.world.party.party_ids, before.party_ids);
      EXPECT_EQ(f.world.party.cast_entries, before.cast_entries);
      // The single line left is the question to the cast.
      EXPECT_EQ(f.log.size(), 1u);
    }
  }
}

// The write-back covers only the slots the motion hands back, while the follow pass covers the
// members in places. Here only slot 1 is synced, but slots 0 and 1 are both followed.
TEST(Party, ARefreshWritesBackWhatTheMotionHandedBackThenFollowsAndRecounts) {
  FrameWorld f;
  const std::uint64_t player = f.add_chara(0);
  const std::uint64_t member = f.add_chara(5);
  // Member 5 has a place but no cast entry, so it still counts as new and the cast is asked.
  f.world.party.party_ids = {0, 5, -1};
  f.chara->motion_slots = {member};
  f.world.add_party_member(5);
  // The order matters: consent, motion, record sync, scene sync, then the follow pass, which comes
  // after the synced state is in the scene.
  const testing::CallLog want = {
      "cast.add_party_member 5", "chara.party_motion 0 5", "combat.sync_record 1", "combat.sync_to_scene 1", "combat.follow_find 0",
      "combat.follow_find 1",
  };
  EXPECT_EQ(f.log, want);
  EXPECT_EQ(f.world.combat.members[member].flag, 2) << "the write-back's answer is stored";
  EXPECT_EQ(f.world.combat.party.count, 2u);
  EXPECT_EQ(f.world.combat.party.members[0], std::optional<battle::Slot>{player});
  EXPECT_EQ(f.world.combat.party.members[1], std::optional<battle::Slot>{member});
  EXPECT_FALSE(f.world.combat.party.members[2].has_value());
}

// Negative codes name places: -1 the first companion, -2 the second, -3 both. Other codes are
// member ids, so 4 empties the place that holds member 4.
TEST(Party, RemovingWithMinusThreeEmptiesBothPlaces) {
  struct Case {
    std::int32_t code;
    std::array<std::int32_t, 3> left;
  } cases[] = {{-1, {0, -1, 4}}, {-2, {0, 3, -1}}, {-3, {0, -1, -1}}, {4, {0, 3, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FrameWorld f;
    f.add_chara(0);
    f.add_chara(3);
    f.add_chara(4);
    f.world.party.party_ids = {0, 3, 4};
    f.world.remove_party_member(c.code);
    EXPECT_EQ(f.world.party.party_ids, c.left);
    // One for the player plus one for each companion place still filled, the comparisons adding as
    // 0 or 1: {0, 3, -1} gives 1 + 1 + 0 = 2.
    EXPECT_EQ(f.world.combat.party.count, 1u + (c.left[1] >= 0) + (c.left[2] >= 0));
  }
}

// An invite registers and marks the member and takes a place in one step, answering 0 on success
// rather than the place's index.
TEST(Party, AnInviteTakesTheFirstFreePlaceWithoutAskingTheCast) {
  FrameWorld f;
  EXPECT_EQ(f.world.invite_member(9), 0);
  EXPECT_EQ(f.world.party.party_ids, (std::array<std::int32_t, 3>{0, 9, -1}));
  EXPECT_EQ(f.world.party.cast_entries.entries[1].id, 9);
  EXPECT_EQ(f.world.party.cast_entries.entries[1].marked, 1);
  EXPECT_EQ(f.world.party.cast_entries.count, 2u);
  EXPECT_EQ(f.world.party.member_count, 2u);
  EXPECT_EQ(f.cast->consent_asked, 0);

  FrameWorld full;
  // Ids 1 to 4 join the player's entry, which fills all five. The full check comes before any
  // search for the id, so inviting 3 is refused.
  for (std::int32_t id = 1; id < 5; ++id) full.world.party.cast_entries.entries[static_cast<std::size_t>(id)] = {id};
  full.world.party.cast_entries.count = 5;
  EXPECT_EQ(full.world.invite_member(3), -1) << "five registered, even when the id is one of them";
}

// Success answers the index of the place taken. A member already present answers -2 even though
// {0, 9, -1} has a free place, and -1 means there is no room.
TEST(Party, ABookingForTheNextAreaTakesAFreePlaceOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> ids;
    std::int32_t answer;
    std::array<std::int32_t, 3> after;
  } kCases[] = {
      {"a free second place", {0, -1, -1}, 1, {0, 9, -1}},
      {"a free third place", {0, 4, -1}, 2, {0, 4, 9}},
      {"in the party already", {0, 9, -1}, -2, {0, 9, -1}},
      {"no room", {0, 3, 4}, -1, {0, 3, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.world.party.party_ids = c.ids;
    EXPECT_EQ(f.world.add_party_member_later(9), c.answer);
    EXPECT_EQ(f.world.party.party_ids, c.after);
    // The booking asks the cast nothing: the next area sets the party up.
    EXPECT_EQ(f.cast->consent_asked, 0);
  }
}

// Kind 2 removes by member id and refuses 0, the player. Kind 5 is the encounter removal, which
// does nothing and answers false until the area's entry is done.
TEST(Party, RemovingACharacterNeverEmptiesThePlayersPlace) {
  FrameWorld f;
  f.add_chara(0);
  const std::uint64_t member = f.add_chara(3);
  f.world.party.party_ids = {0, 3, -1};
  f.world.party.member_count = 2;
  EXPECT_FALSE(f.world.remove_character(2, 0));
  EXPECT_EQ(f.world.party.party_ids[0], 0);
  EXPECT_TRUE(f.world.remove_character(2, 3));
  EXPECT_EQ(f.world.party.party_ids, (std::array<std::int32_t, 3>{0, -1, -1}));
  EXPECT_EQ(f.world.party.member_count, 1u);
  EXPECT_TRUE(logged(f.log, fmt::format("combat.town_combat_step {}", member)));

  // The encounter removal runs only once the area's entry is done; it completes an arrival.
  f.log.clear();
  // The fake reports slot 4 as the one removed, which is the character the talk is waiting for.
  // The removal then moves that reference from current to previous.
  f.combat->removed = 4;
  f.world.talk.current = CharRef::scene(4);
  EXPECT_FALSE(f.world.remove_character(5, 1));
  EXPECT_TRUE(f.log.empty());
  f.world.combat.entry_done = 1;
  EXPECT_TRUE(f.world.remove_character(5, 1));
  EXPECT_TRUE(f.world.talk.current.is_none());
  EXPECT_EQ(f.world.talk.previous.slot(), 4u);
}

// The area's bounds are {1, 2, 3, 4} in every row and only the flag changes, so the rows without
// bounds show that the stored values are ignored when it is clear. The first row is also a
// dungeon, so own bounds win over the dungeon's rule.
TEST(Party, TheBoundsRuleTakesOwnBoundsThenTheDungeonThenTheWindow) {
  struct Case {
    const char* name;
    bool own;
    std::int32_t kind;
    Bounds want;
  } cases[] = {
      {"own bounds", true, 2, {1, 2, 3, 4}},
      {"a dungeon without bounds", false, 2, {0, 0, 0x476A6000u, 0x476A6000u}},
      {"a town without bounds", false, 0, {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u}},
      {"a field without bounds", false, 1, {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.area->common.flags = c.own ? 1 : 0;
    f.area->common.bounds = {1, 2, 3, 4};
    f.world.place.kind = c.kind;
    const std::uint64_t player = f.add_chara(0);
    f.world.apply_status_to_player(player, 13);
    ASSERT_EQ(f.combat->statuses.size(), 1u);
    EXPECT_EQ(f.combat->statuses[0].bounds, c.want);
    EXPECT_EQ(f.combat->statuses[0].source, std::optional<std::uint64_t>(player));
  }
}

// The player takes the status from another member and the others take it from the player. Without
// a player slot the status has no source.
TEST(Party, StatusForEveryoneHitsThePlayerFromTheFirstStandingOther) {
  FrameWorld f;
  const std::uint64_t player = f.add_chara(0);
  const std::uint64_t fallen = f.add_chara(3);
  const std::uint64_t standing = f.add_chara(4);
  f.world.combat.scene.slots[fallen].state = 2;
  // Both others have state 2 and only this one is given hp, so the hp makes it the standing one
  // and the fallen member is passed over although it comes first.
  f.world.combat.scene.slots[standing].hp = 5;
  f.world.combat.scene.slots[standing].state = 2;
  f.world.apply_status_all();
  ASSERT_EQ(f.combat->statuses.size(), 3u);
  EXPECT_EQ(f.combat->statuses[0].target, player);
  EXPECT_EQ(f.combat->statuses[0].source, std::optional<std::uint64_t>(standing));
  EXPECT_EQ(f.combat->statuses[1].source, std::optional<std::uint64_t>(player));
  for (const StatusCall& call : f.combat->statuses) EXPECT_EQ(call.kind, 20u);

  FrameWorld alone;
  alone.world.combat.player_slot.reset();
  alone.add_chara(3);
  // Cleared again after the character is added, so no player slot is set when the status is
  // applied.
  alone.world.combat.player_slot.reset();
  alone.world.apply_status_all();
  EXPECT_EQ(alone.combat->statuses.at(0).source, std::nullopt);
}

// A member reference is resolved to its scene slot and a scene reference is used directly, which
// makes two statuses. Slot 9 holds nobody and is dropped, and the NPC goes to the cast as a
// command.
TEST(Party, AStatusAtAReferenceGoesToTheSceneOrToTheCast) {
  FrameWorld f;
  f.add_chara(0);
  const std::uint64_t member = f.add_chara(3);
  f.world.apply_status_at(CharRef::member(3), 12, 0);
  f.world.apply_status_at(CharRef::scene(member), 12, 0);
  f.world.apply_status_at(CharRef::scene(9), 12, 0);
  f.world.apply_status_at(CharRef::npc(40), 12, 1);
  EXPECT_EQ(f.combat->statuses.size(), 2u);
  EXPECT_TRUE(logged(f.log, "cast.actor_command 40 12 1"));
}

// The fourth word picks the subject: 0 the actor, 1 the target, 2 the slot in the fifth word. With
// 3 there is no subject, so the command counts as handled but does nothing.
TEST(Party, EachBattleCommandKindDoesItsRow) {
  struct Case {
    const char* name;
    BattleCommand command;
    bool handled;
    std::int32_t value;
    const char* call;  // a call that must be logged, or empty
    std::size_t statuses;
    std::size_t requests;
  } cases[] = {
      {"status on the target from the actor", {.kind = 0, .half = 9, .words = {0, 0, 0, 1, 0, 0}}, true, 0, "combat.status 2 9", 1, 0},
      {"status with its skip byte set", {.kind = 0, .skip = 1}, true, 0, "", 0, 0},
      {"status with a subject selector of 3", {.kind = 0, .words = {0, 0, 0, 3}}, true, 0, "", 0, 0},
      {"flow request", {.kind = 1}, true, 7, "combat.flow_request 1 2", 0, 0},
      {"a request for the subject", {.kind = 4, .words = {0, 0, 0, 2, 3}}, true, 0, "", 0, 1},
      {"a request with a subject selector of 3", {.kind = 4, .words = {0, 0, 0, 3}}, true, 0, "", 0, 0},
      {"stop", {.kind = 6}, true, 0, "", 0, 0},
      {"nothing", {.kind = 7}, true, 0, "", 0, 0},
      {"a cue at a position", {.kind = 17}, true, 0, "", 0, 1},
      {"a value into the subject", {.kind = 18, .values = {42, 0}}, true, 0, "", 0, 0},
      {"the player's member sync", {.kind = 24, .values = {1, 0}}, true, 0, "combat.sync_member 0 1 false", 0, 0},
      {"a party AI message", {.kind = 25, .values = {5, 6}}, true, 0, "combat.party_ai_post 5 6 -1", 0, 0},
      {"a byte into the subject", {.kind = 28, .byte = 9}, true, 0, "", 0, 0},
      {"the player's flag", {.kind = 32, .flag = 1}, true, 0, "", 0, 0},
      {"the player's flag by subject", {.kind = 38, .byte = 1}, true, 0, "", 0, 0},
      {"an unknown kind", {.kind = 30}, false, 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameWorld f;
    f.add_chara(0);
    f.add_chara(3);
    f.add_chara(4);
    // Actor 1, target 2 and player 0 are three different slots, so a command that picks the wrong
    // one shows up in the checks below.
    const auto [handled, value] = f.world.perform_battle_command(c.command, 1, 2);
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(value, c.value);
    if (*c.call) {
      EXPECT_TRUE(logged(f.log, c.call));
    }
    EXPECT_EQ(f.combat->statuses.size(), c.statuses);
    EXPECT_EQ(f.world.combat.requests.size(), c.requests);
    const auto& charas = f.world.combat.scene.slots;
    // These checks run for every row, so a command that also wrote another kind's field would
    // fail.
    EXPECT_EQ(f.world.combat.stop, c.command.kind == 6 ? 1 : 0);
    EXPECT_EQ(charas[1].look, c.command.kind == 18 ? 42 : 0) << "the actor is the subject by default";
    EXPECT_EQ(charas[1].no_loss, c.command.kind == 28 ? 9 : 0);
    // Kind 32 sets the player's bit whoever acts. Kind 38 does so only when the subject is the
    // player, and here the subject is actor 1, so the bit stays clear.
    EXPECT_EQ(charas[0].motion_flags & 1u, c.command.kind == 32 ? 1u : 0u);
  }
  FrameWorld f;
  const std::uint64_t player = f.add_chara(0);
  // Same command with the player as the actor: now the subject is the player and the bit is set.
  f.world.perform_battle_command({.kind = 38, .byte = 1}, player, 2);
  EXPECT_EQ(f.world.combat.scene.slots[player].motion_flags & 1u, 1u);
  // Selector 2 takes the slot from the fifth word, so the request is for slot 3 and not for actor
  // 1 or target 2.
  f.world.perform_battle_command({.kind = 4, .words = {0, 0, 0, 2, 3}}, 1, 2);
  EXPECT_EQ(f.world.combat.requests.at(0), (WorldRequest{.kind = 16, .value = 1, .slot = 3}));
}

// Character 20 is in the scene but is not held: only slots 0 and 1 are. The hold ends with one
// refresh of the entries after the members, and the release makes a single call. party_free is the
// inverse of the hold.
TEST(Party, AHoldStoresEachOwnMemberAndItsReleaseRestoresTheParameters) {
  FrameWorld f;
  f.add_chara(0);
  f.add_chara(3);
  f.add_chara(20);
  f.world.set_party_hold(true);
  EXPECT_EQ(f.world.flags.party_free, 0);
  const testing::CallLog want = {"combat.hold_member 0", "combat.hold_member 1", "combat.refresh_party_entries"};
  EXPECT_EQ(f.log, want);
  f.log.clear();
  f.world.set_party_hold(false);
  EXPECT_EQ(f.world.flags.party_free, 1);
  EXPECT_EQ(f.log, testing::CallLog{"combat.set_party_params true"});
}

}  // namespace
}  // namespace tovel::world
