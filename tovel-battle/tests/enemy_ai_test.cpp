/*
 * Tests the enemy AI's rules on flat ground: random amounts, target search and ranking, choosing
 * and paying for actions, state changes from frame to frame, and the taking and putting back of a
 * foe's state. AiFight builds the scene, with the foe in slot 0 and its EnemyState at the same
 * index, and wires an EnemyCx to both. ActionFight adds skills and a chosen target on top. Random
 * draws come from a script in call order, so the cases also pin down where a draw is used.
 * Expected floats are compared as bit patterns, which makes them exact.
 */
#include <gtest/gtest.h>

#include "support/battle_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/enemy_ai/action.h"
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/enemy_ai/target.h"
#include "tovel/battle/enemy_ai/think.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"

namespace tovel::battle {
namespace {

using testkit::f32;

// The field without wrapping: offsets are the points themselves.
class AiFlatField final : public WrapField {
 public:
  // With both conversions returning their input, no distance in these tests gets shorter by going
  // round an edge.
  ps2f::Vec4 wrap_offset(const ps2f::Vec4& p) const override { return p; }
  ps2f::Vec4 wrap_into(const ps2f::Vec4& o) const override { return o; }
};

ps2f::Vec4 ai_point(float x, float y) { return {f32(x), f32(y), 0, ps2f::kOne}; }

// A fight on flat ground: a foe in slot 0 at the origin, party members after it, one
// foe row whose AI values the test sets.
struct AiFight {
  // The constructor stores plain pointers to these members in cx, so a fight must not move once it
  // is built.
  Tables tables = testkit::tables();
  Scene scene;
  std::vector<EnemyState> states;
  AiFlatField field;
  std::unique_ptr<testkit::ScriptedRand> rand;
  EnemyCx cx;

  explicit AiFight(std::vector<std::uint32_t> draws = {}) : rand(std::make_unique<testkit::ScriptedRand>(draws)) {
    EnemyEntry row;
    row.ai.search_range = f32(1000.0f);
    row.ai.keep_range = f32(200.0f);
    // This becomes tables.enemies[0]. Tests edit it after construction, and the AI sees the edits
    // because cx points at the same tables.
    tables.enemies.push_back(row);
    CharaHead foe;
    foe.flags = 0x20;
    foe.char_id = 40;
    foe.body_radius = f32(10.0f);
    testkit::SceneBuilder b;
    b.inline_slot(foe);
    scene = b.build();
    // The third pose component becomes the heading, so 0.5 is the value the aim falls back to when
    // a target is dropped.
    EnemyState s = EnemyState::at_spawn(FoeSpawn{.position = ai_point(0, 0), .pose = {0, 0, f32(0.5f), ps2f::kOne}});
    s.tag = 0;
    states.push_back(s);
    cx.field = &field;
    cx.tables = &tables;
    cx.scene = &scene;
    cx.states = &states;
    cx.rand = rand.get();
  }
  // A party member at (x, y) with HP and level; its slot.
  Slot member(float x, float y, std::int16_t hp = 100, std::int16_t level = 10, std::uint16_t state = 0) {
    CharaHead h;
    h.flags = 0x02;
    h.char_id = static_cast<std::int16_t>(scene.slot_count());
    h.level = level;
    // Together with the foe's radius of 10 this makes the gap between foe and member their
    // distance less 15.
    h.body_radius = f32(5.0f);
    Chara c = Chara::new_inline(h, {});
    c.pos = c.center = ai_point(x, y);
    c.hp = hp;
    c.state = state;
    // Slots and states are matched by index, so a pushed slot needs a state entry even when it is
    // an empty one. Growing the list can move it, so a reference from foe() must not be kept
    // across this call.
    states.emplace_back();
    return scene.push(std::move(c), 0);
  }
  EnemyState& foe() { return states[0]; }
  Chara& foe_slot() { return scene.at(0); }
};

// The draw is read as a signed 32-bit number over 2^31, multiplied by the scale and held within
// plus or minus the bound. 0x40000000 is 0.5, so scale 8 gives 4; 0xC0000000 is -0.5 and gives -4,
// which bound 1 cuts to -1. Bound 0 keeps the sign of the draw, and comparing bits tells -0 from
// +0.
TEST(EnemyAiShared, RandomAmountsFollowTheDrawAndTheBound) {
  struct Case {
    const char* name;
    std::uint32_t draw, scale, bound, want;
  } kCases[] = {
      {"half the scale", 0x40000000u, f32(8.0f), f32(100.0f), f32(4.0f)},
      {"a bound above the scale never clamps", 0x7FFFFFFFu, f32(8.0f), f32(9.0f), f32(8.0f)},
      {"clamped above", 0x40000000u, f32(8.0f), f32(1.0f), f32(1.0f)},
      {"clamped below", 0xC0000000u, f32(8.0f), f32(1.0f), f32(-1.0f)},
      {"bound 0, positive draw: +0", 0x12345678u, f32(8.0f), 0, 0},
      {"bound 0, negative draw: -0", 0x92345678u, f32(8.0f), 0, 0x80000000u},
      {"the lowest draw is the whole negative scale", 0x80000000u, f32(8.0f), f32(100.0f), f32(-8.0f)},
      {"a zero draw", 0, f32(8.0f), 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::ScriptedRand rand({c.draw});
    EXPECT_EQ(enemy_ai::random_float(rand, c.scale, c.bound), c.want);
  }
  // One script serves the three calls in order. That a fraction can reach 1.0 itself matters to
  // choose_action, which then picks nothing.
  testkit::ScriptedRand rand({0x40000000u, 0x80000000u, 0x7FFFFFFFu});
  EXPECT_EQ(enemy_ai::random_signed(rand, f32(3.0f)), f32(1.5f));
  EXPECT_EQ(enemy_ai::random_fraction(rand), 0u);
  EXPECT_EQ(enemy_ai::random_fraction(rand), f32(1.0f));  // rounds up to 1.0 in float
}

TEST(EnemyAiSearch, FindTargetBreaksTiesTowardTheLaterSlot) {
  AiFight f;
  const Slot a = f.member(30, 40);
  const Slot b = f.member(-30, -40);
  // Both members are exactly 50 away, 30 and 40 being the short sides of a 3-4-5 triangle, so slot
  // order alone decides. The body radii are not taken off here, which is why range 50 finds
  // nobody.
  EXPECT_EQ(f.scene.find_target(std::nullopt, 0, 0, 0x06, 0, f32(100.0f)), b);
  // Below range strictly, standing only for type 0, downed only for type 2.
  EXPECT_EQ(f.scene.find_target(std::nullopt, 0, 0, 0x06, 0, f32(50.0f)), std::nullopt);
  f.scene.at(b).state = 2;
  EXPECT_EQ(f.scene.find_target(std::nullopt, 0, 0, 0x06, 0, f32(100.0f)), a);
  EXPECT_EQ(f.scene.find_target(std::nullopt, 0, 0, 0x06, 2, f32(100.0f)), b);
  // Type 6 accepts the downed b as well, where type 0 had to settle for a.
  EXPECT_EQ(f.scene.find_target(std::nullopt, 0, 0, 0x06, 6, f32(100.0f)), b);
  // The foe's own side is not searched, and a confused searcher finds itself.
  EXPECT_EQ(f.scene.find_target(std::nullopt, 0, 0, 0x60, 0, f32(100.0f)), std::nullopt);
  f.foe_slot().cond_b_timer = 5;
  EXPECT_EQ(f.scene.find_target(std::nullopt, 0, 0, 0x60, 0, f32(100.0f)), Slot{0});
}

// Member a is 50 away and the range is exclusive, so 51 passes and 50 fails. A slot measured
// against itself passes at range 0, which a strict comparison alone would refuse. The downed
// member is less than 2 away and still fails at 500.
TEST(EnemyAiSearch, WithinReach) {
  AiFight f;
  const Slot a = f.member(30, 40);
  const Slot down = f.member(1, 1, 100, 10, 2);
  struct Case {
    const char* name;
    Slot from, to;
    float range;
    bool want;
  } kCases[] = {
      {"below the range", 0, a, 51.0f, true},
      {"at the range", 0, a, 50.0f, false},
      {"a downed slot never", 0, down, 500.0f, false},
      {"itself at range 0", a, a, 0.0f, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.scene.within_reach(0, c.from, c.to, f32(c.range)), c.want);
  }
}

// Dropping the target undoes what hung on it: the aim returns from 2.0 to the heading 0.5,
// action_target becomes -1 and one kCleared request is queued. The timer goes from 7 to 1, unless
// keep_timer leaves it at 7.
TEST(EnemyAiTarget, NobodyStandingDropsTheTargetAndClearsTheAction) {
  for (const std::uint8_t keep_timer : {0, 1}) {
    SCOPED_TRACE(keep_timer);
    AiFight f;
    f.member(30, 40, 100, 10, 2);
    f.cx.keep_timer = keep_timer;
    f.foe().has_target = 1;
    f.foe().aim_heading = f32(2.0f);
    f.foe().timer = 7;
    f.foe_slot().action_target = 3;
    EXPECT_FALSE(enemy_ai::update(f.cx, 0));
    EXPECT_EQ(f.foe().has_target, 0);
    EXPECT_EQ(f.foe().aim_heading, f32(0.5f));
    EXPECT_EQ(f.foe().heading, f32(0.5f));
    EXPECT_EQ(f.foe().timer, keep_timer ? 7 : 1);
    EXPECT_EQ(f.foe_slot().action_target, -1);
    ASSERT_EQ(f.cx.requests.size(), 1u);
    EXPECT_EQ(f.cx.requests[0].kind, MotionRequest::kCleared);
  }
}

// Ties keep the earlier member, the opposite of find_target: members 1 and 2 are both 40 away in
// the first case, and 1 wins. Mode 7 skips the member at 2000 because the search range is 1000,
// then takes the next without comparing. HP 32767 is the signed 16-bit maximum and cannot win the
// ranking, so distance decides. In the last case the seventh member has the least HP, yet the
// first of the six equal ones is taken.
TEST(EnemyAiTarget, ModesRankTheFirstSixMembers) {
  struct Case {
    const char* name;
    std::int32_t mode;
    std::vector<std::array<std::int16_t, 3>> members;  // distance along x, hp, level
    std::size_t want;                                   // index among the members
  } kCases[] = {
      {"nearest; a tie keeps the earlier", 0, {{90, 5, 5}, {40, 5, 5}, {40, 1, 1}}, 1},
      {"least HP", 1, {{90, 50, 5}, {40, 20, 5}, {60, 20, 1}}, 1},
      {"lowest level", 2, {{90, 50, 9}, {40, 20, 5}, {60, 20, 3}}, 2},
      {"another mode takes the first in range", 7, {{2000, 1, 1}, {60, 20, 3}, {40, 1, 1}}, 1},
      {"a negative mode too", -2, {{60, 20, 3}, {40, 1, 1}}, 0},
      {"HP 32767 never ranks: the nearest instead", 1, {{90, 32767, 5}, {40, 32767, 5}}, 1},
      {"a seventh member is not ranked", 1, {{90, 9, 9}, {90, 9, 9}, {90, 9, 9}, {90, 9, 9}, {90, 9, 9},
                                              {90, 9, 9}, {80, 1, 1}}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AiFight f;
    std::vector<Slot> slots;
    // The cases count members from 0 while slot 0 belongs to the foe, so the returned slots are
    // kept to translate the index.
    for (const auto& m : c.members) slots.push_back(f.member(m[0], 0, m[1], m[2]));
    EXPECT_TRUE(enemy_ai::choose_target(f.cx, 0, f.foe(), c.mode));
    EXPECT_EQ(f.foe().has_target, 1);
    EXPECT_EQ(f.foe().target, slots[c.want]);
  }
}

// The member at 40 would win by distance, but no_loss takes it out of the ranking while the one at
// 90 is there. When nobody else is left it is still taken, so the foe does not go without a
// target.
TEST(EnemyAiTarget, AnUnseenMemberIsOnlyRankedAlone) {
  AiFight f;
  const Slot far = f.member(90, 0);
  const Slot near = f.member(40, 0);
  f.scene.at(near).no_loss = 1;
  EXPECT_TRUE(enemy_ai::choose_target(f.cx, 0, f.foe(), 0));
  EXPECT_EQ(f.foe().target, far);
  AiFight alone;
  const Slot only = alone.member(40, 0);
  alone.scene.at(only).no_loss = 1;
  EXPECT_TRUE(enemy_ai::choose_target(alone.cx, 0, alone.foe(), 0));
  EXPECT_EQ(alone.foe().target, only);
}

TEST(EnemyAiTarget, TrackingGivesTheGapHeadingAndApproach) {
  AiFight f;
  const Slot m = f.member(115, 0);
  EXPECT_TRUE(enemy_ai::choose_target(f.cx, 0, f.foe(), 0));
  // 115 less the radii 10 and 5; keep 200 gives 1 - 0.5.
  EXPECT_EQ(f.foe().gap, f32(100.0f));
  EXPECT_EQ(f.foe().approach, f32(0.5f));
  EXPECT_EQ(f.foe().target, m);
  // Holding: approach 0; keep range 0: the old value stays.
  f.cx.hold = 1;
  enemy_ai::track(f.cx, 0);
  EXPECT_EQ(f.foe().approach, 0u);
  f.cx.hold = 0;
  // The approach divides the gap by keep_range, so 0 gives no usable result. The planted 0.7
  // matches neither earlier value and shows that track left the field alone.
  f.tables.enemies[0].ai.keep_range = 0;
  f.foe().approach = f32(0.7f);
  enemy_ai::track(f.cx, 0);
  EXPECT_EQ(f.foe().approach, f32(0.7f));
  // A target that goes down is dropped.
  f.scene.at(m).state = 2;
  enemy_ai::track(f.cx, 0);
  EXPECT_EQ(f.foe().has_target, 0);
}

// The member at 5000 is beyond the search range of 1000, which leaves the confused foe itself. A
// drift uses up one draw to turn the aim, so the cases without a drift get an empty script. Timer
// 4 is binary 100, which has bit 2 set.
TEST(EnemyAiTarget, AConfusedFoeAloneTargetsItself) {
  struct Case {
    const char* name;
    std::int32_t size_class;
    std::uint16_t timer;
    std::vector<std::uint32_t> draws;
    bool drifts;
  } kCases[] = {
      {"size class 1 drifts", 1, 0, {0x40000000u}, true},
      {"size class 2 does not", 2, 0, {}, false},
      {"size class 4 drifts", 4, 0, {0x40000000u}, true},
      {"not on frames with timer bit 2", 3, 4, {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AiFight f(c.draws);
    f.tables.enemies[0].ai.size_class = c.size_class;
    f.member(5000, 0);
    f.foe_slot().cond_b_timer = 30;
    f.foe().timer = c.timer;
    f.foe().aim_heading = 0;
    EXPECT_TRUE(enemy_ai::choose_target(f.cx, 0, f.foe(), 0));
    EXPECT_EQ(f.foe().target, Slot{0});
    enemy_ai::track(f.cx, 0);
    EXPECT_EQ(f.foe().gap, 0u);
    // Gap 0 over keep range 200 would give 1 - 0 = 1, so a foe targeting itself gets 0.5 by a rule
    // of its own.
    EXPECT_EQ(f.foe().approach, f32(0.5f));
    EXPECT_EQ(f.foe().aim_heading != 0, c.drifts);
  }
}

// A skill row with a reach, a cost and target flags.
void set_skill(SkillRow& row, float reach, std::int32_t cost, std::uint32_t flags = 0) {
  const std::uint32_t r = f32(reach);
  // The reach lies in the byte block as a little-endian float at bytes 4 to 7. For example, 30.0
  // is 0x41F00000 and is stored as 00, 00, F0, 41.
  for (std::size_t i = 0; i < 4; ++i) row.block[4 + i] = static_cast<std::uint8_t>(r >> (8 * i));
  row.sp_cost = cost;
  row.flags = flags;
  row.name = {'s'};
}

// A foe 40 from its target (gap 25) with its two attacks and table skills 20 and 21.
struct ActionFight : AiFight {
  // The costs are 0, 5, 8 and 12 and the reach is 30, so at SP 20 and gap 25 all four candidates
  // start out usable and a test takes away what it needs. The skills must be in the tables before
  // fill_candidates reads them; its mask has one byte set for each of the four.
  explicit ActionFight(std::vector<std::uint32_t> draws = {}) : AiFight(std::move(draws)) {
    EnemyEntry& row = tables.enemies[0];
    set_skill(row.skills[0], 30.0f, 0);
    set_skill(row.skills[1], 30.0f, 5);
    set_skill(tables.skills[20], 30.0f, 8);
    set_skill(tables.skills[21], 30.0f, 12);
    row.ai.table_skills = {20, 21};
    enemy_ai::fill_candidates(tables, foe(), 0x0000'0000'0101'0101ull);
    target = member(40, 0);
    EXPECT_TRUE(enemy_ai::choose_target(cx, 0, foe(), 0));
    foe_slot().sp = 20;
  }
  Slot target = 0;
};

TEST(EnemyAiAction, CandidatesFillInOrderWithEqualWeights) {
  ActionFight f;
  ASSERT_EQ(f.foe().candidate_count, 4);
  const std::uint8_t kinds[] = {0, 1, 2, 3};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.foe().candidates[i].kind, kinds[i]);
    EXPECT_EQ(f.foe().candidates[i].weight, f32(0.25f));
  }
  EXPECT_EQ(f.foe().candidates[2].skill, (SkillRef{SkillRef::kTable, 0, 20}));
  // The entry after the last one has kind 255, which cannot be mistaken for the real kind 0.
  EXPECT_EQ(f.foe().candidates[4].kind, 255);
  // Fixed skills weigh less or more; the weights still sum to 1.
  EnemyState s = f.foe();
  // Weighing runs on the copy s. Id 180 brings a weight down to exactly 0, and id 176 lifts
  // candidate 1 above the ordinary candidate 2.
  s.candidates[0].skill_id = 180;
  s.candidates[1].skill_id = 176;
  enemy_ai::weigh_candidates(s);
  EXPECT_EQ(s.candidates[0].weight, 0u);
  EXPECT_TRUE(ps2f::lt(s.candidates[2].weight, s.candidates[1].weight));
}

// The drawn fraction is matched against the shares in candidate order. With four shares of 0.25,
// 0x7F000000 gives a fraction just under 1 and lands in the last share, while 0x80000000 gives 0
// and lands in the first. A fraction of exactly 1.0 lies past the end of the shares, so nothing is
// picked. At SP 0 the free attack alone is left and takes the same high draw.
TEST(EnemyAiAction, ChoiceChecksCostReachAndConfusion) {
  struct Case {
    const char* name;
    std::int16_t sp;
    float gap_x;
    std::int16_t confuse, bind;
    std::vector<std::uint32_t> draws;
    bool chosen;
    std::uint16_t kind;
  } kCases[] = {
      {"SP below every cost but the free attack: the first", 0, 40, 0, 0, {0x7F000000u}, true, 0},
      {"a high draw picks the last affordable", 20, 40, 0, 0, {0x7F000000u}, true, 3},
      {"the top draw rounds to 1.0 and picks nothing", 20, 40, 0, 0, {0x7FFFFFFFu}, false, 0},
      {"the lowest draw picks the first", 20, 40, 0, 0, {0x80000000u}, true, 0},
      {"out of reach: nothing, no draw", 20, 900, 0, 0, {}, false, 0},
      {"bound: nothing, no draw", 20, 40, 0, 9, {}, false, 0},
      {"confused: the first candidate without a draw", 20, 40, 9, 0, {}, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ActionFight f(c.draws);
    f.foe_slot().sp = c.sp;
    // Moving the target leaves the stored gap stale, so track has to run before the choice. At 900
    // the gap becomes 885, far over the reach of 30.
    f.scene.at(f.target).pos = f.scene.at(f.target).center = ai_point(c.gap_x, 0);
    enemy_ai::track(f.cx, 0);
    // Set after track, so the confused foe still holds the member as its target and the action is
    // aimed at that slot.
    f.foe_slot().cond_b_timer = c.confuse;
    f.foe_slot().cond_d_timer = c.bind;
    EXPECT_EQ(enemy_ai::choose_action(f.cx, 0), c.chosen);
    if (c.chosen) {
      EXPECT_EQ(f.foe().action_kind, c.kind);
      EXPECT_EQ(f.foe().action_target, f.target);
    }
  }
  // With SP 3 only the free attack is affordable.
  ActionFight poor;
  poor.foe_slot().sp = 3;
  EXPECT_EQ(enemy_ai::check_candidates(poor.cx, 0, poor.foe()), 1);
  EXPECT_EQ(poor.foe().candidates[1].affordable, 0);
  EXPECT_EQ(poor.foe().candidates[3].affordable, 0);
}

// The first candidate loses its skill and the third gets an id that is not usable, which leaves
// the second. It must then cover the whole range of draws: with a bare share of one third it would
// miss the lowest or the highest of them.
TEST(EnemyAiAction, OneEnabledCandidateTakesEveryDraw) {
  for (const std::uint32_t d : {0x80000000u, 0u, 0x7F000000u}) {
    SCOPED_TRACE(d);
    ActionFight f({d});
    // Only the second of three equal candidates is affordable.
    f.foe().candidate_count = 3;
    f.foe().candidates[0].skill = {};
    f.foe().candidates[2].skill_id = 300;
    enemy_ai::weigh_candidates(f.foe());
    EXPECT_TRUE(enemy_ai::choose_action(f.cx, 0));
    EXPECT_EQ(f.foe().action_kind, 1);
  }
}

// Kinds 0, 1 and 4 use the same own skill of cost 5, so the kind and not the price explains why SP
// stays at 20 or drops to 15. Kind 2 has a skill of cost 8 and is not charged here either. In its
// answer the middle number is the target's slot, 1.
TEST(EnemyAiAction, TakingAnActionPaysOnlyForTheLaterOwnSkills) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    SkillRef skill;
    std::int16_t sp_after;
    enemy_ai::TakenAction taken;
    std::size_t requests;
  } kCases[] = {
      {"kind 0 pays nothing", 0, {SkillRef::kOwn, 1, -1}, 20, {2, 0, 7}, 0},
      {"kind 1 pays nothing", 1, {SkillRef::kOwn, 1, -1}, 20, {2, 0, 7}, 0},
      {"kind 4 pays its cost", 4, {SkillRef::kOwn, 1, -1}, 15, {4, 1, 7}, 1},
      {"kind 2 names its target", 2, {SkillRef::kTable, 0, 20}, 20, {1, 1, 7}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ActionFight f;
    f.foe().action_kind = c.kind;
    f.foe().action = c.skill;
    f.foe().action_target = f.target;
    f.foe().action_value = 7;
    EXPECT_EQ(enemy_ai::take_action(f.cx, 0), c.taken);
    EXPECT_EQ(f.foe_slot().sp, c.sp_after);
    ASSERT_EQ(f.cx.requests.size(), c.requests);
    if (c.requests != 0) {
      EXPECT_EQ(f.cx.requests[0], (MotionRequest{.kind = MotionRequest::kAction, .skill = c.skill}));
    }
  }
}

TEST(EnemyAiAction, TheWeakestFellowIsAPriorityAndAFoeWithoutStateCountsAsSpent) {
  ActionFight f;
  set_skill(f.tables.skills[22], 500.0f, 0, 0x40000);
  // Added by hand behind the four filled candidates, so the count has to be raised with it. Its
  // reach of 500 covers the fellow, and the script holds no draw, so the pick does not come from a
  // weighted choice.
  f.foe().candidates[4] = {.skill = {SkillRef::kTable, 0, 22}, .skill_id = 22, .kind = 2};
  f.foe().candidate_count = 5;
  // At a quarter of its health the foe itself would be a strong choice. The fellow still comes out
  // weaker, because a missing state ranks below 0.25.
  f.foe().health = f32(0.25f);
  // A fellow foe in reach without a state.
  CharaHead h;
  h.flags = 0x20;
  Chara fellow = Chara::new_inline(h, {});
  fellow.center = ai_point(10, 10);
  // The empty state entry goes in first and keeps the indices in step; being empty, it is what
  // makes the fellow count as stateless.
  f.states.emplace_back();
  const Slot other = f.scene.push(std::move(fellow), 1);
  EXPECT_TRUE(enemy_ai::choose_action(f.cx, 0));
  EXPECT_EQ(f.foe().action_kind, 2);
  EXPECT_EQ(f.foe().action_target, other);
}

std::vector<std::uint16_t> request_kinds(const EnemyCx& cx) {
  std::vector<std::uint16_t> kinds;
  for (const MotionRequest& r : cx.requests) kinds.push_back(r.kind);
  return kinds;
}

// think advances the timer before it compares, so 240 becomes 241 and takes a draw, while 239
// becomes 240 and takes none. The chase is given up when the low three bits of the draw are 0,
// about one draw in eight. The member at 900 is far beyond the reach of 50, so the chase cannot
// end by arriving.
TEST(EnemyAiThink, AChaseGivesUpOnALowDrawAfter240Frames) {
  struct Case {
    const char* name;
    std::uint16_t timer;
    std::vector<std::uint32_t> draws;
    std::uint16_t state;
  } kCases[] = {
      {"low three bits 0 at 241: pause", 240, {0xFFFFFFF8u}, 5},
      {"low bits 1 at 241: chase on", 240, {0x00000001u}, 3},
      {"at 240 no draw is taken", 239, {}, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AiFight f(c.draws);
    f.tables.enemies[0].ai.reach = f32(50.0f);
    f.member(900, 0);
    ASSERT_TRUE(enemy_ai::choose_target(f.cx, 0, f.foe(), 0));
    f.foe().state = 3;
    f.foe().timer = c.timer;
    enemy_ai::think(f.cx, 0);
    EXPECT_EQ(f.foe().state, c.state);
  }
}

// The timer is advanced before the comparison here too: a start at 239 is seen as 240 and goes on,
// a start at 240 is seen as 241 and ends. think_leashed allows 60 frames more. Action_done is left
// unset, so the time limit alone ends the attack.
TEST(EnemyAiThink, AnAttackEndsAt241OrLeashedAt301WithoutBeingDone) {
  struct Case {
    const char* name;
    bool leashed;
    std::uint16_t timer;
    std::uint16_t state;
  } kCases[] = {
      {"think at 240 attacks on", false, 239, 6},
      {"think at 241 ends", false, 240, 0},
      {"leashed at 300 attacks on", true, 299, 6},
      {"leashed at 301 ends", true, 300, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AiFight f;
    f.tables.enemies[0].ai.cooldown = 40;
    f.cx.cooldown_bonus = 2;
    f.member(100, 0);
    ASSERT_TRUE(enemy_ai::choose_target(f.cx, 0, f.foe(), 0));
    f.foe().state = 6;
    f.foe().timer = c.timer;
    f.foe().cooldown = 0;
    if (c.leashed) {
      enemy_ai::think_leashed(f.cx, 0);
    } else {
      enemy_ai::think(f.cx, 0);
    }
    EXPECT_EQ(f.foe().state, c.state);
    // Ending the attack starts a cooldown of 56: 40 from the row and 16 for the bonus of 2. An
    // attack that goes on leaves it at 0.
    EXPECT_EQ(f.foe().cooldown, c.state == 0 ? 56 : 0);
  }
}

TEST(EnemyAiThink, FarTiersSeeSearchAndLeashAt50000) {
  AiFight f;
  f.tables.enemies[0].ai.sight_range = f32(10.0f);
  f.tables.enemies[0].ai.home_range = f32(20.0f);
  for (const std::uint16_t tier : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(tier);
    f.foe().tier = tier;
    // From tier 3 up the row's own ranges no longer count, and all three functions answer 50000.
    const bool far = tier >= 3;
    EXPECT_EQ(enemy_ai::sight_range(f.tables, f.foe()), far ? f32(50000.0f) : f32(10.0f));
    EXPECT_EQ(enemy_ai::search_range(f.tables, f.foe()), far ? f32(50000.0f) : f32(1000.0f));
    EXPECT_EQ(enemy_ai::home_range(f.tables, f.foe()), far ? f32(50000.0f) : f32(20.0f));
  }
}

TEST(EnemyAiThink, ATierTwoFoeVanishesWhenItsActionEnds) {
  AiFight f;
  const Slot m = f.member(100, 0);
  (void)m;
  f.foe().tier = 2;
  f.foe().state = 8;  // counting only, so the frames show the vanish alone
  // An action that ran before while the skill is now 0 reads as one that has just ended, which
  // starts the vanish.
  f.foe().was_acting = 1;
  f.foe_slot().skill = 0;
  // The vanish moves one step per call: the first sets the phase, the second takes the foe out of
  // scene.foes, the third puts it back and the fourth clears the phase. Requests add up over the
  // calls, so the list read after the third shows the sequence from -2.0 to 2200.0.
  enemy_ai::think_leashed(f.cx, 0);
  EXPECT_EQ(f.foe().vanish_phase, 1);
  EXPECT_TRUE(f.cx.requests.empty());
  enemy_ai::think_leashed(f.cx, 0);
  EXPECT_FALSE(f.scene.foes.holds(0));
  enemy_ai::think_leashed(f.cx, 0);
  EXPECT_TRUE(f.scene.foes.holds(0));
  ASSERT_EQ(request_kinds(f.cx), (std::vector<std::uint16_t>{9, 3, 9}));
  EXPECT_EQ(f.cx.requests[0].value, f32(-2.0f));
  EXPECT_EQ(f.cx.requests[2].value, f32(2200.0f));
  enemy_ai::think_leashed(f.cx, 0);
  EXPECT_EQ(f.foe().vanish_phase, 0);
}

// The mode is the signed remainder of the draw by 3, and in C++ that keeps the sign of the draw:
// -5 % 3 is -2, and so is -2147483648 % 3. A negative mode is not a ranking, so the member at 300
// is taken for being first in range. A draw of 3 leaves mode 0, and the member at 60 wins.
TEST(EnemyAiThink, ANegativeRandomModeTakesTheFirstMemberInRange) {
  struct Case {
    const char* name;
    std::uint32_t draw;
    std::size_t want;
  } kCases[] = {
      {"-5 leaves -2: the first in range", 0xFFFFFFFBu, 0},
      {"INT_MIN leaves -2 too", 0x80000000u, 0},
      {"3 leaves 0: the nearest", 3, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AiFight f({c.draw});
    const Slot first = f.member(300, 0);
    const Slot nearest = f.member(60, 0);
    f.foe().state = 7;
    f.foe().timer = 5;
    f.foe().action_done = 1;
    f.foe().group_member = 0;
    f.foe().cooldown = 9;
    enemy_ai::think(f.cx, 0);
    EXPECT_EQ(f.foe().target, c.want == 0 ? first : nearest);
    // A leader with a cooldown closes in.
    EXPECT_EQ(f.foe().state, 1);
    EXPECT_EQ(f.foe().action_done, 0);
  }
}

TEST(EnemyAiThink, ASlainFoeReportsItsLevelBeforeItsRowAndIsGone31FramesLater) {
  testkit::PlayEventLog log;
  AiFight f;
  f.tables.enemies[0].ai.home_range = f32(5000.0f);
  f.member(100, 0);
  f.foe().row = 0;
  f.foe_slot().hp = 0;
  f.foe_slot().head().level = 12;
  // With HP at 0 this call alone moves the foe to state 8 and its character to the downed state 2.
  // It is not part of the frames counted below.
  enemy_ai::post_step(f.cx, 0);
  EXPECT_EQ(f.foe().state, 8);
  EXPECT_EQ(f.foe_slot().state, 2);
  int frames = 0;
  // The cap of 200 keeps a foe stuck in state 8 from hanging the test; the frame count then fails
  // instead.
  while (f.foe().state == 8 && frames < 200) {
    enemy_ai::think(f.cx, 0);
    enemy_ai::post_step(f.cx, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 91);
  // Kind 4 carries the level 12 and kind 5 the row 0. Their order matters to a reader of the
  // events, who has the level by the time the row arrives.
  ASSERT_EQ(request_kinds(f.cx), (std::vector<std::uint16_t>{2, 2, 3, 4, 5}));
  EXPECT_EQ(f.cx.requests[3].value, 12u);
  EXPECT_EQ(f.cx.requests[4].value, 0u);
  EXPECT_EQ(f.foe().presence, 2);
  EXPECT_EQ(f.foe().left_scene, 1);
  EXPECT_EQ(log.take().size(), 1u);
  frames = 0;
  // The count starts again after the reports, so the 31 frames are those the foe spends before its
  // character reaches state 3.
  while (f.foe_slot().state != 3 && frames < 200) {
    enemy_ai::think(f.cx, 0);
    enemy_ai::post_step(f.cx, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 31);
}

// The member at 30 leaves a gap of 15, inside reach 50 and outside reach 10. A request for 6 needs
// an action, and without one the reach decides between 0 and 3. Holding turns a request for 1 into
// 0, while a request for 4 goes through unchanged.
TEST(EnemyAiThink, StateRequestsFollowHoldGroupAndCooldown) {
  struct Case {
    const char* name;
    std::uint16_t requested;
    std::uint8_t hold;
    std::int32_t group_member;
    std::int16_t cooldown;
    float reach;
    std::uint16_t state;
  } kCases[] = {
      {"6 without an action, in reach: rethink", 6, 0, 1, 0, 50, 0},
      {"6 without an action, out of reach: chase", 6, 0, 1, 0, 10, 3},
      {"1 for a leader: close in", 1, 0, 0, 0, 50, 1},
      {"1 with a cooldown: close in", 1, 0, 1, 5, 50, 1},
      {"1 for a follower without an action: close in", 1, 0, 1, 0, 50, 1},
      {"1 while holding: rethink", 1, 1, 1, 0, 50, 0},
      {"any other state as asked", 4, 0, 1, 0, 50, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AiFight f;
    f.tables.enemies[0].ai.reach = f32(c.reach);
    f.member(30, 0);
    ASSERT_TRUE(enemy_ai::choose_target(f.cx, 0, f.foe(), 0));
    f.cx.hold = c.hold;
    f.foe().group_member = c.group_member;
    f.foe().cooldown = c.cooldown;
    // No case expects state 2 or timer 9, so a request that changed nothing would fail. The timer
    // restarts at 0 even when the foe ends up in another state than the one asked for.
    f.foe().state = 2;
    f.foe().timer = 9;
    enemy_ai::request_state(f.cx, 0, c.requested);
    EXPECT_EQ(f.foe().state, c.state);
    EXPECT_EQ(f.foe().timer, 0);
  }
}

// Race sizes 3 and 5 split the eight rows into 0 to 2 and 3 to 7, and a row's base is the first of
// its race: row 2 gives 0, row 7 gives 3. An override counts only together with the marker, so row
// 4 goes to 1 while rows 5 and 6, with one of the two each, stay at 3.
TEST(EnemyAiShared, BaseRowsAndSizeClassesOfFoeRows) {
  AiFight f;
  f.tables.enemies.resize(8);
  f.tables.race_sizes = {3, 5};
  f.tables.enemies[4].ai.marker = 64;
  f.tables.enemies[4].ai.override_row = 1;
  f.tables.enemies[5].ai.override_row = 1;  // no marker: grouped
  f.tables.enemies[6].ai.marker = 64;       // marked without an override: grouped
  f.tables.enemies[2].ai.size_class = 3;
  struct Case {
    std::int32_t row, base;
  } kCases[] = {{0, 0}, {2, 0}, {3, 3}, {4, 1}, {5, 3}, {6, 3}, {7, 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(f.tables.base_row_of(c.row), c.base);
  }
  // A nonzero first argument forces class 0, and so does a row outside the table, such as -1 or 8
  // with eight rows.
  EXPECT_EQ(f.tables.size_class_of(0, 2), 3);
  EXPECT_EQ(f.tables.size_class_of(1, 2), 0);  // flagged, even with a class
  EXPECT_EQ(f.tables.size_class_of(0, -1), 0);
  EXPECT_EQ(f.tables.size_class_of(0, 8), 0);
}

TEST(EnemyAiStateDeathTest, ABaseRowPastTheFoeRowsStops) {
  AiFight f;
  // The fight has a single foe row, 0, so 1 is the first index past the end. The lookup stops the
  // program there instead of answering with a default.
  EXPECT_DEATH(f.tables.base_row_of(1), "a foe row past the table");
}

TEST(EnemyAiStateDeathTest, ASecondTakeStops) {
  AiFight f;
  // While with_state holds the state, the work must go through the reference it passes in. Calling
  // update for the same slot would take the state a second time, and that stops the program.
  EXPECT_DEATH(enemy_ai::with_state(f.cx, 0, [&](EnemyState&) { enemy_ai::update(f.cx, 0); }), "an enemy's state");
}

// Being taken shows in the list entry itself: it reads as absent during the call although the
// state is not copied out. The tag is restored afterwards for both 0 and 1, and changes made
// through the reference stay.
TEST(EnemyAiState, ATakenStateIsAbsentFromTheListUntilItIsPutBack) {
  AiFight f;
  for (const std::uint8_t tag : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int{tag});
    (*f.cx.states)[0].tag = tag;
    enemy_ai::with_state(f.cx, 0, [&](EnemyState& s) {
      EXPECT_FALSE((*f.cx.states)[0].present());
      EXPECT_EQ(&s, &(*f.cx.states)[0]);  // worked on where it lies
      s.timer = 77;
    });
    EXPECT_EQ((*f.cx.states)[0].tag, tag);
    EXPECT_EQ((*f.cx.states)[0].timer, 77);
  }
}

TEST(EnemyAiStateDeathTest, AListThatGrowsUnderACallStops) {
  AiFight f;
  // One element more than the capacity forces the vector to reallocate, which would leave the
  // reference held by the call pointing at freed memory. with_state notices the move and stops, so
  // the list must not grow during an AI call.
  EXPECT_DEATH(enemy_ai::with_state(f.cx, 0, [&](EnemyState&) { f.cx.states->resize(f.cx.states->capacity() + 1); }),
               "an enemy's state moved during its AI call");
}

}  // namespace
}  // namespace tovel::battle
