// The smaller parts of a fight's frame: what a look's change code does, the player's
// erosion tick and drain, a running action's frame as events (a hit resolved at a place
// among them), the arms' strips, the entry events that turn circles and take their
// gimmick's parts, the current actions the controls are lent, a member's tint on the
// camera's approach, and the combat operations world core calls for a leaving
// character, a flow request and a room.
#include <algorithm>
#include <bit>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "synthetic_fight.h"
#include "tovel/battle/drain.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/motion.h"
#include "tovel/world/combat/setup.h"

namespace tovel::world {
namespace {

using testing::SyntheticFight;

// The vectors and factors in these tests hold floats as their raw 32-bit patterns, so 50.0 is
// written as its bits and not as a float literal.
constexpr std::uint32_t kFifty = 0x42480000u;  // 50.0

// Keeps the order the events were queued in, so element i of the result is the i-th event with
// that tag. The events are copied, so the result stays valid when the fight's own list grows or is
// cleared.
std::vector<CombatEvent> tagged(const std::vector<CombatEvent>& events, std::uint8_t tag) {
  std::vector<CombatEvent> out;
  std::ranges::copy_if(events, std::back_inserter(out), [&](const CombatEvent& e) { return e.tag == tag; });
  return out;
}

// Slot 4 starts with look 3 and each code is applied with look 9. A final 3 therefore means
// untouched, 9 replaced and no entry dropped.
TEST(FightParts, ALookChangeCodeDropsKeepsOrLeavesTheLook) {
  struct Case {
    const char* name;
    int code;
    bool event;
    std::optional<std::uint32_t> look;
  } kCases[] = {
      {"0 changes nothing", 0, false, 3},       {"1 ends the look", 1, true, std::nullopt},
      {"2 ends the look", 2, true, std::nullopt}, {"3 sets the look", 3, true, 9},
      {"4 sets the look", 4, true, 9},           {"5 changes nothing", 5, false, 3},
      {"6 changes nothing", 6, false, 3},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.looks[4] = 3;
    apply_look_change(c, 4, k.code, 9);
    // This has to stop the case on failure, because the checks below index the first event.
    ASSERT_EQ(c.events.size(), k.event ? 1u : 0u);
    if (k.event) {
      EXPECT_EQ(c.events[0].tag, 10);
      EXPECT_EQ(c.events[0].state, k.code);
      // The event carries the look that was passed in even for codes 1 and 2, where the slot
      // itself ends up with no look.
      EXPECT_EQ(c.events[0].look, 9);
      EXPECT_EQ(c.events[0].slot, 4u);
    }
    // Looked up with find, since indexing the map would insert an entry and a dropped look would
    // then seem to be present.
    const auto shown = c.looks.find(4);
    EXPECT_EQ(shown == c.looks.end() ? std::nullopt : std::optional(shown->second), k.look);
  }
}

TEST(FightParts, TheErosionTickWearsThePlayerAndSaysSo) {
  struct Case {
    const char* name;
    bool player;
    std::size_t ticks;
  } kCases[] = {{"with a player", true, 1}, {"without a player", false, 0}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    if (!k.player) c.player_slot.reset();
    combat_erosion_tick(fight.f.world, 7);
    // The 7 in the log line is the argument passed to the tick. The count is signed, hence the
    // cast of the expected number; without a player it must be 0, and no event may be queued
    // either.
    EXPECT_EQ(std::ranges::count(fight.hooks->log, std::string("erosion 0 7")), static_cast<std::ptrdiff_t>(k.ticks));
    ASSERT_EQ(c.events.size(), k.ticks);
    if (k.ticks != 0) {
      EXPECT_EQ(c.events[0].tag, 18);
      EXPECT_EQ(c.events[0].slot, 0u);
    }
  }
}

TEST(FightParts, TheDrainStepDrawsTheRequestsValuesOrTheFightsOwn) {
  // Band 0 of the erosion table: column 3 halves the party's HP (effect 21), every other
  // column its SP (effect 22).
  struct Case {
    const char* name;
    bool player;
    std::uint8_t request;
    std::int32_t effect;
    bool own_draws;
  } kCases[] = {
      {"a replayed drain draws its stored values", true, 1, 21, false},
      {"a drain of its own draws the fight's", true, 0, 22, true},
      {"without a player nothing drains", false, 1, 0, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    // The setup is held through a shared pointer, so the test edits a copy and puts that in its
    // place. Other holders of the first setup keep their tables as they were.
    auto setup = std::make_shared<combat::CombatSetup>(*c.shared);
    // A column takes four cells of the row and its effect number is the first of them, so column 3
    // is read from cell 12.
    for (std::size_t column = 0; column < 16; ++column) setup->tables.drain_erosion[0][4 * column] = column == 3 ? 21 : 22;
    c.shared = setup;
    if (!k.player) c.player_slot.reset();
    c.drain_request = k.request;
    // The first value picks the column in a replay: 3 leads to effect 21. The values are stored in
    // every case, so the row with request 0 also shows that they are ignored without a request.
    c.drain_values = {3, 0};
    // A copy of the generator from before the step. It is the yardstick for how many numbers the
    // step drew.
    Lcg64 own = c.world_random;
    // Draws from a temporary copy, so the yardstick itself does not advance. If the first draw
    // modulo 16 were 3, the fight's own drain would give effect 21 as well and the rows could not
    // be told apart.
    ASSERT_NE(Lcg64(own).next() % 16, 3u) << "the fight's first draw must pick another column";
    const battle::SideEffect effect = combat_drain_step(fight.f.world, fight.f.world.save_record.save);
    EXPECT_EQ(effect.effect, k.effect);
    // A drain of the fight's own takes two draws, so the copy is moved on twice before the
    // comparison. A replay takes none, and neither does a step without a player.
    if (k.own_draws) {
      (void)own.next();
      (void)own.next();
    }
    EXPECT_EQ(c.world_random, own) << "a replayed drain leaves the fight's generator as it was";
    // The request is used up by the step that serves it. Without a player the step leaves it
    // standing, so the last row still reads 1.
    EXPECT_EQ(c.drain_request, k.player ? 0 : k.request);
    const std::vector<CombatEvent> entries = tagged(c.events, 17);
    ASSERT_EQ(entries.size(), effect.entries.size());
    // With a player at least one entry is required, otherwise the loop below could pass without
    // comparing anything.
    EXPECT_EQ(entries.empty(), !k.player);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].state, static_cast<std::uint8_t>(effect.entries[i].kind));
      EXPECT_EQ(entries[i].slot, effect.entries[i].slot);
    }
  }
}

// Events come out as hits (tag 8), effect points (6), cues (11) and then the extra list (14).
// Hits, points and cues get one event per element, while the extra list is a single event however
// long it is: two hits, a point, a cue and two extra words make 8, 8, 6, 11, 14.
TEST(FightParts, AnActionsFrameBecomesItsEventsInOrder) {
  struct Case {
    const char* name;
    std::vector<battle::Slot> hit;
    std::vector<std::array<std::uint32_t, 2>> points;
    std::vector<std::int32_t> cues;
    std::vector<std::uint32_t> extra;
    std::uint8_t extra_flag;
    std::vector<std::uint8_t> tags;
    std::vector<battle::Slot> resisted = {};
    std::uint8_t heal = 0;
  } kCases[] = {
      {"nothing", {}, {}, {}, {}, 0, {}},
      {"every kind", {4, 5}, {{1, 2}}, {7}, {8, 9}, 0, {8, 8, 6, 11, 14}},
      {"an extra flag without a list", {}, {}, {}, {}, 1, {14}},
      {"two effect points", {}, {{1, 2}, {3, 4}}, {}, {}, 0, {6, 6}},
      {"the slots that resisted are the extra list", {4}, {}, {}, {}, 0, {8, 14}, {5, 6}},
      {"they follow a list the flow returned", {}, {}, {}, {8}, 0, {14}, {5}},
      {"a heal that landed sets the flag", {4}, {}, {}, {}, 0, {8, 14}, {}, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    battle::Action action;
    action.id = 12;
    action.actor = 2;
    action.skill = 30;
    battle::FlowFrameOut out;
    out.hit = k.hit;
    out.effect_points = k.points;
    out.cues = k.cues;
    out.extra = k.extra;
    out.extra_flag = k.extra_flag;
    out.resisted = k.resisted;
    out.heal_landed = k.heal;
    // The expected words are the flow's own list followed by the slots that resisted. Extra {8}
    // with resisted {5} gives {8, 5}, in one event.
    std::vector<std::uint32_t> words = k.extra;
    for (const battle::Slot slot : k.resisted) words.push_back(static_cast<std::uint32_t>(slot));
    std::vector<CombatEvent> events;
    queue_action_frame(events, action, out);
    std::vector<std::uint8_t> tags;
    for (const CombatEvent& e : events) tags.push_back(e.tag);
    // Compares the whole sequence, so a wrong order, a missing event and a surplus one all fail
    // here.
    EXPECT_EQ(tags, k.tags);
    for (const CombatEvent& e : tagged(events, 6)) {
      // Effect points carry 17 and look -1 whatever the action is; its id here is 12 and its skill
      // 30.
      EXPECT_EQ(e.value, 17u);
      EXPECT_EQ(e.look, -1);
    }
    for (const CombatEvent& e : tagged(events, 14)) {
      EXPECT_EQ(e.words, words);
      // Either source sets the flag. The event does not depend on it, though: slots that resisted
      // queue a tag 14 event whose state is 0.
      EXPECT_EQ(e.state, k.extra_flag | k.heal);
      EXPECT_EQ(e.value, 12u);
      EXPECT_EQ(e.slot, 2u);
    }
  }
}

TEST(FightParts, AnActionAsksForItsEffectOnlyWhenTheFlowFollowsItUp) {
  // Skill 193, made a plain attack, is of the first hit class: the flow leaves it running
  // and names the effect; skill 2 ends at once with no class. The target is a member who
  // stands, as the foes are still walking in.
  constexpr std::int32_t kClassed = 193;
  struct Case {
    const char* name;
    std::int32_t skill;
    bool effect, released;
  } kCases[] = {{"an attack of no class", 2, false, true},
                {"a basic attack runs on with no follow-up", 1, false, false},
                {"an attack of a hit class", kClassed, true, false}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    auto setup = std::make_shared<combat::CombatSetup>(*c.shared);
    // Makes index 193 valid by sizing the table to 194 rows. Added rows are copies of skill 2, so
    // the flags set next are what the test relies on to tell the two skills apart.
    setup->tables.skills.resize(kClassed + 1, setup->tables.skills[2]);
    setup->tables.skills[kClassed].flags = 2u;
    c.shared = setup;
    ASSERT_TRUE(start_world_action(c, 0, 1, k.skill).has_value());
    // The characters' step comes first because the action step takes its result as input.
    const FrameResult r = combat_step_characters(fight.f.world, fight.context);
    // Forgets what the host was asked up to here, so the checks below see only the calls of the
    // action step.
    fight.host.calls.clear();
    combat_step_actions(fight.f.world, fight.context, fight.host, r);
    const auto asked = [&](std::uint8_t op) {
      return std::ranges::any_of(fight.host.calls, [&](const auto& call) { return call.op == op; });
    };
    // Op 2 asks for the effect and op 3 releases the action. The basic attack does neither in this
    // frame, which is why the two are expected separately and not as opposites.
    EXPECT_EQ(asked(2), k.effect);
    EXPECT_EQ(asked(3), k.released);
  }
}

TEST(FightParts, AHitResolvedWhereTheTargetStoodStartsItsEffectThere) {
  // A swing of the player's on foe 3, landing on his motion's hit event after the foe has
  // left the scene: the hit is resolved where the foe stood, and the action, of no hit
  // class, ends on that first frame.
  constexpr std::int32_t kSwing = 2;
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  auto setup = std::make_shared<combat::CombatSetup>(*c.shared);
  setup->tables.skills[kSwing].flags = 2u;
  setup->tables.skills[kSwing].motion_name = {'s', 'w', 'i', 'n', 'g'};
  c.shared = setup;
  c.flow.borrow_mut()->voiced = 1;
  // Only an actor of the player's or the members' own sides swings by his motion.
  c.scene.at(0).head().flags = 0x01;
  ASSERT_TRUE(start_world_action(c, 0, 3, kSwing).has_value());
  // The action has to be waiting on the motion for the hit event placed below to be what lands it.
  ASSERT_EQ(c.flow.borrow()->actions[0].by_motion, 1);
  // Copied out by value, as the action is gone from the flow once the step below has ended it.
  const ps2f::Vec4 stood = c.flow.borrow()->actions[0].target_pos;
  // A place that was never filled in would be zero, and the comparison at the end could then pass
  // by accident.
  ASSERT_NE(stood.x, 0u);
  const FrameResult r = combat_step_characters(fight.f.world, fight.context);
  (void)c.scene.delist(3);
  // The motion's hit event (32773) of kind 1, both words low bytes first.
  c.members[0].events = {MemberEvent{0x05, 0x80, 0, 0, 1, 0, 0, 0}};
  // Marks the end of the list before the step, so that events queued earlier by the start and the
  // characters' step are not counted.
  const std::size_t from = c.events.size();
  combat_step_actions(fight.f.world, fight.context, fight.host, r);
  std::vector<CombatEvent> frame(c.events.begin() + static_cast<std::ptrdiff_t>(from), c.events.end());
  const std::vector<CombatEvent> points = tagged(frame, 6);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].value, 17u);
  EXPECT_EQ(points[0].points[0].x, stood.x);
  EXPECT_EQ(points[0].points[0].y, stood.y);
  // One tag 13 event together with an empty action list shows that the action both landed and
  // ended within this single step.
  EXPECT_EQ(tagged(frame, 13).size(), 1u);
  EXPECT_TRUE(c.flow.borrow()->actions.empty());
}

TEST(FightParts, TheActionStepClearsTheArmsStripsOfLastFrame) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  c.members[1].arms.emplace();
  // The strip is put in by hand, so the list is known to be filled before the steps and an empty
  // one afterwards means it was cleared.
  c.members[1].arms->strips.push_back(chara::TrailStrip(2));
  const FrameResult r = combat_step_characters(fight.f.world, fight.context);
  combat_step_actions(fight.f.world, fight.context, fight.host, r);
  EXPECT_TRUE(c.members[1].arms->strips.empty());
}

TEST(FightParts, EntryEventsTurnACircleAndTakeItsGimmicksParts) {
  constexpr battle::Slot kCircle = 9;
  const std::vector<std::array<std::uint32_t, 2>> parts = {{1, 2}, {3, 4}};
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::int32_t record_id;
    bool turned;
    std::vector<std::array<std::uint32_t, 2>> pairs;
  } kCases[] = {
      {"15 turns the circle as it was placed", 15, 77, true, {{9, 9}}},
      {"31 takes the parts of the circle's gimmick", 31, 77, false, {{1, 2}, {3, 4}}},
      {"32 takes them too", 32, 77, false, {{1, 2}, {3, 4}}},
      {"31 of a gimmick no record has gives none", 31, 78, false, {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    battle::EntryBoxState box;
    // The box's id is what a parts record is matched by. Records with id 77 fit this circle; 78 in
    // the last row fits nothing.
    box.id = 77;
    box.placement.tilt = {5, 6};
    box.placement.heading = 7;
    std::get<battle::CircleEntry>(c.entry_chains.entries[kCircle]).state = battle::Box<battle::EntryBoxState>(box);
    c.gimmick_parts = {GimmickParts{k.record_id, parts}};
    // A marker pair. It survives kind 15, is replaced by the record's two pairs for 31 and 32, and
    // is removed when no record matches, so a failed lookup empties the list and does not keep the
    // old parts.
    c.members[kCircle].float_pairs = {{9, 9}};
    with_battle_cx(c, WorldView{}, [&](CombatCx& cx) {
      (void)apply_entry_event(cx, battle::EntryEvent{.slot = kCircle, .kind = k.kind}, battle::EntryBody{});
    });
    const MemberRecord& m = c.members[kCircle];
    // The rotation is built from the placement: the two tilts 5 and 6, then the heading 7, then 0.
    EXPECT_EQ(m.rotation == (ps2f::Vec4{5, 6, 7, 0}), k.turned);
    EXPECT_EQ(m.float_pairs, k.pairs);
  }
}

TEST(FightParts, EachControlIsLentTheCurrentActionsReadJustBeforeIt) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  std::size_t player_list = 0;
  std::vector<std::uint32_t> second_list;
  // The control reads the list through the context it is handed during the call, so the hook notes
  // its size there.
  fight.hooks->on_player = [&](CombatCx& cx) { player_list = cx.current_actions.size(); };
  fight.hooks->on_member = [&](CombatCx& cx, battle::Slot member) {
    // What the first member's call leaves in the list does not reach the second.
    if (member == 1) std::ranges::fill(cx.current_actions, 12345u);
    // Copied during the second member's call. A list shared between the calls would still hold
    // 12345 in each element at this point.
    if (member == 2) second_list = cx.current_actions;
  };
  (void)combat_step_characters(fight.f.world, fight.context);
  // The list has one element for each slot of the scene.
  EXPECT_EQ(player_list, c.scene.slot_count());
  EXPECT_EQ(second_list, current_actions(c));
}

TEST(FightParts, AMembersTintIsTakenAnewAsTheCameraApproachesItOrThePlayersPointMovesIt) {
  struct Case {
    const char* name;
    std::uint32_t percent;
    std::optional<std::uint8_t> alpha;
  } kCases[] = {{"a tint of fifty", kFifty, 127}, {"no tint", 0, std::nullopt}};
  // Both ways of refreshing a tint are run with both answers, four fights in all, since they must
  // agree on the result.
  for (const bool moving : {false, true}) {
    for (const Case& k : kCases) {
      SCOPED_TRACE(fmt::format("{}, {}", moving ? "the point moved" : "the camera approaching", k.name));
      SyntheticFight fight;
      CombatState& c = fight.f.world.combat;
      // The member starts with an old tint, so the zero row shows that it is taken away and not
      // merely that no new one is made.
      c.members[1].tint = MemberTint{9, 0};
      // The hook's answer decides the outcome: 50 of 100 becomes alpha 127, just under half of
      // 255, and 0 leaves the member with no tint at all.
      fight.hooks->tint_answer = {k.percent, 0x123456};
      if (moving) {
        std::uint32_t factor = 0;
        with_battle_cx(c, WorldView{}, [&](CombatCx& cx) { (void)cx.move_player_point(1, {1, 2, 3, 4}, ps2f::kOne, factor); });
        EXPECT_EQ(c.members[1].position, (ps2f::Vec4{1, 2, 3, 4}));
      } else {
        motion::Cell cell(CombatCx::make(c, WorldView{}, false));
        motion::BorrowedMemberWorld members(cell);
        (void)members.member_camera_approach(1);
        // The approach call must have given its borrow of the context back by the time it returns,
        // or the next borrower of the cell would find it taken.
        EXPECT_FALSE(cell.borrowed());
      }
      EXPECT_EQ(c.members[1].tint ? std::optional(c.members[1].tint->alpha) : std::nullopt, k.alpha);
    }
  }
}

TEST(FightParts, TheHarnessCutInPutsTwoMembersAndFreezesAFoeFromTheNextFrame) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  for (std::uint32_t n = 0; n < 150; ++n) fight.scripted_step(n);
  // Nothing may be logged before the cut-in, so that every line compared below comes from it.
  ASSERT_TRUE(fight.pc_lines.empty());
  fight.cut_in();
  // The script waits on the third member; the second's leaving the fight (its kind-6
  // event) does not end the wait, the third's does.
  EXPECT_EQ(fight.pc_lines, (std::vector<std::string>{"pc Put pc=-1 x=30 y=40 z=0", "pc PartyPut pc=1 x=-30 y=40 z=0",
                                                      "pc Put pc=40 x=0 y=0 z=0 (not done)", "pc Command pc=-1 on=0",
                                                      "wait for member 2: waiting", "pc Command pc=-2 on=0",
                                                      "wait for member 2: met"}));
  EXPECT_TRUE(fight.f.world.talk.current.is_none());
  EXPECT_TRUE(CharRef::same_target(fight.f.world.talk.previous, CharRef::member(2)));
  EXPECT_FALSE(c.scene.contains(1));
  EXPECT_FALSE(c.scene.contains(2));
  EXPECT_TRUE(c.scene.contains(0)) << "the player stays in the fight";
  // Positions hold float bits, so whole numbers are converted before the comparison. The last
  // component is one, as for any point.
  const auto at = [](float x, float y) {
    return ps2f::Vec4{std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), 0, ps2f::kOne};
  };
  // The script's coordinates are scaled by ten: x=30 y=40 puts slot 1 at (300, 400). The position
  // is still readable although the slot is no longer listed in the scene.
  EXPECT_EQ(c.scene.at(1).pos, at(300, 400));
  EXPECT_EQ(c.scene.at(2).pos, at(-300, 400));
  ASSERT_TRUE(c.pending_run.has_value());
  // Adds up the marks of the foes on the chain, which is a count because a held foe's mark is 1.
  // It reads the scene anew at each call.
  const auto frozen = [&] {
    std::size_t count = 0;
    for (const battle::Slot slot : c.entry_chains.walk(battle::EntryChains::kFoes)) count += c.scene.at(slot).event_mark;
    return count;
  };
  // The foes' own step uses the mark up within the frame, so the first step is watched.
  AreaCommon common;
  combat_step_events(fight.f.world, common, fight.f.world.wrap_bounds());
  EXPECT_EQ(frozen(), 0u) << "the frame the request was set in holds no foe yet";
  combat_step_events(fight.f.world, common, fight.f.world.wrap_bounds());
  // Every foe of the first one's kind is held, and only those.
  std::size_t alike = 0;
  for (const battle::Slot slot : c.entry_chains.walk(battle::EntryChains::kFoes)) {
    alike += c.scene.at(slot).head().char_id == c.pending_run->char_id ? 1 : 0;
  }
  // Without at least one foe of that kind the next check could pass with nobody held.
  EXPECT_GE(alike, 1u);
  EXPECT_EQ(frozen(), alike);
  // 30 frames on the script brings both back into the fight.
  fight.pc_lines.clear();
  for (std::uint32_t n = 151; n <= 180; ++n) fight.scripted_step(n);
  EXPECT_EQ(fight.pc_lines, (std::vector<std::string>{"pc Command pc=-1 on=1", "pc Command pc=-2 on=1"}));
  EXPECT_TRUE(c.scene.contains(1));
  EXPECT_TRUE(c.scene.contains(2));
}

// Slot 1 has to vanish from the scene, the pairs and the members alike, as each keeps its own
// record of it. Slot 2 shows that the others are left alone.
TEST(FightParts, ALeavingCharacterLeavesTheFight) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  NoCombatOps ops;
  AreaCommon common;
  ops.town_combat_step(fight.f.world, 1, common);
  EXPECT_FALSE(c.scene.contains(1));
  EXPECT_EQ(std::ranges::count(c.pairs, battle::Slot{1}, &SceneEntry::slot), 0);
  EXPECT_FALSE(c.members.contains(1));
  EXPECT_TRUE(c.scene.contains(2));
}

TEST(FightParts, AFlowRequestStartsItsPreparedAction) {
  struct Case {
    const char* name;
    battle::Slot actor;
    std::optional<std::int32_t> answer;
  } kCases[] = {{"an actor in the scene", 0, 0}, {"an actor past the scene", 99, std::nullopt}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    NoCombatOps ops;
    BattleCommand command{.kind = 1, .flag = 1, .byte = 4, .half = 1, .values = {2, 55}};
    // Success is an answer holding 0, which is not the same as no answer. An actor past the scene
    // gets no answer and adds no action.
    EXPECT_EQ(ops.flow_request(fight.f.world, k.actor, 3, command), k.answer);
    const auto flow = c.flow.borrow();
    ASSERT_EQ(flow->actions.size(), k.answer ? 1u : 0u);
    if (k.answer) {
      // The command's values give the skill and the value, 2 and 55, its byte gives the recover
      // argument, and the target is the slot passed beside the command.
      EXPECT_EQ(flow->actions[0].skill, 2);
      EXPECT_EQ(flow->actions[0].value, 55u);
      EXPECT_EQ(flow->actions[0].recover_arg, 4);
      EXPECT_EQ(flow->actions[0].target, battle::Slot{3});
    }
  }
}

TEST(FightParts, ARoomsBoundsReachTheMembersWithAnAiRecord) {
  SyntheticFight fight;
  CombatState& c = fight.f.world.combat;
  NoCombatOps ops;
  for (const battle::Slot slot : {battle::Slot{0}, battle::Slot{1}}) {
    ops.write_room_bounds(fight.f.world, slot, RoomRect{70000, -3, 12});
  }
  const battle::MemberAi& member = c.party_ai.member_ais.at(1);
  // The room is stored in 16 bits, so 70000 keeps only its low half, 70000 - 65536 = 4464, while
  // -3 fits unchanged.
  EXPECT_EQ(member.room, (std::array<std::int16_t, 2>{static_cast<std::int16_t>(70000), -3}));
  EXPECT_EQ(member.room_size, 12);
  // Slot 0 was written to as well, so the write has to look the record up and skip a missing one,
  // not create it.
  EXPECT_FALSE(c.party_ai.member_ais.contains(0)) << "the player has no AI record to write into";
}

}  // namespace
}  // namespace tovel::world
