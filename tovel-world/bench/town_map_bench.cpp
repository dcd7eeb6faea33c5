// A town map's frame must stay under 0.1 ms: the small map of a town with all six places
// in view, rebuilt and drawn into the frame's layers through the town's map slot (the
// map's build is done once, outside the timing). The peer, measured in the same run,
// makes the same sprites straight with `sprite_item` from their screen corners.
#include <benchmark/benchmark.h>

#include <bit>

#include "bench_timing.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"
#include "tovel/world/area.h"
#include "tovel/world/map/draw.h"
#include "tovel/world/map/town.h"
#include "town_map_fixture.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// Every sprite of one frame as the two corners a plain sprite item takes (a turned quad
// by its first and last corners), with its colour.
struct PeerSprite {
  desktop::SpriteCorner a, b;
  std::uint32_t colour = 0;
};

std::vector<PeerSprite> frame_sprites(const std::vector<map::MapDrawEntry>& entries) {
  std::vector<PeerSprite> out;
  // The callouts' slot draws on the full screen, the others in the map window.
  const map::MapTransform window = map::MapTransform::of(desktop::Viewport::make(340.0f, 36.0f, 160.0f, 160.0f, 1.0f, 1.0f));
  const map::MapTransform full = map::MapTransform::of(desktop::Viewport::full_screen());
  for (const map::MapDrawEntry& e : entries) {
    const auto* batch = std::get_if<map::MapQuads>(&e);
    if (batch == nullptr) continue;
    const map::MapTransform& t = batch->slot == 1 ? full : window;
    for (const map::MapQuad& q : batch->quads)
      if (const auto c = map::sprite_corners(q, batch->turned, t, 256))
        out.push_back({c->corners[0], c->corners[c->count - 1u], 0x808080u | std::uint32_t{c->alpha} << 24});
  }
  return out;
}

void BM_TownMapFrameAgainstSpriteItems(benchmark::State& state) {
  map::TownMapSlot slot;
  slot.map = map::testing::town_map(map::testing::town_record());
  map::TownPlaceMemories memories{};
  world::MapFrame frame;
  frame.map_value = f32(1.0f);
  frame.player = {0, 0, 0, ps2f::kOne};
  frame.facing = f32(0.5f);
  // One frame first, so the places have faded in and every callout is drawn.
  for (int n = 0; n < 40; ++n) draw_town_slot(slot, frame, memories, 0, true);
  const std::vector<PeerSprite> sprites = frame_sprites(slot.entries);
  const desktop::Viewport window = desktop::Viewport::make(340.0f, 36.0f, 160.0f, 160.0f, 1.0f, 1.0f);
  const gs::TexRef texture = gs::texref::Named{"xtown01", 1, 2};
  const gs::Blend& blend = desktop::blend_mode(0);
  std::size_t drawn = 0;
  double frame_ns = 0, peer_ns = 0;
  for (auto _ : state) {
    desktop::Layers layers;
    frame.layers = &layers;
    frame_ns += time_ns([&] { draw_town_slot(slot, frame, memories, 0, true); });
    desktop::Layers plain;
    peer_ns += time_ns([&] {
      desktop::Batch items;
      items.reserve(sprites.size());
      for (const PeerSprite& s : sprites)
        items.push_back(desktop::sprite_item(s.a, s.b, s.colour, texture, window.scissor, blend));
      plain.push(50, std::move(items));
    });
    drawn = 0;
    for (const auto& [number, layer] : layers.layers)
      for (const desktop::Batch& b : layer.batches) drawn += b.size();
    benchmark::DoNotOptimize(layers.layers.size() + plain.layers.size());
  }
  frame.layers = nullptr;
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_us"] = frame_ns / n / 1000.0;
  state.counters["peer_us"] = peer_ns / n / 1000.0;
  state.counters["ratio"] = frame_ns / peer_ns;
  state.counters["sprites"] = static_cast<double>(sprites.size());
  state.counters["items"] = static_cast<double>(drawn);
}
BENCHMARK(BM_TownMapFrameAgainstSpriteItems);

}  // namespace
