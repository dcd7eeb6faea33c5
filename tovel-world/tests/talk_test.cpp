/*
 * Checks how a talker finds someone to talk to or act on, first through the separate functions and
 * then through whole frames. Candidates are placed at a distance and bearing from a talker facing
 * along x, put in order by sort_by_distance, and then offered to pick_target, which reads that
 * order, so sorting has to come first. The later tests run talk_step on a StepFixture, whose state
 * and alert carry over from one frame to the next. A FakeTalkHost stands in for the game around
 * it: tests set its action state and banned menus, then read back the actions and hooks it
 * recorded.
 */
#include "tovel/world/talk.h"

#include <gtest/gtest.h>

#include "support/talk_fakes.h"

namespace tovel::world {
namespace {

using testing::candidate_at;
using testing::facing_x;
using testing::fbits;
using testing::FakeTalkHost;

// No menu row matches this bit: 0xE0, which contains it, gives no menu in the menu test. A press
// on such a target leads to an action instead.
constexpr std::uint32_t kFoe = 0x20;
constexpr std::uint32_t kVillager = 0x08;  // menu 22

// A one-member party whose player is in the party list, every gate open.
TalkContext lone_player() {
  TalkContext context;
  context.party[0] = {0, 0, {}, 0};
  context.member_count = 1;
  context.player.side_flags = 0x01;
  // pick_target finds nobody while this is 0, so a test that wants the gate shut clears it in its
  // own context.
  context.in_party_list = 1;
  return context;
}

// Returns the list entry rather than following the order, because the sort leaves entries in their
// places and puts the sequence in order alone. A candidate beyond 3000 would be left out of order
// but still come back from here.
TalkCandidate sorted_one(const Talker& talker, TalkCandidate c) {
  std::vector<TalkCandidate> list{c};
  std::vector<std::size_t> order;
  sort_by_distance(talker, list, order);
  return list[0];
}

TEST(Talk, ReachForBothCamerasAlertedAndNot) {
  const Talker talker = facing_x();
  struct Case {
    const char* name;
    // Bearings are in radians from straight ahead: 1.5 is about 86 degrees, to the side, and 3.0
    // is about 172, almost directly behind.
    float distance, bearing;
    std::uint32_t flags;
    bool free_camera, alerted;
    // 0 means refused and 1 accepted. 2 is the side result, which here takes an alerted talker,
    // the follow camera and a foe: at 140 and bearing 1.5 a calm talker would get 0.
    std::int32_t reach;
  } kCases[] = {
      {"follow: within 60 anywhere", 50, 3.0f, 0, false, false, 1},
      {"follow: ahead within 300", 290, 0, 0, false, false, 1},
      {"follow: ahead beyond 300", 310, 0, 0, false, false, 0},
      {"follow: beside, calm", 200, 1.5f, 0, false, false, 0},
      {"follow: beside, alert, a foe within 150", 140, 1.5f, kFoe, false, true, 2},
      {"follow: alert, a plain one beyond 60", 100, 0, 0x100, false, true, 0},
      {"follow: alert, behind", 100, 2.5f, kFoe, false, true, 0},
      {"follow: alert hides bit 15 even close", 30, 0, 0x8000, false, true, 0},
      {"free: calm, 500 for plain flags", 490, 0, 0, true, false, 1},
      {"free: calm, 300 for shop flags", 310, 0, 0x100, true, false, 0},
      {"free: calm, a narrow arc", 100, 0.6f, 0, true, false, 0},
      {"free: alert, 400 for foes", 390, 0, kFoe, true, true, 1},
      {"free: alert, 60 for others", 100, 0, 0x100, true, true, 0},
      {"free: alert hides bit 15", 30, 0, 0x8000, true, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TalkCandidate cand = sorted_one(talker, candidate_at(CharRef::npc(1), c.distance, c.bearing, c.flags));
    EXPECT_EQ(reach(talker, cand, c.free_camera, c.alerted), c.reach);
  }
}

// The limit is inclusive. Floats near 3000 are about 0.00024 apart, so 3000.001f is a distinct
// value just above it and drops out, while 3000 stays.
TEST(Talk, SortKeepsUpTo3000AndEqualDistancesInListOrder) {
  const Talker talker = facing_x();
  std::vector<TalkCandidate> list = {
      candidate_at(CharRef::npc(0), 500, 0, 0),
      candidate_at(CharRef::npc(1), 3000, 0, 0),
      candidate_at(CharRef::npc(2), 3000.001f, 0, 0),
      candidate_at(CharRef::npc(3), 500, 0, 0),
      candidate_at(CharRef::npc(4), 100, 0, 0),
  };
  std::vector<std::size_t> order;
  sort_by_distance(talker, list, order);
  // These are positions in the list. The nearest, entry 4 at 100, leads; entries 0 and 3 tie at
  // 500 and keep their list order; entry 1 at 3000 is last and entry 2 is gone.
  EXPECT_EQ(order, (std::vector<std::size_t>{4, 0, 3, 1}));
  EXPECT_EQ(list[1].distance, fbits(3000.0f));
  std::vector<NearbyEntry> nearby;
  nearby_list(order, list, nearby);
  // Stops the test on a wrong size, since the checks below index up to entry 3.
  ASSERT_EQ(nearby.size(), 4u);
  EXPECT_EQ(nearby[0].ref.id(), 4);
  EXPECT_EQ(nearby[3].distance, fbits(3000.0f));
}

// Set the list, call sort, then pick. The order holds positions in the list, so changing the list
// without sorting again leaves it stale.
struct PickFixture {
  Talker talker = facing_x();
  TalkContext context = lone_player();
  TalkScratch scratch;
  std::vector<TalkCandidate> list;
  std::vector<std::size_t> order;
  void sort() { sort_by_distance(talker, list, order); }
  // Gives back the character's id instead of the list position, so expectations don't depend on
  // where a candidate sits. The index goes in and comes out, since mode 2 moves it. The follow
  // camera and area value 0 are fixed here; a test that needs others calls pick_target itself.
  std::optional<std::int32_t> pick(std::int32_t mode, std::int32_t& index, bool alerted = false) {
    const auto i = pick_target(talker, context, list, order, mode, index, false, alerted, 0, scratch);
    if (!i) return std::nullopt;
    return list[*i].who.id();
  }
};

TEST(Talk, PickTargetModes) {
  PickFixture f;
  // A villager nearer than the foe, both in front; a foe to the side (alert only).
  f.list = {candidate_at(CharRef::npc(1), 100, 0, kVillager), candidate_at(CharRef::npc(2), 200, 0.2f, kFoe),
            candidate_at(CharRef::npc(3), 140, 1.5f, kFoe)};
  f.sort();
  struct Case {
    const char* name;
    // Calm, the accepted sequence is foe 2, then villager 1, because foes ahead come first; foe 3
    // is to the side and refused. Mode 1 at index 1 therefore gives 1, and index 2 is past the
    // end. Mode 2 from index 1 steps to 2, which equals the accepted count, and wraps to 0, giving
    // foe 2.
    std::int32_t mode, index;
    bool alerted;
    std::optional<std::int32_t> id;
    std::int32_t index_after;
  } kCases[] = {
      {"mode 0: the in-front foe beats the nearer villager", 0, 0, false, 2, 0},
      {"alerted, mode 0 skips the side list", 0, 0, true, std::nullopt, 0},
      {"mode 1 follows the index over the passes", 1, 1, false, 1, 1},
      {"mode 1 past the passes is none", 1, 2, false, std::nullopt, 2},
      {"mode 2 steps the index", 2, 0, false, 1, 1},
      {"mode 2 wraps at the accepted count", 2, 1, false, 2, 0},
      {"alerted, mode 1: the side foe (the villager is refused, the far foe out of reach)", 1, 0, true, 3, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A copy, because the pick may write to it and the table row is const.
    std::int32_t index = c.index;
    EXPECT_EQ(f.pick(c.mode, index, c.alerted), c.id);
    EXPECT_EQ(index, c.index_after);
  }
}

TEST(Talk, PickTargetNeedsAnIdlePlayerInThePartyList) {
  PickFixture f;
  f.list = {candidate_at(CharRef::npc(1), 100, 0, kFoe)};
  f.sort();
  std::int32_t index = 0;
  EXPECT_EQ(f.pick(0, index), 1);
  f.context.player.action_b = 1;
  EXPECT_EQ(f.pick(0, index), std::nullopt);
  // Reopens the first gate, so that the next refusal can come only from in_party_list.
  f.context.player.action_b = 0;
  f.context.in_party_list = 0;
  EXPECT_EQ(f.pick(0, index), std::nullopt);
}

TEST(Talk, TheAcceptanceFilter) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    // Any one nonzero word counts as busy, so the rows set the second and the last in turn.
    std::array<std::uint16_t, 4> busy;
    std::uint16_t action_code;
    std::int32_t area_value;
    bool picked;
  } kCases[] = {
      {"service bits, idle", 0x08, {}, 0, 0, true},
      {"service bits, busy", 0x08, {0, 1, 0, 0}, 0, 0, false},
      {"service bits, the last busy word set", 0x08, {0, 0, 0, 1}, 0, 0, false},
      {"bit 2 with action code 13", 0x04, {}, 13, 0, false},
      {"bit 2 with action code 15", 0x04, {}, 15, 0, true},
      {"action code 13 without bit 2", 0x08, {}, 13, 0, true},
      {"service bits in areas 1 to 12", 0x08, {}, 0, 5, false},
      {"no service bits in areas 1 to 12", 0x100, {}, 0, 5, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PickFixture f;
    // At 100 straight ahead and calm, every row is within reach, so a refusal comes from the
    // filter and not from distance.
    f.list = {candidate_at(CharRef::npc(1), 100, 0, c.flags)};
    f.list[0].busy = c.busy;
    f.list[0].action_code = c.action_code;
    f.sort();
    std::int32_t index = 0;
    const auto i = pick_target(f.talker, f.context, f.list, f.order, 0, index, false, false, c.area_value, f.scratch);
    EXPECT_EQ(i.has_value(), c.picked);
  }
}

// 0x18 carries both 0x08 and 0x10, and the result is 22, the menu of 0x08, so row order decides
// between several set bits. Flags that match no row give nullopt rather than a default menu.
TEST(Talk, MenuForFlagsTakesTheFirstMatchingRow) {
  struct Case {
    std::uint32_t flags;
    std::optional<std::uint16_t> menu;
  } kCases[] = {
      {0x00000002, 21},   {0x00000008, 22},   {0x00000010, 23},   {0x00000400, 24},   {0x00000200, 26},
      {0x00001000, 25},   {0x08000000, 27},   {0x00002000, 28},   {0x00004000, 4128}, {0x00008000, 4129},
      {0x00010000, 4130}, {0x00020000, 4131}, {0x00040000, 4132}, {0x00080000, 4133}, {0x00100000, 4134},
      {0x00200000, 4135}, {0x00400000, 40},   {0x00800000, 4139}, {0x04000000, 44},   {0x02000000, 45},
      {0x01000000, 46},   {0x10000000, 4186}, {0x00000018, 22},   {0x000000E0, std::nullopt},
      {0x20000000, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(menu_for_flags(c.flags), c.menu);
  }
}

TEST(Talk, ExitMenuCode) {
  struct Case {
    const char* name;
    // Which input matters depends on the kind: the dungeon rows (2) turn on the entry byte, the
    // field rows (1) on the area value. Field 13 also asks the host whether menu 14 is allowed,
    // giving 1 if so and 2 if banned.
    std::int32_t kind, value, entry;
    bool menu14;
    std::uint16_t code;
  } kCases[] = {
      {"dungeon, entry 8", 2, 0, 8, true, 1}, {"dungeon, entry 9", 2, 0, 9, true, 1},
      {"dungeon, other", 2, 0, 3, true, 2},   {"field 67", 1, 67, 0, true, 2},
      {"field 12", 1, 12, 0, true, 2},        {"field 13, menu 14 allowed", 1, 13, 0, true, 1},
      {"field 13, menu 14 banned", 1, 13, 0, false, 2}, {"field, other", 1, 40, 0, true, 1},
      {"town", 0, 0, 0, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeTalkHost host;
    if (!c.menu14) host.banned.insert(14);
    TalkInput input;
    input.area_kind = c.kind;
    input.area_value = c.value;
    input.entry_byte = c.entry;
    EXPECT_EQ(exit_menu_code(input, host), c.code);
  }
}

// A world of frames: the step with its state and alert kept between frames.
struct StepFixture {
  Talker talker = facing_x();
  TalkContext context = lone_player();
  TalkInput input;
  TalkState state;
  AlertState alert;
  FakeTalkHost host;
  TalkScratch scratch;
  std::vector<TalkCandidate> list;
  // The search does not run while settle is 4, as the gates test shows. Starting at 5 lets the
  // very first step find a target.
  StepFixture() { state.settle = 5; }
  TalkOutcome step() {
    TalkOutcome outcome;
    // The step works on a copy, so whatever it does to the candidates, the next frame starts from
    // the list as the test set it.
    std::vector<TalkCandidate> copy = list;
    talk_step(outcome, state, talker, copy, input, context, alert, host, scratch);
    return outcome;
  }
};

TEST(TalkStep, ACyclePressWithOneCandidateKeepsItAndWithNoneDropsTheTarget) {
  StepFixture f;
  f.list = {candidate_at(CharRef::npc(1), 100, 0, kVillager)};
  f.step();
  ASSERT_EQ(f.state.current.id(), 1);
  f.input.cycle_value = 64;
  f.step();
  // With a single accepted candidate, stepping on from 0 wraps straight back to 0, so the same
  // target stays.
  EXPECT_EQ(f.state.index, 0);
  EXPECT_EQ(f.state.current.id(), 1);
  // A frame at 0 separates the two presses, so the second 64 arrives as a change and not as a held
  // value.
  f.input.cycle_value = 0;
  f.step();
  f.list.clear();
  f.input.cycle_value = 64;
  f.step();
  EXPECT_TRUE(f.state.current.is_none());
  EXPECT_EQ(f.state.previous.id(), 1);
}

// The report and the drop fall on different frames: the first step returns kPartyDown and still
// holds the target, and the second returns nothing and moves the target to previous.
TEST(TalkStep, ADownedPartyIsReportedAndTheTargetDroppedOnce) {
  StepFixture f;
  f.list = {candidate_at(CharRef::npc(1), 100, 0, kVillager)};
  f.step();
  ASSERT_EQ(f.state.current.id(), 1);
  f.context.member_count = 3;
  for (std::size_t i = 0; i < 3; ++i) f.context.party[i] = {i == 0 ? 0 : 2, i, {}, 3};
  EXPECT_EQ(f.step().kind, TalkOutcome::kPartyDown);
  EXPECT_TRUE(f.state.suspended);
  EXPECT_EQ(f.state.current.id(), 1);
  // Counted after the reporting frame, so the last check shows that neither the dropping frame nor
  // the one after it calls a hook.
  const int hooks = f.host.hooks;
  EXPECT_EQ(f.step().kind, TalkOutcome::kNothing);
  EXPECT_TRUE(f.state.current.is_none());
  EXPECT_EQ(f.state.previous.id(), 1);
  EXPECT_FALSE(f.state.clear_pending);
  // A target planted by hand survives the next step, which proves the drop isn't repeated on each
  // suspended frame.
  f.state.current = CharRef::npc(5);
  f.step();
  EXPECT_EQ(f.state.current.id(), 5);
  EXPECT_EQ(f.host.hooks, hooks);
}

TEST(TalkStep, AnAlertHoldsSixtyFramesAndCalmsThroughStateTwo) {
  StepFixture f;
  // The range is held as float bits. At 500, the foe at 400 raises the alert and the same foe at
  // 2000 does not renew it.
  f.alert.range = fbits(500.0f);
  f.list = {candidate_at(CharRef::scene(7), 400, 0, kFoe)};
  f.step();
  EXPECT_EQ(f.alert.state, 1);
  // The foe leaves range at once; the alert holds for the rest of its 60 frames.
  f.list[0] = candidate_at(CharRef::scene(7), 2000, 0, kFoe);
  // The step that raised the alert is frame 1 of the 60, so 59 more stay in state 1 and the next
  // one moves to 2. State 2 then lasts 60 frames in the same way, reaching 0 on step 121.
  for (int frame = 1; frame < 60; ++frame) {
    f.step();
    ASSERT_EQ(f.alert.state, 1) << frame;
  }
  f.step();
  EXPECT_EQ(f.alert.state, 2);
  for (int frame = 1; frame < 60; ++frame) f.step();
  EXPECT_EQ(f.alert.state, 2);
  f.step();
  EXPECT_EQ(f.alert.state, 0);
  // Event 66 leaves the alert alone.
  f.list[0] = candidate_at(CharRef::scene(7), 400, 0, kFoe);
  f.context.event_id = 66;
  f.step();
  EXPECT_EQ(f.alert.state, 0);
}

TEST(TalkStep, APressOnAFoeStartsAnActionOnlyAtActionStateZero) {
  for (std::int32_t action : {0, 1}) {
    SCOPED_TRACE(action);
    StepFixture f;
    f.list = {candidate_at(CharRef::scene(3), 100, 0, kFoe)};
    f.step();
    ASSERT_EQ(f.state.current.slot(), 3u);
    // Set only after the first step has found the target, so the press alone is tested against the
    // action state.
    f.host.action_state = action;
    f.input.buttons[0] = true;
    const TalkOutcome out = f.step();
    if (action == 0) {
      EXPECT_EQ(out.kind, TalkOutcome::kAction);
      ASSERT_EQ(f.host.acted.size(), 1u);
      EXPECT_EQ(f.host.acted[0].slot(), 3u);
    } else {
      EXPECT_EQ(out.kind, TalkOutcome::kNothing);
      EXPECT_TRUE(f.host.acted.empty());
    }
  }
}

TEST(TalkStep, APressOnAVillagerOpensItsMenu) {
  StepFixture f;
  f.list = {candidate_at(CharRef::npc(4), 100, 0, kVillager)};
  f.step();
  f.input.buttons[0] = true;
  const TalkOutcome out = f.step();
  // When a menu opens on a character, the outcome's kind is that character's tag, unlike the field
  // menus, which report kind 5.
  EXPECT_EQ(out.kind, static_cast<std::uint16_t>(CharTag::Npc));
  EXPECT_EQ(out.target.id(), 4);
  EXPECT_EQ(out.menu, 22);
  EXPECT_EQ(out.engaged, 1);
  EXPECT_TRUE(f.state.busy);
  // Busy until no event runs: then the engaged flag clears.
  f.input.buttons[0] = false;
  EXPECT_EQ(f.step().engaged, 0);
  EXPECT_FALSE(f.state.busy);
}

TEST(TalkStep, FieldMenusAndTheirOrder) {
  struct Case {
    const char* name;
    // Flag n in the case names is buttons[n - 1]; the first button is the talk press. With flags 3
    // and 4 both down, 3 wins with code 3, and banning menu 10 lets 4 through with code 12.
    std::array<bool, 4> buttons;
    std::set<std::int32_t> banned;
    std::uint8_t restricted, mode;
    std::uint16_t kind, code;
  } kCases[] = {
      {"flag 3 opens menu code 3", {false, false, true, true}, {}, 0, 0, 5, 3},
      {"flag 4 opens code 12", {false, false, false, true}, {}, 0, 0, 5, 12},
      {"menu 10 banned falls to flag 4", {false, false, true, true}, {10}, 0, 0, 5, 12},
      {"flag 2 opens the exit menu", {false, true, false, false}, {}, 0, 0, 5, 0},
      {"restricted mode 1: only flag 3", {false, false, true, false}, {}, 1, 1, 5, 3},
      {"restricted mode 0: nothing", {false, false, true, false}, {}, 1, 0, TalkOutcome::kNothing, 0},
      {"restricted ignores flag 4", {false, false, false, true}, {}, 1, 1, TalkOutcome::kNothing, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The list stays empty, so no target can take the press before the field menus.
    StepFixture f;
    f.input.buttons = c.buttons;
    f.input.restricted = c.restricted;
    f.input.restricted_mode = c.mode;
    f.host.banned = c.banned;
    const TalkOutcome out = f.step();
    EXPECT_EQ(out.kind, c.kind);
    // The code is compared only when a menu opened; the 0 in the kNothing rows is not checked.
    if (c.kind == 5) {
      EXPECT_EQ(out.code, c.code);
    }
  }
}

TEST(TalkStep, GatesStopTheStepBeforeTheSearch) {
  struct Case {
    const char* name;
    // A plain function pointer, so a row's lambda can't capture and reaches everything through the
    // fixture it is given.
    void (*set)(StepFixture&);
    // Combat hold and cooldown leave the state inactive, while the other four gates stop the
    // search but still leave it active.
    bool active;
  } kCases[] = {
      {"combat hold", [](StepFixture& f) { f.context.combat_hold = 1; }, false},
      {"cooldown", [](StepFixture& f) { f.state.cooldown = 2; }, false},
      {"action state 2", [](StepFixture& f) { f.host.action_state = 2; }, true},
      {"motion 12", [](StepFixture& f) { f.context.player.motion = 12; }, true},
      {"settling", [](StepFixture& f) { f.state.settle = 4; }, true},
      {"disabled", [](StepFixture& f) { f.input.enabled = 0; }, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StepFixture f;
    f.list = {candidate_at(CharRef::npc(1), 100, 0, kVillager)};
    // Runs after the fixture's constructor, so the settling row's 4 replaces the 5 set there.
    c.set(f);
    f.step();
    EXPECT_TRUE(f.state.current.is_none());
    EXPECT_EQ(f.state.active, c.active);
  }
}

}  // namespace
}  // namespace tovel::world
