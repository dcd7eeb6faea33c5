// The heaviest frame of a level 4 convergence and an upheaval ring: the body's finale
// (its growing element draw and ten debris pieces) while 16 rising rocks burst, each
// into 12 fragments and debris pieces, through the task pass and the element pool. It
// must stay under 0.5 ms of one core. Measured in the same run, the peer: the same
// fragment launches and piece placements in host floats.
#include <benchmark/benchmark.h>

#include <vector>

#include "fragment_peer.h"
#include "task_fixture.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence_body.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval_piece.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::HostFragment;
using tovel::bench::launch_host;
using tovel::bench::time_ns;

void set_up(effect::Effects& world, test::TaskHost& host) {
  effect::EffectCx cx = world.context(host);
  world.elements = effect::Elements::world_pool();
  for (auto& slot : world.tasks.slots) effect::drop(slot);
  effect::SpellCast cast;
  cast.aim = test::point(0, 800, 0);
  cast.target_flag = 1;
  cast.target = 2;
  auto body = std::make_unique<effect::convergence::Body>(effect::convergence::build_body(cx, cast, 0x08, 4));
  body->phase = 1;
  body->frames = 30;
  world.tasks.insert(effect::task_kind::kConvergence, std::move(body));
  for (std::uint32_t n = 1; n <= 16; ++n) {
    auto rock = std::make_unique<effect::upheaval::Piece>(
        effect::upheaval::make_rock(cx, test::point(0, 800, 0), n, effect::upheaval::PieceKind::kRock));
    rock->ticks = 14;
    rock->header.life = 66;
    world.tasks.insert(effect::task_kind::kUpheavalPiece, std::move(rock));
  }
}

void BM_ConvergenceFinaleAndRocks(benchmark::State& state) {
  test::TaskRig rig;
  rig.world.tasks.systems.convergence.elements = {4, 4, 4, 4};
  rig.host.position[2] = test::point(0, 800, 0);
  double ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t live = 0;
  std::vector<HostFragment> peer(16 * 12 + 10);
  for (auto _ : state) {
    set_up(rig.world, rig.host);
    rig.world.element_draws.clear();
    ns += time_ns([&] { rig.world.update(rig.host); });
    live = 0;
    for (const effect::Element& e : rig.world.elements.slots) live += e.live != 0 ? 1 : 0;
    peer_ns += time_ns([&] {
      std::uint32_t w = 12345;
      for (HostFragment& f : peer) {
        w = w * 1103515245u + 12345u;
        f = launch_host(w >> 1, float(w & 0xFFFF) * 1e-4f, 40.0f);
      }
    });
    benchmark::DoNotOptimize(peer.data());
    ++frames;
    state.SetIterationTime((ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["elements"] = double(live);
  state.counters["frame_us"] = ns / double(frames) * 1e-3;
  state.counters["host_float_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["factor"] = ns / peer_ns;
}
BENCHMARK(BM_ConvergenceFinaleAndRocks)->UseManualTime()->Iterations(200);

}  // namespace
