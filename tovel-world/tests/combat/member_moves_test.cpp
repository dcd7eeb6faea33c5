// The route steps and AI moves party motion hands the battle library, and the item use
// world combat hands it, over a small fight.
#include <gtest/gtest.h>

#include "motion_fakes.h"
#include "tovel/battle/ai_move.h"
#include "tovel/world/combat/item_use.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace member_moves_test {

using hit::testing::pt;
using testing::MotionFight;

const battle::FrameInfo kFrame = battle::FrameInfo::defaults();
constexpr battle::Slot kMember = 2;

// A point's four floats as the command's 16-byte block.
void put_block(battle::StageCommand& c, std::size_t at, const ps2f::Vec4& p) {
  c.words[at] = std::uint64_t{p.x} | std::uint64_t{p.y} << 32;
  c.words[at + 1] = std::uint64_t{p.z} | std::uint64_t{p.w} << 32;
}

// The fight's own steps, not the recording ones, with the member registered and its route
// searching the square of 16 cells from the origin.
struct RealSteps {
  MotionFight f;
  RealSteps() {
    battle::MemberAi ai;
    ai.slot = kMember;
    f.state.party_ai.member_ais.emplace(kMember, ai);
    battle::route::set_window(f.state.party_ai.member_ais.at(kMember).route, battle::NavSquare{0, 0, 16});
  }
  motion::MotionParts parts() { return motion::MotionParts::of(f.state, *f.cell, f.step, 3); }
  battle::MemberAi& ai() { return f.state.party_ai.member_ais.at(kMember); }
  void open_grid() {
    for (std::size_t x = 0; x < 16; ++x) {
      for (std::size_t y = 0; y < 16; ++y) f.state.grid.walk[x * 256 + y] = 0x0F;
    }
    f.state.grid.available = 1;
  }
};

TEST(MemberMoves, ARouteStepIsTheGridSearchWithTheStepValueAsMode) {
  struct Case {
    const char* name;
    bool registered, open;
    std::uint32_t step;
    std::uint32_t answer;
    std::int16_t count;
  } kCases[] = {
      {"no AI record", false, true, 2, 0, 0},
      {"no grid yet", true, false, 2, 0xFFFFFFFFu, 0},
      {"node routes search nothing", true, true, 0, 0, 0},
      {"a grid route", true, true, 2, 1, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RealSteps r;
    if (!c.registered) r.f.state.party_ai.member_ais.clear();
    if (c.open) r.open_grid();
    r.f.step.value = c.step;
    battle::StageCommand command = MotionFight::command(6, kMember);
    put_block(command, 0, pt(150.0f, 150.0f, 0));
    put_block(command, 2, pt(150.0f + 300.0f * 9, 150.0f, 0));
    motion::PartyMotion party(r.parts(), r.f.inner);
    EXPECT_EQ(party.act(command, kFrame), c.answer);
    if (c.registered) {
      EXPECT_EQ(r.ai().route.count, c.count);
    }
    EXPECT_TRUE(r.f.log.empty()) << "a route step reaches no stage";
  }
}

TEST(MemberMoves, AnAiMoveWalksTheRouteAndSendsItsRequestsThroughTheFollowWrapper) {
  // Kind 7: a grid route of nine cells is walked at its first cell's centre.
  {
    RealSteps r;
    r.open_grid();
    battle::Route& route = r.ai().route;
    battle::StageCommand build = MotionFight::command(6, kMember);
    put_block(build, 0, pt(150.0f, 150.0f, 0));
    put_block(build, 2, pt(150.0f + 300.0f * 9, 150.0f, 0));
    r.f.step.value = 2;
    r.f.cell->borrow_mut()->town_kind = battle::kGridRoutes;
    r.f.state.scene.at(kMember).pos = pt(150.0f, 150.0f, 0);
    motion::PartyMotion party(r.parts(), r.f.inner);
    ASSERT_EQ(party.act(build, kFrame), 1u);
    EXPECT_EQ(party.act_in_frame(MotionFight::command(7, kMember), kFrame), 0u);
    const battle::FollowAi& follow = r.f.state.party_ai.follow_ais.at(kMember);
    EXPECT_EQ(follow.moving, 1);
    EXPECT_EQ(follow.running, 1);
    EXPECT_EQ(route.cursor, 0) << "the first cell lies 300.0 away, past a waypoint's reach";
    // Kind 8: the goal left the route's last cell.
    battle::StageCommand moved = MotionFight::command(8, kMember);
    moved.vector = pt(150.0f + 300.0f * 9, 150.0f, 0);
    EXPECT_EQ(party.act_in_frame(moved, kFrame), 0u);
    moved.vector = pt(150.0f + 300.0f * 12, 150.0f, 0);
    EXPECT_EQ(party.act_in_frame(moved, kFrame), 1u);
  }
  // Kind 12: order 4 asks the world for request 15, which reaches riv everi's stage.
  {
    RealSteps r;
    r.ai().move_order = 4;
    motion::PartyMotion party(r.parts(), r.f.inner);
    EXPECT_EQ(party.act_in_frame(MotionFight::command(12, kMember), kFrame), 0u);
    EXPECT_EQ(r.f.log, (std::vector<std::string>{"inner 15"}));
    EXPECT_EQ(r.ai().order_done, 1);
  }
  // Kind 13, the member's own step, is answered and does nothing yet.
  {
    RealSteps r;
    motion::PartyMotion party(r.parts(), r.f.inner);
    EXPECT_EQ(party.act_in_frame(MotionFight::command(13, kMember), kFrame), 0u);
    EXPECT_TRUE(r.f.log.empty());
  }
}

TEST(CombatItemUse, TheContextSaysWhatTheFightKnowsOfTheUser) {
  MotionFight f;
  f.state.party.members = {battle::Slot{0}, battle::Slot{1}, std::nullopt};
  battle::MemberAi ai;
  ai.item = 3;
  f.state.party_ai.member_ais.emplace(1, ai);
  const std::uint16_t id = f.state.party_ai.add_member(1);
  SaveData save = SaveData::zeroed();
  save.set_u8(33835, 1);
  const battle::item::ItemUseContext cx = item_use_context(f.state, save, 1);
  EXPECT_EQ(cx.player, std::optional<battle::Slot>{0});
  EXPECT_EQ(cx.members, f.state.party.members);
  EXPECT_EQ(cx.auto_flag, 3);
  EXPECT_EQ(cx.member_id, id);
  EXPECT_TRUE(cx.parody);
  EXPECT_FALSE(cx.basic_attack);
  const battle::item::ItemUseContext player = item_use_context(f.state, SaveData::zeroed(), 0);
  EXPECT_EQ(player.auto_flag, 0);
  EXPECT_EQ(player.member_id, 0xFFFF);
  EXPECT_FALSE(player.parody);
}

TEST(CombatItemUse, ABoostThePlayerUsesOnHimselfIsPausedAndShown) {
  namespace step = battle::item::step;
  MotionFight f;
  const std::int16_t before = f.state.scene.at(0).member()->base[0];
  const auto steps = combat_item_use(f.state, SaveData::zeroed(), 0, 0, 12 << 16 | 0, 0);
  ASSERT_EQ(steps.size(), 9u);
  EXPECT_EQ(steps.front(), (battle::item::ItemStep{step::Pause{battle::Who::chara(0), true}}));
  EXPECT_EQ(steps[1], (battle::item::ItemStep{step::Se{92}}));
  EXPECT_EQ(steps.back(), (battle::item::ItemStep{step::Pause{battle::Who::chara(0), false}}));
  EXPECT_EQ(f.state.scene.at(0).member()->base[0], before + 10);
  // On a member: the change and the pause alone.
  EXPECT_EQ(combat_item_use(f.state, SaveData::zeroed(), 0, 1, 12 << 16 | 0, 0).size(), 2u);
  // A state no fight was set up in answers nothing.
  CombatState bare = CombatState::make(nullptr, 1);
  EXPECT_TRUE(combat_item_use(bare, SaveData::zeroed(), 0, 0, 12 << 16 | 0, 0).empty());
}

}  // namespace member_moves_test
}  // namespace tovel::world
