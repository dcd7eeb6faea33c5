// The world's sprite items of a busy area frame: 500 items over 20 keys of one effect
// file, drawn through the warm cache, beside the same 500 sprites drawn straight (the
// draws alone, their peer in the same run); the cold first frame, which resolves the 20
// keys, is printed once. And the stream step's own work on a frame's requests: music,
// a frame of samples, the movie sound's stop and a music change, turned into the frame
// loop's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "qrs_builder.h"
#include "tovel/game/scene_stream.h"
#include "tovel/game/world_sprites.h"

namespace tovel {
namespace {

using SpriteClock = std::chrono::steady_clock;

double sprite_bench_us(SpriteClock::time_point a, SpriteClock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

constexpr int kSpriteKeys = 20, kSpriteItems = 500;

std::vector<std::uint8_t> bench_symbol_file() {
  test::QrsBuilder q("xgsymbol");
  q.object("_");
  std::vector<std::int32_t> objects;
  for (int k = 0; k < kSpriteKeys; ++k) objects.push_back(q.object("EFF_k" + std::to_string(k)));
  const auto [texture, clut] = q.indexed8("sym", 2, 2, std::vector<std::uint8_t>(16, 1), {{255, 255, 255, 128}});
  (void)clut;
  for (const auto object : objects)
    q.eff({.object = object, .texture = texture, .flags = std::uint16_t(object % 2), .rect = {-8, -8, 8, 8},
           .width = 4, .height = 4, .frames = {{0, 4096}, {4, 4096}}});
  return q.build();
}

effect::EffectView bench_sprite_view() {
  effect::EffectView v = test::forward_view();
  v.world_to_screen.rows[3] = {test::bits(16384), test::bits(16384), 0, test::bits(8)};
  return v;
}

std::vector<SpriteItem> bench_items() {
  std::vector<SpriteItem> items;
  for (int i = 0; i < kSpriteItems; ++i) {
    SpriteItem s;
    s.file = "xgsymbol";
    s.object = "EFF_k" + std::to_string(i % kSpriteKeys);
    s.layer = std::uint8_t(i % 4);
    s.place = test::point(float(i % 50) * 40 - 1000, float(i / 50) * 40 - 200, 0);
    s.draw_b = 20;
    items.push_back(std::move(s));
  }
  return items;
}

void BM_WorldSpritesWarmAgainstTheDrawsAlone(benchmark::State& state) {
  const ArchiveRef archive = test::effect_archive({{"xgsymbol.qrs", bench_symbol_file()}});
  const std::vector<SpriteItem> items = bench_items();
  const effect::EffectView view = bench_sprite_view();
  effect::EffectFiles files;
  SpriteCache cache;
  desktop::Layers cold_layers;
  const auto c0 = SpriteClock::now();
  draw_world_sprites(cache, files, *archive, items, view, cold_layers);
  const double cold_us = sprite_bench_us(c0, SpriteClock::now());
  // The peer's sprites: each item's resolved sprite at its place.
  std::vector<effect::EffectSprite> straight;
  for (const auto& item : items) {
    effect::EffectSprite s = cache.at({item.file, item.object}).sprite;
    s.position = item.place;
    straight.push_back(s);
  }
  double warm_total = 0, draws_total = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    desktop::Layers warm, alone;
    const auto t0 = SpriteClock::now();
    draw_world_sprites(cache, files, *archive, items, view, warm);
    const auto t1 = SpriteClock::now();
    for (std::size_t i = 0; i < straight.size(); ++i)
      effect::draw_sprite(straight[i], files, alone, std::int16_t(items[i].draw_b), items[i].draw_a, view);
    const auto t2 = SpriteClock::now();
    benchmark::DoNotOptimize(warm.layers.size() + alone.layers.size());
    warm_total += sprite_bench_us(t0, t1), draws_total += sprite_bench_us(t1, t2);
    ++n;
  }
  const double warm_us = warm_total / double(n), draws_us = draws_total / double(n);
  state.counters["warm_us"] = warm_us;
  state.counters["draws_us"] = draws_us;
  state.counters["cold_us"] = cold_us;
  std::printf("world sprites: 500 items over 20 keys %.1f us warm (budget 300 us), cold first frame %.1f us; "
              "the draws alone %.1f us, ratio %.3f\n",
              warm_us, cold_us, draws_us, draws_us > 0 ? warm_us / draws_us : 0.0);
}
BENCHMARK(BM_WorldSpritesWarmAgainstTheDrawsAlone)->Unit(benchmark::kMicrosecond);

void BM_StreamStepRequestConversion(benchmark::State& state) {
  SceneStream s;
  s.music = true;
  s.player.music_word = 3;
  for (auto _ : state) {
    std::vector<stream::StreamRequest> frame;
    frame.push_back(stream::request::Music{0, 12});
    frame.push_back(stream::request::Pcm{std::vector<std::int16_t>(1600, 7)});
    frame.push_back(stream::request::AudioStop{});
    frame.push_back(stream::request::MusicChange{1, {1, 2, 3, 4, 5, 6}, 30, 12});
    frame.push_back(stream::request::SubtitleCue{1, 3});
    std::vector<ModeRequest> requests;
    convert_stream_requests(std::move(frame), s, requests);
    benchmark::DoNotOptimize(requests.data());
  }
}
BENCHMARK(BM_StreamStepRequestConversion)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
