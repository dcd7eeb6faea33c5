#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "synthetic_fight.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/play_hooks.h"

namespace tovel::world {
namespace {

using testing::SyntheticFight;

constexpr std::int32_t kFrames = 90;
// The player and the two members stand at slots 0 to 2, the foes after them.
constexpr battle::Slot kParty = 3;

// The members' AI rows as the fight reads them: a target within 1500.0, engaged within
// 400.0, a swing's reach of 150.0.
void give_ai_rows(CombatState& c) {
  auto setup = std::make_shared<combat::CombatSetup>(*c.shared);
  setup->tables.ai_params.assign(3, {});
  for (auto& row : setup->tables.ai_params) {
    const std::uint32_t reach[] = {std::bit_cast<std::uint32_t>(1500.0f), std::bit_cast<std::uint32_t>(400.0f),
                                   std::bit_cast<std::uint32_t>(150.0f)};
    std::memcpy(row.data() + 4, reach, sizeof reach);
  }
  c.shared = setup;
}

bool is_foe(const CombatState& c, std::optional<battle::Slot> slot) {
  return slot && *slot >= kParty && *slot < c.scene.slot_count();
}

TEST(PartyDecision, TheGamesMembersDecideOnceAFrameThroughThePartyAiUnderTheFightsOrders) {
  struct Case {
    const char* name;
    std::int32_t mode;
    std::int32_t setting;
    std::int32_t phase;
    bool chooses_foe;
    std::int32_t decisions;
    // The mode each member ends in: Engage (3) once it has a foe.
    std::int32_t mode_after;
  } kCases[] = {
      {"following under the fight's own orders, a member picks a foe", 1, 1, 0, true, kFrames, 3},
      {"with no mode a member is not decided for", 0, 1, 0, false, 0, 0},
      {"setting 0 hands the mode step to riv everi, who takes no step", 1, 0, 0, false, kFrames, 1},
      {"setting 0 with phase 13 runs the mode step as setting 1 does", 1, 0, 13, true, kFrames, 3},
      {"setting 2 runs it far from the leader, where a member picks a foe too", 1, 2, 0, true, kFrames, 3},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    // The game's own hooks: nothing on a script.
    c.fight = std::make_shared<PlayFightHooks>();
    give_ai_rows(c);
    c.orders.setting = k.setting;
    c.orders.phase = k.phase;
    for (const battle::Slot m : {1u, 2u}) {
      battle::MemberAi& ai = c.party_ai.member_ais.at(m);
      ai.ai_class = m;
      ai.mode = k.mode;
      ai.tactic = 2;
    }
    for (std::int32_t n = 0; n < kFrames; ++n) fight.step();
    for (const battle::Slot m : {1u, 2u}) {
      SCOPED_TRACE(m);
      const battle::MemberAi& ai = c.party_ai.member_ais.at(m);
      EXPECT_EQ(ai.decision_count, k.decisions);
      EXPECT_EQ(is_foe(c, ai.target), k.chooses_foe);
      EXPECT_EQ(ai.mode, k.mode_after);
    }
    // The player is the leader, whose own control decides for him.
    EXPECT_EQ(c.party_ai.member_ais.count(0), 0u);
  }
}

TEST(PartyDecision, AHoldingMemberOnlyTurnsAndRivEverisHandlerTurnsIt) {
  struct Case {
    const char* name;
    std::uint8_t holding;
    bool turns;
    std::int32_t decisions;
  } kCases[] = {
      {"holding: the handler turns it toward its angle and the decision stops there", 1, true, 0},
      {"free: no turn is asked and the decision runs on", 0, false, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.fight = std::make_shared<PlayFightHooks>();
    give_ai_rows(c);
    battle::MemberAi& ai = c.party_ai.member_ais.at(1);
    ai.mode = 1;
    ai.holding = k.holding;
    // A quarter turn away from where the member faces.
    ai.hold_angle = 0x4000;
    const std::uint32_t before = c.party_ai.follow_ais.at(1).rot.z;
    fight.step();
    EXPECT_EQ(c.party_ai.follow_ais.at(1).rot.z != before, k.turns);
    EXPECT_EQ(c.party_ai.member_ais.at(1).decision_count, k.decisions);
  }
}

TEST(PartyDecision, AMemberFlaggedAsAPartyMemberAttacksThroughRivEverisActionStart) {
  struct Case {
    const char* name;
    std::uint32_t side;
    bool attacks;
  } kCases[] = {
      {"with the party member's bit, as enlistment gives it, it starts its plain attack", 0x04, true},
      {"with another party bit it closes in and never attacks", 0x02, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.fight = std::make_shared<PlayFightHooks>();
    give_ai_rows(c);
    // The first foe stands within a swing of both members.
    battle::Chara& foe = c.scene.at(kParty);
    const battle::Chara& one = c.scene.at(1);
    foe.pos = one.pos;
    foe.pos.x = ps2f::add(one.pos.x, std::bit_cast<std::uint32_t>(60.0f));
    foe.center = foe.pos;
    for (const battle::Slot m : {1u, 2u}) {
      battle::MemberAi& ai = c.party_ai.member_ais.at(m);
      ai.ai_class = m;
      ai.mode = 1;
      ai.tactic = 2;
      // The record in the save image carries the side bits too, as a party member's does,
      // so the frame's reload of the members' records keeps them.
      battle::CharaHead& head = c.scene.at(m).head();
      head.flags = (head.flags & ~7u) | k.side;
      if (const battle::Param* p = c.scene.at(m).member()) p->store(fight.f.world.save_record.save, m);
    }
    bool started = false;
    for (std::int32_t n = 0; n < kFrames && !started; ++n) {
      fight.step();
      for (const battle::RunningAction& a : c.flow.borrow()->actions) {
        if (a.skill == 1 && a.actor && (*a.actor == 1 || *a.actor == 2)) started = true;
      }
    }
    EXPECT_EQ(started, k.attacks);
  }
}

TEST(PartyDecision, WhileThePartyAiDrivesThePlayerHisOwnStepAsksItsDecisionOnceAFrame) {
  struct Case {
    const char* name;
    std::uint8_t auto_drive;
    std::int32_t decisions;
    bool chooses_foe;
  } kCases[] = {
      {"driven: decided for once a frame, he picks a foe as a member does", 1, kFrames, true},
      {"steered by the pad: never decided for", 0, 0, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.fight = std::make_shared<PlayFightHooks>();
    give_ai_rows(c);
    const battle::Slot player = c.player_slot.value();
    // The player's own side bit, which makes the party AI's act on a target his engage.
    c.scene.at(player).head().flags |= 0x01;
    battle::MemberAi& ai = c.party_ai.member_ais[player];
    ai.slot = player;
    ai.ai_class = 0;
    ai.mode = 1;
    ai.tactic = 2;
    ai.auto_drive = k.auto_drive;
    for (std::int32_t n = 0; n < kFrames; ++n) fight.step();
    const battle::MemberAi& after = c.party_ai.member_ais.at(player);
    EXPECT_EQ(after.decision_count, k.decisions);
    EXPECT_EQ(is_foe(c, after.target), k.chooses_foe);
    // His step gave his record its id on its first frame either way.
    EXPECT_NE(after.id, battle::MemberAi::kNoId);
  }
}

// The plane distance between two slots (host floats, for the test's comparisons alone).
float plane_gap(const CombatState& c, battle::Slot a, battle::Slot b) {
  const float dx = std::bit_cast<float>(c.scene.at(a).pos.x) - std::bit_cast<float>(c.scene.at(b).pos.x);
  const float dy = std::bit_cast<float>(c.scene.at(a).pos.y) - std::bit_cast<float>(c.scene.at(b).pos.y);
  return std::sqrt(dx * dx + dy * dy);
}

TEST(PartyDecision, TheFollowModesItAsksForWalkTheDecidedCharacterToItsFoe) {
  struct Case {
    const char* name;
    battle::Slot who;
  } kCases[] = {
      {"a member that chose a foe beyond its reach walks up to it", 1},
      {"so does the player while the party AI drives him", 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    c.fight = std::make_shared<PlayFightHooks>();
    give_ai_rows(c);
    battle::MemberAi& ai = c.party_ai.member_ais[k.who];
    ai.slot = k.who;
    ai.ai_class = 1;
    ai.mode = 1;
    ai.tactic = 2;
    if (k.who == 0) {
      c.scene.at(0).head().flags |= 0x01;
      ai.auto_drive = 1;
    }
    // The first foe stands 1000.0 off, past the 400.0 at which a member engages.
    battle::Chara& foe = c.scene.at(kParty);
    foe.pos = c.scene.at(k.who).pos;
    foe.pos.x = ps2f::add(foe.pos.x, std::bit_cast<std::uint32_t>(1000.0f));
    foe.center = foe.pos;
    std::optional<float> first;
    for (std::int32_t n = 0; n < kFrames; ++n) {
      fight.step();
      const std::optional<battle::Slot> t = c.party_ai.member_ais.at(k.who).target;
      if (!first && is_foe(c, t)) first = plane_gap(c, k.who, *t);
    }
    ASSERT_TRUE(first.has_value()) << "a foe was chosen";
    const std::optional<battle::Slot> t = c.party_ai.member_ais.at(k.who).target;
    ASSERT_TRUE(is_foe(c, t));
    EXPECT_LT(plane_gap(c, k.who, *t), *first - 100.0f) << "it came closer on its own";
  }
}

// A stage that answers 7 to everything and keeps the kinds that reached it.
class KeptStage final : public battle::AiWorld {
 public:
  std::uint32_t request(const battle::StageCommand& c, const battle::FrameInfo&) override {
    kinds.push_back(c.kind);
    return 7;
  }
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t chat_request(const battle::StageCommand& c, const battle::FrameInfo& f) override {
    return request(c, f);
  }
  battle::Bytes chara_name(battle::Slot) const override { return {}; }
  std::vector<std::uint16_t> kinds;
};

TEST(PlayerEngageWorld, ThePlayersActOnATargetIsHisOwnEngageAndEveryOtherRequestGoesToTheStage) {
  struct Case {
    const char* name;
    bool players;
    std::uint16_t kind;
    std::uint64_t has_target;
    float foe_x;
    std::uint32_t answer;
    std::vector<std::uint16_t> reached;
    bool targets;
  } kCases[] = {
      {"his act on a foe within his reach starts his plain attack through the stage", true, 9, 1, 120, 1, {0}, true},
      {"on a foe out of his reach nothing starts", true, 9, 1, 3000, 255, {}, true},
      {"a member's act goes to the stage", false, 9, 1, 120, 7, {9}, false},
      {"his act without a target goes to the stage", true, 9, 0, 120, 7, {9}, false},
      {"another request of his goes to the stage", true, 2, 1, 120, 7, {2}, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SyntheticFight fight;
    CombatState& c = fight.f.world.combat;
    give_ai_rows(c);
    const battle::Slot player = c.player_slot.value();
    battle::MemberAi& ai = c.party_ai.member_ais[player];
    ai.slot = player;
    ai.ai_class = 0;
    ai.permits = 0;
    battle::Chara& foe = c.scene.at(kParty);
    foe.state = 0;
    foe.pos.x = foe.center.x = std::bit_cast<std::uint32_t>(k.foe_x);
    foe.pos.y = foe.center.y = 0;
    KeptStage stage;
    PlayerEngageWorld world(stage, player);
    const battle::AreaInfo area;
    const std::vector<battle::Slot> seen{kParty};
    battle::AiCtx ctx{c.shared->tables, c.scene,  c.party, fight.f.world.save_record.save, c.party_ai, area, seen,
                      c.world_random,    world};
    world.lend(ctx);
    battle::StageCommand command;
    command.kind = k.kind;
    command.slot = k.players ? player : battle::Slot{1};
    command.words = {k.has_target, kParty, 0, 0};
    EXPECT_EQ(world.request(command, battle::FrameInfo::defaults()), k.answer);
    EXPECT_EQ(stage.kinds, k.reached);
    EXPECT_EQ(c.scene.at(player).target == std::optional<battle::Slot>{kParty}, k.targets);
  }
}

TEST(PartyDecision, AFightStartsWithTheOrdersOfAPartyNoOneHasCommanded) {
  const CombatState c;
  EXPECT_EQ(c.orders.setting, 1);
  EXPECT_EQ(c.orders.mode_flag, 0);
  EXPECT_EQ(c.orders.phase, 0);
  EXPECT_EQ(c.orders.tactic, 0);
  EXPECT_EQ(c.orders.order_word, 0);
  EXPECT_FALSE(c.orders.focus.has_value());
  EXPECT_EQ(c.orders.item, -1);
}

}  // namespace
}  // namespace tovel::world
