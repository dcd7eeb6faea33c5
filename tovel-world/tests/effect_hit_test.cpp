/*
 * Lands strikes, attacker hits and point hits on a small scripted battle and checks the notes they
 * write and the counters they leave on the running actions. A case builds a battle state, ties a
 * link to it, applies one or more hits through the link and compares the transcript of notes.
 * Random numbers come from a list given with the case, so the amounts are exact. The counters live
 * in the state's shared flow, which a hit borrows and must have released by the time it returns.
 */
#include "tovel/world/effect_hit.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/world/area.h"
#include "tovel/world/combat.h"
#include "tovel/world/town.h"

namespace tovel::world {
namespace {

using battle::testkit::at_xy;

// The action whose counter the hits use.
constexpr std::int32_t kAction = 7;
constexpr std::uint32_t kStrike = 10;  // one target
constexpr std::uint32_t kArea = 11;    // everyone within 100 of a point

// The player at slot 0 standing at `player`, a party member at 1 that strikes, and two
// foes without protect gauges at 2 and 3 whose points (offsets from the player) lie at x
// 1500 and 5000.
CombatState combat(ps2f::Vec4 player = at_xy(0, 0), std::int16_t counter = 0) {
  // The setup is shared by pointer with the state, so both skill rows must be filled in before
  // make() takes it.
  auto shared = std::make_shared<combat::CombatSetup>();
  shared->tables = battle::testkit::tables();
  shared->tables.skills[kStrike] = battle::testkit::skill_row({});
  // The row keeps its range as the raw bits of a float, hence the bit_cast.
  shared->tables.skills[kArea] = battle::testkit::skill_row({.range = std::bit_cast<std::uint32_t>(100.0f)});
  CombatState state = CombatState::make(shared, 1);
  battle::testkit::SceneBuilder b;
  b.slot(battle::testkit::member_fighter(0x01, 0));
  b.last().pos = player;
  b.slot(battle::testkit::member_fighter(0x02, 1));
  b.last().party_bits = 1;
  b.last().ai = 1;
  for (const float x : {1500.0f, 5000.0f}) {
    b.slot(battle::testkit::foe_fighter(0x20));
    b.last().center = at_xy(x, 0);
    // With -1 the foe has no gauge, so hits on it write no protect notes unless a test raises the
    // maximum.
    b.last().foe()->row.protect_max = -1;
  }
  state.scene = b.build();
  state.player_slot = 0;
  // Action 3 stands first, so a lookup that took the front action instead of matching the id would
  // disturb its counter of 5.
  state.flow.borrow_mut()->actions = {{.id = 3, .hit_counter = 5}, {.id = kAction, .hit_counter = counter}};
  return state;
}

// Gives -99 when no action has the id, a value apart from the -1 that a used-up counter holds.
std::int16_t counter_of(const CombatState& state, std::uint32_t id) {
  for (const battle::RunningAction& a : state.flow.borrow()->actions) {
    if (a.id == id) return a.hit_counter;
  }
  return -99;
}

// One battle with everything a hit touches. The link is made last, from the members beside it, and
// its random pointer leads into this same object, so a Landing has to stay where it was built.
struct Landing {
  CombatState state;
  battle::Notes notes;
  battle::testkit::ScriptedRand rand;
  CombatLink link;
  Landing(CombatState s, const std::vector<std::uint32_t>& draws, std::int32_t place_kind = 0)
      : state(std::move(s)), rand(draws) {
    TownState place;
    place.kind = place_kind;
    link = combat_link(state, AreaCommon{}, place, notes);
    link.random = &rand;
  }
};

// The notes of a bonus hit of kStrike by slot 1 on slot 2. Its 288 is twice the 144 of a plain
// hit, and it needs no random draw.
constexpr const char* kBonus =
    "AttributeCriticalParticle on=#2\nChatAttributeCritical on=#1\nAffect kind=1 amount=288 skill=10 extra=0 on=#2 "
    "by=#1\nChatAttack dmg=288 sid=10 ai=#1 on=#2\n";

// A counter of 1 makes an action strike the bonus hit and becomes -1, while a counter of 0 gives
// the plain 144 and stays 0. A point hit with the counter at 1 still does 144 and leaves the 1,
// since it names no action. Its range of 100 around x 1500 takes in the foe there but not the one
// at 5000.
TEST(EffectHit, LandsThroughTheDamageWithTheActionsCounter) {
  struct Case {
    const char* name;
    EffectHit hit;
    std::int16_t counter;
    // The random numbers the hit takes, in order; the cases that do no damage list none, and
    // neither does the bonus hit.
    std::vector<std::uint32_t> draws;
    const char* notes;
    std::int16_t counter_after;
  } kCases[] = {
      {"an attacker hit without an attacker writes the counter back unchanged and does no damage",
       AttackerHit{std::nullopt, 1, 2, at_xy(1500, 0), kAction, 0x20, kStrike}, 1, {}, "", 1},
      {"an action strike of a finished action does nothing", ActionStrike{1, 1, 1, 2, 99, kStrike}, 1, {}, "", 1},
      {"an action strike without its subject does no damage", ActionStrike{0, 1, 1, 2, kAction, kStrike}, 1, {}, "", 1},
      {"an action strike with a clear flag does no damage", ActionStrike{1, 1, 0, 2, kAction, kStrike}, 1, {}, "", 1},
      {"an action strike lands the bonus hit and writes the counter back used up",
       ActionStrike{1, 1, 1, 2, kAction, kStrike}, 1, {}, kBonus, -1},
      {"an attacker hit strikes its given target", AttackerHit{1, 1, 2, at_xy(0, 0), kAction, 0x20, kStrike}, 0, {95},
       "Affect kind=1 amount=144 skill=10 extra=0 on=#2 by=#1\nChatAttack dmg=144 sid=10 ai=#1 on=#2\n", 0},
      {"an attacker hit on no given target strikes the attacker",
       AttackerHit{1, 0, 2, at_xy(0, 0), kAction, 0x20, kStrike}, 0, {95},
       "Affect kind=1 amount=144 skill=10 extra=0 on=#1 by=#1\n", 0},
      {"a point hit uses no counter", PointHit{1, 1, at_xy(1500, 0), 0x20, kArea}, 1, {95},
       "Affect kind=1 amount=144 skill=11 extra=0 on=#2 by=#1\n", 1},
      {"a point hit not given does nothing", PointHit{0, 1, at_xy(1500, 0), 0x20, kArea}, 1, {}, "", 1},
      {"a skill past the rows does nothing", ActionStrike{1, 1, 1, 2, kAction, 304}, 1, {}, "", 1},
      {"a negative skill does nothing", ActionStrike{1, 1, 1, 2, kAction, 0xFFFFFFFFu}, 1, {}, "", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Landing l(combat(at_xy(0, 0), c.counter), c.draws);
    apply_effect_hit(l.link, c.hit);
    EXPECT_EQ(battle::testkit::transcript(l.notes), c.notes);
    EXPECT_EQ(counter_of(l.state, kAction), c.counter_after);
    EXPECT_EQ(counter_of(l.state, 3), 5);
    // A borrow still held here would make the next hit of the frame stop the program.
    EXPECT_FALSE(l.state.flow.borrowed());
  }
}

// The first strike turns the counter from 1 to -1. The second reads that -1: it still does 288 but
// without the two critical notes.
TEST(EffectHit, TwoHitsOfOneActionInAFrameSeeTheCounterTheFirstLeft) {
  Landing l(combat(at_xy(0, 0), 1), {95});
  apply_effect_hit(l.link, ActionStrike{1, 1, 1, 2, kAction, kStrike});
  apply_effect_hit(l.link, ActionStrike{1, 1, 1, 2, kAction, kStrike});
  EXPECT_EQ(battle::testkit::transcript(l.notes),
            std::string(kBonus) +
                "Affect kind=1 amount=288 skill=10 extra=0 on=#2 by=#1\nChatAttack dmg=288 sid=10 ai=#1 on=#2\n");
  EXPECT_EQ(counter_of(l.state, kAction), -1);
}

// The foe at offset 1500 is the one to hit. In the town case it stands at 23000 + 1500 = 24500,
// and the point -23500 + 48000 lands exactly there. In the dungeon 59000 + 1500 = 60500 equals 500
// + 60000. With the player slot cleared the 1500 counts from the origin, so a point at 1500 hits
// although the player is at 23000.
TEST(EffectHit, AFarPointMovesToItsImageNearestThePlayer) {
  struct Case {
    const char* name;
    std::int32_t place_kind;
    ps2f::Vec4 player, point;
    bool player_slot;
    const char* notes;
  } kCases[] = {
      {"a town wraps at 48000", 0, at_xy(23000, 0), at_xy(-23500, 0), true, "on=#2"},
      {"a field wraps at 48000", 1, at_xy(23500, 0), at_xy(-23000, 0), true, "on=#2"},
      {"a dungeon wraps at 60000", 2, at_xy(59000, 0), at_xy(500, 0), true, "on=#2"},
      {"a near point stays where it is", 2, at_xy(1000, 0), at_xy(2500, 0), true, "on=#2"},
      {"a dungeon does not wrap a town's span", 2, at_xy(23000, 0), at_xy(-23500, 0), true, ""},
      {"without a player slot the point stands", 0, at_xy(23000, 0), at_xy(1500, 0), false, "on=#2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Landing l(combat(c.player), {95}, c.place_kind);
    if (!c.player_slot) l.link.player_slot.reset();
    apply_effect_hit(l.link, PointHit{1, 1, c.point, 0x20, kArea});
    const std::string notes = battle::testkit::transcript(l.notes);
    if (*c.notes) {
      EXPECT_NE(notes.find(c.notes), std::string::npos) << notes;
    } else {
      EXPECT_EQ(notes, "");
      // No hit took the scripted 95, so the test draws it here to use up the list.
      l.rand.next_u32();
    }
  }
}

TEST(EffectHit, AnEffectsHitFillsAProtectGauge) {
  Landing l(combat(), {95});
  l.state.scene.at(2).foe()->row.protect_max = 101;
  apply_effect_hit(l.link, ActionStrike{1, 1, 1, 2, kAction, kStrike});
  EXPECT_EQ(battle::testkit::transcript(l.notes),
            "Protect broken=0 kind=-1 on=#2\nSetProtect state=0 on=#2\nAffect kind=1 amount=144 skill=10 extra=0 on=#2 "
            "by=#1\nChatAttack dmg=144 sid=10 ai=#1 on=#2\n");
  EXPECT_EQ(l.state.scene.at(2).foe()->shared.data.protect_break, 300);
}

TEST(EffectHit, WithoutACombatStateNothingLands) {
  Landing l(combat(), {});
  // A null action list stands for no running battle: the hit must return before it writes a note
  // or draws a number.
  l.link.actions = nullptr;
  apply_effect_hit(l.link, ActionStrike{1, 1, 1, 2, kAction, kStrike});
  EXPECT_TRUE(l.notes.empty());
}

// EXPECT_DEATH runs its statement in a child process, so the parent's battle is unchanged. The
// borrow in `held` has to outlive the call, or the hit would find the flow free.
TEST(EffectHitDeathTest, AHeldBorrowOrAPlayerPastTheSceneStops) {
  {
    Landing l(combat(), {});
    const auto held = l.state.flow.borrow();
    EXPECT_DEATH(apply_effect_hit(l.link, ActionStrike{1, 1, 1, 2, kAction, kStrike}), "already borrowed");
  }
  {
    Landing l(combat(), {});
    l.link.player_slot = 9;
    EXPECT_DEATH(apply_effect_hit(l.link, PointHit{1, 1, at_xy(0, 0), 0x20, kArea}),
                 "scene slot 9 past the scene's 4 slots");
  }
}

}  // namespace
}  // namespace tovel::world
