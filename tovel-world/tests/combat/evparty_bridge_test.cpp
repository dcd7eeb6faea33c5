// The `pc` commands and the field menu's orders carried out by the battle library's
// routines through the world's bridges, with no routines installed.
#include <memory>

#include <gtest/gtest.h>

#include "float_bits.h"
#include "support/world_fakes.h"
#include "tovel/battle/geometry.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// A town whose party is the player (character 0) in slot 0 and characters 5 and 6 in
// slots 1 and 2, both with AI records, all three registered.
WorldState party_world() {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  WorldState w = WorldState::make(std::move(parts));
  CombatState& c = w.combat;
  // Slots follow push order, so these three calls have to come before any at(0) to at(2) lookup
  // below.
  for (int i = 0; i < 3; ++i) c.scene.push(battle::Chara::new_member(battle::Param{}), 0);
  c.scene.at(0).head().flags = 0x01;
  for (battle::Slot s = 1; s <= 2; ++s) c.scene.at(s).head().flags = 0x02;
  c.scene.at(1).head().char_id = 5;
  c.scene.at(2).head().char_id = 6;
  c.player_slot = 0;
  // A pair holds a character id and then its slot, so {5, 1} places character 5 in slot 1. The
  // party on the next line repeats the same ids and slots; change both together.
  c.pairs = {{0, 0}, {5, 1}, {6, 2}};
  c.party = battle::Party{{battle::Slot{0}, battle::Slot{1}, battle::Slot{2}}, {0, 5, 6}, 3};
  // The player gets no AI record, so a test that reads member_ais.at() has to look at slot 1 or 2.
  for (battle::Slot s = 1; s <= 2; ++s) {
    battle::MemberAi ai;
    ai.slot = s;
    ai.follow_key = s;
    c.party_ai.member_ais.emplace(s, ai);
  }
  w.party.cast_entries.entries[0] = {0, 0, 0};
  w.party.cast_entries.entries[1] = {5, 1, 0};
  w.party.cast_entries.entries[2] = {6, 1, 0};
  // A field's event point 7 at (100, 200, 300) facing a quarter turn.
  w.placement_records = {PlacementRecord{{test::bits(100.0f), test::bits(200.0f), test::bits(300.0f), test::bits(1.0f)}, 7,
                                         static_cast<std::int32_t>(battle::angle_to_radians(0x4000)), 0}};
  return w;
}

// Walk commands write a target and a move mode and leave the position alone, while put commands
// move the character and leave the AI record untouched. Plain arguments are scaled by ten, so {1,
// 2, 3} becomes the point (10, 20, 30). The last field of a walk picks the mode: 1 gives mode 2
// and 0 gives mode 1.
TEST(EvpartyBridge, PcCommandsWriteTheMembersOrdersAndPlaces) {
  struct Case {
    const char* name;
    std::int32_t place_kind;
    PcCommand command;
    bool done;
    battle::Slot slot;
    // What the member's AI record or slot shows afterwards.
    std::int16_t move_mode;
    ps2f::Vec4 target;
    ps2f::Vec4 position;
  };
  // An unwritten target has w 0 and a written one has w 1.0, so an order to the origin can be told
  // from no order at all.
  const ps2f::Vec4 none{};
  const ps2f::Vec4 stands{0, 0, 0, ps2f::kOne};
  const ps2f::Vec4 point{test::bits(10.0f), test::bits(20.0f), test::bits(30.0f), ps2f::kOne};
  const ps2f::Vec4 marker{test::bits(100.0f), test::bits(200.0f), test::bits(300.0f), ps2f::kOne};
  const Case kCases[] = {
      {"run to a point", 0, {PcKind::WalkPos, 5, {1, 2, 3, 0}, 1}, true, 1, 2, point, stands},
      {"the third member walks", 0, {PcKind::WalkPos, -2, {1, 2, 3, 0}, 0}, true, 2, 1, point, stands},
      {"to a field's event point", 1, {PcKind::WalkMarker, 6, {7}, 0}, true, 2, 1, marker, stands},
      {"a town asks its own markers", 0, {PcKind::WalkMarker, 6, {7}, 0}, false, 2, 1, stands, stands},
      {"put", 0, {PcKind::Put, 6, {1, 2, 3}, 0}, true, 2, 0, none, point},
      {"put at a field's event point", 1, {PcKind::PutMarker, 5, {7}, 0}, true, 1, 0, none, marker},
      {"a character nobody registered", 0, {PcKind::Put, 4, {1, 2, 3}, 0}, false, 1, 0, none, stands},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each row keeps one command's orders from showing up in the next row.
    WorldState w = party_world();
    w.place.kind = c.place_kind;
    // A false result does not mean that nothing was written: the town marker row returns false,
    // yet leaves move mode 1 and the member's own place as its target.
    EXPECT_EQ(w.run_pc_command(c.command), c.done);
    const battle::MemberAi& ai = w.combat.party_ai.member_ais.at(c.slot);
    EXPECT_EQ(ai.move_mode, c.move_mode);
    EXPECT_EQ(ai.target_point, c.target);
    EXPECT_EQ(w.combat.scene.at(c.slot).pos, c.position);
  }
}

TEST(EvpartyBridge, AMarkerPutTurnsTheMemberToTheMarkersHeading) {
  WorldState w = party_world();
  // The event point is found for place kind 2 as well as for the kind 1 used in the table above.
  w.place.kind = 2;
  ASSERT_TRUE(w.run_pc_command({PcKind::PutMarker, 5, {7}, 0}));
  // The heading passes through radians kept as an integer and back to a 16-bit angle. Running the
  // same conversions here avoids assuming that 0x4000 survives the rounding.
  const std::int16_t kept = static_cast<std::int16_t>(battle::radians_to_angle(battle::angle_to_radians(0x4000)));
  EXPECT_EQ(w.combat.party_ai.member_ais.at(1).event_heading, kept);
  EXPECT_EQ(w.combat.party_ai.follow_ais.at(1).rot.z, battle::angle_to_radians(kept));
}

// Argument 0 takes the character out of the scene and argument 1 brings it back. A wait may name
// its character by id or by slot, and both forms have to match the one removed.
TEST(EvpartyBridge, TakingAMemberOutOfTheSceneEndsTheWaitOnIt) {
  struct Case {
    const char* name;
    CharRef pending;
    std::int16_t pc;
    bool met;
  } const kCases[] = {
      {"by id", CharRef::member(5), 5, true},
      {"by slot", CharRef::scene(2), 6, true},
      {"another character", CharRef::member(6), 5, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState w = party_world();
    w.talk.current = c.pending;
    EXPECT_TRUE(w.run_pc_command({PcKind::Command, c.pc, {0}, 0}));
    EXPECT_EQ(w.talk.current.is_none(), c.met);
    EXPECT_FALSE(w.combat.scene.contains(c.pc == 5 ? 1 : 2));
    // Back in: no event, the wait stays as it is.
    w.talk.current = c.pending;
    // The wait had to be set again before this call, because the removal clears it in the first
    // two rows.
    EXPECT_TRUE(w.run_pc_command({PcKind::Command, c.pc, {1}, 0}));
    EXPECT_FALSE(w.talk.current.is_none());
  }
}

TEST(EvpartyBridge, TheEndingPutsThePlayerAtTheOrigin) {
  WorldState w = party_world();
  // A new member already stands at the origin, so the player is moved away first to make the reset
  // visible.
  w.combat.scene.at(0).pos = {test::bits(5.0f), test::bits(6.0f), test::bits(7.0f), ps2f::kOne};
  w.begin_ending_names();
  EXPECT_EQ(w.combat.scene.at(0).pos, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
}

TEST(EvpartyBridge, TheFieldMenusOrderSetsTheMemberUp) {
  WorldState w = party_world();
  // The three numbers are a presence flag, the target's slot and the skill. The flag is needed
  // because slot 0 is a real target: {1, 0, 151} aims at the player, while {0, 0, -1} aims at
  // nobody.
  w.party_order_request(2, 17, {1, 0, 151});
  const battle::MemberAi& ai = w.combat.party_ai.member_ais.at(2);
  EXPECT_EQ(ai.wanted_command, 17);
  EXPECT_EQ(ai.control_state, 8);
  EXPECT_EQ(ai.cast_skill, 151);
  EXPECT_EQ(ai.order_target, battle::Slot{0});
  // Without a target's presence the order aims at nobody.
  w.party_order_request(1, 4, {0, 0, -1});
  EXPECT_EQ(w.combat.party_ai.member_ais.at(1).order_target, std::nullopt);
  EXPECT_EQ(w.combat.party_ai.member_ais.at(1).stay_back, 1);
}

}  // namespace
}  // namespace tovel::world
