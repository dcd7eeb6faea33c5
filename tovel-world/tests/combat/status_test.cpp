#include "tovel/world/combat/status.h"

#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/world/camera.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/setup.h"

namespace tovel::world {
namespace status_test {

constexpr battle::Slot kPlayer = 0, kMember = 1, kFoe = 2;

// The player (id 0) and a member (id 2) in the party's pairs, and a foe; the battle's
// second generator forty draws into a fight.
struct Fight {
  CombatState combat = CombatState::make(nullptr, 11);
  FollowCamera camera;
  battle::Notes handled;

  Fight() {
    auto shared = std::make_shared<combat::CombatSetup>();
    shared->tables = battle::testkit::tables();
    combat = CombatState::make(shared, 11);
    battle::testkit::SceneBuilder b;
    b.slot(battle::testkit::member_fighter(0x01, 0));
    b.last().reaction = battle::kPlayerReaction;
    b.slot(battle::testkit::member_fighter(0x02, 2));
    b.last().reaction = battle::kMemberReaction;
    b.slot(battle::testkit::foe_fighter(0x20));
    b.last().reaction = battle::kFoeReaction;
    combat.scene = b.build();
    for (battle::Chara& c : combat.scene.slots) {
      c.max_hp = 1000;
      c.hp = 900;
    }
    combat.player_slot = kPlayer;
    combat.pairs = {{0, kPlayer}, {2, kMember}};
    std::uint16_t counter = 0;
    combat.mt = Mt19937::warmed(40, counter);
  }
};

class Collect final : public WorldNotes {
 public:
  void handle(const battle::BattleNote& note, const Bounds& box, std::uint8_t flag) override {
    notes.push_back(note);
    boxes.push_back(box);
    flags.push_back(flag);
  }
  battle::Notes notes;
  std::vector<Bounds> boxes;
  std::vector<std::uint8_t> flags;
};

std::mt19937 reference_of(const Mt19937& mt) {
  std::stringstream state;
  for (const std::uint32_t w : mt.words()) state << w << ' ';
  state << mt.index();
  std::mt19937 ref;
  state >> ref;
  return ref;
}

TEST(StatusEffects, ConditionsLeaveTheFightsSecondGeneratorWhereItWas) {
  Fight f;
  const std::mt19937 before = reference_of(f.combat.mt);
  const Bounds box{1, 2, 3, 4};
  Collect notes;
  for (int i = 0; i < 2; ++i)
    apply_status_effect(f.combat, f.camera, {kMember, kFoe, battle::kHpLoss, {25, 0}}, box, notes);
  EXPECT_EQ(f.combat.scene.at(kMember).hp, 850);
  ASSERT_FALSE(notes.notes.empty());
  for (std::size_t i = 0; i < notes.boxes.size(); ++i) {
    EXPECT_EQ(notes.boxes[i], box);
    EXPECT_EQ(notes.flags[i], 0);
  }
  std::mt19937 ref = before;
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(f.combat.mt.genrand(), ref()) << "draw " << i;
}

TEST(StatusEffects, TheCameraIsLentForTheCallAndGivenBack) {
  Fight f;
  f.camera.camera.selector = 3;
  f.camera.camera.presets[0].eye.x = 0x41200000u;
  f.camera.battle_camera.slots[2] = {.frames = 9, .angle = 4, .priority = 2, .kind = 1, .turning = 1};
  f.camera.battle_camera.amplitude = 0x3F800000u;
  const FollowCamera kept = f.camera;
  Collect notes;
  apply_status_effect(f.combat, f.camera, {kMember, std::nullopt, battle::kHpLoss, {5, 0}}, {}, notes);
  EXPECT_EQ(f.camera.camera.selector, 3);
  EXPECT_EQ(f.camera.camera.presets[0].eye.x, 0x41200000u);
  EXPECT_EQ(f.camera.battle_camera.slots, kept.battle_camera.slots);
  EXPECT_EQ(f.camera.battle_camera.amplitude, kept.battle_camera.amplitude);

  const CameraState taken = take_camera_state(f.camera);
  EXPECT_EQ(taken.camera.selector, 3);
  EXPECT_EQ(taken.camera.presets[0].eye.x, 0x41200000u);
  EXPECT_EQ(taken.shake.slots, kept.battle_camera.slots);
  for (const auto& s : f.camera.battle_camera.slots) {
    EXPECT_EQ(s.priority, -1);
    EXPECT_EQ(s.frames, 0);
  }
  EXPECT_EQ(f.camera.battle_camera.amplitude, 0u);
  EXPECT_EQ(f.camera.camera.selector, 1);
  EXPECT_EQ(f.camera.camera.sqrt_selector, 0);
  EXPECT_EQ(f.camera.camera.presets[0].eye.x, 0u);
}

TEST(StatusEffects, AConditionOnAnUnlistedSlotNotesNothing) {
  Fight f;
  f.combat.scene.delist(kMember);
  Collect notes;
  apply_status_effect(f.combat, f.camera, {kMember, kFoe, battle::kHpLoss, {25, 0}}, {}, notes);
  EXPECT_TRUE(notes.notes.empty());
  EXPECT_EQ(f.combat.scene.at(kMember).hp, 900);
}

// The status block of a slot in state 3 with its first timer 7, speed 0.5, look 4 and
// mode word 2, death word 1; its member modifiers start at 5 with timers at 60.
std::shared_ptr<const battle::SavedChara> stored_down() {
  auto s = std::make_shared<battle::SavedChara>();
  s->block[0] = 3;
  s->block[2] = 7;
  s->conditions[0] = 5;
  s->conditions[32] = 60;
  s->speed = 0x3F000000u;
  s->look = 4;
  s->value = 0x0000000100000002ull;
  return s;
}

TEST(StatusEffects, PartyParamsApplyTheStoredStatesAndRecoverEveryPartySlot) {
  struct Case {
    const char* name;
    bool apply;
    bool stored;
    std::uint16_t member_state;
    const char* notes;
    std::uint16_t state_after;
    std::uint32_t speed_after;
    std::int16_t mod_after;
  } const kCases[] = {
      {"a stored down state applied is cleared by the recovery", true, true, 0,
       "HitDisable on=#1\nClearConditionEffect on=#1\n", 4, ps2f::kOne, 0},
      {"overrides off: the table is not read, the reviving slot still comes back", false, true, 5,
       "HitEnable on=#1\n", 0, 0x40000000u, 9},
      {"an absent entry leaves a standing slot as it is", true, false, 0, "", 0, 0x40000000u, 9},
      {"an absent entry and a reviving slot", true, false, 5, "HitEnable on=#1\n", 0, 0x40000000u, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fight f;
    battle::Chara& m = f.combat.scene.at(kMember);
    m.state = c.member_state;
    m.speed = 0x40000000u;
    m.member()->mods[0] = 9;
    PartyOverrides table{};
    if (c.stored) table[2] = stored_down();
    Collect notes;
    set_party_params(f.combat, c.apply, table, {5, 6, 7, 8}, 1, notes);
    EXPECT_EQ(battle::testkit::transcript(notes.notes), c.notes);
    for (const std::uint8_t flag : notes.flags) EXPECT_EQ(flag, 1);
    EXPECT_EQ(m.state, c.state_after);
    EXPECT_EQ(m.speed, c.speed_after);
    EXPECT_EQ(m.member()->mods[0], c.mod_after);
    EXPECT_EQ(f.combat.scene.at(kPlayer).state, 0);
  }
}

TEST(StatusEffects, AStoredStateIsCopiedFieldByField) {
  Fight f;
  PartyOverrides table{};
  auto s = std::make_shared<battle::SavedChara>();
  s->block[2] = 7;
  s->block[30] = 0x34;
  s->block[31] = 0x12;
  s->conditions[2] = 5;
  s->conditions[62] = 60;
  s->speed = 0x3F000000u;
  s->look = 4;
  s->value = 0x0000000100000002ull;
  table[2] = s;
  Collect notes;
  set_party_params(f.combat, true, table, {}, 0, notes);
  const battle::Chara& m = f.combat.scene.at(kMember);
  EXPECT_EQ(m.event_mark, 7);
  EXPECT_EQ(m.speed_timer, 0x1234);
  EXPECT_EQ(m.speed, 0x3F000000u);
  EXPECT_EQ(m.look, 4);
  EXPECT_EQ(m.party_bits, 2u);
  EXPECT_EQ(m.lifetime, 1u);
  EXPECT_EQ(m.member()->mods[1], 5);
  EXPECT_EQ(m.member()->mod_timers[15], 60);
  EXPECT_TRUE(notes.notes.empty());
}

TEST(StatusEffects, APartyPairPastTheSceneStops) {
  Fight f;
  f.combat.pairs.push_back({3, 9});
  Collect notes;
  EXPECT_DEATH(set_party_params(f.combat, false, {}, {}, 0, notes), "scene slot 9 past the scene.s 3 slots");
}

TEST(StatusEffects, RefreshingTheEntriesClearsOnlyTheActiveFoesOfChainZero) {
  struct Case {
    const char* name;
    bool linked;
    std::uint8_t active;
    std::uint8_t gone;
    bool looked;
    bool cleared;
  } const kCases[] = {
      {"no foes in chain 0: nothing changes", false, 1, 0, true, false},
      {"an inactive foe is left alone", true, 0, 0, true, false},
      {"a foe that left is left alone", true, 1, 1, true, false},
      {"an active foe without a look", true, 1, 0, false, true},
      {"an active foe with a look", true, 1, 0, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fight f;
    f.combat.enemy_states.resize(3);
    f.combat.enemy_states[kFoe].tag = 0;
    f.combat.enemy_states[kFoe].active = c.active;
    f.combat.enemy_states[kFoe].gone = c.gone;
    if (c.linked) {
      f.combat.entry_chains.cover(kFoe);
      f.combat.entry_chains.link(battle::EntryChains::kFoes, kFoe);
    }
    if (c.looked) f.combat.looks[kFoe] = 3;
    battle::Chara& foe = f.combat.scene.at(kFoe);
    foe.poison_timer = 30;
    foe.speed = 0x3F000000u;
    foe.look = 3;
    refresh_party_entries(f.combat);
    EXPECT_EQ(foe.poison_timer, c.cleared ? 0 : 30);
    EXPECT_EQ(foe.speed, c.cleared ? ps2f::kOne : 0x3F000000u);
    EXPECT_EQ(foe.look, c.cleared ? -1 : 3);
    const bool event = c.cleared && c.looked;
    ASSERT_EQ(f.combat.events.size(), event ? 1u : 0u);
    if (event) {
      EXPECT_EQ(f.combat.events[0].tag, 10);
      EXPECT_EQ(f.combat.events[0].state, 2);
      EXPECT_EQ(f.combat.events[0].look, -1);
      EXPECT_EQ(f.combat.events[0].slot, kFoe);
    }
  }
}

}  // namespace status_test
}  // namespace tovel::world
