/*
 * Follows a party member from enlistment to its place in the battle. enlist_member gives the
 * character a slot and fills its scene entry, its follow record and its AI record, drawing from
 * the combat random state as it goes. Two bits of word_26 and the saved state decide whether the
 * member arrives gradually, stands at once or joins late. Later tests go through CombatOps
 * instead, where the player is entered before the member and the pairs keep that order.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "body_fixture.h"
#include "fellow_kit.h"
#include "tovel/battle/party_ai/decide.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat/member_step.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/hit.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

constexpr std::uint64_t kSeed = 0x1234567;
// Both are bits of the combat state's word_26. A fresh state already has the arrival bit, so tests
// clear it to have members stand at once, and set the stepping bit to act as if the battle had
// begun.
constexpr std::uint32_t kStepping = 1u << 16, kArrival = 1u << 24;

// Each row holds 22 clip names, so a lookup by motion number stays inside the row even where the
// names are empty.
std::shared_ptr<const combat::CombatSetup> member_setup() {
  auto s = std::make_shared<combat::CombatSetup>();
  // Kind 1's arrival clip is the body's own; kind 2 names none the body has.
  s->member_motions.clip_rows = {std::vector<std::string>(22, "ANM_pose"), std::vector<std::string>(22, "")};
  return s;
}

std::shared_ptr<const chara::Prop> member_body() {
  const ArchiveRef assets = test::archive_of({{"c01.qrs", test::member_body_file("c01")}});
  auto prop = chara::load_prop(*assets, "c01", "CMP_trall");
  // ADD_FAILURE records the error and carries on, which a function returning a value needs, since
  // FAIL would try to return void.
  if (!prop) ADD_FAILURE() << prop.error();
  return prop ? std::make_shared<const chara::Prop>(std::move(*prop)) : nullptr;
}

// One combat state with the save image, hit set and body its members share. The fixed seed makes
// the draws repeatable, so a test can work them out beforehand.
struct Party {
  CombatState combat = CombatState::make(member_setup(), kSeed);
  SaveData save = SaveData::zeroed();
  hit::HitSet hits = hit::HitSet::make(0, {});
  std::shared_ptr<const chara::Prop> body = member_body();

  // The enlistment points at this Party's own hit set, so it must be used while the Party is alive
  // and has not moved. The bounds make the field 60000 wide, which the wrapping test relies on.
  Enlistment at(std::int32_t id, float x, std::int32_t town = 1) {
    Enlistment e;
    e.id = id;
    e.position = {std::bit_cast<std::uint32_t>(x), 0, 0, ps2f::kOne};
    e.body = body;
    e.bounds = {0, 0, std::bit_cast<std::uint32_t>(60000.0f), std::bit_cast<std::uint32_t>(60000.0f)};
    e.hits = &hits;
    e.town = town;
    return e;
  }
};

// Delays are multiples of 5 up to 15, so members do not all appear on the same frame; in town 2
// the delay is 0 whatever was drawn. The player goes through the same arrival as the others.
TEST(Enlistment, MembersPlacedAtLoadArriveAFewFramesApartWithTheirRecords) {
  for (const std::int32_t town : {1, 2}) {
    SCOPED_TRACE(town);
    Party p;
    Enlistment player = p.at(0, 100, town);
    player.player = true;
    const auto [first, none] = enlist_member(p.combat, p.save, player);
    EXPECT_EQ(p.combat.player_slot, first);
    for (const std::int32_t id : {1, 2}) enlist_member(p.combat, p.save, p.at(id, 100.0f * id, town));
    ASSERT_EQ(p.combat.pairs.size(), 3u);
    for (const SceneEntry& pair : p.combat.pairs) {
      SCOPED_TRACE(pair.id);
      const battle::FollowAi& follow = p.combat.party_ai.follow_ais.at(pair.slot);
      EXPECT_EQ(follow.mode, 13);
      EXPECT_EQ(follow.arrival.start_delay % 5, 0);
      EXPECT_LE(follow.arrival.start_delay, 15);
      if (town == 2) {
        EXPECT_EQ(follow.arrival.start_delay, 0);
      }
      EXPECT_EQ(follow.arrival.chara_id, pair.id);
      EXPECT_EQ(follow.arrival.ready, 1);
      EXPECT_EQ(follow.arrival.joining_motion, 0);
      EXPECT_TRUE(p.combat.party_ai.member_ais.contains(pair.slot));
      EXPECT_TRUE(p.combat.scene.contains(pair.slot));
      EXPECT_EQ(p.combat.scene.at(pair.slot).motion_flags, 18u);
      // Arriving members join the hit set when they arrive, not before.
      EXPECT_EQ(follow.volume.registered, 0);
    }
    EXPECT_EQ(p.hits.bodies().size(), 0u);
    // Kind 1's clip is in its body; kind 2's name is empty and falls back to the file's
    // first object, which is no clip, so it has no member record.
    EXPECT_TRUE(p.combat.members.contains(p.combat.pairs[1].slot));
  }
}

// Mode 13 is the arrival and mode 2 the ordinary following. Without the arrival bit a member
// starts in mode 2 with act 0, and there is no appearing to wait for.
TEST(Enlistment, AnArrivingMemberAppearsAndItsArrivalEndsInFollowModeTwo) {
  constexpr std::int16_t kAppear = 13, kStand = 2;
  struct Case {
    const char* name;
    bool arriving;
    std::int16_t act, mode;
  } const kCases[] = {
      {"placed at load with the arrival byte", true, kAppear, 13},
      {"placed without it", false, 0, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Party p;
    if (!c.arriving) p.combat.word_26 &= ~kArrival;
    const auto [slot, id] = enlist_member(p.combat, p.save, p.at(1, 200));
    EXPECT_EQ(p.combat.scene.at(slot).motion, c.act);
    EXPECT_EQ(p.combat.party_ai.follow_ais.at(slot).follow_state, c.act);
    EXPECT_EQ(p.combat.party_ai.follow_ais.at(slot).mode, c.mode);
  }
  // The appear act fades the member in over its frames, and its end stands it in follow
  // mode 2, where the follow modes move it, with its body in the hit set.
  Party p;
  const auto [slot, id] = enlist_member(p.combat, p.save, p.at(1, 200));
  battle::testkit::RecordingMotion motion;
  battle::testkit::RecordingStage stage;
  const MemberStepFrame frame{.ai_off = 1};
  int frames = 0;
  // The cap of 200 keeps a member that never finishes from hanging the test. The arrival should
  // end after 71 to 79 frames, so the look at frame 50 falls well inside it.
  while (p.combat.party_ai.follow_ais.at(slot).mode == 13 && frames < 200) {
    step_member(p.combat, motion, stage, slot, frame);
    ++frames;
    if (frames == 50) {
      EXPECT_EQ(p.combat.party_ai.follow_ais.at(slot).follow_state, kAppear) << "still appearing";
    }
  }
  const battle::FollowAi& follow = p.combat.party_ai.follow_ais.at(slot);
  EXPECT_EQ(follow.mode, 2);
  EXPECT_EQ(follow.follow_state, kStand);
  EXPECT_GT(frames, 70);
  EXPECT_LT(frames, 80);
  EXPECT_TRUE(p.combat.scene.contains(slot));
  EXPECT_EQ(p.combat.scene.at(slot).down_level, ps2f::kOne) << "shown in full";
}

// With the arrival bit cleared, members enter the hit set during enlistment, in the order they are
// enlisted. The player's body has id 0, while a member's is its slot plus 4096, so a member in
// slot 1 is found as 4097.
TEST(Enlistment, PlacedMembersStandInTheHitSetUnderTheirIds) {
  Party p;
  p.combat.word_26 &= ~kArrival;
  Enlistment player = p.at(0, 100);
  player.player = true;
  const auto [player_slot, a] = enlist_member(p.combat, p.save, player);
  const auto [member_slot, b] = enlist_member(p.combat, p.save, p.at(1, 200));
  EXPECT_EQ(p.combat.party_ai.follow_ais.at(member_slot).mode, 2);
  ASSERT_EQ(p.hits.bodies().size(), 2u);
  EXPECT_EQ(p.hits.bodies()[0].id, 0);
  EXPECT_EQ(p.hits.bodies()[1].id, static_cast<std::int32_t>(member_slot + 4096));
  EXPECT_EQ(p.combat.party_ai.follow_ais.at(player_slot).volume.registered, 1);
}

TEST(Enlistment, DrawsTheRandomWordValueAndDelayInOrder) {
  Party p;
  Lcg64 script(kSeed);
  // This second generator starts from the same seed and predicts what the enlistment draws. The
  // order matters: the delay is the third value, and low bits of 2 there give 5 * 2 = 10 frames.
  // With the two draws of the AI record, one enlistment takes five values, and a draw added or
  // dropped would change what later members get.
  const std::uint32_t word = script.next(), value = script.next(), delay = script.next();
  const auto [slot, id] = enlist_member(p.combat, p.save, p.at(1, 100));
  const battle::FollowAi::Arrival& a = p.combat.party_ai.follow_ais.at(slot).arrival;
  EXPECT_EQ(a.random_word, word >> 3);
  EXPECT_EQ(a.random_value, (value >> 3) & 0x1Fu);
  EXPECT_EQ(a.start_delay, static_cast<std::int16_t>(5 * (delay & 3u)));
  // The party AI's record draws the next two.
  Lcg64 after = script;
  after.next();
  after.next();
  EXPECT_EQ(p.combat.world_random, after);
}

// The expected flags add up from parts: 16 is common to all rows, 2 goes with being listed in the
// scene and 64 with being down, so a member down at load has 16 + 2 + 64 = 82. The speed is a
// float's bit pattern, and 0x3F000000 is 0.5.
TEST(Enlistment, ALateMemberJoinsUnlistedAndADownedOneComesBackDown) {
  struct Case {
    const char* name;
    bool late, down;
    std::uint32_t flags;
    std::uint16_t state;
    std::uint32_t speed;
    bool listed;
    std::int16_t joining;
  } kCases[] = {
      {"at load", false, false, 18, 0, ps2f::kOne, true, 0},
      {"after the first step", true, false, 16, 0, ps2f::kOne, false, 65},
      {"down at load", false, true, 82, 4, 0x3F000000u, true, 0},
      {"down after the first step", true, true, 80, 4, 0x3F000000u, false, 65},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Party p;
    if (c.late) p.combat.word_26 |= kStepping;
    if (c.down) {
      auto saved = std::make_shared<battle::SavedChara>();
      saved->present = true;
      saved->up = 0;
      saved->look = 7;
      // The saved state is looked up by character id, so index 1 matches the member enlisted
      // below.
      p.combat.chara_states[1] = saved;
    }
    Enlistment e = p.at(1, 100);
    // Restoring is asked for in all four rows. Where no state was saved, the member simply starts
    // standing, with look 0.
    e.restore = true;
    const auto [slot, id] = enlist_member(p.combat, p.save, e);
    // A late member is not listed, yet its slot can still be read through at(), so contains() has
    // to be asked separately.
    const battle::Chara& chara = p.combat.scene.at(slot);
    EXPECT_EQ(chara.motion_flags, c.flags);
    EXPECT_EQ(chara.state, c.state);
    EXPECT_EQ(chara.speed, c.speed);
    EXPECT_EQ(chara.look, c.down ? 7 : 0);
    EXPECT_EQ(p.combat.scene.contains(slot), c.listed);
    const battle::FollowAi& follow = p.combat.party_ai.follow_ais.at(slot);
    EXPECT_EQ(follow.mode, c.late ? 2 : 13);
    EXPECT_EQ(follow.arrival.joining_motion, c.joining);
  }
}

// Flag 4 is what makes the heading count. Both rows pass the same 1.5 radians, but the facing is
// checked just for the row that sets the flag.
TEST(Enlistment, AMemberTakesThePartyStanceAndOnePlacedWithItsHeadingTurnsToIt) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool turned;
  } kCases[] = {
      {"placed in the party list", 0, false},
      {"placed with its heading", 4, true},
  };
  const std::uint32_t heading = std::bit_cast<std::uint32_t>(1.5f);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Party p;
    Enlistment e = p.at(1, 100);
    e.flags = c.flags;
    e.heading = heading;
    const auto [slot, none] = enlist_member(p.combat, p.save, e);
    const battle::Chara& chara = p.combat.scene.at(slot);
    EXPECT_EQ(chara.stance, 1);
    EXPECT_EQ(chara.previous_stance, 0);
    EXPECT_EQ(chara.look_byte, 255);
    const std::int16_t facing = p.combat.party_ai.member_ais.at(slot).facing_angle;
    if (c.turned) {
      EXPECT_EQ(facing, chara::world_radians_to_angle(heading));
      // Guards the comparison above, which would also hold if the conversion and the facing both
      // came out as 0.
      EXPECT_NE(facing, 0);
    }
  }
}

// The side takes over the low bits of the saved flag word and the higher ones stay: 0x104 remains
// 0x104, while 0x01 becomes 0x04 for a member. A player bit left in the record must not survive,
// or a member would count as the player's.
TEST(Enlistment, ThePlayerAndTheMembersTakeTheirSideBitsAndMembersStartFollowing) {
  constexpr std::size_t kFlagsAt = 29832 + 8;
  struct Case {
    const char* name;
    std::int32_t id;
    std::uint8_t side;
    // The flag word the save image's record holds, and the slot's after enlisting.
    std::uint32_t saved, flags;
  } kCases[] = {
      {"the player's character", 0, kPlayerSide, 0, 0x01},
      {"a member with a bare record", 1, kMemberSide, 0, 0x04},
      {"a member keeps the record's other bits", 2, kMemberSide, 0x104, 0x104},
      {"a record marked as the player's is a member's all the same", 2, kMemberSide, 0x01, 0x04},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Party p;
    // Records are 220 bytes apart with the flag word 8 bytes in, so character 2's word is at 29840
    // + 440 = 30280.
    p.save.set_u32(kFlagsAt + 220 * static_cast<std::size_t>(c.id), c.saved);
    Enlistment e = p.at(c.id, 100);
    e.side = c.side;
    e.player = c.id == 0;
    const auto [slot, none] = enlist_member(p.combat, p.save, e);
    EXPECT_EQ(p.combat.scene.at(slot).head().flags, c.flags);
    // Its AI record follows the leader from the start, so its decision runs.
    EXPECT_EQ(p.combat.party_ai.member_ais.at(slot).mode, 1);
    // The battle AI drives a member from the start (control bits 1); the pad the player.
    EXPECT_EQ(p.combat.scene.at(slot).party_bits & 7u, e.player ? 0u : 1u);
  }
}

// Runs the side bits through the world's own entry calls and back out to the save image. The masks
// with 7 keep the check to the side bits, whatever else the record carries.
TEST(Enlistment, AMemberTheWorldBringsInKeepsTheBitThatLetsItAttackInItsRecord) {
  WorldState w;
  w.combat = CombatState::make(member_setup(), kSeed);
  w.save_record.save = SaveData::zeroed();
  CombatOps ops;
  ops.enter_player_chara(w, PlayerEntry{.position = {0, 0, 0, ps2f::kOne}});
  const auto body = std::make_shared<chara::Prop>(*member_body());
  ops.enter_member_chara(w, MemberEntry{.id = 1, .position = {0, 0, 0, ps2f::kOne}, .model = body});
  ASSERT_EQ(w.combat.pairs.size(), 2u);
  EXPECT_EQ(w.combat.scene.at(w.combat.pairs[0].slot).head().flags & 7u, 0x01u);
  const battle::Slot member = w.combat.pairs[1].slot;
  EXPECT_EQ(w.combat.scene.at(member).head().flags & 7u, 0x04u);
  // The world writes the member's record back into the save image as it holds it.
  ops.hold_member(w, member);
  // Character 1's record starts 220 bytes past the first, so its flag word is at 30060.
  // hold_member has to run first, as it is what brings this word up to date.
  EXPECT_EQ(w.save_record.save.u32_at(29832 + 220 + 8) & 7u, 0x04u);
}

// The party AI's host, answering every request with 0.
class QuietAiWorld final : public battle::AiWorld {
 public:
  std::uint32_t request(const battle::StageCommand&, const battle::FrameInfo&) override { return 0; }
  // Points come back unwrapped, so the decision sees positions just as they stand.
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t chat_request(const battle::StageCommand&, const battle::FrameInfo&) override { return 0; }
  battle::Bytes chara_name(battle::Slot) const override { return {}; }
};

TEST(Enlistment, AMemberTheWorldBringsInTakesUpTheTacticTheFieldMenuOrders) {
  WorldState w;
  w.combat = CombatState::make(member_setup(), kSeed);
  w.save_record.save = SaveData::zeroed();
  CombatOps ops;
  ops.enter_player_chara(w, PlayerEntry{.position = {0, 0, 0, ps2f::kOne}});
  const auto body = std::make_shared<chara::Prop>(*member_body());
  ops.enter_member_chara(w, MemberEntry{.id = 1, .position = {0, 0, 0, ps2f::kOne}, .model = body});
  ASSERT_EQ(w.combat.pairs.size(), 2u);
  const battle::Slot player = w.combat.pairs[0].slot, member = w.combat.pairs[1].slot;
  // The battle AI drives the member from its enlistment; the pad drives the player.
  EXPECT_EQ(w.combat.scene.at(member).party_bits & 7u, 1u);
  EXPECT_EQ(w.combat.scene.at(player).party_bits & 7u, 0u);
  // The menu's order: every member to tactic 1. The member's decision reads it.
  CombatState& c = w.combat;
  // The order is given after the enlistment and no frame is stepped. A single call to decide must
  // be enough for the member's AI record to take up the tactic.
  c.orders.order_word = 3;
  c.orders.tactic = 1;
  QuietAiWorld host;
  const battle::AreaInfo area;
  const std::vector<battle::Slot> seen;
  battle::AiCtx ctx{c.shared->tables, c.scene, c.party, w.save_record.save, c.party_ai, area, seen, c.world_random,
                    host};
  (void)battle::party_ai::decide(ctx, c.orders, member);
  EXPECT_EQ(c.party_ai.member_ais.at(member).tactic, 1);
}

// No player is enlisted first, which leaves the origin as the point to wrap around. Across a field
// of 60000, 59000 becomes 59000 - 60000 = -1000 in the centre, while pos keeps the position it was
// given.
TEST(Enlistment, WithoutAPlayerSlotTheSecondPositionWrapsAroundTheOrigin) {
  Party p;
  Enlistment e = p.at(1, 59000);
  const auto [slot, id] = enlist_member(p.combat, p.save, e);
  // 59000 is 1000 short of the origin across the field's edge.
  EXPECT_EQ(p.combat.scene.at(slot).center.x, std::bit_cast<std::uint32_t>(-1000.0f));
  EXPECT_EQ(p.combat.scene.at(slot).pos.x, std::bit_cast<std::uint32_t>(59000.0f));
}

}  // namespace
}  // namespace tovel::world
