/*
 * Pins down the state a fight starts from and the lookups made on it. The first test walks the
 * groups that CombatState::make builds; the others fill in a bare state by hand and ask for scene
 * slots, the active party, the player's records or a queued look event. The lookups join separate
 * parts of the state, such as pairs, chains, scene lists and follow records, by slot number, so
 * much of the testing concerns a slot that one part knows and another does not.
 */
#include "tovel/world/combat.h"

#include <gtest/gtest.h>

#include <bit>

#include "tovel/data/ps2f.h"


namespace tovel::world {
namespace {

using ps2f::kOne;

TEST(CombatState, MakeBuildsEveryGroupEmptyWithItsDefaults) {
  auto shared = std::make_shared<combat::CombatSetup>();
  // A value set before the call, so that finding it afterwards shows the setup was taken over and
  // not rebuilt.
  shared->volume = 2;
  const CombatState s = CombatState::make(shared, 0x1234);
  const ps2f::Vec4 unit{0, 0, 0, kOne};
  struct Case {
    const char* name;
    // Each condition is worked out while the table is built, before the loop runs, so a row that
    // reads through an index or pointer must be valid by itself.
    bool holds;
  } kCases[] = {
      {"1: no message, member or record", s.party_ai.board[0].sender == -1 && s.party_ai.history[15].recipient == -1 &&
                                              !s.party_ai.members[4] && s.party_ai.member_ais.empty() &&
                                              s.party_ai.follow_ais.empty()},
      {"2: no party", s.party == battle::Party::none() && s.party.ids[0] == battle::Party::kNoId &&
                          !s.party.members[0]},
      {"3: three empty chains", s.entry_chains == battle::EntryChains{} && !s.entry_chains.chains[2].head},
      {"4: no player slot", !s.player_slot},
      {"5: sixteen idle timers", s.status_timers.size() == 16 && !s.status_timers[15].active},
      {"6: an empty scene", s.scene.slots.empty() && s.scene.party.empty() && s.scene.foes.empty() &&
                                s.scene.others.empty()},
      {"7: no enemy states", s.enemy_states.empty()},
      {"8: a zeroed grid of 65536 cells", s.grid.walk == std::vector<std::uint8_t>(65536, 0) &&
                                              s.grid.dist == std::vector<std::int16_t>(65536, 0) &&
                                              s.grid.available == 0 && s.grid.nodes.waypoints.empty()},
      {"9: a fresh encounter table", s.encounter == battle::EncounterTable{} && s.encounter.mode == 3},
      {"10: no pairs", s.pairs.empty()},
      {"11: no parameter copies", s.party_params.empty()},
      {"12: the member holder's value 2 and no records", s.holder_value == 2 && s.members.empty()},
      {"13: no events", s.events.empty()},
      {"14: no waiting notes or breaths", s.waiting_notes.empty() && s.breaths.empty()},
      {"15: no control inputs or snapshots", s.control_inputs.empty() && s.snapshots.empty()},
      {"16: no control record", !s.control_record},
      {"17: no boss fight", s.boss_fight.id == -1 && !s.boss_fight.data},
      {"18: every override absent", s.override_value == 0 && s.override_word == 0 && !s.chara_states[17]},
      {"20: no ride", !s.ride.record && s.ride.ready == 0 && s.ride.world_ride == 0 && s.ride.active == 0},
      {"21: the shared data taken over", s.shared == shared && s.shared->volume == 2},
      {"22: no matrices or looks", s.matrices.empty() && s.looks.empty()},
      {"23: the running actions unborrowed and empty", !s.flow.borrowed() && s.flow.borrow()->actions.empty() &&
                                                           s.flow_value == 0 && s.flow_byte == 1},
      {"24: the seed", s.world_random.state == 0x1234},
      {"25: nothing handed over", s.handed_over == 0 && s.drain_request == 0},
      {"26: 0x0100FFFF", s.word_26 == 0x0100FFFFu},
      {"27: five unit vectors", s.vectors_27 == std::array<ps2f::Vec4, 5>{unit, unit, unit, unit, unit}},
      {"28: 0x100 and 2", s.word_28 == 0x100 && s.byte_28 == 2},
      {"29: the tracker's countdown of 60", s.mode_tracker == ModeTracker{0, 0, 60, 0}},
      {"30: an unseeded generator", s.mt.index() == 625 && s.mt.words() == std::vector<std::uint32_t>(624, 0) &&
                                        s.mt_counter == 0},
      {"31: the talk state", s.alert == AlertState{0, 0, 0x45098000u} && s.sway_off == 0x0100003Fu &&
                                 s.world_counter == 0 && s.control_pending == 0 && s.tint_copy == 1 &&
                                 s.camera_flag == 0},
      {"the entry has not run", s.entry_done == 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // EXPECT and not ASSERT, so one wrong group does not hide the groups after it.
    EXPECT_TRUE(c.holds);
  }
  // The talk float is 2200.0.
  EXPECT_EQ(std::bit_cast<float>(s.alert.range), 2200.0f);
}

TEST(CombatState, SceneSlotOfAndPartySlotsTakeTheFirstPair) {
  CombatState s;
  // Id 3 is paired twice, with slots 10 and 12; the lookups below must settle on 10.
  s.pairs = {{3, 10}, {5, 11}, {3, 12}};
  s.party.count = 2;
  EXPECT_EQ(scene_slot_of(s, 3), 10u);
  EXPECT_EQ(scene_slot_of(s, 5), 11u);
  EXPECT_EQ(scene_slot_of(s, 4), std::nullopt);
  // With no pairs even id 0 finds nothing, so a missing slot cannot be confused with slot 0.
  EXPECT_EQ(scene_slot_of(CombatState{}, 0), std::nullopt);
  // Ids without a pair leave their position empty instead of closing the gap, so slots[i] stays
  // matched to ids[i].
  const PartySlots p = PartySlots::from_ids(s, {-1, 3, -1, -1, -1});
  EXPECT_EQ(p.slots, (std::array<std::optional<battle::Slot>, 5>{std::nullopt, 10, std::nullopt, std::nullopt,
                                                                  std::nullopt}));
  EXPECT_EQ(p.ids, (std::array<std::int32_t, 5>{-1, 3, -1, -1, -1}));
  EXPECT_EQ(p.party.count, 2);
  // Id 5 stands at both ends and gives slot 11 twice: repeats are kept. Id 4 has no pair and -7 is
  // treated like -1.
  EXPECT_EQ(PartySlots::from_ids(s, {5, 4, 3, -7, 5}).slots,
            (std::array<std::optional<battle::Slot>, 5>{11, std::nullopt, 10, std::nullopt, 11}));
}

TEST(CombatState, ActivePartySlotsAreChainZeroThenAListedRunningBoss) {
  struct Case {
    const char* name;
    // An id of -1 means no fight, even though the first case has slot 3 listed and finished at 0.
    std::int64_t boss;
    std::uint8_t finished;
    bool listed;
    std::vector<battle::Slot> slots;
  } kCases[] = {
      {"no boss fight", -1, 0, true, {2, 0}},
      {"a running boss that the scene lists", 7, 0, true, {2, 0, 3}},
      {"a finished boss", 7, 1, true, {2, 0}},
      {"a boss delisted from the scene", 7, 0, false, {2, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s;
    // Four members make slots 0 to 3 exist, so the boss's slot 3 lies inside the scene in each
    // case.
    for (int i = 0; i < 4; ++i) s.scene.push(battle::Chara::new_member(battle::Param{}), 3);
    if (c.listed) s.scene.others.push_back(3);
    s.entry_chains.nodes.resize(4);
    // The chain runs from slot 2 to slot 0, so the expected {2, 0} shows that chain order is kept
    // and not sorted.
    s.entry_chains.chains[0] = {2, 0, 2};
    s.entry_chains.nodes[2].next = 0;
    s.boss_fight.id = c.boss;
    s.boss_fight.slot = 3;
    s.boss_fight.finished = c.finished;
    EXPECT_EQ(active_party_slots(s), c.slots);
  }
}

TEST(CombatState, PlayerRecordsNeedASlotInsideTheSceneWithAFollowRecord) {
  CombatState s;
  EXPECT_EQ(player_records(s), std::nullopt);
  s.scene.push(battle::Chara::new_member(battle::Param{}), 3);
  // Slot 1 is past the single slot of the scene, so the follow record made for it on the next line
  // does not help.
  s.player_slot = 1;
  s.party_ai.follow_ais[1] = {};
  EXPECT_EQ(player_records(s), std::nullopt);
  // Now the slot exists, but the only follow record belongs to slot 1, so there is still no
  // answer.
  s.player_slot = 0;
  EXPECT_EQ(player_records(s), std::nullopt);
  // Indexing creates the record for slot 0, which is the last thing the lookup needed.
  s.party_ai.follow_ais[0].follow_state = 4;
  auto r = player_records(s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->follow->follow_state, 4);
  // A member record is optional: without one the lookup still succeeds and gives a null pointer,
  // so callers must check it.
  EXPECT_EQ(r->member, nullptr);
  EXPECT_FALSE(r->listed);
  s.members[0].flag = 9;
  s.scene.party.push_back(0);
  // Asked again because the earlier result was worked out before the member record and the party
  // listing were added.
  r = player_records(s);
  ASSERT_TRUE(r);
  // The result points at the slot itself, not at a copy, so it holds only as long as that slot
  // stays where it is.
  EXPECT_EQ(r->chara, &s.scene.slots[0]);
  EXPECT_EQ(r->member->flag, 9);
  EXPECT_TRUE(r->listed);
}

TEST(CombatState, QueueLookClearActsOnTheFirstClearingChangeOnly) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> kinds;
    bool looked;
    // Kind 2 is the clearing one: {1, 2, 2} holds two clears but queues one event, and {0, 1, 3}
    // queues none.
    std::size_t events;
  } kCases[] = {
      {"a clear of a slot with a look", {1, 2, 2}, true, 1},
      {"no clear", {0, 1, 3}, true, 0},
      {"a clear of a slot without a look", {2}, false, 0},
      {"no changes", {}, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::map<battle::Slot, std::uint32_t> looks;
    // The look is stored under slot 4, the slot passed to the call; without it a clear has nothing
    // to undo.
    if (c.looked) looks[4] = 12;
    std::vector<CombatEvent> events;
    std::vector<ConditionChange> changes;
    for (const std::uint16_t k : c.kinds) changes.push_back({k});
    queue_look_clear(looks, events, 4, changes);
    // ASSERT ends the test on a wrong count, so events[0] below is never read from an empty list.
    ASSERT_EQ(events.size(), c.events);
    if (c.events == 1) {
      // The whole event is compared, so fields not named here must keep their defaults; look -1
      // stands for no look.
      EXPECT_EQ(events[0], (CombatEvent{.tag = 10, .state = 2, .look = -1, .slot = 4}));
    }
  }
}

}  // namespace
}  // namespace tovel::world
