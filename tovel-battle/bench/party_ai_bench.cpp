// The member decisions rank up to 20 skills and 40 items by their estimates. One ranking
// against a boss whose body holds a full 1024-object pool (target 50 us) is measured
// beside the same ranking against a bare foe: the estimate must not grow with the body,
// so "ratio" stays near 1. The nearest-target search over 24 foes (target 3 us) is
// measured beside a bare walk that only measures the 24 distances. A frame in which all
// three members run a cure or buff pass through their whole priority lists and steer with
// six probes (target 40 us) is measured beside the bare follow dispatch of kind 0.
#include <string>
#include <benchmark/benchmark.h>

#include "battle_kit.h"
#include "party_kit.h"
#include "alloc_count.h"
#include "tovel/battle/ai_move.h"
#include "tovel/battle/follow/modes.h"
#include "tovel/battle/follow/steer.h"
#include "tovel/battle/party_ai/decide.h"
#include "tovel/battle/party_ai/passes.h"
#include "tovel/battle/party_ai/search.h"
#include "tovel/battle/party_ai/support.h"
#include "tovel/data/lcg64.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using testkit::PartyWorld;
using tovel::bench::time_ns;
namespace pa = party_ai;

// Member 1 knows 20 skills and carries 40 items; slot 3 is a boss, slot 4 a bare foe.
PartyWorld ranking_world() {
  PartyWorld w(1, 2, 3, {300.0f, 320.0f});
  std::vector<std::int16_t> skills;
  for (std::int16_t s = 0; s < 20; ++s) skills.push_back(static_cast<std::int16_t>(s == 0 ? 1 : 150 + s));
  const auto at = static_cast<std::size_t>(7876 + 40 * 2);
  for (std::size_t i = 0; i < skills.size(); ++i) w.save.set_u16(at + 2 * i, static_cast<std::uint16_t>(skills[i]));
  for (std::size_t e = 0; e < 40; ++e) w.give_item(2, e, 10, static_cast<std::int16_t>(e % 24), 3);
  for (std::size_t id = 1; id < 200; ++id) w.tables.skills[id].flags |= id % 3 == 0 ? 0x01 : 0x02;
  Chara& boss = w.at(3);
  boss.foe()->row.head.flags = 0x80;
  Boss body;
  body.frame_lists[0].assign(1024 * 16, 7);
  for (int i = 0; i < 1024; ++i) body.leaf_objects.push_back("OBJ_leaf" + std::to_string(i));
  boss.foe()->boss.emplace(std::move(body));
  return w;
}

// The best estimate over the member's skills and its items' skills.
std::int32_t rank(const PartyWorld& w, Slot target) {
  std::int32_t best = -1;
  for (const std::int16_t s : pa::skill_list(w.save, 2)) best = std::max(best, pa::damage_estimate(w.tables, w.scene, 1, target, s));
  for (const std::uint32_t code : pa::inventory(w.save, 2)) {
    best = std::max(best, pa::damage_estimate(w.tables, w.scene, 1, target, pa::item_skill(w.tables, code)));
  }
  return best;
}

void BM_RankingAgainstABossAndABareFoe(benchmark::State& state) {
  const PartyWorld w = ranking_world();
  double boss_ns = 0, bare_ns = 0;
  std::int64_t rounds = 0, sink = 0;
  for (auto _ : state) {
    boss_ns += time_ns([&] { sink += rank(w, 3); });
    bare_ns += time_ns([&] { sink += rank(w, 4); });
    ++rounds;
    state.SetIterationTime(boss_ns * 1e-9 / static_cast<double>(rounds));
  }
  benchmark::DoNotOptimize(sink);
  const double r = static_cast<double>(rounds);
  state.counters["boss_us"] = boss_ns * 1e-3 / r;
  state.counters["bare_us"] = bare_ns * 1e-3 / r;
  state.counters["ratio"] = boss_ns / bare_ns;
}
BENCHMARK(BM_RankingAgainstABossAndABareFoe)->UseManualTime();

void BM_NearestTargetOverTwentyFourFoes(benchmark::State& state) {
  std::initializer_list<float> xs = {150,  210,  260,  330,  390,  420,  470,  510,  560,  640,  700,  760,
                                     810,  880,  930,  990,  1040, 1100, 1150, 1230, 1290, 1350, 1400, 1470};
  PartyWorld w(1, 2, 3, xs);
  Lcg64 rand;
  AiCtx ctx = w.ctx(rand);
  double search_ns = 0, walk_ns = 0;
  std::int64_t rounds = 0;
  std::uint64_t sink = 0;
  for (auto _ : state) {
    search_ns += time_ns([&] { sink += pa::nearest_target(ctx, 1, pa::kMaskFoes, false).first; });
    walk_ns += time_ns([&] {
      for (const Slot s : w.scene.foes) sink += pa::slot_distance(w.tables, w.scene.at(1), w.scene.at(s));
    });
    ++rounds;
    state.SetIterationTime(search_ns * 1e-9 / static_cast<double>(rounds));
  }
  benchmark::DoNotOptimize(sink);
  const double r = static_cast<double>(rounds);
  state.counters["search_ns"] = search_ns / r;
  state.counters["walk_ns"] = walk_ns / r;
  state.counters["ratio"] = search_ns / walk_ns;
}
BENCHMARK(BM_NearestTargetOverTwentyFourFoes)->UseManualTime();

// One frame of three members against 24 foes (target 60 us): each decides (its target
// choice, the walk up and the attack turn, which ranks its skills and items every
// frame), takes its support turn and its movement step; beside the nearest-target search
// over the same 24 foes, with the allocations a frame.
void BM_ThreeMembersDecideSupportAndStep(benchmark::State& state) {
  std::initializer_list<float> xs = {150,  210,  260,  330,  390,  420,  470,  510,  560,  640,  700,  760,
                                     810,  880,  930,  990,  1040, 1100, 1150, 1230, 1290, 1350, 1400, 1470};
  PartyWorld w(1, 2, 3, xs);
  for (const std::int32_t c : {0, 2, 3}) w.set_skills(c, {1, 150, 178});
  for (Slot m = 0; m < 3; ++m) {
    MemberAi& ai = w.ai(m);
    ai.mode = 1;
    ai.tactic = 2;
    ai.permits = 0x7;
    ai.urgent = 1;
    w.at(m).sp = 100;
    w.at(m).max_hp = 1000;
    w.at(m).hp = 400;
  }
  w.at(1).head().flags = 0x04;
  Lcg64 rand;
  AiCtx ctx = w.ctx(rand);
  pa::PartyOrders orders;
  orders.setting = 1;
  NavGrid grid;
  NaviNodes nodes;
  testkit::RecordingMemberWorld host(1, {});
  AiMotion motion{kNodeRoutes, grid, nodes, host};
  double frame_ns = 0, peer_ns = 0;
  std::int64_t rounds = 0, allocations = 0;
  std::uint64_t sink = 0;
  for (auto _ : state) {
    w.world.requests.clear();
    for (BoardMessage& m : w.party_ai.board) m = BoardMessage{};
    const std::int64_t before = tovel::bench::allocations();
    frame_ns += time_ns([&] {
      for (Slot m = 0; m < 3; ++m) {
        sink += static_cast<std::uint64_t>(pa::decide(ctx, orders, m));
        sink += pa::support_turn(ctx, orders, m).first ? 1 : 0;
        ai_move::step(ctx, motion, m);
      }
    });
    allocations += tovel::bench::allocations() - before;
    peer_ns += time_ns([&] { sink += pa::nearest_target(ctx, 1, pa::kMaskFoes, false).first; });
    ++rounds;
    state.SetIterationTime(frame_ns * 1e-9 / static_cast<double>(rounds));
  }
  benchmark::DoNotOptimize(sink);
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = frame_ns * 1e-3 / r;
  state.counters["peer_us"] = peer_ns * 1e-3 / r;
  state.counters["ratio"] = frame_ns / peer_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / r;
}
BENCHMARK(BM_ThreeMembersDecideSupportAndStep)->UseManualTime();

// Somebody always needs the pass and no kind works, so every member walks its whole list;
// every ray hits, so a steer casts its straight ray and all six probes.
class NeedyLogic final : public pa::RequestLogic {
 public:
  bool slot_free(const AiCtx&, Slot, std::int32_t) override { return true; }
  std::optional<std::int32_t> pass_needed(AiCtx&, const pa::PartyOrders&, Slot, std::uint8_t) override { return 1; }
  bool try_status_kind(AiCtx&, Slot, std::uint16_t, std::int32_t) override { return false; }
};
class HitWorld final : public BattleWorld {
 public:
  std::uint32_t ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override {
    return 0x41200000u;
  }
};
class Idle final : public follow::MemberMotion {
 public:
  std::int32_t request(const follow::MemberRequest& r, Scene&, PartyAi&, std::int32_t, std::int32_t) override {
    return static_cast<std::int32_t>(r.kind);
  }
};

void BM_PassesAndSteersOfThreeMembers(benchmark::State& state) {
  PartyWorld w(1, 2, 3, {300.0f});
  // Each character's lists: three plain kinds, the preferred kinds and all six.
  for (std::vector<std::uint8_t>* index : {&w.tables.debuff_table_index, &w.tables.buff_table_index}) {
    index->assign(44 * 2, 0);
  }
  for (auto* row : {w.tables.debuff_priority.data(), w.tables.debuff_priority.data() + 1}) {
    const std::uint16_t entries[] = {3, 4, 5, 0xFFFE, 0xFFFF, 6, 7, 8, 9};
    for (std::size_t i = 0; i < 9; ++i) {
      (*row)[2 * i] = static_cast<std::uint8_t>(entries[i]);
      (*row)[2 * i + 1] = static_cast<std::uint8_t>(entries[i] >> 8);
    }
  }
  Lcg64 rand;
  AiCtx ctx = w.ctx(rand);
  const pa::PartyOrders orders;
  NeedyLogic logic;
  pa::MemberCx cx{ctx, orders, logic};
  HitWorld walls;
  Idle idle;
  follow::FollowCx fcx{w.tables, walls, idle, Slot{0}, follow::kSteerControl};
  for (Slot s = 0; s < 3; ++s) {
    w.ai(s).urgent = 1;
    w.at(s).ai = 1;
  }
  const ps2f::Vec4 goal = w.at(3).pos;
  double frame_ns = 0, bare_ns = 0;
  std::int64_t rounds = 0, sink = 0;
  for (auto _ : state) {
    frame_ns += time_ns([&] {
      for (Slot s = 0; s < 3; ++s) {
        w.ai(s).control_state = 0x18;
        sink += pa::status_pass(cx, s, static_cast<std::uint8_t>(s & 1)) ? 1 : 0;
        sink += follow::steer_around(walls, {w.at(s).pos, 0, 0x42C80000u}, goal).answer;
      }
    });
    bare_ns += time_ns([&] {
      for (Slot s = 0; s < 3; ++s) sink += follow::dispatch(fcx, {0, {static_cast<std::int32_t>(s), 0, 0}}, w.scene, w.party_ai, 0, 0);
    });
    ++rounds;
    state.SetIterationTime(frame_ns * 1e-9 / static_cast<double>(rounds));
  }
  benchmark::DoNotOptimize(sink);
  const double r = static_cast<double>(rounds);
  state.counters["frame_us"] = frame_ns * 1e-3 / r;
  state.counters["bare_us"] = bare_ns * 1e-3 / r;
  state.counters["ratio"] = frame_ns / bare_ns;
}
BENCHMARK(BM_PassesAndSteersOfThreeMembers)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
