// Walking PCs frame by frame in the synthetic town: appearing at the ring around the
// player, the count of ten, turning back when blocked, the event commands, the pick that
// has nowhere to go, the misses, and a golden table of what ten of them ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "float_bits.h"
#include "town_npc_fixture.h"
#include "tovel/battle/geometry.h"
#include "tovel/world/walking_pc.h"

namespace tovel::world {
namespace {

using testing::SyntheticTown;

std::size_t town_body_count(const SyntheticTown& t, std::int32_t id) {
  std::size_t n = 0;
  for (const chara::HitEntry& b : t.hits.bodies()) n += b.id == id ? 1 : 0;
  return n;
}

TEST(TownNpcs, AWaitingPcEntersOnTheFirstFrameWhenThePlayerStandsStill) {
  SyntheticTown t;
  t.player_from_marker_1(4300.0f);
  TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
  npc.step(t.context(), t.data);  // dormant: waits at the ring
  EXPECT_EQ(npc.state, 1);
  EXPECT_EQ(npc.fade.drawn, 0);
  EXPECT_EQ(npc.destination, 1);  // the first number drawn (0) picks candidate 0
  EXPECT_EQ(npc.previous, 2);     // the loader's current marker, candidate 1
  EXPECT_EQ(t.random.drawn(), 1u);
  EXPECT_NEAR(test::real(npc.last_distance), 4300.0f, 0.01f);
  npc.step(t.context(), t.data);
  EXPECT_EQ(npc.state, 3);
  EXPECT_EQ(npc.counted, 1);
  EXPECT_EQ(t.data.active_count, 1);
  EXPECT_EQ(town_body_count(t, npc.body.id), 1u);
  EXPECT_EQ(npc.opacity, ps2f::kOne);
}

TEST(TownNpcs, NearerThanTheRingWaitingPcsFallBackAndNeverAppear) {
  SyntheticTown t;
  t.player_from_marker_1(4000.0f);
  TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    // Wherever it was pushed, falling back puts it on its first marker again.
    npc.position.x = test::bits(test::real(npc.position.x) + 7.0f);
    npc.step(t.context(), t.data);
    EXPECT_EQ(npc.state, frame % 2 == 0 ? 1 : 0);
    EXPECT_EQ(npc.fade.drawn, 0);
    if (frame % 2 == 0) {
      EXPECT_EQ(npc.position, SyntheticTown::marker(1));
    }
  }
  EXPECT_EQ(t.data.active_count, 0);
  EXPECT_EQ(npc.counted, 0);
}

TEST(TownNpcs, AWalkerBlocked60FramesTurnsBackToItsPreviousMarker) {
  SyntheticTown t(true);
  t.player_from_marker_1(4300.0f);
  // Candidate 1 is the loader's current marker: the script draws 0 and 1 (both marker 1)
  // before 2 picks marker 2.
  TownNpc npc = t.wanderer(0, {1, 1, 2, 2});
  npc.step(t.context(), t.data);
  npc.step(t.context(), t.data);
  ASSERT_EQ(npc.state, 3);
  ASSERT_EQ(npc.destination, 2);
  ASSERT_EQ(npc.previous, 1);
  // The player comes closer; the wall stands a quarter of the way to marker 2.
  t.player_from_marker_1(1000.0f);
  int turned = -1;
  for (int frame = 0; frame < 600 && turned < 0; ++frame) {
    npc.step(t.context(), t.data);
    if (npc.recovering) turned = frame;
  }
  ASSERT_GE(turned, 0) << "never turned back";
  EXPECT_GE(turned, 59);
  EXPECT_EQ(npc.stuck, 1);  // on a stuck check
  EXPECT_EQ(npc.destination, 1);  // its previous marker
  EXPECT_EQ(npc.current, 1);
  EXPECT_EQ(npc.previous, 2);
  EXPECT_EQ(npc.route_requested, 1);
  EXPECT_EQ(npc.state, 3);
  // Short of the wall, which it never passed.
  const ps2f::Vec4 from = SyntheticTown::marker(1), to = SyntheticTown::marker(2);
  const float along = ((test::real(npc.position.x) - test::real(from.x)) * (test::real(to.x) - test::real(from.x)) +
                       (test::real(npc.position.y) - test::real(from.y)) * (test::real(to.y) - test::real(from.y))) /
                      (4300.0f * 4300.0f);
  EXPECT_LT(along, 0.25f);
}

TEST(TownNpcs, TheSpecialExitIsKind139sAlone) {
  for (const std::int32_t kind : {TownNpc::kSpecialKind, 5}) {
    SCOPED_TRACE(kind);
    SyntheticTown t;
    t.player_from_marker_1(500.0f);
    TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
    npc.kind = kind;
    npc.scripted = 1;
    npc.command = TownNpc::kSpecialExit;
    npc.opacity = test::bits(0.5f);
    const std::uint64_t start_clip = npc.pose.clip;
    npc.step(t.context(), t.data);
    if (kind != TownNpc::kSpecialKind) {
      EXPECT_EQ(npc.pose.clip, start_clip);
      EXPECT_EQ(npc.opacity, test::bits(0.5f));
      EXPECT_EQ(npc.command_step, 0);
      for (int i = 0; i < 80; ++i) npc.step(t.context(), t.data);
      // Its clip runs on and steps; the command itself asks for nothing.
      EXPECT_EQ(npc.pose.clip, start_clip);
      EXPECT_EQ(npc.opacity, test::bits(0.5f));
      for (const NpcRequest& r : npc.requests) EXPECT_EQ(r.kind, NpcRequest::kFootstep);
      continue;
    }
    EXPECT_EQ(npc.pose.clip, *t.walker->find("ANM_out1"));
    EXPECT_EQ(npc.opacity, ps2f::kOne);
    EXPECT_TRUE(npc.requests.empty());
    const ps2f::Vec4 before = npc.position;
    npc.step(t.context(), t.data);
    EXPECT_EQ(npc.pose.clip, *t.walker->find("ANM_out2"));
    ASSERT_EQ(npc.requests.size(), 1u);
    EXPECT_EQ(npc.requests[0].kind, NpcRequest::kSpecialExit);
    EXPECT_EQ(npc.requests[0].position, before);
    int frames = 0;
    while (npc.command_step != 4 && frames < 100) {
      npc.step(t.context(), t.data);
      ++frames;
    }
    EXPECT_EQ(npc.opacity, 0u);
    EXPECT_GE(frames, 49);
    EXPECT_LE(frames, 52);
  }
}

TEST(TownNpcs, TheEleventhWandererWaitsForOneOfTenToVanish) {
  SyntheticTown t;
  std::vector<TownNpc> npcs;
  for (std::int32_t k = 0; k < 11; ++k)
    npcs.push_back(t.wanderer(k, {static_cast<std::uint8_t>(k % 6 + 1), 1, 2, 3}));
  auto frame = [&] {
    for (TownNpc& n : npcs) n.step(t.context(), t.data);
  };
  for (int f = 0; f < 6; ++f) frame();
  EXPECT_EQ(t.data.active_count, 10);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(npcs[i].counted, 1) << i;
  EXPECT_NE(npcs[10].state, 3);
  EXPECT_EQ(npcs[10].counted, 0);

  // One walks off the far side of the ring.
  npcs[0].position = {test::bits(20000.0f), 0, 0, ps2f::kOne};
  for (int f = 0; f < 3; ++f) frame();
  EXPECT_EQ(npcs[0].state, 0);
  EXPECT_EQ(npcs[0].counted, 0);
  EXPECT_EQ(npcs[10].state, 3);
  EXPECT_EQ(npcs[10].counted, 1);
  EXPECT_EQ(t.data.active_count, 10);
}

TEST(TownNpcs, TwentyOneWanderersAreMadeThosePastTheTableWithoutCandidates) {
  SyntheticTown t;
  std::vector<TownNpc> npcs;
  for (std::int32_t k = 0; k < 21; ++k) npcs.push_back(t.wanderer(k, {static_cast<std::uint8_t>(k % 6 + 1), 1, 2, 3}));
  ASSERT_EQ(npcs.size(), 21u);
  for (std::size_t k = 0; k < npcs.size(); ++k) {
    SCOPED_TRACE(k);
    const bool listed = k < town::TownNpcData::kKinds;
    EXPECT_EQ(std::size_t{npcs[k].candidates[0]}, listed ? k % 6 + 1 : 0);
  }
  // Only the sixteen kinds' words of the first town were written.
  for (std::size_t i = 0; i < t.data.placement.size(); ++i)
    EXPECT_EQ(t.data.placement[i] != 0, i % town::TownNpcData::kTowns == 0) << i;
}

TEST(TownNpcs, APcWithNowhereElseToGoKeepsItsMarkerAndDrawsNothing) {
  SyntheticTown t;
  t.player_from_marker_1(4300.0f);
  TownNpc npc = t.wanderer(0, {4, 4, 4, 4});
  npc.current = 4;
  npc.step(t.context(), t.data);
  EXPECT_EQ(npc.state, 1);
  EXPECT_EQ(t.random.drawn(), 0u);
  EXPECT_EQ(npc.current, 4);
  EXPECT_EQ(npc.destination, 4);
  // Arriving, it finds no stall and no other marker, and walks on without a hang.
  npc.state = 4;
  npc.sub_step = 0;
  npc.step(t.context(), t.data);
  EXPECT_EQ(npc.state, 3);
  EXPECT_EQ(t.random.drawn(), 0u);
}

TEST(TownNpcs, CommandThreeCountsOncePerAppearance) {
  SyntheticTown t;
  t.player_from_marker_1(500.0f);
  TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
  npc.scripted = 1;
  npc.command = 3;
  for (int f = 0; f < 120; ++f) npc.step(t.context(), t.data);
  EXPECT_EQ(t.data.active_count, 1);
  EXPECT_EQ(npc.counted, 1);
  EXPECT_EQ(npc.opacity, ps2f::kOne);
  EXPECT_EQ(town_body_count(t, npc.body.id), 1u);
  // The volume announces appearances: one request, at the fade-in's start.
  std::size_t announced = 0;
  for (const NpcRequest& r : npc.requests) announced += r.kind == NpcRequest::kAppearance ? 1 : 0;
  EXPECT_EQ(announced, 1u);
}

TEST(TownNpcs, MarkerMissesGiveTheOriginAndLeaveTheFirstPlace) {
  struct Case {
    const char* name;
    std::uint8_t marker;
  } cases[] = {{"marker 0", 0}, {"past the highest", 9}, {"read as negative", 200}, {"past the list", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticTown t;
    t.data.highest_marker = 7;  // one more than the list holds
    t.player_from_marker_1(4300.0f);
    TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
    const ps2f::Vec4 placed = npc.position;
    npc.candidates = {c.marker, c.marker, c.marker, c.marker};
    npc.current = 1;
    npc.step(t.context(), t.data);
    EXPECT_EQ(npc.position, placed);
    EXPECT_EQ(npc.destination, c.marker);
    EXPECT_EQ(npc.route.goal, ps2f::Vec4{});
  }
}

TEST(TownNpcs, APushedBodyKeepsItsPlaceInTheHitSet) {
  SyntheticTown t;
  t.player_from_marker_1(2000.0f);
  TownNpc a = t.wanderer(0, {1, 2, 3, 4}), b = t.wanderer(1, {1, 2, 3, 4});
  b.position.x = test::bits(test::real(a.position.x) + 20.0f);
  for (TownNpc* n : {&a, &b}) {
    n->state = 2;  // idle where it stands
    n->body.position = n->position;
    t.hits.add_body(n->body);
  }
  a.step(t.context(), t.data);
  b.step(t.context(), t.data);
  a.step(t.context(), t.data);
  ASSERT_EQ(t.hits.bodies().size(), 2u);
  EXPECT_EQ(t.hits.bodies()[0].id, a.body.id);
  EXPECT_EQ(t.hits.bodies()[1].id, b.body.id);
  EXPECT_EQ(a.grounded, 1);
  EXPECT_NE(a.position.x, t.wanderer(0, {1, 2, 3, 4}).position.x);  // pushed aside
  EXPECT_EQ(t.hits.bodies()[0].position, a.body.position);
}

TEST(TownNpcs, ArrivingAtAStallFacesItsPointOrTheOriginWhenTheModelLacksIt) {
  // The town model has "DMY_merchant1" and "DMY_merchant2" only; row 0 puts stall 0 at
  // marker 3, stall 1 at marker 5 and here stall 3 at marker 4.
  SyntheticTown t;
  t.data.stall_rows[0][3] = 4;
  struct Case {
    std::uint8_t destination;
    std::int16_t stall;
    ps2f::Vec4 faces;
  } cases[] = {{3, 0, t.data.stall_points[0].point},
               {5, 1, t.data.stall_points[1].point},
               {4, 3, {0, 0, 0, ps2f::kOne}}};
  ASSERT_EQ(t.data.stall_points[3].found, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.destination});
    TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
    npc.position = SyntheticTown::marker(c.destination);
    npc.destination = c.destination;
    npc.state = 4;
    npc.arrive(t.hits, t.random, t.data);
    EXPECT_EQ(npc.stall, c.stall);
    EXPECT_EQ(npc.sub_step, 1);
    EXPECT_EQ(npc.look_heading, battle::heading_quantized(npc.position, c.faces));
  }
}

TEST(TownNpcs, AClipMissLeavesThePose) {
  SyntheticTown t;
  TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
  npc.names.push_back("ANM_none");  // slot 7: a name the model lacks
  set_walking_pc_anim(npc, 2);
  npc.pose.time = 5 * 256;
  const chara::Pose before = npc.pose;
  for (const std::size_t slot : {std::size_t{7}, std::size_t{8}, std::size_t{400}}) {
    SCOPED_TRACE(slot);
    set_walking_pc_anim(npc, slot);
    EXPECT_EQ(npc.pose.clip, before.clip);
    EXPECT_EQ(npc.pose.time, before.time);
  }
  set_walking_pc_anim(npc, 1);
  EXPECT_EQ(npc.pose.clip, *t.walker->find("ANM_walk"));
  EXPECT_EQ(npc.pose.time, 0u);
}

// Town data no table should give: markers past the list, candidates that name only the
// PC's own marker or markers read as negative, a stall row above 4, a talk slot and table
// past theirs. Every PC keeps stepping; nothing hangs or reads outside a list.
TEST(TownNpcs, MalformedTownDataNeverHangs) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> candidates;
    std::uint32_t row;
    std::int32_t highest;
  } cases[] = {
      {"markers past the list", {1, 30, 40, 7}, 0, 40},
      {"its own marker only", {1, 1, 1, 1}, 0, 6},
      {"read as negative", {1, 200, 255, 128}, 0, 6},
      {"a stall row above 4", {1, 3, 5, 3}, 7, 6},
      {"no markers at all", {1, 2, 3, 4}, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticTown t;
    t.data.row = c.row;
    t.data.highest_marker = c.highest;
    t.data.talk_table = 9;
    t.player_from_marker_1(4300.0f);
    std::vector<TownNpc> npcs;
    for (std::int32_t k = 0; k < 4; ++k) npcs.push_back(t.wanderer(k, c.candidates));
    npcs[1].state = 5;  // at a stall, in a talk slot past the three
    npcs[1].talk_slot = 7;
    npcs[2].state = 4;  // arriving, wherever the row says the stalls are
    npcs[3].variant = 1;
    for (int frame = 0; frame < 400; ++frame) {
      if (frame == 100) t.player_from_marker_1(300.0f);
      for (TownNpc& n : npcs) {
        n.requests.clear();
        n.step(t.context(), t.data);
        ASSERT_GE(n.state, -1);
        ASSERT_LE(n.state, 9);
      }
    }
    EXPECT_GE(t.data.active_count, 0);
    EXPECT_LE(t.data.active_count, 4);
  }
}

TEST(TownNpcs, ExitsReportTheProgressByteFromNpc117On) {
  struct Case {
    std::uint16_t npc;
    std::uint8_t byte;
    std::uint8_t progress;
  } cases[] = {{116, 5, 0}, {117, 5, 1}, {117, 4, 0}, {0x2900, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npc);
    SyntheticTown t;
    TownNpc npc = t.wanderer(0, {1, 2, 3, 4});
    npc.variant = 1;
    npc.state = 3;
    npc.command = 5;
    npc.npc_number = c.npc;
    t.save.set_u8(0x6483 + c.npc, c.byte);
    for (int f = 0; f < 40; ++f) npc.step(t.context(), t.data);
    ASSERT_EQ(npc.requests.size(), 1u);
    EXPECT_EQ(npc.requests[0].kind, NpcRequest::kExit);
    EXPECT_EQ(npc.requests[0].progress, c.progress);
    EXPECT_EQ(npc.state, -1);
    EXPECT_EQ(npc.command_step, 3);
    EXPECT_EQ(npc.effect, (std::array<std::uint16_t, 2>{2, 30}));
    EXPECT_EQ(npc.fade.drawn, 0);
  }
}

TEST(TownNpcs, TheGoldenTableHoldsFootstepsTalkAndAnAppearance) {
  // The table itself is kept in tests/golden and compared by tovel-world-npc-steps.golden.
  const std::vector<std::string> table = testing::town_npc_request_table(50);
  bool footstep = false, talk = false, appeared = false;
  for (const std::string& line : table) {
    footstep = footstep || line.substr(7, 2) == "1 ";
    talk = talk || line.find("\"talk 2 0\"") != std::string::npos;
    appeared = appeared || line.substr(7) == "3";
  }
  EXPECT_TRUE(footstep);
  EXPECT_TRUE(talk);
  EXPECT_TRUE(appeared);
  EXPECT_EQ(table, testing::town_npc_request_table(50));
}

}  // namespace
}  // namespace tovel::world
