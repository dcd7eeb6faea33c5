// Party motion's adapters run for every service the player's control and the members ask
// of the world. Measured: one frame's traffic for the player and three members, 75
// forwarded services each (wrap, ground, rays, camera tests, bodies, one queued-bytes
// copy) and three wrapped stage commands each (a volume registration, a route step, a
// command passed on), every one through the adapters that borrow the context per call;
// against the same services and commands called on the context itself, in the same run
// ("ratio" is adapter time over direct time), with the frame's heap allocations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "alloc_count.h"
#include "bench_timing.h"
#include "tovel/world/combat/coryl_world.h"
#include "tovel/world/combat/motion.h"

namespace {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;

constexpr std::size_t kMembers = 3;
constexpr int kRounds = 15;  // 5 services a round: 75 a character
constexpr std::uint32_t kHalf = 0x3F000000u;

// The services one character asks in a frame, on whichever world it was given.
std::uint64_t services(battle::BattleWorld& world) {
  std::uint64_t sum = 0;
  ps2f::Vec4 p{0x43480000u, 0x43480000u, 0, ps2f::kOne};
  for (int i = 0; i < kRounds; ++i) {
    p.x += 0x100;
    const ps2f::Vec4 near = world.near_point(p);
    sum += world.wrap_point(near).x;
    sum += world.ground_height(p, 1);
    sum += world.ray_distance(p, near, 4, false);
    sum += world.in_camera_arc(p, 0x3000) ? 1 : 0;
  }
  return sum;
}

// The three commands one character hands its stage in a frame.
std::uint64_t commands(battle::Stage& stage, battle::Slot slot) {
  battle::StageCommand c;
  c.slot = slot;
  std::uint64_t sum = 0;
  for (const std::uint16_t kind : {21, 6, 22}) {
    c.kind = kind;
    sum += stage.act(c, battle::FrameInfo::defaults());
  }
  return sum;
}

struct Fight {
  CombatState state = CombatState::make(std::make_shared<combat::CombatSetup>(), 3);
  battle::Camera camera;
  WorldView view;
  motion::StepRecord step;

  Fight() {
    for (std::size_t i = 0; i <= kMembers; ++i) state.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    state.player_slot = 0;
    camera.presets[0].target = {kHalf, kHalf, 0, ps2f::kOne};
    view.camera = &camera;
    view.player_camera = &camera;
    view.bounds = {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u};
  }
  CombatCx context() {
    CombatCx cx = CombatCx::make(state, view, false);
    cx.area_bytes.assign(8, 1);
    return cx;
  }
};

void BM_PartyMotionFrameAgainstTheContext(benchmark::State& state) {
  Fight f;
  motion::Cell cell(f.context());
  CombatCx direct = f.context();
  double adapter_ns = 0, direct_ns = 0;
  std::int64_t frames = 0, allocations = 0;
  auto adapters = [&] {
    std::uint64_t sum = 0;
    const motion::MotionParts parts = motion::MotionParts::of(f.state, cell, f.step, 4);
    CorylWorld player(parts);
    sum += services(player) + commands(player, 0);
    BorrowedStage own(cell);
    for (battle::Slot slot = 1; slot <= kMembers; ++slot) {
      motion::BorrowedMemberWorld members(cell);
      motion::PartyMotion stage(parts, own);
      sum += services(members) + members.queued_bytes().size() + commands(stage, slot);
    }
    return sum;
  };
  auto on_context = [&] {
    std::uint64_t sum = services(direct) + commands(direct, 0);
    for (battle::Slot slot = 1; slot <= kMembers; ++slot) {
      sum += services(direct) + direct.queued_bytes().size() + commands(direct, slot);
    }
    return sum;
  };
  // The first frame makes the members' follow records; the frames after it are the fight's.
  benchmark::DoNotOptimize(adapters());
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    adapter_ns += time_ns([&] { benchmark::DoNotOptimize(adapters()); });
    allocations += tovel::bench::allocations() - before;
    direct_ns += time_ns([&] { benchmark::DoNotOptimize(on_context()); });
    ++frames;
    state.SetIterationTime((adapter_ns + direct_ns) * 1e-9 / static_cast<double>(frames));
  }
  state.counters["frame_us"] = adapter_ns / static_cast<double>(frames) * 1e-3;
  state.counters["direct_us"] = direct_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = adapter_ns / direct_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_PartyMotionFrameAgainstTheContext)->UseManualTime();

}  // namespace
