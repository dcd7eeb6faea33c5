// One busy screen's frame: 2,000 sprite cells (half of them rotated) and 1,000 depth
// items through the sprite code and the collector into a GsFrame. The peer builds the
// same number of finished GS records straight into a frame, with no layout arithmetic
// and no ordering: what the toolkit costs on top of making the records at all.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {
namespace {

// The frame's lists are a few hundred kilobytes, made and dropped every frame. With
// glibc's default trimming the heap top goes back to the system after each frame and
// every frame pays fresh page faults, which on a virtual machine cost several times the
// toolkit's own work; a running game keeps its heap warm, and so does this benchmark.
const bool kWarmHeap = [] {
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  return true;
}();

constexpr int kCells = 2000;
constexpr int kDepthItems = 1000;

gs::GsFrame toolkit_frame() {
  Layers layers;
  const Viewport vp = Viewport::full_screen();
  Sprite flat, turned;
  for (Sprite* s : {&flat, &turned}) {
    s->texture = gs::texref::Picture{0};
    s->tex_height = 256;
    s->cell_w = s->cell_h = 16;
    s->columns = 16;
    s->width = s->height = 12;
    s->max_items = kCells;
    s->layer = 200;
  }
  for (int i = 0; i < kCells / 2; ++i) {
    if (i % 40 == 0) {
      flat.x = turned.x = 0;
      flat.y = turned.y = static_cast<float>(i / 40) * 7.0f;
    }
    turned.rotation = static_cast<float>(i) * 0.01f;
    flat.draw_cell(static_cast<std::uint8_t>(i), vp);
    turned.draw_cell(static_cast<std::uint8_t>(i), vp);
  }
  flat.flush(layers);
  turned.flush(layers);
  for (int i = 0; i < kDepthItems; ++i) {
    const float x = static_cast<float>(i % 50) * 10.0f, y = static_cast<float>(i / 50) * 19.0f;
    layers.push_depth(20, fade_quad({x, y, 8, 8}, 0x80404040), static_cast<float>((i * 7919) % 1000));
  }
  return std::move(layers).into_frame();
}

gs::GsFrame plain_frame() {
  gs::GsFrame frame;
  frame.items.reserve(kCells + kDepthItems);
  for (int i = 0; i < kCells + kDepthItems; ++i) {
    gs::GsBatch b;
    const float x = static_cast<float>(i % 40) * 12.0f, y = static_cast<float>(i / 40) * 7.0f;
    const std::size_t n = i < kCells / 2 ? 2 : 4;
    b.vertices.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      b.vertices[k].x = x + static_cast<float>(k & 1) * 12.0f;
      b.vertices[k].y = y + static_cast<float>(k >> 1) * 14.0f;
    }
    b.texture = gs::texref::Picture{0};
    b.prim = n == 2 ? 0 : 2;
    frame.items.emplace_back(std::move(b));
  }
  return frame;
}

double g_toolkit_ns = 0;

// Nanoseconds per frame of the maker, the frame's release left out.
template <class Make>
double ns_per_frame(benchmark::State& state, Make make) {
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    gs::GsFrame f = make();
    benchmark::DoNotOptimize(f);
    total += std::chrono::steady_clock::now() - t0;
  }
  return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(state.iterations());
}

void BM_ToolkitFrame(benchmark::State& state) {
  g_toolkit_ns = ns_per_frame(state, toolkit_frame);
  // The whole frame's cost spread over its cells and depth items.
  state.counters["ns_per_cell_or_item"] = g_toolkit_ns / (kCells + kDepthItems);
}
BENCHMARK(BM_ToolkitFrame)->Unit(benchmark::kMicrosecond);

// The cells alone (no depth items), for the cost of one cell.
void BM_ToolkitCells(benchmark::State& state) {
  const Viewport vp = Viewport::full_screen();
  for (auto _ : state) {
    Layers layers;
    Sprite s;
    s.max_items = kCells;
    s.width = s.height = 12;
    s.tex_height = 256;
    s.cell_w = s.cell_h = 16;
    s.columns = 16;
    for (int i = 0; i < kCells; ++i) {
      if (i % 40 == 0) s.x = 0, s.y = static_cast<float>(i / 40) * 7.0f;
      s.rotation = (i & 1) ? std::optional<float>(static_cast<float>(i) * 0.01f) : std::nullopt;
      s.draw_cell(static_cast<std::uint8_t>(i), vp);
    }
    s.flush(layers);
    gs::GsFrame f = std::move(layers).into_frame();
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCells);
}
BENCHMARK(BM_ToolkitCells)->Unit(benchmark::kMicrosecond);

void BM_PlainRecords(benchmark::State& state) {
  const double plain_ns = ns_per_frame(state, plain_frame);
  if (g_toolkit_ns > 0) state.counters["toolkit_to_plain"] = g_toolkit_ns / plain_ns;
}
BENCHMARK(BM_PlainRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::desktop
