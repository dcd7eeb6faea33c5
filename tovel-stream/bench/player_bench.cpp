// One StreamPlayer::update of a playing 504-object scene (63 parent chains 8 deep, every
// model of four parts, one translucent) lit by three of six point lights, with str1070's
// scene work running its parts, its two bands and its noise (budget 2 ms of the 16.7 ms of
// a 60 Hz frame). Beside it, in the same run, the world matrices of the same objects alone,
// which the drawing asks for once per object and nothing caches: "world_share" is their
// time over the update's.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <vector>

#include "lit_scene.h"
#include "band_tables.h"
#include "run_once.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/gleamrot.h"
#include "tovel/stream/player.h"

namespace {

using namespace tovel;
using UpdateClock = std::chrono::steady_clock;

void BM_StreamPlayerUpdateOf500LitObjects(benchmark::State& state) {
  auto made = bench_stream::lit_scene("str1070", 63, 8);
  if (!made) {
    state.SkipWithError("the scene file did not parse");
    return;
  }
  stream::StreamPlayer player;
  player.files = std::move(made->files);
  player.scene = std::move(made->scene);
  player.specials = stream::bench::band_tables();
  player.state = stream::kStreamPlaying;
  player.rng = 1;
  const std::vector<std::uint8_t> name{'s', 't', 'r', '1', '0', '7', '0'};
  player.special = stream::SceneSpecial::create(name, player.files, *player.scene, player.specials, player.rng);
  if (!player.special || !player.special->parts) {
    state.SkipWithError("str1070's scene work did not start");
    return;
  }
  // The creators, then the two bands, then the noise started, before the timed frames.
  const stream::SceneObjectQueries queries{player.files, &*player.scene};
  const stream::StreamCue noise[] = {{1, 0}};
  (void)player.special->step(queries, {}, 260, 5000, false, player.rng);
  (void)player.special->step(queries, {}, 261, 5000, false, player.rng);
  (void)player.special->step(queries, noise, 262, 5000, false, player.rng);

  stream::NoSceneHook hook;
  const PadFrame pad;
  double update_s = 0, world_s = 0;
  std::size_t items = 0;
  for (auto _ : state) {
    // A held number of parts, as the scene work's own benchmark keeps.
    if (player.special->parts->parts.size() > 200) player.special->parts->parts.resize(200);
    player.requests.clear();
    const auto t0 = UpdateClock::now();
    gs::GsFrame frame = player.update(pad, hook);
    const auto t1 = UpdateClock::now();
    for (std::size_t i = 0; i < player.scene->objects.size(); ++i)
      benchmark::DoNotOptimize(player.scene->world_matrix(i));
    const auto t2 = UpdateClock::now();
    items = frame.items.size();
    update_s += std::chrono::duration<double>(t1 - t0).count();
    world_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (player.state != stream::kStreamPlaying) state.SkipWithError("the looping scene stopped playing");
  const double n = double(state.iterations());
  state.counters["update_us"] = update_s / n * 1e6;
  state.counters["world_us"] = world_s / n * 1e6;
  state.counters["world_share"] = update_s > 0 ? world_s / update_s : 0;
  state.counters["items"] = double(items);
  state.counters["objects"] = double(player.scene->objects.size());
  state.counters["parts"] = double(player.special->parts->parts.size());
}
BENCHMARK(BM_StreamPlayerUpdateOf500LitObjects)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(tovel::bench::min_time(1.0));

}  // namespace
