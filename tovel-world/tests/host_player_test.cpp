/*
 * These tests drive the world's functions for the player: character presence and numbers,
 * position, messages, actions, skill steps, group flags and the entry object's toggle. A shared
 * builder makes a four-slot scene in which being in the scene and being listed in its party are
 * separate facts. Combat operations are replaced by a recorder that the test and the world share,
 * so a test makes a call on the world and then reads what reached the recorder. Several tests
 * change the world step by step, so the order of their checks matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/world_fakes.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// World combat's operations recording the player's messages and actions.
class PlayerOps final : public CombatOps {
 public:
  // An empty target records an action started without one. The defaulted comparison lets whole
  // vectors of actions be compared at once.
  struct Action {
    battle::Slot actor;
    std::optional<battle::Slot> target;
    std::int32_t value;
    friend bool operator==(const Action&, const Action&) = default;
  };
  std::vector<Action> actions;
  std::vector<std::vector<std::int64_t>> posts;
  std::uint32_t running = 0;

  void start_world_action(WorldState&, battle::Slot actor, std::optional<battle::Slot> target,
                          std::int32_t value) override {
    actions.push_back({actor, target, value});
  }
  // Answers the same value for any slot, so a test sets running once to pretend that an action is
  // under way.
  std::uint32_t current_action(const WorldState&, battle::Slot) const override { return running; }
  std::int32_t post_party_message(WorldState&, std::int32_t message, std::uint16_t sender, std::int16_t receiver,
                                  std::int16_t value, std::uint16_t delay, std::int32_t value2, std::uint64_t a,
                                  std::uint64_t b) override {
    // Stores the arguments in parameter order as one row of 64-bit numbers. The two unsigned
    // values are cast because a braced list does not allow them to narrow implicitly.
    posts.push_back({message, sender, receiver, value, delay, value2, static_cast<std::int64_t>(a),
                     static_cast<std::int64_t>(b)});
    return -1;
  }
};

// A cast whose NPC 29 is present and NPC 30 is there but absent.
class FindingCast final : public Cast {
 public:
  CastType type_id() const override { return CastType::Npc; }
  // A query that matches nothing returns a default FoundChara. NPC 30 differs from an unknown NPC
  // in that its tag is set while present is 0, so callers have to look at present.
  FoundChara find(const CastFind& query) const override {
    FoundChara found;
    if (query.ref.tag() == CharTag::Npc && (query.ref.id() == 29 || query.ref.id() == 30)) {
      found.tag = 3;
      found.present = query.ref.id() == 29 ? 1 : 0;
    }
    if (query.ref.tag() == CharTag::Object && query.ref.number() == 16) {
      found.tag = 4;
      found.present = 1;
    }
    return found;
  }
};

struct PlayerWorld {
  WorldState world;
  std::shared_ptr<PlayerOps> ops = std::make_shared<PlayerOps>();
};

// The player at slot 1 (listed, with its follow record), member 5 at slot 2 (listed),
// member 7 at slot 3 (not listed).
PlayerWorld player_world() {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  parts.cast = std::make_unique<FindingCast>();
  // Only the world is given here; ops is created by its member initializer and handed to the
  // combat state below, so both share one recorder.
  PlayerWorld w{WorldState::make(std::move(parts))};
  CombatState& c = w.world.combat;
  c.ops = w.ops;
  c.scene.slots.resize(4);
  c.slot_status.assign(4, 0);
  c.scene.party = {1, 2};
  // Pairs a character id with its slot. Id 7 has slot 3 here but is missing from the party list
  // above, which separates being in the scene from being listed.
  c.pairs = {{0, 1}, {5, 2}, {7, 3}};
  c.scene.slots[1].head().char_id = 0;
  c.scene.slots[2].head().char_id = 5;
  c.scene.slots[3].head().char_id = 7;
  c.scene.slots[1].pos = {10, 20, 30, 40};
  c.player_slot = 1;
  c.party_ai.follow_ais[1] = {};
  // This id reappears as the sender of the player's messages.
  c.party_ai.member_ais[1].id = 4;
  // Differs from the player's slot position, so a test can tell which of the two a reference came
  // from.
  w.world.entry_place.position = {1, 1, 1, 1};
  return w;
}

// The top byte of a code is the kind and the rest the number: 0x0500001D is kind 5, number 29, the
// NPC the cast reports as present. Members and slots count only when the party lists them, so
// member 7 is absent although it has a slot.
TEST(HostPlayer, PresenceByTheScenesListsTheCastOrTheRide) {
  PlayerWorld w = player_world();
  struct Case {
    const char* name;
    std::uint32_t code;
    bool present;
  } kCases[] = {
      {"kind 0 names nothing", 0x00000001, false},
      {"a listed member", 0x01000005, true},
      {"a member the scene does not list", 0x01000007, false},
      {"a member not in the scene", 0x01000009, false},
      {"a listed slot", 0x02000001, true},
      {"a slot past the count", 0x02000004, false},
      {"no ride", 0x03000000, false},
      {"a present object", 0x04000010, true},
      {"an unknown object", 0x04000011, false},
      {"a present NPC", 0x0500001D, true},
      {"an NPC that is absent", 0x0500001E, false},
      {"an unknown NPC", 0x05000031, false},
      {"kind 6 names nothing", 0x06000001, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.world.code_present(c.code), c.present);
  }
  // A new ride record counts as present. Clearing its present field makes the ride absent again,
  // so having a record is not enough.
  w.world.ride.ride_record = std::make_unique<MountRecord>();
  EXPECT_TRUE(w.world.code_present(0x03000000));
  w.world.ride.ride_record->present = 0;
  EXPECT_FALSE(w.world.chara_present(CharRef::ride()));
  EXPECT_FALSE(w.world.chara_present(CharRef::none()));
}

TEST(HostPlayer, NumbersAndThePendingCharactersState) {
  PlayerWorld w = player_world();
  EXPECT_EQ(w.world.chara_number(CharRef::member(5)), 5);
  // Slot 3 answers 7 although the party does not list it: a number needs only an existing slot.
  // Slot 4 is past the last one and answers none.
  EXPECT_EQ(w.world.chara_number(CharRef::scene(3)), 7);
  EXPECT_EQ(w.world.chara_number(CharRef::scene(4)), std::nullopt);
  EXPECT_EQ(w.world.chara_number(CharRef::object(16)), 16);
  EXPECT_EQ(w.world.chara_number(CharRef::ride()), std::nullopt);

  // With no pending character the answer is false, so false does not always mean busy.
  EXPECT_FALSE(w.world.pending_idle());
  w.world.talk.current = CharRef::member(5);
  EXPECT_TRUE(w.world.pending_idle());
  w.world.combat.scene.slots[2].state = 5;
  EXPECT_FALSE(w.world.pending_idle());
}

TEST(HostPlayer, AnNpcsNumberComesFromTheCastsNpcPart) {
  struct Case {
    const char* name;
    bool npc_cast;
    std::int32_t id;
    std::optional<std::uint16_t> number;
  } kCases[] = {
      {"a listed NPC answers its record's number", true, 41, 812},
      {"an NPC the cast does not list answers none", true, 42, std::nullopt},
      {"a cast without NPCs answers none", false, 41, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w = player_world();
    if (c.npc_cast) {
      auto cast = std::make_unique<NpcCast>();
      // The lookup goes by id and returns the record's number, so 41 gives 812 and not 41.
      cast->entries.push_back({0, {.id = 41, .number = 812}});
      w.world.cast.put(std::move(cast));
    } else {
      w.world.cast.put(std::make_unique<FindingCast>());
    }
    EXPECT_EQ(w.world.chara_number(CharRef::npc(c.id)), c.number);
  }
}

TEST(HostPlayer, ThePlayersReferencePositionAndItsMove) {
  PlayerWorld w = player_world();
  EXPECT_EQ(w.world.player_reference(), (ps2f::Vec4{10, 20, 30, 40}));
  EXPECT_TRUE(w.world.player_view().follow);
  // Without a follow record the reference falls back to the entry place, even though the player's
  // slot still has its position.
  w.world.combat.party_ai.follow_ais.clear();
  EXPECT_EQ(w.world.player_reference(), (ps2f::Vec4{1, 1, 1, 1}));
  EXPECT_FALSE(w.world.player_view().follow);

  // The move writes the slot's position and creates the follow record cleared above, which is why
  // the reference returns to the slot afterwards.
  w.world.move_player_to({5, 6, 7, 8}, {0, 0, 9, 0});
  EXPECT_EQ(w.world.combat.scene.slots[1].pos, (ps2f::Vec4{5, 6, 7, 8}));
  ASSERT_TRUE(w.world.combat.party_ai.follow_ais.contains(1));
  EXPECT_EQ(w.world.combat.party_ai.follow_ais[1].rot, (ps2f::Vec4{0, 0, 9, 0}));
  EXPECT_EQ(w.world.player_reference(), (ps2f::Vec4{5, 6, 7, 8}));

  // Without a player the move changes nothing, so slot 1 keeps the earlier position.
  w.world.combat.player_slot.reset();
  w.world.move_player_to({0, 0, 0, 0}, {});
  EXPECT_EQ(w.world.combat.scene.slots[1].pos, (ps2f::Vec4{5, 6, 7, 8}));
}

TEST(HostPlayer, MessagesAndActionsNeedAPlayer) {
  PlayerWorld w = player_world();
  w.world.post_player_message(0x10010);
  ASSERT_EQ(w.ops->posts.size(), 1u);
  // In order: message, sender 4 from the player's AI record, receiver -1, value 0, delay 30,
  // second value -1, and two zeros.
  EXPECT_EQ(w.ops->posts[0], (std::vector<std::int64_t>{0x10010, 4, -1, 0, 30, -1, 0, 0}));
  w.world.start_player_action(2, 33);
  // Slot 4 is past the four slots, so the action still starts but carries no target.
  w.world.start_player_action(4, 34);
  EXPECT_EQ(w.ops->actions, (std::vector<PlayerOps::Action>{{1, 2, 33}, {1, std::nullopt, 34}}));

  w.world.combat.player_slot.reset();
  w.world.post_player_message(1);
  w.world.start_player_action(2, 1);
  EXPECT_EQ(w.ops->posts.size(), 1u);
  EXPECT_EQ(w.ops->actions.size(), 2u);
}

// While an action runs the step leaves waiting at 9. Otherwise it tests the saved word against
// mask 0x0040: 0x0041 shares the bit, so waiting becomes 1 and an action with value 12 starts;
// 0x0002 shares none, so waiting becomes 0 and nothing starts. A pending character that cannot be
// found only costs the action its target.
TEST(HostPlayer, TheSkillStepWaitsForTheLastActionAndTheMask) {
  struct Case {
    const char* name;
    std::uint32_t running;
    std::uint16_t word;
    CharRef pending;
    std::int32_t waiting;
    std::vector<PlayerOps::Action> actions;
  } kCases[] = {
      {"an action still runs", 7, 0x0040, CharRef::member(5), 9, {}},
      {"the mask shares a bit", 0, 0x0041, CharRef::member(5), 1, {{1, 2, 12}}},
      {"no pending character", 0, 0x0040, CharRef::none(), 1, {{1, std::nullopt, 12}}},
      {"a pending character not in the scene", 0, 0x0040, CharRef::member(9), 1, {{1, std::nullopt, 12}}},
      {"the mask shares none", 0, 0x0002, CharRef::member(5), 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w = player_world();
    w.ops->running = c.running;
    w.world.save_record.save.set_u16(33806, c.word);
    w.world.talk.current = c.pending;
    // The starting 9 differs from both results the step can write, so an untouched value is
    // recognisable.
    SkillProgress progress{9, 12};
    w.world.player_skill_step(0x0040, progress);
    EXPECT_EQ(progress.waiting, c.waiting);
    EXPECT_EQ(w.ops->actions, c.actions);
  }
}

TEST(HostPlayer, AGroupHasAFlaggedMemberOfItsChain) {
  PlayerWorld w = player_world();
  battle::EntryChains& chains = w.world.combat.entry_chains;
  chains.nodes.resize(4);
  // Group 1 is looked up in chain 2, here with head 1, tail 2 and length 2.
  chains.chains[2] = {1, 2, 2};
  chains.nodes[1].next = 2;
  chains.nodes[2].prev = 1;
  w.world.combat.scene.slots[1].head().flags = 0x10;
  w.world.combat.scene.slots[2].head().flags = 0x30;
  // Slot 3 carries both bits but is not linked, so its row passes only if membership comes from
  // the chain and not from the flags.
  w.world.combat.scene.slots[3].head().flags = 0x30;
  struct Case {
    const char* name;
    std::int32_t group;
    std::uint32_t bits;
    std::int16_t id;
    bool has;
  } kCases[] = {
      {"the chain's head", 1, 0x10, 0, true},
      {"a follower", 1, 0x20, 5, true},
      {"the head without the bit", 1, 0x20, 0, false},
      {"an unlinked slot", 1, 0x20, 7, false},
      {"group 0's empty chain", 0, 0x10, 0, false},
      {"a group past the chains", 2, 0x10, 0, false},
      {"a negative group", -1, 0x10, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.world.group_has(c.group, c.bits, c.id), c.has);
  }
}

// The word is cleared in one place: the live state if there is one, otherwise the boxed record. In
// the first row the live word drops to 0 and the box keeps 7; in the second it is the other way
// round.
TEST(HostPlayer, TheEntryObjectsToggleClearsItsFightersWord) {
  struct Case {
    const char* name;
    CharRef current;
    bool live;
    std::uint8_t link_tag;
    std::uint32_t live_word, boxed_word;
  } kCases[] = {
      {"a live fighter", CharRef::member(5), true, 2, 0, 7},
      {"a boxed record", CharRef::member(5), false, 2, 7, 0},
      {"a link that keeps no record", CharRef::member(5), false, 1, 7, 7},
      {"no pending character", CharRef::none(), true, 2, 7, 7},
      {"a member not in the scene", CharRef::member(9), true, 2, 7, 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w = player_world();
    CombatState& combat = w.world.combat;
    combat.enemy_states.resize(4);
    // The toggle is set to 7 even when the tag marks the state as empty, which shows that an empty
    // state is left alone.
    combat.enemy_states[2].tag = c.live ? 0 : battle::EnemyState::kEmpty;
    combat.enemy_states[2].toggle = 7;
    // An entry of tag 2 or above (a magic circle, an object) boxes its state.
    combat.entry_chains.entries.resize(4);
    battle::EntryBoxState box;
    box.toggle = 7;
    if (c.link_tag > 1) combat.entry_chains.entries[2] = battle::CircleEntry{battle::Box<battle::EntryBoxState>(box)};
    else combat.entry_chains.entries[2] = battle::FoeEntry{};
    w.world.talk.current = c.current;
    w.world.toggle_entry_object();
    // The host's own toggle is set in every row, including those where no fighter is found.
    EXPECT_EQ(w.world.host.toggle, 1);
    EXPECT_EQ(combat.enemy_states[2].toggle, c.live_word);
    const battle::EntryBoxState* boxed = combat.entry_chains.boxed(2);
    // An entry without a box reads as 7 here, the untouched value, so one expected column serves
    // both kinds of entry.
    EXPECT_EQ(boxed ? boxed->toggle : 7u, c.boxed_word);
  }
}

}  // namespace
}  // namespace tovel::world
