// The boss effect pool's frame with 200 live entries: eight volleys of twelve shots,
// a thunder bolt, four magic balls and a hell pillar run by the boss code's updates,
// sixteen of the battle's objects mirrored, eight boss parts drawn by their data each
// frame, and magic-square lights for the rest. The
// pool's own step and the mirroring must stay under 0.5 ms of one core. Measured in the
// same run, the peer: one `Effects::update` over 200 live elements.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/mirror.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/world.h"
#include "wall_timer.h"

namespace {

using namespace tovel;
using tovel::bench::time_ns;
using tovel::test::bits;
using tovel::test::point;
namespace zb = battle::zenthra;

constexpr std::size_t kEntries = 200, kElements = 200;

// The boss code's stand-in: shots drift forward, the bolt changes every frame.
bool move_volley(zb::Volley& v) {
  for (zb::Shot& s : v.shots) s.position.y = ps2f::add(s.position.y, bits(4.0f));
  return true;
}
bool move_thunder(zb::Thunder& t) {
  ++t.changes;
  return true;
}
bool keep_ball(zb::MagicBall& b) {
  b.position.x = ps2f::add(b.position.x, bits(1.0f));
  return true;
}
bool keep_hell(zb::HellPillar&) { return true; }

std::size_t live_elements(const effect::Effects& w) {
  return std::size_t(std::count_if(w.elements.slots.begin(), w.elements.slots.end(),
                                   [](const effect::Element& e) { return e.live != 0; }));
}

void BM_BossPoolFrame(benchmark::State& state) {
  effect::Effects world = test::particle_world();
  test::TaskHost host;
  for (const std::uint32_t r : {0x5EF1B0u, 0x5EF1E8u, 0x5EF220u})
    world.files.boss_generators.rows[r] = world.files.particle_tables.generators.at(0);
  effect::boss::BossFxPool& pool = world.boss_fx;
  pool.updates = {move_volley, move_thunder, keep_ball, keep_hell};
  effect::EffectCx cx = world.context(host);
  const auto& tables = world.files.boss_generators;
  for (std::uint32_t v = 0; v < 8; ++v) (void)effect::boss::request(pool, cx, tables, {12, {100 + v, 12}});
  (void)effect::boss::request(pool, cx, tables, {14, {200}});
  for (std::uint32_t b = 0; b < 4; ++b) (void)effect::boss::request(pool, cx, tables, {16, {300 + b}});
  (void)effect::boss::request(pool, cx, tables, {18, {400}});
  effect::boss::BossSnapshot snapshot;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint32_t base = 500 + 10 * k;
    (void)effect::boss::request(pool, cx, tables, {13, {base, 4}});
    (void)effect::boss::request(pool, cx, tables, {15, {base + 1}});
    (void)effect::boss::request(pool, cx, tables, {17, {base + 2}});
    (void)effect::boss::request(pool, cx, tables, {19, {base + 3}});
    snapshot.objects.emplace_back(base, zb::Volley{std::vector<zb::Shot>(4, zb::Shot{point(1, 2, 3)})});
    snapshot.objects.emplace_back(base + 1, zb::Thunder{});
    snapshot.objects.emplace_back(base + 2, zb::MagicBall{{{point(1, 0, 0), point(2, 0, 0)}}, {}, {}, 0});
    snapshot.objects.emplace_back(base + 3, zb::HellPillar{});
    snapshot.anchors.push_back({2, std::uint8_t(k), 0, point(float(k), 0, 0)});
  }
  // The parts take a fresh command each frame, so each is drawn every frame.
  std::vector<effect::boss::BossMotion*> commands;
  for (std::uint32_t k = 0; k < 8; ++k) {
    (void)effect::boss::request(pool, cx, tables, {10, {k % 3, 600 + k, 1}});
    effect::boss::BossMotion c = effect::boss::BossMotion::make({});
    c.state = effect::boss::command_type::kAnimate;
    c.position = point(float(k), 0, 0);
    snapshot.objects.emplace_back(600 + k, c);
  }
  for (auto& [id, o] : snapshot.objects)
    if (auto* c = std::get_if<effect::boss::BossMotion>(&o)) commands.push_back(c);
  const auto live = [&pool] {
    return std::count_if(pool.entries.begin(), pool.entries.end(), [](const auto& e) { return e.payload.has_value(); });
  };
  while (live() < std::ptrdiff_t(kEntries))
    (void)effect::boss::start_light(pool, point(0, 0, 0), 0, 1 << 30, 1);

  double pool_ns = 0, peer_ns = 0;
  std::int64_t frames = 0;
  std::size_t elements = 0;
  for (auto _ : state) {
    // The peer's crowd: pieces thrown again whenever fewer than 200 are in the air.
    while (live_elements(world) < kElements)
      (void)effect::debris::start_boss(world.elements, cx, point(0, 0, 0), {0, 0, 0, ps2f::kOne}, bits(10.0f),
                                       ps2f::kOne, 10);
    elements = live_elements(world);
    for (effect::boss::BossMotion* c : commands) ++c->progress;
    pool_ns += time_ns([&] {
      world.start_boss(host);
      effect::EffectCx c = world.context(host);
      effect::boss::start_2(pool, world.elements, c, tables, snapshot);
    });
    peer_ns += time_ns([&] { world.update(host); });
    world.particles.live.resize(std::min<std::size_t>(world.particles.live.size(), 64));
    world.element_draws.clear();
    ++frames;
    state.SetIterationTime((pool_ns + peer_ns) * 1e-9 / double(frames));
  }
  state.counters["pool_us"] = pool_ns / double(frames) * 1e-3;
  state.counters["update_us"] = peer_ns / double(frames) * 1e-3;
  state.counters["ratio"] = pool_ns / peer_ns;
  state.counters["entries"] = double(live());
  state.counters["elements"] = double(elements);
}
BENCHMARK(BM_BossPoolFrame)->UseManualTime()->Iterations(600);

}  // namespace
