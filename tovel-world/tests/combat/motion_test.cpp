/*
 * Checks which carrier takes a battle command sent through one of three stage wrappers, and what
 * the adapter that lends the combat context to members passes on. Wrappers and adapter borrow the
 * context from a shared cell for the length of a call, so the tests also check that it is free
 * afterwards and that a call made while it is held dies. The fakes log what reaches them and
 * answer with numbers that tell the carriers apart. Commands a wrapper does not take go on to the
 * inner stage.
 */
#include "tovel/world/combat/motion.h"

#include <gtest/gtest.h>

#include "motion_fakes.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace motion_test {

using hit::testing::floor_square;
using hit::testing::pt;
using hit::testing::set_of;
using motion::Wrapper;
using testing::MotionFight;

const battle::FrameInfo kFrame = battle::FrameInfo::defaults();

// What a wrapper made of a command: the one line written down and the answer.
struct Outcome {
  std::string line;
  std::uint32_t answer = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) { return os << '"' << o.line << "\" " << o.answer; }

Outcome run(Wrapper wrapper, std::uint16_t kind, bool in_frame) {
  MotionFight f;
  const battle::StageCommand c = MotionFight::command(kind);
  motion::PartyMotion party(f.parts(), f.inner);
  motion::FollowMotion follow(f.parts(), f.inner);
  motion::RouteMotion route(*f.cell, f.state.grid, f.inner, f.step.value, f.state, f.steps);
  battle::Stage& stage = wrapper == Wrapper::Party    ? static_cast<battle::Stage&>(party)
                         : wrapper == Wrapper::Follow ? static_cast<battle::Stage&>(follow)
                                                      : static_cast<battle::Stage&>(route);
  Outcome o;
  o.answer = in_frame ? stage.act_in_frame(c, kFrame) : stage.act(c, kFrame);
  std::vector<std::string> lines = f.log;
  // The inner stage and the step fakes log separately. Joining both lists makes a command handled
  // twice show up as two lines and fail the check below.
  lines.insert(lines.end(), f.steps.log.begin(), f.steps.log.end());
  // A registration logs nothing, so it is read from the follow record of slot 2. `contains` goes
  // first because `[]` would create that record.
  if (f.state.party_ai.follow_ais.contains(2) && f.state.party_ai.follow_ais[2].volume.registered == 1) {
    lines.push_back("registered");
  }
  EXPECT_LE(lines.size(), 1u);
  if (!lines.empty()) o.line = lines[0];
  EXPECT_FALSE(f.cell->borrowed()) << "the cell is free once the command is done";
  return o;
}

TEST(PartyMotionWrappers, EachKindMeetsItsCarrierInEachWrapper) {
  // The hundreds of an answer tell the carrier and the rest the kind: 107 is the inner stage with
  // kind 7, 202 a follow step with kind 2, 407 an AI move with kind 7. Route and player steps
  // answer a flat 300 and 500, and a registration 0.
  auto inner = [](std::uint16_t k) { return Outcome{fmt::format("inner {}", k), 100u + k}; };
  auto inner_frame = [](std::uint16_t k) { return Outcome{fmt::format("inner in frame {}", k), 100u + k}; };
  auto follow = [](std::uint16_t k) { return Outcome{fmt::format("follow {}", k), 200u + k}; };
  const Outcome route{"route slot 2 step 41 blocks 11 14", 300};
  const Outcome registered{"registered", 0};
  auto ai = [](std::uint16_t k) { return Outcome{fmt::format("ai {} count 3", k), 400u + k}; };
  const Outcome player{"player slot 2 word 11 value 9", 500};
  // Each row has two results because the entry point matters too. Under the party wrapper kinds 7,
  // 8, 12 and 13 become AI moves and kind 9 the player's step through `act_in_frame`, while `act`
  // hands them to the inner stage.
  struct Case {
    Wrapper wrapper;
    std::uint16_t kind;
    Outcome act, frame;
  } kCases[] = {
      {Wrapper::Party, 2, follow(2), follow(2)},      {Wrapper::Follow, 2, follow(2), follow(2)},
      {Wrapper::Route, 2, inner(2), inner_frame(2)},  {Wrapper::Party, 5, follow(5), follow(5)},
      {Wrapper::Follow, 5, follow(5), follow(5)},     {Wrapper::Route, 5, inner(5), inner_frame(5)},
      {Wrapper::Party, 6, route, route},              {Wrapper::Follow, 6, inner(6), inner_frame(6)},
      {Wrapper::Route, 6, route, route},              {Wrapper::Party, 7, inner(7), ai(7)},
      {Wrapper::Follow, 7, inner(7), inner_frame(7)}, {Wrapper::Route, 7, inner(7), inner_frame(7)},
      {Wrapper::Party, 8, inner(8), ai(8)},           {Wrapper::Party, 12, inner(12), ai(12)},
      {Wrapper::Party, 13, inner(13), ai(13)},        {Wrapper::Follow, 13, inner(13), inner_frame(13)},
      {Wrapper::Party, 9, inner(9), player},          {Wrapper::Follow, 9, inner(9), inner_frame(9)},
      {Wrapper::Route, 9, inner(9), inner_frame(9)},  {Wrapper::Party, 21, registered, registered},
      {Wrapper::Follow, 21, registered, registered},  {Wrapper::Route, 21, inner(21), inner_frame(21)},
      {Wrapper::Party, 0, inner(0), inner_frame(0)},  {Wrapper::Party, 22, inner(22), inner_frame(22)},
      {Wrapper::Follow, 30, inner(30), inner_frame(30)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(fmt::format("wrapper {} kind {}", static_cast<int>(c.wrapper), c.kind));
    EXPECT_EQ(run(c.wrapper, c.kind, false), c.act);
    EXPECT_EQ(run(c.wrapper, c.kind, true), c.frame);
  }
}

// A follow step can issue a command of its own while it runs. An issued kind 6 becomes a route
// step under the party wrapper but reaches the inner stage under the follow wrapper, just as when
// it is sent to that wrapper directly.
TEST(PartyMotionWrappers, AFollowStepsRouteStepsComeBackThroughTheRouteWrapperOnlyFromTheOuterOne) {
  struct Case {
    const char* name;
    Wrapper wrapper;
    std::uint16_t issued;
    std::vector<std::string> steps;
    std::vector<std::string> inner;
  } kCases[] = {
      {"outer: a route step", Wrapper::Party, 6, {"follow 3", "route slot 2 step 41 blocks 11 14"}, {}},
      {"outer: another kind reaches the stage", Wrapper::Party, 22, {"follow 3"}, {"inner 22"}},
      {"follow wrapper: the route step reaches the stage", Wrapper::Follow, 6, {"follow 3"}, {"inner 6"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MotionFight f;
    f.steps.issue = MotionFight::command(c.issued);
    motion::PartyMotion party(f.parts(), f.inner);
    motion::FollowMotion follow(f.parts(), f.inner);
    battle::Stage& stage = c.wrapper == Wrapper::Party ? static_cast<battle::Stage&>(party) : follow;
    // 203 is the follow step's own answer, 200 plus kind 3; the answer to the issued command must
    // not replace it.
    EXPECT_EQ(stage.act(MotionFight::command(3), kFrame), 203u);
    EXPECT_EQ(f.steps.log, c.steps);
    EXPECT_EQ(f.log, c.inner);
    ASSERT_EQ(f.steps.anchors.size(), 1u);
    EXPECT_EQ(f.steps.anchors[0], &f.state.grid.words) << "the grid's last field stands in for the grid";
  }
}

// The lowest bit of the flag decides: 3 has it and gives 400 plus 7, while 2 lacks it and gives 0.
// It changes the answer but not the move, which issues its command in each case.
TEST(PartyMotionWrappers, AnAiMoveCountsOnlyWithItsFlagAndIssuesThroughAFollowWrapper) {
  struct Case {
    const char* name;
    std::uint32_t flag;
    std::uint32_t answer;
  } kCases[] = {{"flag 1", 1, 407}, {"flag 3", 3, 407}, {"flag 2", 2, 0}, {"flag 0", 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MotionFight f;
    f.steps.ai_flag = c.flag;
    f.steps.issue = MotionFight::command(6);
    motion::PartyMotion party(f.parts(), f.inner);
    EXPECT_EQ(party.act_in_frame(MotionFight::command(7), kFrame), c.answer);
    EXPECT_EQ(f.log, (std::vector<std::string>{"inner 6"})) << "the move's own route step is not carried out";
  }
}

TEST(PartyMotionWrappers, ThePlayersMotionStepIsHandedTheOuterWrapperItself) {
  MotionFight f;
  motion::PartyMotion party(f.parts(), f.inner);
  EXPECT_EQ(party.act_in_frame(MotionFight::command(9), kFrame), 500u);
  // Since this is the same object and not a narrower wrapper, commands the step issues get the
  // party wrapper's routing, route steps included.
  EXPECT_EQ(f.steps.motion_stage, &party);
}

// The id is 4096 plus the slot, so slot 2 gets 4098, except that slot 0 takes id 0 when the player
// flag is set.
TEST(PartyMotionWrappers, KindTwentyOneRegistersAMembersVolumeOnceUnderItsId) {
  struct Case {
    const char* name;
    bool player_flag;
    battle::Slot slot;
    std::int32_t id;
  } kCases[] = {
      {"a member", true, 2, 4098},
      {"the player with the player flag set", true, 0, 0},
      {"the player's slot without the flag", false, 0, 4096},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    hit::HitSet hits = set_of(floor_square(64, 0));
    MotionFight f(&hits, c.player_flag);
    motion::PartyMotion party(f.parts(), f.inner);
    motion::FollowMotion follow(f.parts(), f.inner);
    EXPECT_FALSE(f.state.party_ai.follow_ais.contains(c.slot));
    EXPECT_EQ(party.act(MotionFight::command(21, c.slot), kFrame), 0u);
    ASSERT_TRUE(f.state.party_ai.follow_ais.contains(c.slot)) << "the follow record is made with its defaults";
    EXPECT_EQ(f.state.party_ai.follow_ais[c.slot].volume.registered, 1);
    // The second command comes through another wrapper and the other entry point. Both work on the
    // same follow record, which already says registered, so no second body is added.
    EXPECT_EQ(follow.act_in_frame(MotionFight::command(21, c.slot), kFrame), 0u);
    ASSERT_EQ(hits.bodies().size(), 1u) << "registered once";
    EXPECT_EQ(hits.bodies()[0].id, c.id);
    EXPECT_TRUE(f.log.empty());
  }
}

TEST(PartyMotionWrappers, EveryWrapperAnswersZeroForEveryMemberValue) {
  MotionFight f;
  // The counts are filled so that a zero answer cannot come from empty data. The borrow is a
  // temporary that ends with this statement; a guard kept in a variable would make a later borrow
  // die.
  f.cell->borrow_mut()->skill_flag_counts = {5, 6, 7, 8};
  motion::PartyMotion party(f.parts(), f.inner);
  motion::FollowMotion follow(f.parts(), f.inner);
  motion::RouteMotion route(*f.cell, f.state.grid, f.inner, 0, f.state, f.steps);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(party.member_value(i), 0u);
    EXPECT_EQ(follow.member_value(i), 0u);
    EXPECT_EQ(route.member_value(i), 0u);
  }
}

TEST(MemberWorld, TheQueuedBytesAreTheAdaptersOwnCopyMadeAfreshEachCall) {
  MotionFight f;
  f.cell->borrow_mut()->area_bytes = {1, 2, 3};
  motion::BorrowedMemberWorld members(*f.cell);
  const std::span<const std::uint8_t> first = members.queued_bytes();
  // The address is saved now because the second call replaces the copy, and `first` must not be
  // read after that.
  const std::uint8_t* first_data = first.data();
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.end()), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_NE(first_data, f.cell->borrow_mut()->area_bytes.data());
  f.cell->borrow_mut()->area_bytes = {4, 5};
  const std::span<const std::uint8_t> second = members.queued_bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(second.begin(), second.end()), (std::vector<std::uint8_t>{4, 5}));
  EXPECT_NE(second.data(), first_data) << "a second copy, the first dropped";
  EXPECT_FALSE(f.cell->borrowed());
}

TEST(MemberWorld, ForwardsTheContextsServicesAndKeepsTheDefaultsOfTheFourItDoesNotLend) {
  hit::HitSet hits = set_of(floor_square(64, 0));
  MotionFight f(&hits);
  // These entries let the context itself answer for the member, so the empty answers below come
  // from the adapter's defaults and not from missing data.
  f.state.party_ai.member_ais[1] = battle::MemberAi{};
  f.state.party_ai.members[0] = 1;
  f.state.members[2].hand_matrix = ps2f::Mat4::identity();
  // The cell has to be replaced before the adapter is made: the adapter keeps using the cell it
  // was given, and this assignment destroys the old one.
  f.cell = std::make_unique<motion::Cell>(CombatCx::make(f.state, WorldView{.hits = &hits}, false));
  motion::BorrowedMemberWorld members(*f.cell);
  battle::HitVolume volume;
  members.set_volume(2, volume, true);
  ASSERT_EQ(hits.bodies().size(), 1u);
  const chara::HitEntry before = hits.bodies()[0];
  volume.a = pt(30, 40, 0);
  // The volume was moved first to give a refresh something to change; the body must still match
  // the copy taken before.
  members.update_volume(2, volume);
  EXPECT_EQ(hits.bodies()[0], before) << "a member's volume is not refreshed through the adapter";
  EXPECT_EQ(members.prop_marker(2, {}), battle::PropMarker{});
  EXPECT_FALSE(members.member_matrix(2).has_value());
  EXPECT_TRUE(f.cell->borrow_mut()->member_matrix(2).has_value()) << "where the context would answer";
  EXPECT_FALSE(members.is_ai_member(f.state.party_ai.member_ais[1]));
  const std::uint32_t ground = members.ground_height(pt(1, 1, 50), 1);
  EXPECT_EQ(ground, f.cell->borrow_mut()->ground_height(pt(1, 1, 50), 1));
  EXPECT_FALSE(f.cell->borrowed());
}

TEST(MemberWorld, TheAreaBoxIsTheMeshesOwnOnlyWhileTheirFlagSaysSo) {
  hit::HitSet hits = set_of(floor_square(64, 0));
  MotionFight f(&hits);
  motion::BorrowedMemberWorld members(*f.cell);
  EXPECT_FALSE(members.has_area_box());
  EXPECT_EQ(members.area_box(), (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  // The adapter already exists when the wrap is set, so it has to ask the meshes at each call.
  // Before this it answers zeros with a last component of one.
  hits.set_wrap(1, 2, 3, 4);
  EXPECT_TRUE(members.has_area_box());
  EXPECT_EQ(members.area_box(), (ps2f::Vec4{1, 2, 3, 4}));
}

TEST(MemberWorld, TheCameraApproachOfAMemberNeedsItsRecordAndACamera) {
  struct Case {
    const char* name;
    bool record;
    bool camera;
    std::uint8_t sync;
    bool seen;
  } kCases[] = {
      {"a record asking to be seen", true, true, 1, true},
      {"no record", false, true, 1, false},
      {"no camera", true, false, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MotionFight f;
    battle::Camera camera;
    // Indexing creates the record, so the case without one must skip the assignment altogether.
    if (c.record) f.state.members[2].flag = c.sync;
    f.cell = std::make_unique<motion::Cell>(
        CombatCx::make(f.state, WorldView{.camera = c.camera ? &camera : nullptr}, false));
    motion::BorrowedMemberWorld members(*f.cell);
    EXPECT_EQ(members.member_camera_approach(2), c.seen);
    EXPECT_FALSE(f.cell->borrowed());
  }
}

TEST(PartyMotionWrappersDeathTest, AWrapperCalledWhileTheContextIsHeldStops) {
  MotionFight f;
  motion::PartyMotion party(f.parts(), f.inner);
  motion::BorrowedMemberWorld members(*f.cell);
  // The guard lasts to the end of the test. Each death check runs its call in a child process, so
  // the parent still holds the borrow for the next one.
  const auto held = f.cell->borrow_mut();
  EXPECT_DEATH(party.act(MotionFight::command(21), kFrame), "already borrowed");
  EXPECT_DEATH((void)party.near_point(pt(1, 2, 3)), "already borrowed");
  EXPECT_DEATH((void)members.queued_bytes(), "already borrowed");
  EXPECT_DEATH((void)members.ground_kind(), "already borrowed");
}

}  // namespace motion_test
}  // namespace tovel::world
