/*
 * Checks how the world passes commands, chat and orders to a fight's battle routines, and how
 * stage commands re-sync a member or shake the camera. bridge_world builds a small town with
 * recording routines installed; a test sets their answers, calls a world entry point and compares
 * the text log and the changed state. Events that a routine leaves in its call flow back to end a
 * wait or to become action notes. The re-sync tests install a recording ops object as well, which
 * logs the member record being read and written back.
 */
#include "tovel/world/combat/bridges.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "hit_fixtures.h"
#include "support/combat_fakes.h"
#include "support/world_fakes.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/member_sync.h"
#include "tovel/world/hit.h"
#include "tovel/world/combat/routines.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace bridges_test {

// Battle routines that write every call down and answer as a test sets them.
class RecordingRoutines final : public BattleRoutines {
 public:
  bool done = false;
  // Copied into the call by both evparty and walk_queued, as if the routine had raised these
  // events itself. The bridge reads them from there after the routine returns.
  std::vector<EventPartyNote> events;
  std::uint32_t line = 0;
  std::vector<std::string> log;
  std::vector<PartySlots> slots;

  bool evparty(battle::BattleWorld& world, EvpartyCall& call, const PcCommand& command) override {
    // Asking the world for a near point shows that the routine got a usable context. 0x40000000 is
    // the bit pattern of 2.0f and prints as 1073741824 in the log.
    log.push_back(fmt::format("evparty {} markers={} kind={} near={}", pc_command_text(command), call.markers.size(),
                              call.town_kind, world.near_point({0x40000000u, 0, 0, 0}).x));
    slots.push_back(call.slots);
    call.events = events;
    return done;
  }
  void walk_queued(battle::BattleWorld&, EvpartyCall& call, std::array<std::uint16_t, 3> values,
                   const ps2f::Vec4& player) override {
    log.push_back(fmt::format("walk {} {} {} at {}", values[0], values[1], values[2], player.x));
    slots.push_back(call.slots);
    call.events = events;
  }
  std::uint32_t line_for_event(battle::AiCtx&, battle::Slot slot, const battle::ChatEvent& e) override {
    // The first word is logged because it carries the flag that tells one equipment reason from
    // the others.
    log.push_back(fmt::format("line {} {} {}", slot, e.event, e.words[0]));
    return line;
  }
  void give_order(battle::AiCtx&, battle::Slot slot, std::int32_t order, const std::array<std::int32_t, 3>& values,
                  std::span<const battle::Slot> chain) override {
    log.push_back(fmt::format("order {} {} {},{},{} chain={}", slot, order, values[0], values[1], values[2],
                              chain.size()));
  }
};

struct BridgeWorld {
  WorldState world;
  // A plain pointer to the object that world.combat.routines owns. It stays good when the struct
  // is moved, as the routines live on the heap, but not once that owner is reset.
  RecordingRoutines* routines = nullptr;
};

// A town with a party of three slots: the player in 0, members 5 and 6 in slots 1 and 2
// (slot 2 with an AI record, character id 6).
BridgeWorld bridge_world() {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  BridgeWorld w{WorldState::make(std::move(parts))};
  auto routines = std::make_shared<RecordingRoutines>();
  w.routines = routines.get();
  w.world.combat.routines = routines;
  for (int i = 0; i < 3; ++i) w.world.combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
  w.world.combat.scene.at(2).head().char_id = 6;
  w.world.combat.player_slot = 0;
  // Pairs of character id and scene slot: the player's 0 in slot 0, 5 in slot 1 and 6 in slot 2.
  // Commands name characters by id, so an id without a pair here, such as 9, is not found.
  w.world.combat.pairs = {{0, 0}, {5, 1}, {6, 2}};
  // Slot 1 is left without an AI record on purpose. The chat and order tests use it as the party
  // member that must not be reached.
  w.world.combat.party_ai.member_ais[2] = battle::MemberAi{};
  w.world.party.cast_entries.entries[1] = {5, 1, 0};
  w.world.placement_records = {PlacementRecord{{1, 2, 3, 4}, 7, 8, 9}};
  return w;
}

TEST(CombatBridges, APcCommandRunsItsRoutineWithTheSlotsAndLogsWhetherItIsDone) {
  for (const bool done : {false, true}) {
    SCOPED_TRACE(done);
    BridgeWorld w = bridge_world();
    w.routines->done = done;
    const PcCommand walk{PcKind::WalkPos, 5, {10, 20, 30, 0}, 1};
    // The routine's answer is handed through unchanged, so a command that is not done yet can be
    // told from a finished one.
    EXPECT_EQ(w.world.run_pc_command(walk), done);
    ASSERT_EQ(w.routines->log.size(), 1u);
    // The player stands at the origin, so the context's wrap leaves a point where it is.
    EXPECT_EQ(w.routines->log[0], "evparty WalkPos pc=5 x=10 y=20 z=30 run=1 markers=1 kind=0 near=1073741824");
    // Character 5 reaches the routine as slot 1, in the second place of the party.
    EXPECT_EQ(w.routines->slots[0].slots[1], std::optional<battle::Slot>{1});
    EXPECT_EQ(pc_log_line(walk, done),
              done ? "pc WalkPos pc=5 x=10 y=20 z=30 run=1" : "pc WalkPos pc=5 x=10 y=20 z=30 run=1 (not done)");
  }
  // Without installed routines the battle library's own turn the registered member, and
  // find nobody for a character that is not registered.
  BridgeWorld bare = bridge_world();
  // This releases the recorder, so bare.routines must not be used from here on.
  bare.world.combat.routines = nullptr;
  EXPECT_TRUE(bare.world.run_pc_command(PcCommand{PcKind::Turn, 5, {1, 2}, 0}));
  EXPECT_FALSE(bare.world.run_pc_command(PcCommand{PcKind::Turn, 9, {1, 2}, 0}));
  EXPECT_FALSE(bare.world.run_pc_command(PcCommand{PcKind::UseSkill, 0, {1}, 0}));
}

TEST(CombatBridges, ARoutinesArrivalEndsTheWaitOnItsCharacter) {
  struct Case {
    const char* name;
    CharRef pending;
    std::vector<EventPartyNote> events;
    bool met;
  } const kCases[] = {
      {"the awaited member by id", CharRef::member(5), {{6, 5, 1}}, true},
      {"the awaited slot", CharRef::scene(1), {{6, 5, 1}}, true},
      {"another character", CharRef::member(6), {{6, 5, 1}}, false},
      {"a leave is no arrival", CharRef::member(5), {{7, 5, 1}}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeWorld w = bridge_world();
    w.world.talk.current = c.pending;
    w.routines->events = c.events;
    w.world.run_pc_command(PcCommand{PcKind::WalkMarker, 5, {2}, 0});
    // The wait is cleared by what the routine reported, not by its return value: done is still
    // false here.
    EXPECT_EQ(w.world.talk.current.is_none(), c.met);

    // A queued party walk hands the same events back as action notes.
    BridgeWorld q = bridge_world();
    q.routines->events = c.events;
    PartyOrder order{.selector = 3, .value = 4, .mode = 5, .reference = {0x40000000u, 0, 0, 0}};
    order.ids = {0, 5, -1, -1, -1};
    const std::vector<ActionNote> notes = combat_ops(q.world.combat).party_order(q.world, order);
    ASSERT_EQ(q.routines->log.size(), 1u);
    // The selector, value and mode arrive as the three values in that order, and the reference
    // becomes the player's position.
    EXPECT_EQ(q.routines->log[0], "walk 3 4 5 at 1073741824");
    ASSERT_EQ(notes.size(), c.events.size());
    EXPECT_EQ(notes[0].kind, c.events[0].kind);
    EXPECT_EQ(notes[0].id, c.events[0].id);
    EXPECT_EQ(notes[0].slot, c.events[0].slot);
  }
}

TEST(CombatBridges, TheFieldMenusChatAndOrdersReachPartyAiMembersOnly) {
  struct Case {
    const char* name;
    battle::Slot slot;
    std::int32_t value;
    std::vector<std::string> log;
    std::uint32_t answer;
  } const kCases[] = {
      {"a word on the fight", 2, 0, {"line 2 36 0"}, 9},
      {"an equipment change", 2, 3, {"line 2 10 0"}, 9},
      {"an equipment change for reason 7 is flagged", 2, 7, {"line 2 10 1"}, 9},
      {"the last reason", 2, 10, {"line 2 10 0"}, 9},
      {"past the reasons", 2, 11, {}, 0},
      {"a negative value", 2, -1, {}, 0},
      {"a member without an AI record", 1, 0, {}, 0},
      {"a slot past the scene", 9, 0, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeWorld w = bridge_world();
    // A non-zero answer set beforehand separates a request that was passed on, which returns 9,
    // from a refused one, which returns 0.
    w.routines->line = 9;
    EXPECT_EQ(w.world.party_chat_request(c.slot, c.value), c.answer);
    EXPECT_EQ(w.routines->log, c.log);
  }
  BridgeWorld nameless = bridge_world();
  // A character id of 0 is refused even though the slot has an AI record, so both are needed.
  nameless.world.combat.scene.at(2).head().char_id = 0;
  EXPECT_EQ(nameless.world.party_chat_request(2, 0), 0u);
  EXPECT_TRUE(nameless.routines->log.empty());

  BridgeWorld w = bridge_world();
  w.world.party_order_request(2, 4, {1, 2, 3});
  // Slot 1 has no AI record, so its order is dropped without a trace and the log holds the first
  // order alone.
  w.world.party_order_request(1, 4, {1, 2, 3});
  EXPECT_EQ(w.routines->log, (std::vector<std::string>{"order 2 4 1,2,3 chain=0"}));
}

}  // namespace bridges_test
}  // namespace tovel::world

namespace tovel::world {
namespace bridges_test {

using testing::SyncLog;

TEST(CombatBridges, TheStageResyncsThroughTheWorldAndShakesItsCamera) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    bool has_record;
    std::vector<std::string> log;
  } const kCases[] = {
      {"10 re-syncs a member", 10, true, {"record 2 3", "write 2 3"}},
      {"15 withdraws a member without a record", 15, false, {"record 2 1", "write 2 1"}},
      {"18 re-syncs", 18, true, {"record 2 3", "write 2 3"}},
      {"2 leaves the member alone", 2, true, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeWorld w = bridge_world();
    auto ops = std::make_shared<SyncLog>();
    w.world.combat.ops = ops;
    if (c.has_record) w.world.combat.members[2].flag = 3;
    CombatCx cx = CombatCx::make(w.world.combat, bridge_view(w.world), false);
    battle::StageCommand command;
    command.kind = c.kind;
    command.slot = 2;
    EXPECT_EQ(cx.act(command, battle::FrameInfo::defaults()), 0u);
    EXPECT_EQ(ops->log, c.log);
    if (c.has_record) {
      // A re-sync leaves the record's flag at 7. Kind 2 touches nothing, so the 3 set above
      // survives.
      EXPECT_EQ(w.world.combat.members.at(2).flag, c.log.empty() ? 3 : 7);
    }
    // A re-sync must not create a record for a member that had none, even though it went through
    // the read and the write.
    EXPECT_FALSE(w.world.combat.members.contains(2) != c.has_record);
  }

  BridgeWorld w = bridge_world();
  CombatCx cx = CombatCx::make(w.world.combat, bridge_view(w.world), true);
  battle::PostedCommand camera;
  camera.head.kind = 12;
  camera.head.value = 3;
  // The command's value ends up as the priority of a battle camera slot of kind 2. It takes effect
  // at once through the world's view, which is why the event queue is expected to stay empty.
  cx.post_command(0, camera, battle::FrameInfo::defaults());
  const auto& slots = w.world.camera.battle_camera.slots;
  EXPECT_TRUE(std::ranges::any_of(slots, [](const auto& s) { return s.priority == 3 && s.kind == 2; }));
  EXPECT_TRUE(w.world.combat.events.empty());
}

TEST(CombatBridges, TheStagesResyncsWriteBackTheRecordAsTheyEditedIt) {
  // A member in motion, its volume not yet in the meshes, listed and shown.
  SyncRecord moving;
  moving.volume_id = 4098;
  // The starting values differ from those the commands set, so an expected state of 2, act of 4 or
  // playing act of 7 means that the field was left alone.
  moving.state = 2;
  moving.act = 4;
  moving.act_playing = 7;
  moving.fade = ps2f::kOne;
  moving.act_flags = {1, 1, 1, 1, 1, 1};
  moving.listed = 1;
  struct Case {
    const char* name;
    std::uint16_t kind, value;
    bool party_up;
    std::uint16_t state;
    std::int16_t act, playing;
    std::uint8_t listed;
    std::size_t bodies;
  } const kCases[] = {
      {"10 stands the member up in the meshes", 10, 1, true, 0, 4, 7, 1, 1},
      {"10 with the party down leaves it", 10, 1, false, 2, 4, 7, 1, 0},
      {"10 with another value leaves it", 10, 0, true, 2, 4, 7, 1, 0},
      {"15 withdraws and delists it", 15, 0, true, 2, 12, 12, 0, 0},
      {"18 makes it appear", 18, 0, true, 2, 13, 13, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeWorld w = bridge_world();
    auto ops = std::make_shared<SyncLog>();
    ops->preset = moving;
    w.world.combat.ops = ops;
    w.world.combat.members[2].flag = 3;
    // The party counts as up once it has a member; here that is the player's slot 0.
    if (c.party_up) {
      w.world.combat.party.members[0] = 0;
      w.world.combat.party.count = 1;
    }
    // The set starts empty, so a body found afterwards was put there by the command. It is
    // declared before the context, which reaches it through a pointer in the view.
    hit::HitSet hits = hit::testing::set_of({});
    WorldView view = bridge_view(w.world);
    view.hits = &hits;
    CombatCx cx = CombatCx::make(w.world.combat, view, false);
    battle::StageCommand command;
    command.kind = c.kind;
    command.value = c.value;
    command.slot = 2;
    EXPECT_EQ(cx.act(command, battle::FrameInfo::defaults()), 0u);
    // The record is written back exactly once even where the command changed nothing in it.
    ASSERT_EQ(ops->written.size(), 1u);
    const SyncRecord& r = ops->written[0];
    // The preset sets neither slot nor flag. Both are filled in from the command and the member's
    // record before the write.
    EXPECT_EQ(r.slot, 2u);
    EXPECT_EQ(r.member_flag, 3);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.act, c.act);
    EXPECT_EQ(r.act_playing, c.playing);
    EXPECT_EQ(r.listed, c.listed);
    ASSERT_EQ(hits.bodies().size(), c.bodies);
    if (c.bodies == 1) {
      // The body goes into the meshes under the record's volume_id, so later lookups can find it
      // by that number.
      EXPECT_EQ(hits.bodies()[0].id, 4098);
    }
    EXPECT_EQ(w.world.combat.members.at(2).flag, 7);
  }
}

}  // namespace bridges_test
}  // namespace tovel::world
