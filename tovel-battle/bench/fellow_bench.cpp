// Two party members' frame: `fellow::update` with its upkeep, walk, settle, move and act
// machine, for each member walking on a target, with a party AI that gives no orders and
// a flat motion object. The target is 60 us for the frame on one core. The frame of the
// camera, shake, board and lookups (party_frame_bench.cpp) is the peer run beside it.
#include <benchmark/benchmark.h>

#include <bit>

#include "alloc_count.h"
#include "fellow_kit.h"
#include "tovel/battle/fellow_frame.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

// Level ground everywhere, no walls, every member in the camera's view, clips that never
// end and no clip events.
class FlatMotion final : public fellow::MemberMotion {
 public:
  bool member_camera_approach(Slot) override { return true; }
};

class IdleStage final : public Stage {
 public:
  std::uint32_t act(const StageCommand&, const FrameInfo&) override { return 0; }
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override { return p; }
  std::uint32_t act_in_frame(const StageCommand&, const FrameInfo&) override { return 0; }
  Bytes chara_name(Slot) const override { return {}; }
};

// Both members walk toward the foe; every 90th frame the first starts an attack order.
struct TwoMembers {
  testkit::MemberFight fight;
  FlatMotion motion;
  IdleStage stage;

  TwoMembers() {
    for (const Slot s : {testkit::MemberFight::kMember, testkit::MemberFight::kOther}) {
      Chara& c = fight.at(s);
      c.motion_flags |= FollowAi::kMovingBit | FollowAi::kStoppedBit;
      c.target = testkit::MemberFight::kFoe;
      fight.follow(s).target = testkit::MemberFight::kFoe;
      fight.follow(s).rot.z = std::bit_cast<std::uint32_t>(0.5f);
    }
    fight.at(testkit::MemberFight::kFoe).pos.x = std::bit_cast<std::uint32_t>(4000.0f);
  }

  void frame(std::uint32_t n) {
    fight.frame.frame = n;
    if (n % 90 == 0) {
      fight.at(testkit::MemberFight::kMember).skill = 1;
      fight.at(testkit::MemberFight::kMember).skill_mode = 1;
    }
    fellow::FellowCx cx = fight.cx(fight.random, motion, stage);
    fellow::update(cx, testkit::MemberFight::kMember);
    fellow::update(cx, testkit::MemberFight::kOther);
    benchmark::DoNotOptimize(fight.notes.data());
    fight.notes.clear();
  }
};

void BM_TwoPartyMembersFrame(benchmark::State& state) {
  TwoMembers m;
  double ns = 0;
  std::int64_t frames = 0, allocations = 0;
  std::uint32_t n = 1;
  // The notes list reaches its size once.
  for (int i = 0; i < 200; ++i) m.frame(n++);
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    const double t = time_ns([&] {
      for (int i = 0; i < 60; ++i) m.frame(n++);
    });
    allocations += tovel::bench::allocations() - before;
    ns += t;
    frames += 60;
    state.SetIterationTime(t * 1e-9);
  }
  const double f = frames > 0 ? static_cast<double>(frames) : 1.0;
  state.counters["frame_us"] = ns * 1e-3 / f;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / f;
}
BENCHMARK(BM_TwoPartyMembersFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
