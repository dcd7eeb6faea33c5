/*
 * Runs a synthetic fight through the steps of a combat frame and checks the events, records and
 * host calls that come out. The character step goes first and returns a result whose event_index
 * marks where its events begin in the shared queue; the action step takes that result, so the two
 * must run in this order on the same world. Hooks stand in for the control routines: they log
 * calls, supply member notes and can push work in the middle of a step. Other tests call the entry
 * event, note, look, leave and mark functions directly on the combat state.
 */
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "synthetic_fight.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/frame.h"

namespace tovel::world {
namespace {

using testing::SyntheticFight;
namespace note = battle::note;
using battle::Who;

// A multiset keeps duplicates, so callers can count how often a tag was queued and not just
// whether it appears.
std::multiset<std::uint8_t> tags(const std::vector<CombatEvent>& events) {
  std::multiset<std::uint8_t> out;
  for (const CombatEvent& e : events) out.insert(e.tag);
  return out;
}

// A long run that checks broad properties: which kinds of event turn up, and that the fight's
// state keeps moving.
TEST(FightFrame, TheSyntheticFightHitsCuesAndFinishesActionsAndChangesEveryFrame) {
  SyntheticFight fight;
  std::map<std::uint8_t, std::size_t> seen;
  std::set<std::uint64_t> hashes;
  for (std::uint32_t n = 0; n < 600; ++n) {
    fight.scripted_step(n);
    // Counts what was handed over in this frame; operator[] starts a tag at 0, so a tag that never
    // came fails a check below and does not throw.
    for (const CombatEvent& e : fight.handed) ++seen[e.tag];
    hashes.insert(fight.hash());
  }
  // The camera every frame, the members' relayed notes, the actions' states, and the
  // hits of the player's attacks.
  EXPECT_EQ(seen[0], 600u);
  EXPECT_GT(seen[2], 0u);
  EXPECT_GT(seen[13], 0u);
  EXPECT_GT(seen[8], 0u);
  // The set drops equal hashes, so 600 entries mean that no two frames of the run ended in the
  // same state, not merely that neighbours differ.
  EXPECT_EQ(hashes.size(), 600u);
}

TEST(FightFrame, AMembersHitVolumeComesAndGoesInTheFieldsMeshes) {
  SyntheticFight fight;
  // Reads the ids anew at each call, because the set of bodies changes as the fight steps.
  auto ids = [&] {
    std::vector<std::int32_t> out;
    for (const chara::HitEntry& body : fight.field->hit_set()->bodies()) out.push_back(body.id);
    return out;
  };
  fight.scripted_step(0);
  // Exactly one body, so a volume registered twice would fail here as well.
  EXPECT_EQ(std::ranges::count(ids(), 4097), 1);
  for (std::uint32_t n = 1; n <= 50; ++n) fight.scripted_step(n);
  EXPECT_EQ(std::ranges::count(ids(), 4097), 0);
}

// With no player slot the step returns tag 2 before it queues an event, moves a character or calls
// a hook.
TEST(FightFrame, WithoutAPlayerNothingChangesNotEvenTheCamera) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.player_slot.reset();
  // A copy and not a reference, since the step works on the same scene.
  const battle::Scene before = c.scene;
  const FrameResult r = combat_step_characters(fight.f.world, fight.context);
  EXPECT_EQ(r.tag, 2);
  EXPECT_TRUE(c.events.empty());
  EXPECT_EQ(c.scene.slots, before.slots);
  EXPECT_TRUE(fight.hooks->log.empty());
}

// Riding switches off the control of both the player and the members, while the foes go on moving.
TEST(FightFrame, WhileRidingNoControlRunsButWokenFoesThinkAndEntriesStep) {
  struct Case {
    const char* name;
    std::uint8_t world_ride;
    bool player_runs, members_run;
  } kCases[] = {{"on foot", 0, true, true}, {"riding", 1, false, false}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.ride.world_ride = k.world_ride;
    // Saved so that the riding row can show that a member whose control is skipped keeps its draw
    // factors too.
    const auto factors = c.members[1].draw_factors;
    // The foe the player's frame would wake is woken by the entry of a slot list.
    fight.hooks->on_player = [](CombatCx& cx) { cx.rethink_slots.push_back(3); };
    const battle::Scene before = c.scene;
    (void)combat_step_characters(fight.f.world, fight.context);
    const auto& log = fight.hooks->log;
    EXPECT_EQ(std::ranges::count(log, std::string("player 0")), k.player_runs ? 1 : 0);
    EXPECT_EQ(std::ranges::count(log, std::string("member 1")), k.members_run ? 1 : 0);
    // The ride always takes its frame; the foes of the chains still move.
    EXPECT_EQ(std::ranges::count(log, std::string("ride 0 0")), 1);
    EXPECT_NE(c.scene.at(4).pos, before.at(4).pos);
    if (!k.members_run) {
      EXPECT_EQ(c.members[1].draw_factors, factors);
    }
  }
}

TEST(FightFrame, AMemberNoteOfKind33WakesTheSlotsAI) {
  // The same frame with and without the note: only the woken foe thinks twice.
  SyntheticFight calm, woken;
  // Slot 9 is the circle's, without an enemy state: listed, and passed over.
  woken.hooks->member_notes[1] = {PlayerNote::of(note::EnemyRetarget{Who::chara(7)}),
                                  PlayerNote::of(note::EnemyRetarget{Who::chara(9)})};
  (void)combat_step_characters(calm.f.world, calm.context);
  (void)combat_step_characters(woken.f.world, woken.context);
  // Both fights start alike and take one frame, so a difference in slot 7 can come from the note
  // alone. Slot 5, which no note names, has to stay equal.
  EXPECT_NE(woken.f.world.combat.enemy_states[7], calm.f.world.combat.enemy_states[7]);
  EXPECT_EQ(woken.f.world.combat.enemy_states[5], calm.f.world.combat.enemy_states[5]);
  // Neither note was relayed: waking is all a kind-33 note does.
  for (const CombatEvent& e : woken.f.world.combat.events) EXPECT_NE(e.tag, 2);
}

// Notes 41 and 45 are used up by the character step: 41 writes the place and rotation into the
// member's record, and 45 becomes one tag 9 event for each drain point. The other notes here go on
// as tag 2 events.
TEST(FightFrame, AMembersReportsByKind) {
  const ps2f::Vec4 at{1, 2, 3, 4}, turned{5, 6, 7, 8};
  struct Case {
    const char* name;
    PlayerNote report;
    std::vector<std::uint8_t> tags;
    bool placed;
  } kCases[] = {
      {"a battle note goes on", PlayerNote::of(note::Critical{Who::chara(4)}), {2}, false},
      {"its place moves its record", PlayerNote{41, std::nullopt, {}, {at, turned}}, {}, true},
      {"its drain gives a point each", PlayerNote{45, std::nullopt, {}, {}}, {9, 9}, false},
      {"another of its own kinds goes on", PlayerNote{43, std::nullopt, {7, 0}, {}}, {2}, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    fight.hooks->member_notes[1] = {k.report};
    // Two points are on offer in each row, but just the note of kind 45 turns them into events,
    // hence its {9, 9}.
    fight.hooks->drain = {at, turned};
    const FrameResult r = combat_step_characters(fight.f.world, fight.context);
    std::vector<std::uint8_t> got;
    // Starts at the step's own first event; the tag filter below leaves out events that other
    // parts of the frame queue.
    for (std::size_t i = r.event_index; i < c.events.size(); ++i) {
      if (c.events[i].tag == 2 || c.events[i].tag == 9) got.push_back(c.events[i].tag);
    }
    EXPECT_EQ(got, k.tags);
    // Compared with the flag in both directions, so a row that should not place the member also
    // fails if its record takes these values.
    EXPECT_EQ(c.members[1].position == at && c.members[1].rotation == turned, k.placed);
  }
}

TEST(FightFrame, AMembersWeaponShowGivesItsArms) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  fight.hooks->member_notes[1] = {PlayerNote{43, std::nullopt, {}, {}}};
  const FrameResult r = combat_step_characters(fight.f.world, fight.context);
  // The character step relays note 43 as an event; the arms are looked at after the action step
  // has worked through that frame's result.
  combat_step_actions(fight.f.world, fight.context, fight.host, r);
  EXPECT_TRUE(c.members[1].arms.has_value());
  EXPECT_FALSE(c.members[2].arms.has_value());
}

TEST(FightFrame, TheLaterAlertRangeOfTheStepWins) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  // Pushing from the player's hook puts the commands inside the step, where its scan of the queue
  // finds them.
  fight.hooks->on_player = [](CombatCx& cx) {
    // The second range is the smaller number, so keeping the largest or the first one would fail
    // the test.
    for (const std::uint32_t range : {0x44FA0000u, 0x447A0000u}) {
      battle::PostedCommand command;
      command.head.kind = 9;
      command.head.word = range;
      cx.state->events.push_back(CombatEvent{.tag = 4, .command = command});
    }
    battle::PostedCommand defeated;
    // A command of kind 4 carries a level in its value, which the step collects into the result's
    // defeated_levels.
    defeated.head.kind = 4;
    defeated.head.value = 12;
    cx.state->events.push_back(CombatEvent{.tag = 4, .command = defeated});
  };
  const FrameResult r = combat_step_characters(fight.f.world, fight.context);
  EXPECT_EQ(c.alert.range, 0x447A0000u);
  EXPECT_EQ(r.defeated_levels, (std::vector<std::int16_t>{12}));
}

// Each row applies one entry event to slot 1, or to slot 4 for the case without a record, and
// checks three things: whether the event is relayed, whether a snapshot is taken, and the one
// piece of state named by its check.
TEST(FightFrame, EntryEventsByKind) {
  // 10, 20 and 30 with w 1.0; rows scaled by 2, 3 and 4.
  constexpr ps2f::Vec4 kPlace{0x41200000u, 0x41A00000u, 0x41F00000u, ps2f::kOne};
  constexpr ps2f::Vec4 kScale{0x40000000u, 0x40400000u, 0x40800000u, ps2f::kOne};
  constexpr std::uint32_t kFifty = 0x42480000u;
  // First, Second and Third stand for draw_maps[0], [1] and [2]; the forms with No expect slot 1
  // to be gone from that map.
  enum Check : std::uint8_t { None, Second, NoSecond, Third, NoThird, First, NoFirst, Records, Kind34, Posted,
                              Gone, Factors, Rotation, Aim, ScaledAim, Look };
  struct Case {
    const char* name;
    battle::EntryEvent event;
    bool relayed, snapshot;
    Check check;
    battle::EntryBody body{};
  } kCases[] = {
      {"0 keeps a record", {.slot = 1, .kind = 0, .index = 5}, false, false, Second},
      {"1 keeps a record", {.slot = 1, .kind = 1, .index = 5}, false, false, Second},
      {"2 drops it", {.slot = 1, .kind = 2}, false, false, NoSecond},
      {"7 leaves the fight", {.slot = 1, .kind = 7}, true, false, Gone},
      {"15 snapshots and sets the factors", {.slot = 1, .kind = 15, .value = 9}, false, true, Factors},
      {"21 without a record only relays", {.slot = 4, .kind = 21}, true, false, None},
      {"21 with a record aims", {.slot = 1, .kind = 21, .number = 3}, true, true, Aim},
      {"29 posts a message", {.slot = 1, .kind = 29, .value = 0x30}, false, false, Posted},
      {"30 below 2 keeps a record", {.slot = 1, .kind = 30, .index = 6, .cycle = 1}, false, false, Third},
      {"30 of 2 drops it", {.slot = 1, .kind = 30, .cycle = 2}, false, false, NoThird},
      {"30 above 2 adds its records", {.slot = 1, .kind = 30, .index = 6, .cycle = 3}, false, false, Records},
      {"21 with a record aims by its turn, place and the scale of each row",
       {.slot = 1, .kind = 21, .position = kPlace, .number = 3}, true, true, ScaledAim, {.scale = kScale}},
      {"31 turns the record", {.slot = 1, .kind = 31}, true, true, Rotation, {.rotation = {1, 2, 3, 4}}},
      {"32 snapshots", {.slot = 1, .kind = 32}, true, true, None},
      {"32 shows the event's look", {.slot = 1, .kind = 32}, true, true, Look, {.look = {kFifty, 0x112233}}},
      {"33 set keeps a record", {.slot = 1, .kind = 33, .value = 1, .index = 8}, false, false, First},
      {"33 clear drops it", {.slot = 1, .kind = 33, .value = 0}, false, false, NoFirst},
      {"34 keeps its record", {.slot = 1, .kind = 34, .index = 11}, false, false, Kind34},
      {"39 snapshots and aims", {.slot = 1, .kind = 39}, false, true, Aim},
      {"39 aims by its scale, turn and place",
       {.slot = 1, .kind = 39, .position = kPlace, .number = 3}, false, true, ScaledAim, {.scale = kScale}},
      {"any other kind relays", {.slot = 1, .kind = 12}, true, false, None},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    // All three maps start with the value 2 for slot 1, so a drop has something to remove and a
    // keep has to replace an old value: index 5 must turn the 2 into 5.
    c.draw_maps[0][1] = 2;
    c.draw_maps[1][1] = 2;
    c.draw_maps[2][1] = 2;
    bool relayed = false;
    with_battle_cx(c, WorldView{}, [&](CombatCx& cx) { relayed = apply_entry_event(cx, k.event, k.body); });
    EXPECT_EQ(relayed, k.relayed);
    // Checked in both directions, so an event that should not take a snapshot fails if one
    // appears.
    EXPECT_EQ(c.snapshots.contains(k.event.slot), k.snapshot);
    if (k.snapshot) {
      EXPECT_EQ(c.snapshots[k.event.slot].size(), 9u);
    }
    switch (k.check) {
      case None: break;
      case Second: EXPECT_EQ(c.draw_maps[1][1], 5u); break;
      // Uses contains, because operator[] would insert the missing slot.
      case NoSecond: EXPECT_FALSE(c.draw_maps[1].contains(1)); break;
      case Third: EXPECT_EQ(c.draw_maps[2][1], 6u); break;
      case NoThird: EXPECT_FALSE(c.draw_maps[2].contains(1)); break;
      case First: EXPECT_EQ(c.draw_maps[0][1], 8u); break;
      case NoFirst: EXPECT_FALSE(c.draw_maps[0].contains(1)); break;
      // A cycle of 3 adds a new list holding the event's index 6 and does not write the index into
      // the third draw map.
      case Records: EXPECT_EQ(c.entry_records, (std::vector<std::vector<std::uint64_t>>{{6}})); break;
      case Kind34: EXPECT_EQ(c.kind34_records, (std::vector<std::uint64_t>{11})); break;
      // The event's value 0x30 becomes the kind of the posted message. The board is searched, so
      // the message may sit at any place on it.
      case Posted: EXPECT_TRUE(std::ranges::any_of(c.party_ai.board, [](const auto& m) { return m.kind == 0x30u; })); break;
      case Gone:
        EXPECT_FALSE(c.members.contains(1));
        // Leaving the fight has to clear all the draw maps, not just the one that a single event
        // kind writes.
        for (const auto& map : c.draw_maps) EXPECT_FALSE(map.contains(1));
        break;
      case Factors:
        // The one value 9 is copied into both factors, and the update mark is set with them.
        EXPECT_EQ(c.members[1].draw_factors, (std::array<std::uint32_t, 2>{9, 9}));
        EXPECT_EQ(c.members[1].update, 1);
        break;
      case Rotation: EXPECT_EQ(c.members[1].rotation, (ps2f::Vec4{1, 2, 3, 4})); break;
      case Aim: EXPECT_EQ(c.members[1].aims[1].flag, 1); break;
      case ScaledAim: {
        // Unturned, each axis row carries its own scale and the last row the place.
        constexpr std::array<ps2f::Vec4, 4> kRows = {
            ps2f::Vec4{0x40000000u, 0, 0, 0}, ps2f::Vec4{0, 0x40400000u, 0, 0}, ps2f::Vec4{0, 0, 0x40800000u, 0},
            ps2f::Vec4{0x41200000u, 0x41A00000u, 0x41F00000u, ps2f::kOne}};
        EXPECT_EQ(c.members[1].aims[1].flag, 1);
        EXPECT_EQ(c.members[1].aims[1].vectors, kRows);
        // The event's number 3 is stored beside the rows as the aim's value.
        EXPECT_EQ(c.members[1].aims[1].value, 3u);
        break;
      }
      case Look: EXPECT_EQ(c.members[1].look, (MemberLook{kFifty, 0x112233})); break;
    }
  }
}

// An immediate request whose skill number is out of range is passed over: the target keeps its hp
// and no tag 6 event is queued.
TEST(FightFrame, AnImmediateRequestWithABadSkillDoesNothing) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  fight.hooks->on_player = [](CombatCx& cx) {
    cx.spare.push_back({.target = std::pair{1u, battle::Slot{3}}, .actor = 0, .skill = 99999, .immediate = 1, .hit = 1});
  };
  const std::int16_t hp = c.scene.at(3).hp;
  (void)combat_step_characters(fight.f.world, fight.context);
  EXPECT_EQ(c.scene.at(3).hp, hp);
  for (const CombatEvent& e : c.events) EXPECT_NE(e.tag, 6);
}

// A note that the handler can settle itself leaves no event behind. When its target gives no slot,
// the same kind of note is passed on as a tag 6 event and changes nothing else.
TEST(FightFrame, NotesOfTheHandlerByKind) {
  struct Case {
    const char* name;
    battle::BattleNote note;
    std::size_t tag6, timers, looks_left;
  } kCases[] = {
      {"nothing", note::Affect{}, 0, 0, 1},
      {"a delayed status", note::RecoveryReq{5, Who::chara(1)}, 0, 1, 1},
      {"a delayed status without a slot", note::RecoveryReq{5, Who::me()}, 1, 0, 1},
      {"a look cleared", note::ClearConditionEffect{Who::chara(4)}, 0, 0, 0},
      {"a look cleared without a slot", note::ClearConditionEffect{Who::nobody()}, 1, 0, 1},
      {"a look refreshed without a slot", note::DispCondition{Who::target()}, 1, 0, 1},
      {"a re-think without a slot", note::EnemyRetarget{Who::me()}, 1, 0, 1},
      {"any other kind", note::Critical{Who::chara(4)}, 1, 0, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    // One look is in place from the start, so looks_left is 1 where a note leaves it alone and 0
    // where it is cleared.
    c.looks[4] = 3;
    with_battle_cx(c, WorldView{}, [&](CombatCx& cx) { handle_note(cx, k.note, {}); });
    // The count is signed and the expected value is a size_t, hence the cast before comparing
    // them.
    EXPECT_EQ(std::ranges::count(tags(c.events), std::uint8_t{6}), static_cast<std::ptrdiff_t>(k.tag6));
    EXPECT_EQ(std::ranges::count(c.status_timers, true, &StatusTimer::active), static_cast<std::ptrdiff_t>(k.timers));
    EXPECT_EQ(c.looks.size(), k.looks_left);
  }
}

// There is room for sixteen timers. A request that finds them full is lost without a trace; it
// replaces no timer and is not relayed as an event either.
TEST(FightFrame, TheSeventeenthDelayedStatusOfAFrameIsDropped) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  with_battle_cx(c, WorldView{}, [&](CombatCx& cx) {
    for (std::int32_t i = 0; i < 17; ++i) handle_note(cx, note::RecoveryReq{i, Who::chara(1)}, {});
  });
  EXPECT_EQ(std::ranges::count(c.status_timers, true, &StatusTimer::active), 16);
  // Timers fill in order, so index 15 holds the sixteenth request, whose value is 15; the dropped
  // one carried 16.
  EXPECT_EQ(c.status_timers[15].value[0], 15);
  EXPECT_EQ(c.status_timers[0].count, 10);
  EXPECT_TRUE(c.events.empty());
}

// Refreshing a look queues an event when something changes; here nothing does, and nothing may be
// added to looks.
TEST(FightFrame, ALookThatStaysAsItIsQueuesNothing) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  // A member without conditions and without a look shown, and a slot past the scene.
  refresh_condition_look(c, 1);
  // slot_count() is one past the last slot, and the function has to return without reading the
  // scene there.
  refresh_condition_look(c, c.scene.slot_count());
  EXPECT_TRUE(c.events.empty());
  EXPECT_TRUE(c.looks.empty());
}

TEST(FightFrame, WithoutAPendingRunTheFirstStepLeavesEverythingAlone) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  const battle::Scene before = c.scene;
  // A step that drew a random number and threw it away would still change this state, and with it
  // later draws.
  const std::uint64_t random = c.world_random.state;
  AreaCommon common;
  combat_step_events(fight.f.world, common, fight.f.world.wrap_bounds());
  EXPECT_EQ(c.scene.slots, before.slots);
  EXPECT_EQ(c.world_random.state, random);
  EXPECT_TRUE(c.events.empty());
}

// handed_over says how many events of the queue the host already has. A mark of 40 on a queue of
// one event is cut to 1, so the host is still called, but with an empty list, and event 7 is not
// sent.
TEST(FightFrame, AQueueEmptiedBetweenHandOversClampsTheMark) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.handed_over = 40;
  c.events.push_back(CombatEvent{.tag = 7});
  combat_step_late(fight.f.world, fight.context, fight.host);
  ASSERT_EQ(fight.host.calls.size(), 1u);
  EXPECT_EQ(fight.host.calls[0].op, 9);
  EXPECT_EQ(fight.host.calls[0].tags, (std::vector<std::uint8_t>{}));
  EXPECT_EQ(c.handed_over, 1u);
}

// A boss adds the calls 6, 8 and 7 between 5 and 0; the rest of the order stays as it is.
TEST(FightFrame, TheActionStepCallsTheHostInItsOrder) {
  struct Case {
    const char* name;
    bool boss;
    std::vector<std::uint8_t> ops;
  } kCases[] = {
      {"without a boss", false, {5, 0, 4, 3}},
      {"with a boss", true, {5, 6, 8, 7, 0, 4, 3}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    if (k.boss) c.boss_fight.id = 1;
    // The old output 77 and the host's answer 5 differ, so the later check shows whether the list
    // was replaced. With a boss it becomes {5}; without one it keeps {77}.
    c.effect_outputs = {77};
    fight.host.outputs = {5};
    // An action that ends on its first frame (skill 2 on a foe): its banner, then its
    // release, and no effect is asked for it.
    ASSERT_TRUE(start_world_action(c, 0, 3, 2).has_value());
    const FrameResult r = combat_step_characters(fight.f.world, fight.context);
    // Drops the calls made during the character step, so that the list holds the action step's own
    // calls.
    fight.host.calls.clear();
    combat_step_actions(fight.f.world, fight.context, fight.host, r);
    std::vector<std::uint8_t> ops;
    for (const auto& call : fight.host.calls) ops.push_back(call.op);
    EXPECT_EQ(ops, k.ops);
    EXPECT_EQ(c.effect_outputs, (k.boss ? std::vector<std::uint64_t>{5} : std::vector<std::uint64_t>{77}));
    EXPECT_EQ(std::ranges::count(fight.hooks->log, std::string("boss 11")), k.boss ? 1 : 0);
    EXPECT_EQ(std::ranges::count(tags(c.events), std::uint8_t{13}), 1);
    // The borrow is a temporary that ends with this statement; keeping it would make the next
    // borrow of the running actions fail.
    EXPECT_TRUE(c.flow.borrow()->actions.empty());
  }
}

// Alpha falls as the percentage rises: 50 leaves half of 255, cut down to 127, and 100 or more
// leaves 0. A percentage of 0 gives no tint at all. The boss's override counts when the query gave
// nothing: with both present and the query at a hundred, the query's colour stays.
TEST(FightFrame, TintStrengthFromThePercentageAndTheBossOverride) {
  struct Case {
    const char* name;
    std::uint32_t percent;
    bool boss;
    std::optional<std::uint8_t> alpha;
    // The slot carries a boss body that pushes its own tints, in the slot's state.
    bool own_tint = false;
    std::uint16_t state = 0;
    std::uint32_t colour = 0xABCDEF;
  } kCases[] = {
      {"a hundred", 0x42C80000u, false, 0},
      {"nothing", 0, false, std::nullopt},
      {"above a hundred", 0x43480000u, false, 0},
      {"fifty", 0x42480000u, false, 127},
      {"nothing but the boss's override", 0, true, 127, false, 0, 0x123456},
      {"a body of its own tints in state 1 skips the query", 0x42C80000u, false, std::nullopt, true, 1},
      {"and takes only the override", 0x42C80000u, true, 127, true, 1, 0x123456},
      {"in another state the query stands", 0x42C80000u, true, 0, true, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    // The tint is stored in the member record, so slot 4 needs one for the result to be seen.
    c.members[4] = MemberRecord{.kind = 6};
    if (k.boss) {
      c.boss_fight.id = 1;
      c.boss_fight.slot = 4;
      c.boss_fight.tint = std::pair{0x42480000u, 0x123456u};
    }
    if (k.own_tint) {
      battle::FoeRecord* foe = c.scene.at(4).foe();
      // An assertion, because the lines after it use the pointer; on null the test has to end
      // here.
      ASSERT_NE(foe, nullptr);
      foe->boss.emplace(battle::Boss{});
      foe->boss->part.tint_switch = 1;
    }
    fight.hooks->tint_answer = {k.percent, 0xABCDEF};
    const FrameResult r = combat_step_characters(fight.f.world, fight.context);
    // Set between the two steps, so the character step cannot change the state before the action
    // step reads it.
    c.scene.at(4).state = k.state;
    combat_step_actions(fight.f.world, fight.context, fight.host, r);
    EXPECT_EQ(c.members[4].tint ? std::optional<std::uint8_t>(c.members[4].tint->alpha) : std::nullopt, k.alpha);
    if (c.members[4].tint) {
      EXPECT_EQ(c.members[4].tint->colour, k.colour);
    }
  }
}

// The same arms event is sent to slots 0 and 1, but the record of slot 1 has been removed. The
// event has to be ignored there and must not bring the record back.
TEST(FightFrame, ArmsChangeOnlyForASlotWithAMemberRecord) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.members.erase(1);
  fight.hooks->on_player = [](CombatCx& cx) {
    for (const battle::Slot slot : {battle::Slot{0}, battle::Slot{1}}) {
      cx.state->events.push_back(CombatEvent{.tag = 1, .slot = slot, .value = 39});
    }
  };
  const FrameResult r = combat_step_characters(fight.f.world, fight.context);
  combat_step_actions(fight.f.world, fight.context, fight.host, r);
  EXPECT_TRUE(c.members[0].arms.has_value());
  // Looked up with contains, since operator[] would create the very record that should be missing.
  EXPECT_FALSE(c.members.contains(1));
  EXPECT_FALSE(c.members[2].arms.has_value());
}

// The host gets a single call that carries the tag 3 event, and no weapons are set up.
TEST(FightFrame, WithoutAPlayerTheHandOverRunsDustOnly) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.player_slot.reset();
  c.events.push_back(CombatEvent{.tag = 3, .slot = 4});
  flush_combat_events(fight.f.world, fight.context, fight.host, CombatPhase::EffectUpdate);
  ASSERT_EQ(fight.host.calls.size(), 1u);
  EXPECT_EQ(fight.host.calls[0].tags, (std::vector<std::uint8_t>{3}));
  EXPECT_TRUE(c.weapons.empty());
}

TEST(FightFrame, LeavingTheFightDropsTheSlotsPairsAndRecord) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  // A second pair for slot 1 under another id, so removing just the first match would leave one
  // behind.
  c.pairs.push_back({7, 1});
  battle::Chara& member = c.scene.at(1);
  // Both bits are set beforehand, so the check below can tell that 0x02 is cleared while 0x10 is
  // kept.
  member.motion_flags |= 0x12u;
  const std::uint32_t sides = member.head().flags;
  leave_combat(c, 1, nullptr);
  // It no longer acts, and stays the side it was.
  EXPECT_EQ(member.motion_flags & 0x12u, 0x10u);
  EXPECT_EQ(member.head().flags, sides);
  EXPECT_FALSE(c.members.contains(1));
  EXPECT_EQ(std::ranges::count(c.pairs, battle::Slot{1}, &SceneEntry::slot), 0);
  EXPECT_EQ(c.pairs.size(), 2u);
  // The pair of slot 2 moves up to index 1, so the remaining pairs keep their order.
  EXPECT_EQ(c.pairs[1].slot, 2u);
}

// The ring has 16 places and is filled from the back: the first push moves the head from 0 to 15.
TEST(FightFrame, PushingMarksMovesTheHeadBackAndFillsTheRing) {
  MarkRing ring;
  push_mark(ring);
  EXPECT_EQ(ring.head, 15);
  EXPECT_EQ(ring.overrun, 1);
  EXPECT_EQ(ring.marks[15], 6);
  // With these the ring has had 16 pushes, the head is back at 0 and no place is free.
  for (int i = 0; i < 15; ++i) push_mark(ring);
  EXPECT_EQ(ring.count, 16);
  EXPECT_EQ(ring.full, 1);
  push_mark(ring);
  EXPECT_EQ(ring.count, 16);
  // The seventeenth push takes the head to 15 again and the tail gives way to 14, so the oldest
  // mark is lost and the count stays at 16.
  EXPECT_EQ(ring.tail, ring.head == 0 ? 15 : ring.head - 1);
}

}  // namespace
}  // namespace tovel::world

namespace tovel::world {
namespace {

TEST(FightFrameDeath, BrokenInvariantsStopWithTheirMessages) {
  // In this style the child process runs the test again from its start and does not carry on from
  // a fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing and get the fight as an
    // argument.
    void (*run)(SyntheticFight&);
    const char* message;
  } kCases[] = {
      {"a player past the scene",
       [](SyntheticFight& f) {
         // The scene of the synthetic fight has 11 slots, so 99 is well past its end.
         f.f.world.combat.player_slot = 99;
         (void)combat_step_characters(f.f.world, f.context);
       },
       "index out of bounds: the len is 11 but the index is 99"},
      {"a nested borrow of the running actions",
       [](SyntheticFight& f) {
         // The borrow needs a name to stay alive through the next call, which borrows the same
         // list again.
         auto held = f.f.world.combat.flow.borrow();
         (void)start_world_action(f.f.world.combat, 0, 3, 2);
       },
       "already borrowed"},
      {"an event list shorter than the kept index",
       [](SyntheticFight& f) {
         // An ordinary step supplies a valid result first, so the index changed on the next line
         // is the one thing wrong with it.
         FrameResult r = combat_step_characters(f.f.world, f.context);
         r.event_index = 1000;
         combat_step_actions(f.f.world, f.context, f.host, r);
       },
       "range start index 1000 out of range for slice of length"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // The fight is built inside the statement and so lives in the child process. The message is
    // matched as part of the error output, which is why the last row can stop before the length of
    // the list.
    EXPECT_DEATH(
        {
          SyntheticFight fight;
          k.run(fight);
        },
        k.message);
  }
}

}  // namespace
}  // namespace tovel::world
