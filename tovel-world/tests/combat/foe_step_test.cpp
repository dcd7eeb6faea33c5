#include <array>
#include <bit>
#include <memory>

#include <gtest/gtest.h>

#include "foe_battle.h"
#include "frame_fakes.h"
#include "synthetic_fight.h"
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/gimetc.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/foe_step.h"
#include "tovel/world/combat_ops.h"

namespace tovel::world {
namespace {

using battle::testkit::FoeBattle;
using testing::FrameWorld;
using testing::take_foe_battle;

// A running world whose fight is the scripted battle's: its tables, the party of three
// (the player at slot 0) and its foes at slots 3 on, every foe on chain 0 and in the
// area's key. World combat is the default one, so the world's own foe step runs.
struct FoeWorld {
  FrameWorld f;
  CombatContext context;

  explicit FoeWorld(std::size_t foes = 2) {
    take_foe_battle(f.world.combat, foes);
    context.save = &f.world.save_record.save;
    context.party_free = 1;
  }
  void step(std::uint32_t frames) {
    for (std::uint32_t n = 0; n < frames; ++n) f.world.combat.ops->combat_step_characters(f.world, context);
  }
  // The foe's distance to the player on the plane, as a host float.
  float gap(battle::Slot foe) const {
    const battle::Scene& s = f.world.combat.scene;
    const float dx = std::bit_cast<float>(s.at(foe).pos.x) - std::bit_cast<float>(s.at(0).pos.x);
    const float dy = std::bit_cast<float>(s.at(foe).pos.y) - std::bit_cast<float>(s.at(0).pos.y);
    return dx * dx + dy * dy;
  }
};

TEST(WorldFoeStep, TheFrameSettingsComeFromThePlayerThePartyHoldAndTheRide) {
  struct Case {
    const char* name;
    std::optional<battle::Slot> player;
    std::uint8_t party_free, ready;
    std::uint8_t hold, keep_timer;
  } kCases[] = {
      {"a free party", 0, 1, 0, 0, 0},
      {"a frozen party holds the foes", 2, 0, 0, 1, 0},
      {"a ready ride keeps the timer", 1, 1, 1, 0, 1},
      {"no player", std::nullopt, 1, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s;
    s.player_slot = c.player;
    s.ride.ready = c.ready;
    CombatContext context;
    context.party_free = c.party_free;
    const battle::enemy_ai::AiSettings got = foe_ai_settings(s, context);
    EXPECT_EQ(got.player, c.player);
    EXPECT_EQ(got.cooldown_bonus, 0u);
    EXPECT_EQ(got.hold, c.hold);
    EXPECT_EQ(got.keep_timer, c.keep_timer);
    // The fight keeps one AI, whose settings each frame replaces.
    battle::enemy_ai::MotionAi& ai = foe_ai(s, got);
    EXPECT_EQ(&foe_ai(s, got), &ai);
    EXPECT_EQ(ai.settings.hold, c.hold);
  }
}

// The AI states each foe was seen in over the frames (bit n for state n).
std::array<std::uint16_t, 2> run_states(FoeWorld& w, std::uint32_t frames) {
  std::array<std::uint16_t, 2> seen{};
  for (std::uint32_t n = 0; n < frames; ++n) {
    w.step(1);
    for (std::size_t i = 0; i < 2; ++i) {
      seen[i] = static_cast<std::uint16_t>(seen[i] | (1u << w.f.world.combat.enemy_states[3 + i].state));
    }
  }
  return seen;
}

TEST(WorldFoeStep, FoesInTheRunningWorldChaseThePlayerAndAttackWithTheirAi) {
  FoeWorld w;
  const float before[2] = {w.gap(3), w.gap(4)};
  const std::array<std::uint16_t, 2> chased = run_states(w, 90);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The AI chose a target and chased it (state 3), and the foe's motion carried the
    // chase out: the foe closed in.
    EXPECT_TRUE(w.f.world.combat.enemy_states[3 + i].has_target);
    EXPECT_NE(chased[i] & (1u << 3), 0u);
    EXPECT_LT(w.gap(3 + i), before[i]);
  }
  EXPECT_EQ(w.f.world.combat.last_foes, (std::vector<battle::Slot>{3, 4}));
  // Once in reach the AI chooses an attack (state 6).
  const std::array<std::uint16_t, 2> later = run_states(w, 300);
  EXPECT_NE((later[0] | later[1]) & (1u << 6), 0u);
}

TEST(WorldFoeStep, TheFramesHoldReachesEveryFoesApproach) {
  for (const std::uint8_t party_free : {std::uint8_t{1}, std::uint8_t{0}}) {
    SCOPED_TRACE(party_free);
    FoeWorld w;
    w.context.party_free = party_free;
    bool approached = false;
    for (int n = 0; n < 120; ++n) {
      w.step(1);
      for (battle::Slot s = 3; s < 5; ++s) {
        const battle::EnemyState& st = w.f.world.combat.enemy_states[s];
        if (st.has_target && !battle::enemy_ai::is_zero(st.approach)) approached = true;
      }
    }
    // A frozen party holds the foes: their approach factor stays 0.
    EXPECT_EQ(approached, party_free == 1);
    EXPECT_EQ(w.f.world.combat.foe_ai->settings.hold, party_free == 0 ? 1 : 0);
  }
}

TEST(WorldFoeStep, FoesWithoutTheirPacesThinkButKeepTheirPlace) {
  FoeWorld w;
  auto setup = std::make_shared<combat::CombatSetup>(*w.f.world.combat.shared);
  setup->foe_paces.clear();
  w.f.world.combat.shared = std::move(setup);
  const ps2f::Vec4 at = w.f.world.combat.scene.at(3).pos;
  const std::array<std::uint16_t, 2> seen = run_states(w, 60);
  EXPECT_NE(seen[0] & (1u << 3), 0u);
  EXPECT_EQ(w.f.world.combat.scene.at(3).pos, at);
}

TEST(WorldFoeStep, WithoutAPlayerOrTablesNoFoeMoves) {
  struct Case {
    const char* name;
    bool player, tables;
  } kCases[] = {{"no player", false, true}, {"no tables", true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeWorld w;
    if (!c.player) w.f.world.combat.player_slot.reset();
    if (!c.tables) w.f.world.combat.shared.reset();
    const battle::Scene before = w.f.world.combat.scene;
    w.step(30);
    for (battle::Slot s = 3; s < 5; ++s) EXPECT_EQ(w.f.world.combat.scene.at(s).pos, before.at(s).pos);
    EXPECT_EQ(w.f.world.combat.foe_ai != nullptr, c.player);
  }
}

TEST(WorldFoeStep, CollectedFoesRethinkAndAClearedFoeDropsItsLook) {
  FoeWorld w;
  CombatState& s = w.f.world.combat;
  // Nobody stands: the foe clears its action (request 2), so its look goes, once.
  for (battle::Slot m = 0; m < FoeBattle::kParty; ++m) s.scene.at(m).state = 2;
  s.looks[3] = 7;
  s.looks[4] = 8;
  const battle::enemy_ai::AiSettings settings = foe_ai_settings(s, w.context);
  with_battle_cx(s, WorldView{}, [&](CombatCx& cx) {
    const battle::Slot slots[] = {3, 9, 3};
    rethink_foes(s, cx, settings, slots);
  });
  std::size_t cleared = 0;
  for (const CombatEvent& e : s.events) {
    if (e.tag != 10) continue;
    ++cleared;
    EXPECT_EQ(e.slot, 3u);
    EXPECT_EQ(e.look, -1);
  }
  // Slot 3 ran twice, slot 9 has no state and slot 4 was not collected.
  EXPECT_EQ(cleared, 2u);
  EXPECT_FALSE(s.enemy_states[3].has_target);
}


// A box gimmick of the row in a slot of its own, which an opening hit has reached.
battle::Slot add_opened_box(CombatState& s, std::int32_t row) {
  const battle::Slot slot = testing::add_entry_slot(s, battle::EntryChains::kObjects);
  battle::GimmickState g;
  g.kind = battle::GimmickKind::Box;
  g.index = row;
  g.body = battle::GimmickBoxBody{};
  battle::EntryBoxState box;
  box.in_key = box.in_key_copy = 1;
  box.gimmick = battle::CloneBox<battle::EntryGimmick>(std::make_unique<battle::GimmickState>(g));
  s.entry_chains.entries[slot] = battle::ObjectEntry{battle::Box<battle::EntryBoxState>(std::move(box))};
  s.scene.at(slot).reaction = 4;
  s.scene.at(slot).motion_flags = 8;
  s.scene.at(slot).affect_kind = 11;
  return slot;
}

TEST(WorldFoeStep, TheEntryStepStepsABoxGimmickUntilItIsUsedUp) {
  FoeWorld w;
  CombatState& s = w.f.world.combat;
  // A container (row 2) that an opening hit reaches.
  const battle::Slot slot = add_opened_box(s, 2);
  w.step(1);
  ASSERT_TRUE(s.gimmicks_area);
  std::vector<std::uint8_t> kinds;
  for (const battle::GimmickRequest& r : s.gimmicks_area->requests) kinds.push_back(r.kind);
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{31, 3, 25, 6}))
      << "its own sound while the camera hears it, its effect, its request and its removal";
  EXPECT_EQ(s.scene.at(slot).motion_flags & 8u, 0u) << "the hit was taken";
  w.step(5);
  EXPECT_EQ(s.entry_chains.boxed(slot), nullptr) << "used up, it left the entry list";
}

// What the gimmicks ask of the effect host reaches the combat events as entry reports,
// with the values its table reads beside them; their sounds and removals stay behind.
TEST(WorldFoeStep, AGimmicksEffectRequestsReachTheCombatEventsWithTheirValues) {
  struct Case {
    const char* name;
    std::int32_t index;         // the box's row
    std::uint32_t table_value;  // request 25's value
  } kCases[] = {
      {"a container bursts particle table 0", 2, 0},
      {"row 11 bursts particle table 2", 11, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FoeWorld w;
    CombatState& s = w.f.world.combat;
    (void)add_opened_box(s, c.index);
    const std::size_t before = s.events.size();
    w.step(1);
    std::vector<const CombatEvent*> reports;
    for (std::size_t i = before; i < s.events.size(); ++i)
      if (s.events[i].tag == 3 && s.events[i].entry) reports.push_back(&s.events[i]);
    ASSERT_EQ(reports.size(), 1u) << "the burst alone: the sound, the effect number and the removal stay behind";
    const battle::GimmickRequest* burst = nullptr;
    for (const battle::GimmickRequest& r : s.gimmicks_area->requests)
      if (r.kind == 25) burst = &r;
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(reports[0]->entry->kind, 25);
    EXPECT_EQ(reports[0]->entry->position, burst->position);
    EXPECT_EQ(reports[0]->words, (std::vector<std::uint32_t>{c.table_value}));
  }
}

}  // namespace
}  // namespace tovel::world
