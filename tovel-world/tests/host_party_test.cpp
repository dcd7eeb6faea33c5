/*
 * These tests build a small world with a party of six, call the world's party and talk functions
 * directly, and check what comes back and what a recording services object was asked to do. The
 * shared builder links three chains over the scene's slots and gives each slot distinct numbers,
 * so a wrong slot shows up in a result. A fake cast reports whether the world held the shared
 * empty cast while calling it. Most tests loop over a table of named cases and build a fresh world
 * for each row, so no state carries over.
 */
#include <gtest/gtest.h>

#include "support/host_fakes.h"
#include "support/world_fakes.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

using testing::RecordingHostServices;

// A cast that fills the first flag marker and notes whether it was taken out of its world
// while it did.
class HostDisplayCast final : public Cast {
 public:
  // Takes a pointer to a pointer because the cast is built before the world it belongs to. The
  // inner pointer must be set before display_list runs, since that call dereferences it.
  explicit HostDisplayCast(WorldState** world) : world_(world) {}
  CastType type_id() const override { return CastType::FlagRace; }
  void display_list(FlagMarkers& markers) override {
    markers.slots[0] = {1, {5, 6, 7, 1}, 9};
    // The world holding the shared NoCast at this moment means that this cast was lifted out
    // before being called.
    taken_out = &(*world_)->cast.get() == &NoCast::shared();
  }
  // Reads the world from the argument instead of world_, and adds no targets of its own, so any
  // candidates found afterwards come from elsewhere.
  void talk_targets(TalkTargets& targets) override {
    ++talk_asks;
    taken_out = &targets.world->cast.get() == &NoCast::shared();
  }
  bool taken_out = false;
  int talk_asks = 0;

 private:
  WorldState** world_;
};

// The cast keeps the address of self, so this struct must stay where it was allocated; that is why
// the builder returns it through a unique_ptr. The services and cast pointers do not own what they
// point at.
struct HostPartyWorld {
  WorldState world;
  RecordingHostServices* services = nullptr;
  HostDisplayCast* cast = nullptr;
  WorldState* self = nullptr;
};

// Links a chain for the group through the given slots, in order.
void host_party_chain_of(battle::EntryChains& chains, std::size_t group, std::initializer_list<battle::Slot> slots) {
  // All nodes are grown before any linking, because the second loop writes to the previous node as
  // well as the current one.
  for (const battle::Slot slot : slots) {
    if (slot >= chains.nodes.size()) chains.nodes.resize(slot + 1);
  }
  std::optional<battle::Slot> prev;
  for (const battle::Slot slot : slots) {
    if (prev) chains.nodes[*prev].next = slot;
    chains.nodes[slot].prev = prev;
    prev = slot;
  }
  // Head, tail and length. For {1, 2, 3} this is head 1, tail 3, length 3; for {0} head and tail
  // are both 0. The list must not be empty, since its first element is read unconditionally.
  chains.chains[group] = {*slots.begin(), prev, static_cast<std::int32_t>(slots.size())};
}

// The player in slot 0, members in slots 1 to 5 of the scene's party list; chain 0 is the
// player, chain 1 slots 1 and 2 and 3, chain 2 slots 4 and 5.
std::unique_ptr<HostPartyWorld> host_party_world() {
  auto w = std::make_unique<HostPartyWorld>();
  TownParts parts{.volume = 0, .town = std::make_unique<testing::BareArea>()};
  // At this point self is still null; the cast only stores its address, and self is filled in once
  // the world is made.
  auto cast = std::make_unique<HostDisplayCast>(&w->self);
  // The raw pointer has to be taken before the move below empties the unique_ptr.
  w->cast = cast.get();
  parts.cast = std::move(cast);
  w->world = WorldState::make(std::move(parts));
  w->self = &w->world;
  w->services = &testing::install_host_services(w->world);
  CombatState& c = w->world.combat;
  c.scene.slots.resize(6);
  for (battle::Slot s = 0; s < 6; ++s) {
    // Each slot's values follow from its number: slot 3 gets id 13, level 103, exp 203 and flags
    // 0x1003. None of the six flag words has bit 0x10 set.
    battle::CharaHead& head = c.scene.slots[s].head();
    head.char_id = static_cast<std::int16_t>(10 + s);
    head.level = static_cast<std::int16_t>(100 + s);
    head.exp = static_cast<std::uint16_t>(200 + s);
    head.flags = 0x1000 + static_cast<std::uint32_t>(s);
    c.scene.party.push_back(s);
  }
  c.player_slot = 0;
  host_party_chain_of(c.entry_chains, 0, {0});
  host_party_chain_of(c.entry_chains, 1, {1, 2, 3});
  host_party_chain_of(c.entry_chains, 2, {4, 5});
  return w;
}

// Slot 5 is the member under test. Slot 4 is active in every row but lacks bit 0x10, so it never
// decides the answer. Flags 0x01 leave the chain unflagged, while 0x11 holds bit 0x10 and gives
// false if the member is active and not held.
TEST(HostParty, ChainUnflaggedWantsAnIdlePartyAndNoActiveMemberOfChainTwoFlagged) {
  struct Case {
    const char* name;
    bool busy_leader;
    bool has_ai;
    std::uint8_t active;
    std::uint8_t hold;
    std::uint32_t flags;
    bool unflagged;
  } kCases[] = {
      {"nobody flagged", false, true, 1, 0, 0x01, true},
      {"an active member flagged", false, true, 1, 0, 0x11, false},
      {"a held member flagged", false, true, 1, 1, 0x10, true},
      {"an inactive member flagged", false, true, 0, 0, 0x10, true},
      {"a flagged member without an AI record", false, false, 1, 0, 0x10, true},
      {"a busy member of chain 0", true, true, 1, 0, 0x00, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto w = host_party_world();
    CombatState& combat = w->world.combat;
    combat.enemy_states.resize(6);
    combat.enemy_states[0].tag = 0;
    combat.enemy_states[0].busy = c.busy_leader ? 1 : 0;
    combat.party_ai.member_ais[4] = battle::MemberAi{.active = 1};
    // The record is added only on request, because indexing the map would itself create one and
    // spoil the row without a record.
    if (c.has_ai) combat.party_ai.member_ais[5] = battle::MemberAi{.hold = c.hold, .active = c.active};
    combat.scene.slots[5].head().flags = c.flags;
    EXPECT_EQ(w->world.chain_unflagged(), c.unflagged);
  }
}

TEST(HostPartyDeath, AChainSlotPastTheSceneStopsTheProcess) {
  struct Case {
    const char* name;
    std::size_t group;
  } kCases[] = {{"chain 1 for the display", 1}, {"chain 2 for the condition", 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto w = host_party_world();
    // Relinks the chain to slot 8 alone. The nodes grow to nine while the scene keeps six slots,
    // so the chain itself is well formed and only the scene lookup is out of range.
    host_party_chain_of(w->world.combat.entry_chains, c.group, {8});
    // A member without an AI record does not count as flagged, so the chain 2 row gives slot 8 an
    // active one to have its flags looked up.
    w->world.combat.party_ai.member_ais[8] = battle::MemberAi{.active = 1};
    if (c.group == 1) {
      EXPECT_DEATH((void)w->world.party_display(), "scene slot 8");
    } else {
      EXPECT_DEATH((void)w->world.chain_unflagged(), "scene slot 8");
    }
  }
}

TEST(HostParty, ATimedActionShakesTheBattleCameraWithTheWorldsGenerator) {
  auto w = host_party_world();
  // A known state lets the last check show that the generator advanced during the call.
  w->world.combat.world_random.state = 1234;
  w->world.start_timed_action(2, 17, 30, 2);
  ASSERT_EQ(w->services->timed.size(), 1u);
  EXPECT_EQ(w->services->timed[0], (TimedAction{2, 17, 30, 2}));
  EXPECT_EQ(w->services->effect_slots, &w->world.camera.battle_camera);
  EXPECT_NE(w->world.combat.world_random.state, 1234u);
}

// The two answers differ only in not_boss: 1 removes slot 3 from the scene's lists, 0 leaves it
// there. Targets must lie in 0 to 5; for -1, 6 or a missing player the services are not asked and
// an empty answer comes back.
TEST(HostParty, PlayerDrainTakesTheTargetOutOfTheSceneOnlyWhenTheDrainSaysSo) {
  DrainAnswer took;
  took.count = 2;
  took.results[0] = 0xAB;
  took.taint = 40;
  took.not_boss = 1;
  DrainAnswer kept = took;
  kept.not_boss = 0;
  struct Case {
    const char* name;
    bool player;
    std::int32_t target;
    DrainAnswer answer;
    bool asked;
    bool listed;
  } kCases[] = {
      {"a taken target leaves the lists", true, 3, took, true, false},
      {"a kept target stays listed", true, 3, kept, true, true},
      {"no player drains nothing", false, 3, took, false, true},
      {"a negative target", true, -1, took, false, true},
      {"a target at the slot count", true, 6, took, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto w = host_party_world();
    if (!c.player) w->world.combat.player_slot.reset();
    w->services->drain_answer = c.answer;
    const DrainAnswer answer = w->world.player_drain(c.target, 4);
    EXPECT_EQ(answer, c.asked ? c.answer : DrainAnswer{});
    EXPECT_EQ(w->services->drains.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(w->services->drains[0], (RecordingHostServices::Drain{0, 3, 4}));
    }
    // Slot 3 is checked in every row, so a refused drain must leave it listed too.
    EXPECT_EQ(w->world.combat.scene.contains(3), c.listed);
  }
}

TEST(HostParty, PlayerActionsAskWorldCombatForThePlayersSlot) {
  auto w = host_party_world();
  w->services->actions = {5, 8};
  w->world.combat.player_slot = 2;
  EXPECT_EQ(w->world.player_actions(7, -1), (std::vector<std::int32_t>{5, 8}));
  EXPECT_EQ(w->services->action_queries, (std::vector<std::array<std::int32_t, 3>>{{2, 7, -1}}));
  w->world.combat.player_slot.reset();
  EXPECT_TRUE(w->world.player_actions(7, -1).empty());
  // The count stays at one: without a player the empty result is given without asking the
  // services.
  EXPECT_EQ(w->services->action_queries.size(), 1u);
}

TEST(HostParty, PartyDisplayShowsTheCastsFlagsAndChainsOneAndTwo) {
  auto w = host_party_world();
  const PartyDisplay display = w->world.party_display();
  EXPECT_TRUE(w->cast->taken_out);
  EXPECT_EQ(display.markers.slots[0].present, 1);
  EXPECT_EQ(display.markers.slots[0].value, 9);
  EXPECT_EQ(display.markers.slots[1].present, 0);
  // Chain 1's slots come first, then chain 2's, each in link order. The player in chain 0 is left
  // out.
  const std::vector<PartyDisplayMember> members = {
      {11, {101, 201}, 0x1001}, {12, {102, 202}, 0x1002}, {13, {103, 203}, 0x1003},
      {14, {104, 204}, 0x1004}, {15, {105, 205}, 0x1005},
  };
  EXPECT_EQ(display.members, members);
  // The cast is back in its world afterwards.
  EXPECT_EQ(&w->world.cast.get(), w->cast);
}

// Values are matched to chain 1 by position, and a member without an AI record still uses one up.
// With {1, 2, 3, 4}, slot 1 gets 1, slot 2 skips 2, slot 3 gets 3 and the 4 is left over.
TEST(HostParty, SetMemberValuesWritesChainOnesAiRecordsInOrder) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> values;
    std::array<std::int32_t, 2> written;
  } kCases[] = {
      {"fewer values than members", {7}, {7, 0}},
      {"more values than members", {1, 2, 3, 4}, {1, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto w = host_party_world();
    CombatState& combat = w->world.combat;
    // Slot 2, the second member, has no AI record; chain 2's slot 4 has one.
    combat.party_ai.member_ais[1] = {};
    combat.party_ai.member_ais[3] = {};
    combat.party_ai.member_ais[4] = {};
    w->world.set_member_values(c.values);
    EXPECT_EQ(combat.party_ai.member_ais[1].host_value, c.written[0]);
    EXPECT_EQ(combat.party_ai.member_ais[3].host_value, c.written[1]);
    // Skipping slot 2 must not create a record for it.
    EXPECT_FALSE(combat.party_ai.member_ais.contains(2));
    EXPECT_EQ(combat.party_ai.member_ais[4].host_value, 0);
  }
}

// The step runs only in phase 2 with a count above 0 and skip_entry_step clear. Each failing row
// breaks just one of these conditions.
TEST(HostParty, TheHostsTalkStepRunsOnlyPastTheFirstRunningFrame) {
  struct Case {
    const char* name;
    std::uint32_t phase;
    std::uint32_t count;
    std::uint8_t skip;
    bool runs;
  } kCases[] = {
      {"the second running frame", 2, 1, 0, true},
      {"a later running frame", 2, 500, 0, true},
      {"the first running frame", 2, 0, 0, false},
      {"the set-up", 1, 5, 0, false},
      {"the entry step held", 2, 5, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto w = host_party_world();
    w->world.step_phase = c.phase;
    w->world.step_count = c.count;
    w->world.flags.skip_entry_step = c.skip;
    w->world.host_talk_step(FrameInput{});
    EXPECT_EQ(w->cast->talk_asks, c.runs ? 1 : 0);
    EXPECT_EQ(w->world.flags.talk_done, c.runs ? 1 : 0);
    // The lookup's candidates: the five members beside the player.
    EXPECT_EQ(w->world.talk_scratch.candidates.size(), c.runs ? 5u : 0u);
    if (c.runs) {
      // Checked only when the step ran, since taken_out keeps its initial false if the cast was
      // not asked.
      EXPECT_TRUE(w->cast->taken_out);
    }
  }
}

}  // namespace
}  // namespace tovel::world
